/*
 * Runs a program as a separate process whose console goes to two files, and collects its result
 * later. start sets the folder, environment and file-size limit on the test process itself, lets
 * the child inherit them and resets them after the spawn, so two starts must not overlap in
 * different threads. Afterwards wait_for can poll for a moment in the run, and either finish or
 * kill_child, not both, reaps the child.
 */
#include "background.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;

namespace ovtest {

namespace {

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

Child start(const Sandbox &sb, const std::string &program, const std::string &cmdline, const Background &how) {
    // Both names carry the same number, child0.out with child0.err, because only the second use
    // counts on.
    static int serial = 0;
    Child c;
    c.out = sb.root() / ("child" + std::to_string(serial) + ".out");
    c.err = sb.root() / ("child" + std::to_string(serial++) + ".err");
    std::string cmd = sb.command_file(cmdline);
    if (how.before) how.before();
    std::vector<std::string> words = how.wrap;
    words.push_back((bin_dir() / program).string());
    words.push_back(cmd);
    // argv points into the strings of words, so words must not change or go away before the spawn.
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (how.answers.empty())
        unsetenv("OVARINE_ANSWERS");
    else
        setenv("OVARINE_ANSWERS", how.answers.c_str(), 1);
    fs::path old = fs::current_path();
    fs::create_directories(sb.host(how.cwd));
    fs::current_path(sb.host(how.cwd));
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    if (how.fsize != 0) {
        // Both are inherited: the write fails with EFBIG instead of a signal ending the program.
        signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops; the hard one stays, so the saved value can be set again
        // without privileges.
        rlimit cap = {how.fsize, saved.rlim_max};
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

RunResult finish(Child &c) {
    int st = 0;
    waitpid(c.pid, &st, 0);
    RunResult r;
    // An exit code passes through as it is; a child ended by SIGKILL (9) gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = slurp(c.out);
    r.err = slurp(c.err);
    return r;
}

bool running(const Child &c) { return waitpid(c.pid, nullptr, WNOHANG) == 0; }

void kill_child(Child &c) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
}

// cond is tested before the clock, so one that already holds gives true even with ms 0.
bool wait_for(const std::function<bool()> &cond, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace ovtest
