// Streams: binary mode is the host's own FILE; text mode is a FILE over a cookie that turns
// LF into CR LF on the way out and CR LF into LF on the way in, a buffer at a time.  Outputs
// (output.cpp) are cookies in both modes, which keep the first write error.
#include "dos/dos.h"
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <stdio_ext.h>
#include <sys/single_threaded.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::set<FILE *> text_streams;  // ours, which the host's freopen cannot take over

// The stdio buffer, the untranslated read-ahead, and the translation of what is written, which
// goes out when less than OUT_MIN_ROOM is left in it.  The host file system takes writes of half
// a megabyte several times faster than writes of 64 KiB.
constexpr size_t IO_BUF = 512 * 1024, RAW_BUF = 64 * 1024, OUT_ROOM = IO_BUF + 128 * 1024, OUT_MIN_ROOM = 128 * 1024;

struct text_file {
    FILE *file;
    int fd;
    bool keeps_fd;                 // an output's: the descriptor outlives the stream
    dosrt::output_writes *writes;  // an output's, else null
    bool eof;                      // the host file gave end of file for the current read-ahead
    size_t rpos, rlen;             // untranslated bytes read ahead: raw[rpos..rlen)
    char raw[RAW_BUF];
    char out[OUT_ROOM];
    char io[IO_BUF];  // the stdio buffer itself
};

// Drop the read-ahead and put the host position back where the reader stands.
bool unread(text_file *t) {
    if (t->rpos < t->rlen && lseek(t->fd, -(off_t)(t->rlen - t->rpos), SEEK_CUR) < 0) return false;
    t->rpos = t->rlen = 0;
    t->eof = false;
    return true;
}

ssize_t text_read(void *cookie, char *buf, size_t size) {
    text_file *t = (text_file *)cookie;
    size_t n = 0;
    for (;;) {
        while (n < size && t->rpos < t->rlen) {
            const char *from = t->raw + t->rpos;
            size_t avail = t->rlen - t->rpos;
            size_t span = avail < size - n ? avail : size - n;
            const char *cr = (const char *)memchr(from, '\r', span);
            size_t plain = cr ? (size_t)(cr - from) : span;
            memcpy(buf + n, from, plain);
            n += plain;
            t->rpos += plain;
            if (!cr) continue;
            if (t->rpos + 1 < t->rlen) {
                bool pair = t->raw[t->rpos + 1] == '\n';
                buf[n++] = pair ? '\n' : '\r';
                t->rpos += pair ? 2 : 1;
            } else if (t->eof) {
                buf[n++] = '\r';
                t->rpos++;
            } else {
                break;  // a CR at the end of the read-ahead: its partner is still on disk
            }
        }
        if (n > 0 || size == 0) return (ssize_t)n;
        if (t->eof && t->rpos >= t->rlen) return 0;
        size_t keep = t->rlen - t->rpos;
        memmove(t->raw, t->raw + t->rpos, keep);
        t->rpos = 0;
        t->rlen = keep;
        ssize_t got = read(t->fd, t->raw + keep, RAW_BUF - keep);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) t->eof = true;
        t->rlen += (size_t)got;
    }
}

bool write_all(int fd, const char *p, size_t n, dosrt::output_writes *o = nullptr) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (o && !o->first_error) o->first_error = errno;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

ssize_t text_write(void *cookie, const char *buf, size_t size) {
    text_file *t = (text_file *)cookie;
    if (t->rlen && !unread(t)) return 0;
    // The translation is gathered into writes as large as the caller hands it, one a call at least.
    size_t written = 0, taken = 0;  // input bytes on the disk, input bytes translated into out
    char *o = t->out;
    while (taken < size) {
        if ((size_t)(t->out + OUT_ROOM - o) < OUT_MIN_ROOM) {
            if (!write_all(t->fd, t->out, o - t->out, t->writes)) return (ssize_t)written;  // short = error
            written = taken;
            o = t->out;
        }
        size_t room = (size_t)(t->out + OUT_ROOM - o) / 2;  // every byte could be an LF
        const char *p = buf + taken, *end = p + (size - taken < room ? size - taken : room);
        while (p < end) {
            const char *lf = (const char *)memchr(p, '\n', end - p);
            size_t plain = lf ? (size_t)(lf - p) : (size_t)(end - p);
            memcpy(o, p, plain);
            o += plain;
            p += plain;
            if (lf) {
                *o++ = '\r';
                *o++ = '\n';
                p++;
            }
        }
        taken = (size_t)(p - buf);
    }
    if (o > t->out && !write_all(t->fd, t->out, o - t->out, t->writes)) return (ssize_t)written;
    return (ssize_t)size;
}

// Positions are those of the host file; only whole-file positions (0, the end, a value ftell
// gave) are meaningful, as with the DOS run-time's text mode.
int text_seek(void *cookie, off64_t *pos, int whence) {
    text_file *t = (text_file *)cookie;
    if (!unread(t)) return -1;
    off_t r = lseek(t->fd, (off_t)*pos, whence);
    if (r < 0) return -1;
    *pos = r;
    return 0;
}

int text_close(void *cookie) {
    text_file *t = (text_file *)cookie;
    text_streams.erase(t->file);
    int r = t->keeps_fd ? 0 : close(t->fd);
    free(t);
    return r;
}

// An output in binary mode: the bytes as they are, the first failure's errno kept.
struct binary_out {
    int fd;
    dosrt::output_writes *writes;
};

ssize_t binary_write(void *cookie, const char *buf, size_t size) {
    binary_out *b = (binary_out *)cookie;
    return write_all(b->fd, buf, size, b->writes) ? (ssize_t)size : 0;
}

int binary_seek(void *cookie, off64_t *pos, int whence) {
    off_t r = lseek(((binary_out *)cookie)->fd, (off_t)*pos, whence);
    if (r < 0) return -1;
    *pos = r;
    return 0;
}

int binary_close(void *cookie) {
    free(cookie);
    return 0;
}

}  // namespace

namespace dosrt {

bool parse_mode(const char *mode, open_mode &m) {
    if (!mode) return false;
    bool plus = false;
    m.binary = false;
    m.guarded = false;
    int extra = 0;
    char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') return false;
    for (const char *p = mode + 1; *p; p++) {
        if (*p == '+')
            plus = true;
        else if (*p == 'b')
            m.binary = true;
        else if (*p == 't')
            m.binary = false;
        else if (*p == 'n')
            extra |= O_NOFOLLOW;
        else
            return false;
    }
    m.guarded = extra != 0;
    int acc = plus ? O_RDWR : (kind == 'r' ? O_RDONLY : O_WRONLY);
    m.flags = acc | extra | (kind == 'w' ? O_CREAT | O_TRUNC : kind == 'a' ? O_CREAT | O_APPEND : 0);
    m.host[0] = kind;
    m.host[1] = plus ? '+' : '\0';
    m.host[2] = '\0';
    return true;
}

static FILE *text_stream(int fd, const char *mode, bool keeps_fd, output_writes *writes) {
    text_file *t = (text_file *)malloc(sizeof(text_file));
    if (!t) {
        if (!keeps_fd) close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    t->fd = fd;
    t->keeps_fd = keeps_fd;
    t->writes = writes;
    t->eof = false;
    t->rpos = t->rlen = 0;
    cookie_io_functions_t io = {text_read, text_write, text_seek, text_close};
    FILE *f = fopencookie(t, mode, io);
    if (!f) {
        if (!keeps_fd) close(fd);
        free(t);
        return nullptr;
    }
    setvbuf(f, t->io, _IOFBF, IO_BUF);
    // The C library locks cookie streams on every getc even in a program without threads,
    // which makes them several times slower than its own files; a module has no threads.
    if (__libc_single_threaded) __fsetlocking(f, FSETLOCKING_BYCALLER);
    t->file = f;
    text_streams.insert(f);
    return f;
}

FILE *output_stream(int fd, bool binary, output_writes *writes) {
    if (!binary) return text_stream(fd, "w", true, writes);
    binary_out *b = (binary_out *)malloc(sizeof(binary_out));
    if (!b) {
        errno = ENOMEM;
        return nullptr;
    }
    b->fd = fd;
    b->writes = writes;
    cookie_io_functions_t io = {nullptr, binary_write, binary_seek, binary_close};
    FILE *f = fopencookie(b, "w", io);
    if (!f) {
        free(b);
        return nullptr;
    }
    if (__libc_single_threaded) __fsetlocking(f, FSETLOCKING_BYCALLER);
    return f;
}

}  // namespace dosrt

namespace {

using dosrt::open_mode;
using dosrt::parse_mode;

// A text stream over an open descriptor, which it then owns (closed on failure too).
FILE *text_over(int fd, const open_mode &m) { return dosrt::text_stream(fd, m.host, false, nullptr); }

FILE *open_text(const std::string &host, const open_mode &m) {
    int fd = open(host.c_str(), m.flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return text_over(fd, m);
}

// Resolve and refuse folders (DOS would not open one as a file).
bool prepare(const char *path, const char *mode, std::string &host, open_mode &m) {
    if (!parse_mode(mode, m)) {
        errno = EINVAL;
        return false;
    }
    if (!dos_to_host(path, host)) return false;
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return true;
}

FILE *open_binary(const std::string &host, const open_mode &m) {
    if (!m.guarded) return fopen(host.c_str(), m.host);
    int fd = open(host.c_str(), m.flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, m.host);
    if (!f) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

// Opening for writing or appending may make the file: its folder's kept listing learns of it.
FILE *open_noted(const std::string &host, const open_mode &m) {
    if (!(m.flags & O_CREAT)) return m.binary ? open_binary(host, m) : open_text(host, m);
    dosrt::folder_edit e = dosrt::edit_begin(host);
    FILE *f = m.binary ? open_binary(host, m) : open_text(host, m);
    int err = errno;
    dosrt::edit_end(e, f ? 1 : 0);
    errno = err;
    return f;
}

}  // namespace

FILE *dos_fopen(const char *path, const char *mode) {
    std::string host;
    open_mode m;
    if (!prepare(path, mode, host, m)) return nullptr;
    return open_noted(host, m);
}

FILE *dos_fopen_file(const char *path, const char *mode) {
    std::string host;
    open_mode m;
    if (!prepare(path, mode, host, m)) return nullptr;
    if (m.flags & O_CREAT) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before the test below.
    int fd = open(host.c_str(), m.flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EACCES;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (err) {
        close(fd);
        errno = err;
        return nullptr;
    }
    if (!m.binary) return text_over(fd, m);
    FILE *f = fdopen(fd, m.host);
    if (!f) {
        err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

FILE *dos_freopen(const char *path, const char *mode, FILE *stream) {
    std::string host;
    open_mode m;
    if (!prepare(path, mode, host, m)) {
        if (stream) fclose(stream);
        return nullptr;
    }
    bool ours = stream && text_streams.count(stream);
    if (m.binary && !ours && !m.guarded) {
        dosrt::folder_edit e = dosrt::edit_begin(host);
        FILE *f = freopen(host.c_str(), m.host, stream);
        int err = errno;
        dosrt::edit_end(e, f && (m.flags & O_CREAT) ? 1 : 0);
        errno = err;
        return f;
    }
    // A text stream is a FILE of its own and cannot take over another; the standard streams are
    // variables of the C library, so they are pointed at the new one.
    FILE *f = open_noted(host, m);
    if (stream) fclose(stream);
    if (f) {
        if (stream == stdin)
            stdin = f;
        else if (stream == stdout)
            stdout = f;
        else if (stream == stderr)
            stderr = f;
    }
    return f;
}
