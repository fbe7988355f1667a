// WinExec: no shell is involved.  The line is split at blanks (DOS names hold none), the program
// is resolved as a DOS path ("ozt.exe", else "ozt"), and started under the console host ovcon.
// As Windows' WinExec returned once the program took its first message, this one returns once
// the console's window is up (or kReadyMs passed): a box the caller shows next opens above it.
#include "internal.h"

#include "dos/dos.h"
#include "win16/channel.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QPixmap>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

extern char **environ;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> words(const char *line) {
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = line; p && *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool is_program(const std::string &host) {
    std::error_code ec;
    return fs::is_regular_file(host, ec) && access(host.c_str(), X_OK) == 0;
}

// 0 and the host path, or the Windows failure value.
UINT resolve(const std::string &dos, std::string &host) {
    if (!dos_to_host(dos.c_str(), host)) return 3;  // path not found
    std::error_code ec;
    if (!fs::exists(host, ec)) {
        size_t n = host.size();
        if (n > 4 && strcasecmp(host.c_str() + n - 4, ".exe") == 0) {
            std::string bare = host.substr(0, n - 4);
            // The host program carries no extension; its folder may spell the name in any case.
            std::string found;
            if (dos_to_host(dos.substr(0, dos.size() - 4).c_str(), found) && fs::exists(found, ec)) bare = found;
            if (fs::exists(bare, ec)) host = bare;
        }
    }
    if (!fs::exists(host, ec)) return 2;
    if (!is_program(host)) return 11;  // not an executable
    return 0;
}

// The console host: beside the program as it was started (an installed shell carries it as
// ovcon.exe), beside the file a link to the program leads to, else on PATH.
std::string console_host() {
    std::error_code ec;
    fs::path self = win16qt::program_file();
    for (const fs::path &dir : {self.parent_path(), fs::canonical(self, ec).parent_path()})
        for (const char *name : {"ovcon", "ovcon.exe"})
            if (!dir.empty() && is_program((dir / name).string())) return (dir / name).string();
    const char *path = getenv("PATH");
    std::string p = path ? path : "";
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t colon = p.find(':', pos);
        if (colon == std::string::npos) colon = p.size();
        fs::path cand = fs::path(p.substr(pos, colon - pos)) / "ovcon";
        if (is_program(cand.string())) return cand.string();
        pos = colon + 1;
    }
    return "";
}

// The longest WinExec waits for the console's window.
constexpr int kReadyMs = 5000;
// A box shown this soon after a console window came up is kept above it: the window manager may
// still be raising the console.
constexpr auto kOpeningFor = std::chrono::seconds(5);

std::chrono::steady_clock::time_point g_console_shown;
bool g_console_ever = false;

// The program's icon as OVCON_ICON carries it; empty when it has none.
std::string icon_text() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) return "";
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!icon.pixmap(32, 32).save(&buf, "PNG")) return "";
    return png.toBase64().toStdString();
}

// Waits until fd says the console is up, closes with nothing, or kReadyMs passed.
void wait_ready(int fd) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyMs);
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        if (left <= 0) return;
        struct pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

// Starts argv detached (the caller never waits for a module) and waits for its window; false
// when exec failed.
bool spawn(const std::vector<std::string> &args, const std::string &cwd) {
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int pipefd[2], ready[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return false;
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return false;
    }
    // The environment is made before the fork: the child only execs.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind(std::string(win16_channel::kReadyEnv) + "=", 0) != 0 &&
            v.rfind(std::string(win16_channel::kIconEnv) + "=", 0) != 0)
            env.push_back(v);
    }
    env.push_back(std::string(win16_channel::kReadyEnv) + "=" + std::to_string(ready[1]));
    if (std::string icon = icon_text(); !icon.empty()) env.push_back(std::string(win16_channel::kIconEnv) + "=" + icon);
    std::vector<char *> envp;
    for (auto &v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {pipefd[0], pipefd[1], ready[0], ready[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // Child: fork again so that the program is nobody's zombie, then exec.
        pid_t g = fork();
        if (g != 0) _exit(g < 0 ? 1 : 0);
        setsid();
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            // stay in the inherited folder
        }
        fcntl(ready[1], F_SETFD, 0);  // the console host's to write
        execve(argv[0], argv.data(), envp.data());
        int e = errno;
        ssize_t w = write(pipefd[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    close(pipefd[1]);
    close(ready[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t r;
    do {
        r = read(pipefd[0], &e, sizeof e);
    } while (r < 0 && errno == EINTR);
    close(pipefd[0]);
    if (r == 0) wait_ready(ready[0]);  // closed by a successful exec
    close(ready[0]);
    return r == 0;
}

}  // namespace

namespace win16qt {

bool console_opening() { return g_console_ever && std::chrono::steady_clock::now() - g_console_shown < kOpeningFor; }

void keep_in_front(QWidget *w) {
    if (console_opening()) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

}  // namespace win16qt

UINT WinExec(LPCSTR cmdLine, UINT show) {
    std::vector<std::string> w = words(cmdLine);
    std::string line = cmdLine ? cmdLine : "";
    UINT result = 2;
    std::string host;
    if (!w.empty()) result = resolve(w[0], host);
    if (result == 0) result = 33;
    if (result == 33 && (!win16qt::g_hooks || win16qt::g_hooks->starts_programs())) {
        std::string con = console_host();
        if (con.empty()) {
            result = 2;
        } else {
            std::vector<std::string> args{con, std::to_string(show), host};
            args.insert(args.end(), w.begin() + 1, w.end());  // DOS paths stay DOS paths
            char cwd[DOS_MAX_PATH];
            std::string hostcwd;
            if (dos_getcwd(cwd, sizeof cwd)) dos_to_host(cwd, hostcwd);
            bool window =
                show != SW_HIDE && show != SW_SHOWMINIMIZED && show != SW_MINIMIZE && show != SW_SHOWMINNOACTIVE;
            if (!spawn(args, hostcwd))
                result = 8;
            else if (window)
                g_console_shown = std::chrono::steady_clock::now(), g_console_ever = true;
        }
    }
    if (win16qt::g_hooks) win16qt::g_hooks->launched(line, show, result);
    return result;
}
