// A program started in the background as the shell starts it: its command file written, standard
// input empty, its console going to files, so that a test can hold it, kill it or run another
// beside it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sandbox.h"

namespace ovtest {

struct Child {
    pid_t pid = -1;
    std::filesystem::path out, err;  // its standard output and error
};

// How a child is started; by default as Sandbox::run_module runs a module.
struct Background {
    std::string cwd;      // its folder below C:\ (made when missing); "" is C:\ itself
    std::string answers;  // the answers of its boxes (OVARINE_ANSWERS); "" none
    // When not 0, caps every file it writes (RLIMIT_FSIZE): a full disk without privileges.
    rlim_t fsize = 0;
    std::vector<std::string> wrap;  // a command that starts it (its words come first)
    std::function<void()> before;   // runs once the command file is written
};

// Writes the command file for cmdline and starts build/bin/<program> on it.
Child start(const Sandbox &sb, const std::string &program, const std::string &cmdline, const Background &how = {});
// Waits for the child to end: its status (128 + signal when killed) and what it wrote.
RunResult finish(Child &c);
bool running(const Child &c);
void kill_child(Child &c);
// Polls cond until it holds (true) or ms milliseconds have passed (false).
bool wait_for(const std::function<bool()> &cond, int ms = 20000);

}  // namespace ovtest
