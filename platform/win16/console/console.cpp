// Console back end of the Win16 layer, for the modules.
//
// Under the console host (OVCON_CHANNEL names an inherited socket) a message box is shown by the
// host and its answer comes back over the socket.  Run by hand or by a test, a box is written to
// standard error as "caption: text [answer]"; the answers are taken in order from OVARINE_ANSWERS
// (yes, no, ok, cancel, comma-separated), then from the terminal when standard input is one, else
// the safe default (No for Yes/No, Cancel where there is one, OK otherwise).
#include "win16/windows.h"

#include "win16/boxes.h"
#include "win16/channel.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using win16_boxes::allows;
using win16_boxes::answer_id;
using win16_boxes::answer_name;

int channel_fd() {
    static int fd = [] {
        const char *v = getenv(win16_channel::kEnv);
        if (!v || !*v) return -1;
        char *end = nullptr;
        long n = strtol(v, &end, 10);
        if (*end || n < 0) return -1;
        return static_cast<int>(n);
    }();
    return fd;
}

bool write_all(int fd, const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t w = write(fd, s.data() + off, s.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        off += static_cast<size_t>(w);
    }
    return true;
}

bool read_line(int fd, std::string &line) {
    line.clear();
    char c;
    for (;;) {
        ssize_t r = read(fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

// Next answer from OVARINE_ANSWERS; 0 when the list is used up.
int next_scripted_answer() {
    static size_t pos = 0;
    const char *v = getenv("OVARINE_ANSWERS");
    if (!v) return 0;
    std::string list(v);
    while (pos < list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        std::string word = list.substr(pos, comma - pos);
        pos = comma + 1;
        if (int id = answer_id(word)) return id;
    }
    return 0;
}

int headless_box(LPCSTR text, LPCSTR caption, UINT style) {
    fflush(stdout);
    fprintf(stderr, "%s: %s", caption ? caption : "", text ? text : "");
    int id = next_scripted_answer();
    if (id && !allows(id, style)) id = 0;
    if (!id && isatty(STDIN_FILENO)) {
        std::string choices;
        for (int a : win16_boxes::buttons(style)) choices += std::string(choices.empty() ? "" : "/") + answer_name(a);
        for (;;) {
            fprintf(stderr, " (%s)? ", choices.c_str());
            fflush(stderr);
            char line[64];
            if (!fgets(line, sizeof line, stdin)) break;
            id = answer_id(line);
            if (id && allows(id, style)) break;
            id = 0;
        }
    }
    if (!id) id = win16_boxes::safe_answer(style);
    fprintf(stderr, " [%s]\n", answer_name(id));
    fflush(stderr);
    return id;
}

}  // namespace

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
    int fd = channel_fd();
    if (fd >= 0) {
        fflush(stdout);
        fflush(stderr);
        std::string req = "BOX\t" + std::to_string(style) + "\t" + win16_channel::escape(caption ? caption : "") +
                          "\t" + win16_channel::escape(text ? text : "") + "\n";
        std::string reply;
        if (write_all(fd, req) && read_line(fd, reply)) {
            int id = atoi(reply.c_str());
            if (allows(id, style)) return id;
        }
        return win16_boxes::safe_answer(style);
    }
    return headless_box(text, caption, style);
}

void PostQuitMessage(int code) {
    fflush(stdout);
    fflush(stderr);
    int fd = channel_fd();
    if (fd >= 0) {
        write_all(fd, "QUIT\t" + std::to_string(code) + "\n");
        return;
    }
    fprintf(stderr, "[quit %d]\n", code);
}

HWND GetFocus() { return nullptr; }
