/*
 * Gives each test a fresh folder tree and points the process environment at it, so that code
 * called in the test and programs started by it resolve drives, TMP and HOME to the same place.
 * Programs are started with the inherited environment and current folder, then watched through two
 * pipes until both close. Environment and current folder belong to the whole process, so a second
 * live sandbox takes over from the first, and runs must not overlap in threads. The free functions
 * at the end prepare text and data and call host tools.
 */
#include "sandbox.h"

#include "frame/cmdfile.h"
#include "dos/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace fs = std::filesystem;

namespace ovtest {

namespace {
void set(const char *name, const fs::path &value) { setenv(name, value.c_str(), 1); }

// The host's temporary folder, taken once: TMP itself is the sandbox's from then on.
const fs::path &host_temp() {
    static const fs::path dir = [] {
        const char *t = getenv("TMPDIR");
        return fs::path(t && *t ? t : "/tmp");
    }();
    return dir;
}
}  // namespace

Sandbox::Sandbox() {
    // mkdtemp overwrites the six X characters in place, so root_ can take its value from this
    // string only after the call.
    std::string tmpl = (host_temp() / "ovtest_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    c_ = root_ / "c";
    fs::create_directories(c_ / "TMP");
    fs::create_directories(root_ / "home");
    // Z maps to the host's root folder, which lets a test name any host file in DOS form.
    std::string drives = "C=" + c_.string() + ";Z=/";
    setenv("OVARINE_DRIVES", drives.c_str(), 1);
    set("TMP", c_ / "TMP");
    set("HOME", root_ / "home");
    set("XDG_DATA_HOME", root_ / "home/.local/share");
    set("XDG_CONFIG_HOME", root_ / "home/.config");
    set("XDG_CACHE_HOME", root_ / "home/.cache");
    set("XDG_STATE_HOME", root_ / "home/.local/state");
    set("XDG_RUNTIME_DIR", root_ / "run");
    fs::create_directories(root_ / "run");
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask left.
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    unsetenv("OVARINE_ANSWERS");
    unsetenv("OVCON_CHANNEL");
    fs::current_path(c_);
    dos_reset();
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // Step out of the tree before it is removed. The error_code forms keep a failed cleanup from
    // throwing out of the destructor.
    fs::current_path(host_temp(), ec);
    if (!getenv("OVTEST_KEEP")) fs::remove_all(root_, ec);
    dos_reset();
}

fs::path Sandbox::host(const std::string &rel) const {
    std::string r = rel;
    for (auto &ch : r)
        if (ch == '\\') ch = '/';
    return r.empty() ? c_ : c_ / r;
}

void Sandbox::write(const std::string &rel, const std::string &bytes) const {
    fs::path p = host(rel);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// A file that cannot be opened reads as an empty string; use exists() to tell it from an empty
// file.
std::string Sandbox::read(const std::string &rel) const {
    std::ifstream f(host(rel), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Sandbox::exists(const std::string &rel) const { return fs::exists(host(rel)); }

std::vector<std::string> Sandbox::list(const std::string &rel) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec a missing folder gives an empty list instead of an exception.
    for (auto &e : fs::directory_iterator(host(rel), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Sandbox::command_file(const std::string &cmdline, int form) const {
    char name[260];
    if (!command_file_name(name, sizeof name)) throw std::runtime_error("no command file name");
    if (!write_command_file(name, static_cast<CommandFileForm>(form), cmdline.c_str()))
        throw std::runtime_error("command file not written");
    return name;
}

RunResult Sandbox::run(const std::string &program, const std::vector<std::string> &args, const std::string &answers,
                       const std::string &cwd) const {
    // A bare name is looked up in bin_dir(). A relative path with a slash is resolved from cwd,
    // because the current folder changes before the start.
    fs::path exe = program.find('/') == std::string::npos ? bin_dir() / program : fs::path(program);
    std::vector<std::string> argv_s = wrap_;
    argv_s.push_back(exe.string());
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_s, which must stay unchanged until the program
    // has started.
    std::vector<char *> argv;
    for (auto &a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The answers travel in this process's own environment, which the child copies; they are
    // removed after the start so that the next run does not inherit them.
    if (answers.empty())
        unsetenv("OVARINE_ANSWERS");
    else
        setenv("OVARINE_ANSWERS", answers.c_str(), 1);

    int outp[2], errp[2];
    if (pipe(outp) || pipe(errp)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outp[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errp[1], 2);
    posix_spawn_file_actions_addclose(&fa, outp[0]);
    posix_spawn_file_actions_addclose(&fa, errp[0]);
    fs::path old = fs::current_path();
    fs::path dir = host(cwd);
    fs::create_directories(dir);
    // The child inherits the current folder, so this process moves there for the start and then
    // back.
    fs::current_path(dir);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&fa);
    // While this process held a write end, the pipe would never report its end and the loop below
    // would not finish.
    close(outp[1]);
    close(errp[1]);
    unsetenv("OVARINE_ANSWERS");
    RunResult r;
    // posix_spawnp returns the error number itself. There is no child to wait for, and 127 is the
    // shell's status for a command not found.
    if (rc != 0) {
        close(outp[0]);
        close(errp[0]);
        r.status = 127;
        r.err = "cannot start " + exe.string() + ": " + strerror(rc);
        return r;
    }
    // Both pipes are served together: a child blocked on a full error pipe would otherwise never
    // finish its output.
    pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_);
    bool killed = false;
    while (open_fds > 0) {
        // -1 waits without end: right when there is no limit, and after the kill, when closing
        // pipes wake the poll.
        int wait_ms = -1;
        if (limit_ > 0 && !killed) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);  // the pipes close when it is gone
                killed = true;
            } else {
                wait_ms = static_cast<int>(left.count());
            }
        }
        if (poll(fds, 2, wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with no data left may report POLLHUP alone; the read then returns 0
            // and retires it. poll skips negative descriptors.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A program ended by SIGKILL gives 128 + 9 = 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (killed) r.err += "[killed]\n";
    return r;
}

RunResult Sandbox::run_module(const std::string &program, const std::string &cmdline, const std::string &answers,
                              int form, const std::string &cwd) const {
    std::string name = command_file(cmdline, form);
    return run(program, {name}, answers, cwd);
}

std::string module_path(const std::string &exe) { return "C:\\OVARINE\\" + exe; }

fs::path bin_dir() { return OVARINE_BIN_DIR; }

bool sanitized() {
#ifdef OVARINE_SANITIZED
    return true;
#else
    return false;
#endif
}

std::string crlf(const std::string &lf) {
    std::string s;
    s.reserve(lf.size() + lf.size() / 32);
    for (char c : lf) {
        // A CR is added before every LF, even one that has a CR already, so the input must have
        // plain LF ends.
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

std::vector<std::string> lines_of(const std::string &text, const std::string &eol) {
    std::vector<std::string> lines;
    size_t at = 0;
    // "a\r\n\r\nb" gives "a", "" and "b"; "a\r\n" gives just "a", and an empty text no lines. eol
    // must not be empty, or the position would not advance.
    while (at < text.size()) {
        size_t e = text.find(eol, at);
        if (e == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, e - at));
        at = e + eol.size();
    }
    return lines;
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    // The standard fixes the mt19937 sequence, so a seed gives the same bytes with any library.
    for (auto &ch : s) ch = static_cast<char>(gen() & 0xFF);
    return s;
}

bool have_program(const std::string &name) { return run_host("command -v " + name + " >/dev/null 2>&1") == 0; }

int run_host(const std::string &cmd, const fs::path &dir, std::string *out) {
    // If the cd fails, the command is skipped and the status of cd is returned.
    std::string full = dir.empty() ? cmd : "cd '" + dir.string() + "' && " + cmd;
    FILE *p = popen(full.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    // The output is drained even when nobody wants it, so the command cannot stall on a full pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (out) out->append(buf, n);
    int st = pclose(p);
    // -1 stands for a shell that ended by a signal as well as for a failed popen.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace ovtest
