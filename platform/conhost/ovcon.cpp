// ovcon: the console window a module runs in.
//
//   ovcon <showmode> <program> [args...]
//
// showmode: 0 or hidden, 7 or minimized, 8 or background, 1 or foreground (the values of
// WinExec's show command).  The window shows the module's standard output and error as they
// come, wrapped at its width, and keeps the last kScrollbackLines lines as a terminal does; it
// names the module in its title while it runs and marks it inactive after it ended.  It closes
// when the module ends after posting the quit message, else stays until the user closes it;
// closing it while the module runs ends the module: SIGTERM to the module's process group, then
// SIGKILL after kGraceMs.  A hidden window cannot be closed by anybody, so it closes when the
// module ends.  The module reaches the host over the channel of win16/channel.h for its message
// boxes and its quit message.
//
// For tests: OVCON_AUTOANSWER (yes,no,ok,cancel, comma-separated) answers the boxes in order
// (then the safe default) without a user; OVCON_LOG names a file that receives one line per
// event ("shown <mode>", "icon <w>x<h>", "title <text>", "output <text>" for what enters the
// window, "box <caption>: <text> [<answer>]", "quit <code>", "ended <status>", "pane <n> lines"
// with ", scrolls sideways" when a line is wider than the window, "closed"); OVCON_LINGER
// closes an inactive window after that many milliseconds; OVCON_PICTURE names a PNG file that
// receives a picture of the window when the module has ended.  SIGTERM to ovcon closes its
// window as the user does.
#include "win16/boxes.h"
#include "win16/channel.h"
#include "win16/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the window keeps of the module's output: the last lines, as a terminal's scrollback, and
// at most so many characters (a module may write one endless line).
constexpr int kScrollbackLines = 10000;
constexpr int kScrollbackChars = 4 << 20;
// New output is shown at most this often; what arrives in between is gathered, so a module that
// writes fast costs the host one insertion of its latest lines per interval.
constexpr int kShowEveryMs = 50;
// How long a module may take to end after SIGTERM before it is killed.
constexpr int kGraceMs = 2000;

FILE *g_log = nullptr;
pid_t g_pid = -1;
int g_status = 0;
bool g_running = false;
bool g_quit = false;
bool g_hidden = false;
bool g_closing = false;
int g_chan = -1;
std::string g_name;
std::string g_chanbuf;
bool g_autoanswer = false;  // OVCON_AUTOANSWER is set: no box waits for a user
std::vector<int> g_answers;
size_t g_next_answer = 0;
QPlainTextEdit *g_pane = nullptr;
QSocketNotifier *g_chan_note = nullptr;
std::string g_pending;       // read, not yet shown
bool g_pending_cut = false;  // g_pending alone fills the scrollback: what the window shows goes
QTimer *g_show_timer = nullptr;
int g_term[2] = {-1, -1};

void on_term(int) {
    char c = 1;
    ssize_t w = write(g_term[1], &c, 1);
    (void)w;
}

void log_event(const std::string &what) {
    if (!g_log) return;
    fprintf(g_log, "%s\n", what.c_str());
    fflush(g_log);
}

int show_mode(const char *s) {
    std::string m = s;
    if (m == "hidden") return SW_HIDE;
    if (m == "minimized" || m == "minimised") return SW_SHOWMINNOACTIVE;
    if (m == "background") return SW_SHOWNA;
    if (m == "foreground") return SW_SHOWNORMAL;
    char *end = nullptr;
    long v = strtol(s, &end, 10);
    return *s && !*end ? static_cast<int>(v) : -1;
}

// How the window is shown, by the show command's value.
enum class Shown { hidden, minimized, background, foreground };

Shown shown_as(int mode) {
    switch (mode) {
    case SW_HIDE: return Shown::hidden;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: return Shown::minimized;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: return Shown::background;
    }
    return Shown::foreground;
}

const char *shown_name(Shown how) {
    switch (how) {
    case Shown::hidden: return "hidden";
    case Shown::minimized: return "minimized";
    case Shown::background: return "background";
    case Shown::foreground: break;
    }
    return "foreground";
}

void reap_module();

class ConsoleWindow : public QPlainTextEdit {
protected:
    void closeEvent(QCloseEvent *e) override {
        e->accept();
        if (g_closing) return;
        g_closing = true;
        log_event("closed");
        if (!g_running || g_pid <= 0) {
            QApplication::quit();
            return;
        }
        // The module and what it started; one that does not end in time is killed.  The host
        // stays (without its window) until the module is gone.
        kill(-g_pid, SIGTERM);
        QTimer::singleShot(kGraceMs, [] {
            if (!g_running) return;
            kill(-g_pid, SIGKILL);
            reap_module();
            QApplication::quit();
        });
    }
};

void set_title(QWidget *w, const std::string &t) {
    w->setWindowTitle(QString::fromLatin1(t.c_str()));
    log_event("title " + t);
}

// The start of the last `lines` lines of s, and of its last `chars` characters at most.
size_t tail_start(const std::string &s, int lines, size_t chars) {
    size_t floor = s.size() > chars ? s.size() - chars : 0;
    size_t at = s.size();
    // A last line without its line end counts as a line.
    if (at > 0 && s[at - 1] == '\n') --at;
    for (int n = 0; at > floor; --at) {
        if (s[at - 1] == '\n' && ++n == lines) return at;
    }
    return floor;
}

// What the module wrote, gathered until it is shown; only its tail can ever be seen.
void gather_output(const char *data, size_t n) {
    // The module's text mode writes CR LF.
    for (const char *end = data + n; data < end;) {
        const char *cr = static_cast<const char *>(memchr(data, '\r', static_cast<size_t>(end - data)));
        g_pending.append(data, cr ? cr : end);
        data = cr ? cr + 1 : end;
    }
    if (g_pending.size() > 2 * static_cast<size_t>(kScrollbackChars)) {
        g_pending.erase(0, tail_start(g_pending, kScrollbackLines, kScrollbackChars));
        g_pending_cut = true;
    }
    if (!g_show_timer->isActive()) g_show_timer->start(kShowEveryMs);
}

void show_output() {
    if (g_pending.empty()) return;
    size_t cut = tail_start(g_pending, kScrollbackLines, kScrollbackChars);
    if (cut > 0 || g_pending_cut) {
        g_pending.erase(0, cut);
        g_pane->clear();
    }
    g_pending_cut = false;
    QTextCursor c(g_pane->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromLatin1(g_pending.data(), static_cast<int>(g_pending.size())));
    // The line count is kept by the document; a few long lines may still pass the characters.
    int over = g_pane->document()->characterCount() - kScrollbackChars;
    if (over > 0) {
        QTextCursor head(g_pane->document());
        head.setPosition(over, QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    g_pane->verticalScrollBar()->setValue(g_pane->verticalScrollBar()->maximum());
    log_event("output " + win16_channel::escape(g_pending));
    g_pending.clear();
}

// A box's answer from OVCON_AUTOANSWER: the next word, else (none left, or a button the box does
// not have) its safe answer.
int auto_answer(UINT style) {
    int id = g_next_answer < g_answers.size() ? g_answers[g_next_answer++] : 0;
    return win16_boxes::allows(id, style) ? id : win16_boxes::safe_answer(style);
}

void handle_line(const std::string &line) {
    std::vector<std::string> f;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        f.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    if (f[0] == "QUIT") {
        g_quit = true;
        log_event("quit " + (f.size() > 1 ? f[1] : std::string("0")));
        return;
    }
    if (f[0] == "BOX" && f.size() >= 4) {
        UINT style = static_cast<UINT>(strtoul(f[1].c_str(), nullptr, 10));
        std::string caption = win16_channel::unescape(f[2]), text = win16_channel::unescape(f[3]);
        int id = g_autoanswer ? auto_answer(style) : MessageBox(nullptr, text.c_str(), caption.c_str(), style);
        log_event("box " + caption + ": " + win16_channel::escape(text) + " [" + win16_boxes::answer_name(id) + "]");
        std::string reply = std::to_string(id) + "\n";
        ssize_t w = write(g_chan, reply.data(), reply.size());
        (void)w;
    }
}

void read_channel() {
    char buf[4096];
    ssize_t n = read(g_chan, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The module's end of the channel is closed: an end of file stays readable for good, and
        // the notifier would fire again at once for as long as the window stays.
        if (g_chan_note) g_chan_note->setEnabled(false);
        return;
    }
    g_chanbuf.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = g_chanbuf.find('\n')) != std::string::npos) {
        std::string line = g_chanbuf.substr(0, nl);
        g_chanbuf.erase(0, nl + 1);
        handle_line(line);
    }
}

std::string find_program(const std::string &p) {
    if (p.find('/') != std::string::npos) return p;
    std::error_code ec;
    fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / p;
    if (!ec && access(beside.c_str(), X_OK) == 0) return beside.string();
    const char *path = getenv("PATH");
    std::string s = path ? path : "";
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t colon = s.find(':', pos);
        if (colon == std::string::npos) colon = s.size();
        fs::path cand = fs::path(s.substr(pos, colon - pos)) / p;
        if (access(cand.c_str(), X_OK) == 0) return cand.string();
        pos = colon + 1;
    }
    return p;
}

// OVCON_AUTOANSWER's words, in order.
void read_answers(const std::string &list) {
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t c = list.find(',', pos);
        if (c == std::string::npos) c = list.size();
        if (int id = win16_boxes::answer_id(list.substr(pos, c - pos))) g_answers.push_back(id);
        pos = c + 1;
    }
}

// The module, started in a process group of its own with the channel and its output pipe: the
// pipe's reading end, or -1 (reported) when it could not be started.
int start_module(int argc, char **argv, const std::string &program) {
    int sv[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(out) != 0) {
        perror("ovcon");
        return -1;
    }
    fcntl(sv[0], F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    std::vector<char *> args;
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args[0] = const_cast<char *>(program.c_str());
    args.push_back(nullptr);
    std::string chan = std::to_string(sv[1]);
    g_pid = fork();
    if (g_pid == 0) {
        setpgid(0, 0);
        setenv(win16_channel::kEnv, chan.c_str(), 1);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[1]);
        execv(args[0], args.data());
        fprintf(stderr, "ovcon: cannot start %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    close(sv[1]);
    close(out[1]);
    if (g_pid < 0) {
        perror("ovcon");
        return -1;
    }
    g_running = true;
    g_chan = sv[0];
    return out[0];
}

void set_up_pane(ConsoleWindow &win) {
    g_pane = &win;
    win.setReadOnly(true);
    // Long lines wrap at the window's width, names without blanks too.
    win.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    win.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    win.setMaximumBlockCount(kScrollbackLines + 1);  // and the line being written
    win.setUndoRedoEnabled(false);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    win.setFont(mono);
    win.resize(640, 400);
    set_title(&win, g_name);
}

void show_window(ConsoleWindow &win, Shown how) {
    switch (how) {
    case Shown::hidden: break;
    case Shown::minimized:
        win.setAttribute(Qt::WA_ShowWithoutActivating);
        win.showMinimized();
        break;
    case Shown::background:
        win.setAttribute(Qt::WA_ShowWithoutActivating);
        win.show();
        break;
    case Shown::foreground:
        win.show();
        win.raise();
        win.activateWindow();
    }
    log_event(std::string("shown ") + shown_name(how));
}

void reap_module() {
    int st = 0;
    while (waitpid(g_pid, &st, 0) < 0 && errno == EINTR) {
    }
    g_running = false;
    g_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    log_event("ended " + std::to_string(g_status));
}

// What the window shows at the module's end, for the log and OVCON_PICTURE.
void note_pane(ConsoleWindow &win) {
    if (!g_log && !getenv("OVCON_PICTURE")) return;
    QCoreApplication::processEvents();
    bool sideways = win.horizontalScrollBar()->maximum() > 0;
    log_event("pane " + std::to_string(win.document()->blockCount()) + " lines" +
              (sideways ? ", scrolls sideways" : ""));
    if (const char *pic = getenv("OVCON_PICTURE"); pic && *pic) win.grab().save(QString::fromLocal8Bit(pic));
}

// The end of the module's output: the module has ended (or closed its streams and ends now).
void module_ended(ConsoleWindow &win) {
    show_output();
    // A quit message still in the channel counts.
    fcntl(g_chan, F_SETFL, O_NONBLOCK);
    read_channel();
    if (!g_closing) note_pane(win);
    reap_module();
    if (g_closing) {
        QApplication::quit();
        return;
    }
    if (g_quit || g_hidden) {
        win.close();
        return;
    }
    set_title(&win, "Inactive " + g_name);
    if (const char *l = getenv("OVCON_LINGER"); l && *l) QTimer::singleShot(atoi(l), &win, [&win] { win.close(); });
}

// As much as the pipe holds, a bounded amount at a time so the window stays responsive.
void read_output(ConsoleWindow &win, QSocketNotifier &note) {
    static char buf[1 << 16];
    for (int i = 0; i < 16; ++i) {
        ssize_t n = read(static_cast<int>(note.socket()), buf, sizeof buf);
        if (n > 0) {
            gather_output(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        note.setEnabled(false);
        module_ended(win);
        return;
    }
}

// The starter's icon (OVCON_ICON's PNG), on the window and the boxes.
void wear_icon(QWidget &win, const std::string &base64) {
    QPixmap pic;
    if (base64.empty() || !pic.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "PNG")) return;
    QApplication::setWindowIcon(QIcon(pic));
    win.setWindowIcon(QIcon(pic));
    log_event("icon " + std::to_string(pic.width()) + "x" + std::to_string(pic.height()));
}

// Tells WinExec (OVCON_READY) that the window is up.
void tell_ready(int fd) {
    if (fd < 0) return;
    QCoreApplication::processEvents();
    char c = 1;
    ssize_t w = write(fd, &c, 1);
    (void)w;
    close(fd);
}

// The pipe of OVCON_READY, kept from the module; -1 when there is none.
int ready_fd() {
    const char *v = getenv(win16_channel::kReadyEnv);
    int fd = -1;
    if (v && *v) {
        char *end = nullptr;
        long n = strtol(v, &end, 10);
        if (!*end && n > 2 && fcntl(static_cast<int>(n), F_SETFD, FD_CLOEXEC) == 0) fd = static_cast<int>(n);
    }
    unsetenv(win16_channel::kReadyEnv);
    return fd;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: ovcon <showmode> <program> [args...]\n");
        return 2;
    }
    int mode = show_mode(argv[1]);
    if (mode < 0) {
        fprintf(stderr, "ovcon: unknown show mode %s\n", argv[1]);
        return 2;
    }
    if (const char *l = getenv("OVCON_LOG"); l && *l) g_log = fopen(l, "a");
    const char *autoanswer = getenv("OVCON_AUTOANSWER");
    g_autoanswer = autoanswer != nullptr;
    if (autoanswer) read_answers(autoanswer);

    // Qt takes the words it knows (-style, -platform, -platformpluginpath ...) out of the vector it
    // is given; the program's words are not its to read.
    int qt_argc = 1;
    char *qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    int ready = ready_fd();
    std::string icon = getenv(win16_channel::kIconEnv) ? getenv(win16_channel::kIconEnv) : "";
    unsetenv(win16_channel::kIconEnv);
    std::string program = find_program(argv[2]);
    g_name = fs::path(argv[2]).stem().string();
    for (auto &c : g_name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    int out = start_module(argc, argv, program);
    if (out < 0) return 1;
    fcntl(out, F_SETFL, O_NONBLOCK);

    ConsoleWindow win;
    set_up_pane(win);
    wear_icon(win, icon);
    QTimer show_timer;
    show_timer.setSingleShot(true);
    g_show_timer = &show_timer;
    QObject::connect(&show_timer, &QTimer::timeout, [] { show_output(); });
    g_hidden = mode == SW_HIDE;
    show_window(win, shown_as(mode));
    tell_ready(ready);

    if (pipe2(g_term, O_CLOEXEC) == 0) signal(SIGTERM, on_term);
    QSocketNotifier term_note(g_term[0], QSocketNotifier::Read);
    QObject::connect(&term_note, &QSocketNotifier::activated, [&] { win.close(); });
    QSocketNotifier chan_note(g_chan, QSocketNotifier::Read);
    g_chan_note = &chan_note;
    QObject::connect(&chan_note, &QSocketNotifier::activated, [] { read_channel(); });
    QSocketNotifier out_note(out, QSocketNotifier::Read);
    QObject::connect(&out_note, &QSocketNotifier::activated, [&] { read_output(win, out_note); });

    app.setQuitOnLastWindowClosed(false);
    int rc = app.exec();
    g_chan_note = nullptr;
    g_show_timer = nullptr;
    if (g_log) fclose(g_log);
    return g_running ? 1 : (rc ? rc : g_status);
}
