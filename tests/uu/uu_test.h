// Helpers for the uuencoder and uudecoder tests: command lines as the shell builds them, box
// lines as the modules show them headless, and a few format pieces.
#pragma once

#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace uutest {

// A sandbox with the folders the tests write into (the shell's save dialog only offers folders
// that exist).
struct UuSandbox : ovtest::Sandbox {
    UuSandbox() {
        for (const char *dir : {"OUT", "ENC"}) std::filesystem::create_directories(host(dir));
    }
};

// UUEncode: module path, the option words in the shell's order ("-f -t -u -c
// --quicktermination -sN", only those set), the source and the destination.
inline std::string ozt_line(const std::string &opts, const std::string &src, const std::string &dst) {
    return ovtest::module_path("ozt.exe") + (opts.empty() ? "" : " " + opts) + " " + src + " " + dst;
}
// UUDecode: module path, "-c" and "--quicktermination" when set, the source and the destination.
inline std::string ekh_line(const std::string &opts, const std::string &src, const std::string &dst) {
    return ovtest::module_path("ekh.exe") + (opts.empty() ? "" : " " + opts) + " " + src + " " + dst;
}

// A message box as a module shows it without a console host.
inline std::string box(const std::string &tag, const std::string &text) {
    return "Ovarine [" + tag + "]: " + text + " [";
}

using ovtest::crlf;

// The table block the encoder writes: "table" and the alphabet in two lines of 32.
inline std::string table_block() {
    std::string t = "table\n";
    for (int i = 0x20; i < 0x40; ++i) t += static_cast<char>(i);
    t += "\n";
    for (int i = 0x40; i < 0x60; ++i) t += static_cast<char>(i);
    return t + "\n";
}

// Check characters z, y, ... a, z ... for the k-th checked line (from 0).
inline char check_char(int k) { return static_cast<char>('z' - k % 26); }

}  // namespace uutest
