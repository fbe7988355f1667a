// Fixtures for the parvel module tests: base64 and Content-MD5 of test data, and a runner that
// writes the command file as the shell's MIME-Decode command does.
#pragma once

#include <md5.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mimelib/codes.h"
#include "tests/support/sandbox.h"

namespace parveltest {

inline std::string b64(const std::string &bytes, size_t line = 76) {
    std::string out, cur;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) v |= (unsigned char)bytes[i + 2];
        cur += basis_64[(v >> 18) & 63];
        cur += basis_64[(v >> 12) & 63];
        cur += i + 1 < bytes.size() ? basis_64[(v >> 6) & 63] : '=';
        cur += i + 2 < bytes.size() ? basis_64[v & 63] : '=';
        if (cur.size() >= line) {
            out += cur + "\n";
            cur.clear();
        }
    }
    if (!cur.empty()) out += cur + "\n";
    return out;
}

// The Content-MD5 of bytes: the host library's digest in base64 by b64 above, none of it the
// decoders' and encoders' own digest text (md5contextTo64), which the tests are to check.
inline std::string md5b64(const std::string &bytes) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    std::string text = b64(std::string(reinterpret_cast<const char *>(digest), sizeof digest));
    return text.substr(0, text.size() - 1);  // without b64's line end
}

// Runs parvel on "C:\OVARINE\parvel.exe <args>" with the outputs going to C:\OUT.
inline ovtest::RunResult parvel(const ovtest::Sandbox &sb, const std::string &args, const std::string &answers = "") {
    return sb.run_module("parvel", ovtest::module_path("parvel.exe") + " " + args, answers, 0, "OUT");
}

// message/partial series: n parts of one message with id, number and total as given.
inline std::vector<std::string> series(const std::string &id, const std::string &payload, int n,
                                       bool total_in_all = true) {
    std::string inner =
        "Subject: inner subject\nContent-Type: application/octet-stream; name=whole.bin\n"
        "Content-Transfer-Encoding: base64\nContent-MD5: " +
        md5b64(payload) + "\nX-Dropped: yes\n\n" + b64(payload);
    std::vector<std::string> parts;
    size_t step = inner.size() / n + 1;
    // Every part ends with a whole line.
    size_t pos = 0;
    for (int i = 0; i < n; i++) {
        size_t end = i == n - 1 ? inner.size() : inner.find('\n', std::min(inner.size() - 1, pos + step)) + 1;
        std::string t = "Subject: outer subject\nMessage-ID: <m" + std::to_string(i) +
                        ">\nContent-Type: message/partial; id=\"" + id + "\"; number=" + std::to_string(i + 1);
        if (total_in_all || i == n - 1) t += "; total=" + std::to_string(n);
        parts.push_back(t + "\n\n" + inner.substr(pos, end - pos));
        pos = end;
    }
    return parts;
}

inline size_t count(const std::string &hay, const std::string &needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) n++;
    return n;
}

}  // namespace parveltest
