// parvel started in the background, as the shell starts it: its command file written, its console
// going to files, so that a test can hold it, kill it or run another beside it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sandbox.h"

extern char **environ;

namespace parveltest {

struct Child {
    pid_t pid = -1;
    std::filesystem::path out, err;
};

// Starts parvel on args in C:\OUT.  fsize, when not 0, caps every file it writes (RLIMIT_FSIZE),
// which is how a full disk meets it without privileges.  before runs once the command file is
// written; wrap, when given, is a command that starts parvel (its words come first); answers go
// to its boxes.
inline Child start(const ovtest::Sandbox &sb, const std::string &args, rlim_t fsize = 0,
                   const std::function<void()> &before = nullptr, std::vector<std::string> wrap = {},
                   const std::string &answers = "") {
    namespace fs = std::filesystem;
    static int serial = 0;
    Child c;
    c.out = sb.root() / ("child" + std::to_string(serial) + ".out");
    c.err = sb.root() / ("child" + std::to_string(serial++) + ".err");
    std::string cmd = sb.command_file(ovtest::module_path("parvel.exe") + " " + args);
    if (before) before();
    wrap.push_back((ovtest::bin_dir() / "parvel").string());
    wrap.push_back(cmd);
    std::vector<char *> argv;
    for (auto &w : wrap) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (answers.empty())
        unsetenv("OVARINE_ANSWERS");
    else
        setenv("OVARINE_ANSWERS", answers.c_str(), 1);
    fs::path old = fs::current_path();
    fs::create_directories(sb.host("OUT"));
    fs::current_path(sb.host("OUT"));
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    if (fsize != 0) {
        // Both are inherited: the write fails with EFBIG instead of a signal ending the program.
        signal(SIGXFSZ, SIG_IGN);
        rlimit cap = {fsize, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    int rc = posix_spawnp(&c.pid, argv[0], &fa, nullptr, argv.data(), environ);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&fa);
    unsetenv("OVARINE_ANSWERS");
    EXPECT_EQ(rc, 0);
    return c;
}

inline ovtest::RunResult finish(const ovtest::Sandbox &sb, Child &c) {
    int st = 0;
    waitpid(c.pid, &st, 0);
    ovtest::RunResult r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = sb.read(std::filesystem::relative(c.out, sb.c()).string());
    r.err = sb.read(std::filesystem::relative(c.err, sb.c()).string());
    return r;
}

inline bool running(const Child &c) { return waitpid(c.pid, nullptr, WNOHANG) == 0; }

inline void kill_child(Child &c) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
}

inline bool wait_for(const std::function<bool()> &cond, int ms = 20000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace parveltest
