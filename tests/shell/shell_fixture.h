// The shell run in-process: a sandbox for its files, the layer's test seam for its windows, and
// the shell's globals put back to their start values before every test.
#pragma once

#include "tests/support/sandbox.h"
#include "shell/shell.h"
#include "win16/testseam.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// The module programs, in the order of the module table.
extern const char *const kPrograms[10];

// Start values of every shell global a test can change, taken before any test ran.
void restore_start_values();

// Name for pictures of the running test: "<Suite>.<Test>" with '/' turned into '-'.
std::string test_name();

class ShellTest : public ::testing::Test {
protected:
    ShellTest();
    ~ShellTest() override;

    // Runs WinMain with the steps, each call a fresh run of the layer; every opened dialog, box
    // and file dialog is pictured and then given to `answer` (when set).  The main window is
    // pictured after the last step.  `label` tells the pictures of several runs apart.
    int run_shell(std::vector<std::function<void()>> steps, const char *cmdline = "", const std::string &label = "");

    // What the test's hook does with each opened window.
    std::function<void(win16_test::Opened &)> answer;

    // Answers of the file dialogs, in order ("" Cancel).
    std::deque<std::string> files;
    // For `answer`: a file dialog takes the next of `files` (none left: Cancel).  False when o is
    // no file dialog.
    bool next_file(win16_test::Opened &o);

    // The module programs in C:\OVARINE but `skip` (the seam starts nothing, but WinExec looks for
    // them).
    void install_modules(const char *skip = nullptr);
    // The command file named by the last start, as bytes.
    std::string command_file();

    ovtest::Sandbox sb;  // first: the layer's fresh state sees the sandbox's drives
    std::unique_ptr<win16_test::Run> run;
    int pictures = 0;
};

// Menu check state of item id in the main window's menu.
bool checked(UINT id);
// Ids among first..last that carry a check mark.
std::vector<int> marks(int first, int last);
// Everything the seam saw of one kind.
std::vector<win16_test::Opened> seen(win16_test::Kind kind);

// Fills the file system of host folder dir (an ovtest::SmallDisk) with a file FILLER there, up
// to room bytes left free.
void fill_up(const std::filesystem::path &dir, size_t room = 0);

}  // namespace shelltest
