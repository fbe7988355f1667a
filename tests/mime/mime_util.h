// Fixtures of the MIME encoder tests: the encoder run on a MIME line-form command file as the
// shell writes it, and readers of what it writes.
#pragma once

#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace mimetest {

class MimeTest : public testing::Test {
protected:
    ovtest::Sandbox sb;
    void SetUp() override {
        unsetenv("SPLITSIZE");
        unsetenv("OVARINE_DISTHOST");
        setenv("HOSTNAME", "pc.example", 1);
    }
    void TearDown() override {
        unsetenv("SPLITSIZE");
        unsetenv("OVARINE_DISTHOST");
    }
    // The command file as MIME-Encode writes it: the module path, the given lines, the final 0.
    ovtest::RunResult mime(const std::vector<std::string> &lines, const std::string &answers = "") {
        std::string cmd = ovtest::module_path("mime.exe") + "\n";
        for (const auto &l : lines) cmd += l + "\n";
        return sb.run_module("mime", cmd, answers, 1);
    }
};

// The ids named by a file's "Message-ID:", "References:" and continuation lines, in order.
inline std::vector<std::string> ids_in(const std::string &text, const std::string &field) {
    std::vector<std::string> ids;
    bool in_refs = false;
    for (const auto &l : ovtest::lines_of(text)) {
        std::smatch m;
        if (l.rfind(field + ": <", 0) == 0 && std::regex_search(l, m, std::regex("<([^>]+)>"))) {
            ids.push_back(m[1]);
            in_refs = field == "References";
        } else if (in_refs && l.rfind("\t <", 0) == 0 && std::regex_search(l, m, std::regex("<([^>]+)>"))) {
            ids.push_back(m[1]);
        } else {
            in_refs = false;
        }
    }
    return ids;
}

inline unsigned long id_number(const std::string &id) { return std::stoul(id.substr(0, id.find('@'))); }

inline std::string content_md5(const std::string &text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("\r?\nContent-MD5: ([^\r\n]*)\r?\n")) ? m[1].str() : "?";
}

}  // namespace mimetest
