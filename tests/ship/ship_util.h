// What the ship tests share: the two programs run as the shell runs them, and the part files
// they leave.
#pragma once

#include "tests/support/sandbox.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace shiptest {

inline const std::string kShipBox = "Ovarine [SHIP]: ";
inline const std::string kTavrixBox = "Ovarine [TAVRIX]: ";

// "-f -u" etc. as the shell appends them, then the source and the destination.
// The destination's folder is made first, as the shell's save dialog offers only existing ones.
inline ovtest::RunResult encode(const ovtest::Sandbox &sb, const std::string &opts, const std::string &src,
                                const std::string &dest, const std::string &answers = "", const std::string &cwd = "",
                                bool make_folder = true) {
    if (make_folder && dest.rfind("C:\\", 0) == 0)
        std::filesystem::create_directories(sb.host(dest.substr(3, dest.rfind('\\') - 3)));
    std::string cmd = ovtest::module_path("ship.exe");
    if (!opts.empty()) cmd += " " + opts;
    cmd += " " + src;
    if (!dest.empty()) cmd += " " + dest;
    return sb.run_module("ship", cmd, answers, 0, cwd);
}

inline ovtest::RunResult decode(const ovtest::Sandbox &sb, const std::string &names, const std::string &opts = "",
                                const std::string &answers = "", const std::string &cwd = "") {
    std::string cmd = ovtest::module_path("tavrix.exe");
    if (!opts.empty()) cmd += " " + opts;
    cmd += " " + names;
    return sb.run_module("tavrix", cmd, answers, 0, cwd);
}

using ovtest::lines_of;

// The part files of a run, PART0001 onwards, from folder rel.
inline std::vector<std::string> parts_in(const ovtest::Sandbox &sb, const std::string &rel) {
    std::vector<std::string> parts;
    for (int n = 1;; ++n) {
        char name[16];
        snprintf(name, sizeof name, "PART%04d", n);
        std::string p = rel.empty() ? name : rel + "\\" + name;
        std::string lower = p;
        for (size_t i = lower.size() - 8; i < lower.size(); ++i) lower[i] = static_cast<char>(tolower(lower[i]));
        if (sb.exists(p))
            parts.push_back(p);
        else if (sb.exists(lower))
            parts.push_back(lower);
        else
            break;
    }
    return parts;
}

inline std::string joined(const std::vector<std::string> &parts) {
    std::string s;
    for (auto &p : parts) s += (s.empty() ? "C:\\" : " C:\\") + p;
    return s;
}

}  // namespace shiptest
