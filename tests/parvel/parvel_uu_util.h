// Fixtures for the uuencoded-posting tests: data lines as posters write them, mail around them,
// and what a run leaves in the parts directories.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "parvel_util.h"

namespace parveltest {

// Data lines of bytes, 45 a line; value 0 as a grave accent, as most encoders write it (or as
// zero, a blank).  junk is appended to every line (a check character, or worse).
inline std::string uulines(const std::string &bytes, const std::string &junk = "", char zero = '`') {
    auto ch = [zero](unsigned v) { return static_cast<char>(v == 0 ? zero : v + 32); };
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 45) {
        size_t n = std::min<size_t>(45, bytes.size() - i);
        out += ch(static_cast<unsigned>(n));
        for (size_t k = 0; k < n; k += 3) {
            unsigned v = (unsigned char)bytes[i + k] << 16;
            if (k + 1 < n) v |= (unsigned char)bytes[i + k + 1] << 8;
            if (k + 2 < n) v |= (unsigned char)bytes[i + k + 2];
            out += ch((v >> 18) & 63);
            out += ch((v >> 12) & 63);
            out += ch((v >> 6) & 63);
            out += ch(v & 63);
        }
        out += junk + "\n";
    }
    return out;
}

// Data lines that write value 0 as a blank, after a relay dropped the blanks at their ends.
inline std::string stripped_uulines(const std::string &bytes) {
    std::string out;
    for (char c : uulines(bytes, "", ' ')) {
        if (c == '\n')
            while (!out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return out;
}

inline std::string uufile(const std::string &name, const std::string &bytes) {
    return "begin 644 " + name + "\n" + uulines(bytes) + "`\nend\n";
}

inline std::string mail(const std::string &subject, const std::string &body) {
    std::string s = "From: poster@example.com\n";
    if (!subject.empty()) s += "Subject: " + subject + "\n";
    return s + "\n" + body;
}

// Text of a file as read in text mode (CR LF as LF).
inline std::string unix_text(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// The files below a folder of drive C, "dir/name" -> text (CRs dropped).  The KEY a parts
// directory keeps of its posted file's name is left out.
inline std::map<std::string, std::string> tree(const ovtest::Sandbox &sb, const std::string &rel) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    auto root = sb.host(rel);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file() || it->path().filename() == "KEY") continue;
        std::string name = std::filesystem::relative(it->path(), root).generic_string();
        files[name] = unix_text(sb.read(rel + "/" + name));
    }
    return files;
}

// Writes each message to IN\mN and decodes each in a run of its own, in the order given.
inline std::string run_each(const ovtest::Sandbox &sb, const std::vector<std::string> &messages) {
    std::string out;
    for (size_t i = 0; i < messages.size(); i++) {
        std::string name = "IN/m" + std::to_string(i);
        sb.write(name, messages[i]);
        auto r = parvel(sb, "C:\\IN\\m" + std::to_string(i));
        out += r.out + r.err;
    }
    return out;
}

}  // namespace parveltest
