// Output files: made where no one sees them, put under their names only when whole.
//
// Where the host can, a file has no name at all while it is written (O_TMPFILE): a run that
// fails, is killed or loses its power leaves nothing of it behind.  It gets its name in one step
// when it is placed: linked under its name when that is free (which fails when the name was
// taken meanwhile), or linked under a passing name and renamed over the file it replaces.  Where
// the host cannot make such a file (some network and FUSE file systems), it is written under a
// hidden temporary name in the same folder, which the end of the run or a signal that ends it
// removes.
#include "dos/dos.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace dosrt;

namespace {

struct output {
    FILE *stream = nullptr;  // while it is written; null once it waits to be placed
    int fd = -1;             // its data
    int dirfd = -1;          // its folder while it is written
    dev_t dir_dev = 0;       // the folder it was opened in, which placing checks
    ino_t dir_ino = 0;
    std::string dir, name;    // host folder, and the entry it is placed under
    std::string dospath;      // the name as given, for a taker
    bool existed = false;     // the name was taken when the file was opened: it is replaced
    std::string temp;         // the hidden entry where the host has no unnamed files, else ""
    std::string temp_path;    // the same as a host path, for the signal handler
    output_writes writes;     // what its stream kept of its writes
    bool waits_open = false;  // finished, waiting with its data open (counted in waiting_open)
};

// Being written and waiting, in the order opened.  Changed only with the ending signals held,
// so that their handler (named files only) sees a whole list.
std::vector<output *> outputs;
unsigned passing_count;
bool checked_unnamed, unnamed_ok;

// The signals that end a run from outside (a closed console window sends SIGTERM): held while
// names are placed, so that a series is placed whole; they take effect right after.
const int ending_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

struct hold_signals {
    sigset_t old;
    hold_signals() {
        sigset_t s;
        sigemptyset(&s);
        for (int sig : ending_signals) sigaddset(&s, sig);
        sigprocmask(SIG_BLOCK, &s, &old);
    }
    ~hold_signals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void remove_named() {
    for (output *o : outputs)
        if (!o->temp_path.empty()) unlink(o->temp_path.c_str());
}

void on_ending_signal(int sig) {
    remove_named();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered, with its default action, when the handler returns
}

// Named files are removed however the run ends, short of SIGKILL.
void watch_named() {
    static bool done;
    if (done) return;
    done = true;
    atexit(remove_named);
    for (int sig : ending_signals) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction sa = {};
        sa.sa_handler = on_ending_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// A series keeps its files open until it is placed: as many descriptors as the host allows.
void raise_descriptor_limit() {
    static bool done;
    if (done) return;
    done = true;
    struct rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 1 << 16);
    setrlimit(RLIMIT_NOFILE, &r);
}

output *find(FILE *f) {
    for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)  // the newest is asked for most
        if ((*it)->stream == f && f) return *it;
    errno = EBADF;
    return nullptr;
}

// Waiting outputs that keep their data open (the others wait under a passing name).
size_t waiting_open;

// Closes what the output holds and deletes it; a named file that was not placed goes.  The
// caller takes it off the list.
void close_output(output *o) {
    int err = errno;
    if (!o->temp_path.empty()) unlink(o->temp_path.c_str());
    if (o->fd >= 0) close(o->fd);
    if (o->waits_open) --waiting_open;
    if (o->dirfd >= 0) close(o->dirfd);
    delete o;
    errno = err;
}

void release(output *o) {
    hold_signals h;
    outputs.erase(std::find(outputs.begin(), outputs.end(), o));
    close_output(o);
}

// The folders of a DOS path below its start (the current folder for a relative path, the
// drive's root for an absolute one), entered without following a symbolic link: a name taken
// from received data must not lead out through a link planted among its folders.
int enter_folders(const char *dospath, const std::string &dir) {
    int drive;
    std::vector<std::string> comps;
    parse(dospath, drive, comps);
    bool relative = !(dospath[0] && dospath[1] == ':' ? strchr("\\/", dospath[2]) : strchr("\\/", dospath[0]));
    std::vector<std::string> base = relative ? cwd_of(drive) : std::vector<std::string>();
    std::string start;
    if (!resolve(drive, base, start)) return -1;
    if (start != "/") start += '/';
    if (dir + '/' != start && dir.compare(0, start.size(), start) != 0) {
        errno = EXDEV;  // ".." led above the start
        return -1;
    }
    int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t i = start.size();
    while (fd >= 0 && i < dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        int next = openat(fd, dir.substr(i, j - i).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        close(fd);
        errno = err == ENOTDIR ? ELOOP : err;  // a link to a file says ENOTDIR
        fd = next;
        i = j + 1;
    }
    return fd;
}

// The hidden entries under which a file is written (where the host has no unnamed files) or
// passes on its way over the file it replaces: ".~ov-HOST-PID-N.tmp".  A run killed at the wrong
// moment leaves one; a later run on the same host removes those whose process is gone.
const char passing_prefix[] = ".~ov-", passing_suffix[] = ".tmp";

const std::string &host_name() {
    static const std::string name = [] {
        char h[256] = "";
        gethostname(h, sizeof h - 1);
        return std::string(h);
    }();
    return name;
}

// Whether entry is a passing entry of a process of this host that has ended.
bool left_over(const char *entry) {
    size_t n = strlen(entry), pre = strlen(passing_prefix), suf = strlen(passing_suffix);
    if (n <= pre + suf || strncmp(entry, passing_prefix, pre) != 0 || strcmp(entry + n - suf, passing_suffix) != 0)
        return false;
    std::string middle(entry + pre, n - pre - suf);  // HOST-PID-N
    size_t last = middle.rfind('-');
    if (last == std::string::npos || last == 0) return false;
    size_t before = middle.rfind('-', last - 1);
    if (before == std::string::npos || middle.compare(0, before, host_name()) != 0 || before != host_name().size())
        return false;
    long pid = strtol(middle.c_str() + before + 1, nullptr, 10);
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what killed runs left in a folder (host path dir), once a folder a run.
void sweep(int dirfd, const std::string &dir) {
    static std::set<std::tuple<std::string, dev_t, ino_t>> swept;
    struct stat st;
    if (fstat(dirfd, &st) != 0 || !swept.emplace(dir, st.st_dev, st.st_ino).second) return;
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return;
    }
    int err = errno;
    while (dirent *e = readdir(d))
        if (e->d_name[0] == '.' && left_over(e->d_name)) unlinkat(dirfd, e->d_name, 0);
    closedir(d);
    errno = err;
}

// A new passing entry in folder dirfd: a file of its own when fd is -1, else the unnamed file fd
// linked there.  An entry that is to stay a while (kept, dir its folder's host path) is noted in
// the layer's kept listing of the folder, which would else be read again for the next name.
int passing_entry(int dirfd, std::string &name, int fd, const std::string &kept = std::string()) {
    for (int tries = 0; tries < 100; ++tries) {
        char t[320];
        snprintf(t, sizeof t, "%s%s-%ld-%u%s", passing_prefix, host_name().c_str(), static_cast<long>(getpid()),
                 ++passing_count, passing_suffix);
        folder_edit e;
        if (!kept.empty()) e = edit_begin((kept == "/" ? "" : kept) + "/" + t);
        int r;
        if (fd < 0) {
            r = openat(dirfd, t, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        } else {
            char proc[40];
            snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
            r = linkat(fd, "", dirfd, t, AT_EMPTY_PATH);
            if (r != 0 && errno != EEXIST) r = linkat(AT_FDCWD, proc, dirfd, t, AT_SYMLINK_FOLLOW);
        }
        if (!kept.empty()) {
            int err = errno;
            edit_end(e, r >= 0 ? 1 : 0);
            errno = err;
        }
        if (r >= 0) {
            name = t;
            return r;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Links an unnamed file under a free name; EEXIST when the name is taken.
int link_unnamed(int fd, int dirfd, const char *name) {
    if (linkat(fd, "", dirfd, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return -1;
    char proc[40];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, proc, dirfd, name, AT_SYMLINK_FOLLOW);
}

// The file under its name, over whatever is there.
int replace_entry(output &o, int dirfd) {
    std::string passing = o.temp;
    if (passing.empty() && passing_entry(dirfd, passing, o.fd) < 0) return -1;
    if (renameat(dirfd, passing.c_str(), dirfd, o.name.c_str()) != 0) {
        int err = errno;
        if (o.temp.empty()) unlinkat(dirfd, passing.c_str(), 0);
        errno = err;
        return -1;
    }
    o.temp.clear();
    o.temp_path.clear();
    return 0;
}

// The file under its name when that is free; EEXIST when it is taken.
int new_entry(output &o, int dirfd) {
    if (o.temp.empty()) return link_unnamed(o.fd, dirfd, o.name.c_str());
    if (renameat2(dirfd, o.temp.c_str(), dirfd, o.name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return -1;
        if (linkat(dirfd, o.temp.c_str(), dirfd, o.name.c_str(), 0) != 0) return -1;  // no-replace as well
        unlinkat(dirfd, o.temp.c_str(), 0);
    }
    o.temp.clear();
    o.temp_path.clear();
    return 0;
}

bool split_host(const std::string &host, std::string &dir, std::string &name) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash + 1 == host.size()) {
        errno = EISDIR;  // a drive's root
        return false;
    }
    dir = slash == 0 ? "/" : host.substr(0, slash);
    name = host.substr(slash + 1);
    return true;
}

// The stream ends: every write, the flush and the close checked; the data stays open in o.fd.
int finish(output &o) {
    bool bad = ferror(o.stream) != 0;
    bad |= fflush(o.stream) != 0;
    bad |= fclose(o.stream) != 0;
    o.stream = nullptr;
    errno = o.writes.first_error ? o.writes.first_error : EIO;
    return bad ? -1 : 0;
}

// Puts a finished file under its name in folder dirfd: 0 placed, 1 dropped by the taker, -1
// failed (errno).  The folder is synced after it unless the caller syncs it once for many.
int place(output &o, int dirfd, dos_taken_fn taken, bool synced, bool sync_folder = true) {
    if (!synced && fsync(o.fd) != 0) return -1;
    for (;;) {
        int r;
        {
            hold_signals h;
            folder_edit e = edit_begin((o.dir == "/" ? "" : o.dir) + "/" + o.name);
            r = o.existed ? replace_entry(o, dirfd) : new_entry(o, dirfd);
            int err = errno;
            edit_end(e, r == 0 ? 1 : 0);
            errno = err;
        }
        if (r == 0) break;
        if (errno != EEXIST || o.existed) return -1;
        // The name was free when the file was opened and is taken now.
        int what = DOS_TAKEN_REPLACE;
        char path[DOS_MAX_PATH];
        snprintf(path, sizeof path, "%s", o.dospath.c_str());
        if (taken) what = taken(path, sizeof path);
        if (what == DOS_TAKEN_KEEP) return 1;
        if (what == DOS_TAKEN_REPLACE) {
            o.existed = true;
            continue;
        }
        std::string host, dir, name;
        if (!dos_to_host(path, host) || !split_host(host, dir, name)) return -1;
        if (dir != o.dir) {
            errno = EXDEV;
            return -1;
        }
        o.name = name;
        o.dospath = path;
    }
    return !sync_folder || fsync(dirfd) == 0 ? 0 : -1;
}

// The folder of a waiting file, opened again by its path: it must be the one it was opened in.
int reopen_folder(const output &o) {
    int fd = open(o.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != o.dir_dev || st.st_ino != o.dir_ino)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

}  // namespace

FILE *dos_output_open(const char *path, const char *mode) {
    open_mode m;
    if (!parse_mode(mode, m) || mode[0] != 'w' || (m.flags & O_ACCMODE) != O_WRONLY) {
        errno = EINVAL;
        return nullptr;
    }
    std::string host;
    if (!dos_to_host(path, host)) return nullptr;
    auto o = std::make_unique<output>();
    if (!split_host(host, o->dir, o->name)) return nullptr;
    o->dospath = path;
    o->dirfd =
        (m.flags & O_NOFOLLOW) ? enter_folders(path, o->dir) : open(o->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (o->dirfd < 0) return nullptr;
    sweep(o->dirfd, o->dir);
    struct stat st;
    mode_t keep_mode = 0;
    if (fstat(o->dirfd, &st) == 0) {
        o->dir_dev = st.st_dev;
        o->dir_ino = st.st_ino;
    }
    if (fstatat(o->dirfd, o->name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        close(o->dirfd);
        errno = EISDIR;  // as DOS would not open a folder as a file
        return nullptr;
    }
    if (fstatat(o->dirfd, o->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        o->existed = true;
        if (S_ISREG(st.st_mode)) keep_mode = st.st_mode & 07777;  // a replaced file keeps its permissions
    }
    raise_descriptor_limit();
    if (!checked_unnamed) {
        checked_unnamed = true;
        unnamed_ok = access("/proc/self/fd", F_OK) == 0 || geteuid() == 0;
    }
    output *raw = o.get();
    {
        hold_signals h;
        outputs.push_back(o.release());
    }
    raw->fd = unnamed_ok ? openat(raw->dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (raw->fd < 0 && (!unnamed_ok || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        watch_named();
        hold_signals h;
        raw->fd = passing_entry(raw->dirfd, raw->temp, -1, raw->dir);
        if (raw->fd >= 0) raw->temp_path = (raw->dir == "/" ? "" : raw->dir) + "/" + raw->temp;
    }
    if (raw->fd < 0) {
        release(raw);
        return nullptr;
    }
    if (keep_mode) fchmod(raw->fd, keep_mode);
    FILE *f = output_stream(raw->fd, m.binary, &raw->writes);
    if (!f) {
        release(raw);
        return nullptr;
    }
    raw->stream = f;
    return f;
}

int dos_output_commit(FILE *f, dos_taken_fn taken) {
    output *o = find(f);
    if (!o) return -1;
    int r = finish(*o) == 0 ? place(*o, o->dirfd, taken, false) : -1;
    release(o);
    return r;
}

namespace {

// Whether a file that waits should give back its descriptor: the descriptors the host allows are
// nearly all held by waiting files.
bool descriptors_short() {
    enum { KEEP_FREE = 256 };
    struct rlimit r;
    return getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY && waiting_open + KEEP_FREE >= r.rlim_cur;
}

}  // namespace

int dos_output_finish(FILE *f) {
    output *o = find(f);
    if (!o) return -1;
    if (finish(*o) != 0) {
        release(o);
        return -1;
    }
    int err = errno;
    if (o->temp.empty() && descriptors_short()) {
        // Too many wait open for the host: this one waits under a passing name, which a run that
        // ends before placing it removes (or, killed, the next run).
        watch_named();
        hold_signals h;
        std::string passing;
        if (passing_entry(o->dirfd, passing, o->fd, o->dir) == 0) {
            o->temp = passing;
            o->temp_path = (o->dir == "/" ? "" : o->dir) + "/" + passing;
            close(o->fd);
            o->fd = -1;
        }
    }
    if (o->fd >= 0) {
        o->waits_open = true;
        ++waiting_open;
    }
    close(o->dirfd);  // a series may hold many: its folder is opened again to place it
    o->dirfd = -1;
    errno = err;
    return 0;
}

namespace {
// Up to this many waiting files are synced each on its own (which waits for their data alone);
// more with one sync of their file system (thousands of small syncs take seconds).
constexpr size_t FEW_FILES = 64;

bool sync_file_systems(const std::vector<output *> &files) {
    std::vector<dev_t> devices;
    for (output *o : files) {
        if (std::find(devices.begin(), devices.end(), o->dir_dev) != devices.end()) continue;
        devices.push_back(o->dir_dev);
        int fd = reopen_folder(*o);
        bool ok = fd >= 0 && syncfs(fd) == 0;
        if (fd >= 0) close(fd);
        if (!ok) return false;
    }
    return true;
}

bool sync_each(const std::vector<output *> &files) {
    for (output *o : files) {
        // A file that waits under a passing name is opened again for its sync.
        int fd = o->fd >= 0 ? o->fd : open(o->temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool ok = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0 && fd != o->fd) close(fd);
        if (!ok) return false;
    }
    return true;
}
}  // namespace

int dos_output_place(dos_taken_fn taken) {
    std::vector<output *> waiting;
    for (output *o : outputs)
        if (!o->stream) waiting.push_back(o);
    if (waiting.empty()) return 0;
    // Every file is synced before the first is placed, so that a kill then leaves no mixture.
    bool synced = (waiting.size() > FEW_FILES && sync_file_systems(waiting)) || sync_each(waiting);
    if (!synced) {
        // Data the disk would not take: the series is not placed, none of it.
        int err = errno;
        hold_signals h;
        std::erase_if(outputs, [](output *o) { return !o->stream; });
        for (output *o : waiting) close_output(o);
        errno = err ? err : EIO;
        return -1;
    }
    // Each folder once, locked while its files are placed: two runs placing series of the same
    // names place one after the other, never a mixture.  The ending signals wait for the last
    // name, and the folders are synced once when all are placed: a series of many parts is not
    // left half placed by a closed window, nor placed a sync a part.
    hold_signals h;
    std::map<std::string, int> folders;
    int err = 0, result = 0;
    for (output *o : waiting) {
        auto it = folders.find(o->dir);
        if (it == folders.end()) {
            int fd = reopen_folder(*o);
            if (fd >= 0 && !holds_folder(o->dir_dev, o->dir_ino))
                while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
                }
            it = folders.emplace(o->dir, fd).first;
        }
        int r = it->second >= 0 ? place(*o, it->second, taken, synced, false) : -1;
        if (r < 0 && !err) {
            err = errno;
            result = -1;
        }
    }
    std::erase_if(outputs, [](output *o) { return !o->stream; });
    for (output *o : waiting) close_output(o);
    for (auto &[dir, fd] : folders) {
        if (fd < 0) continue;
        if (fsync(fd) != 0 && !err) {
            err = errno;
            result = -1;
        }
        close(fd);  // the lock goes with it
    }
    errno = err;
    return result;
}

void dos_output_discard(FILE *f) {
    output *o = find(f);
    if (!o) return;
    fclose(f);
    o->stream = nullptr;
    release(o);
}

void dos_output_discard_all() {
    while (!outputs.empty()) {
        output *o = outputs.back();
        if (o->stream) fclose(o->stream);
        o->stream = nullptr;
        release(o);
    }
}
