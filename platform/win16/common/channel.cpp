/*
 * Escapes backslash, newline and tab so that text fits a tab-separated field of a one-line
 * message, and undoes it.
 */
#include "win16/channel.h"

namespace win16_channel {

std::string escape(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            // Other escaped characters stand for themselves, which restores a doubled backslash; a
            // lone one at the end is kept.
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace win16_channel
