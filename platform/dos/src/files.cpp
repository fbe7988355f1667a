// Files and folders, temporary names, environment and time zone.
#include "dos/dos.h"
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dosrt;

// Only bits 2 (write) and 4 (read) of mode count, so 6 asks for both and 0 merely asks whether the
// path exists.
int dos_access(const char *path, int mode) {
    std::string host;
    if (!dos_to_host(path, host)) return -1;
    int m = F_OK;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return access(host.c_str(), m) == 0 ? 0 : -1;
}

int dos_stat(const char *path, dos_stat_t *st) {
    std::string host;
    if (!dos_to_host(path, host)) return -1;
    struct stat s;
    if (stat(host.c_str(), &s) != 0) return -1;
    // A null st turns the call into a plain existence test.
    if (st) {
        st->st_size = (long)s.st_size;
        st->st_mtime = s.st_mtim.tv_sec;
        st->st_isdir = S_ISDIR(s.st_mode) ? 1 : 0;
    }
    return 0;
}

int dos_is_file(const char *path) {
    std::string host;
    struct stat s;
    // Links are followed, so a link to a regular file counts, while folders and devices give 0.
    return dos_to_host(path, host) && stat(host.c_str(), &s) == 0 && S_ISREG(s.st_mode) ? 1 : 0;
}

int dos_remove(const char *path) {
    std::string host;
    if (!dos_to_host(path, host)) return -1;
    // edit_begin has to run before the unlink, since it records whether the kept listing was still
    // current.
    folder_edit e = edit_begin(host);
    int r = unlink(host.c_str());
    edit_end(e, r == 0 ? -1 : 0);
    return r;
}

int dos_rename(const char *from, const char *to) {
    std::string hf, ht;
    if (!dos_to_host(from, hf) || !dos_to_host(to, ht)) return -1;
    struct stat sf, st;
    // lstat looks at the entry itself, so a link whose target is gone can still be renamed.
    if (lstat(hf.c_str(), &sf) != 0) return -1;
    if (lstat(ht.c_str(), &st) == 0) {
        // DOS never replaced a file by renaming; only a change of case names the same entry.
        if (sf.st_dev != st.st_dev || sf.st_ino != st.st_ino) {
            errno = EACCES;
            return -1;
        }
        int drive;
        std::vector<std::string> comps;
        parse(to, drive, comps);
        // A root has no components, and back() on the empty list below would be undefined.
        if (comps.empty()) {
            errno = EACCES;
            return -1;
        }
        // The lookup ignores case, so ht carries the spelling already on disk. Renaming readme.txt
        // to README.TXT would otherwise rename the entry to itself; the last component is
        // therefore taken from the caller's text.
        ht = ht.substr(0, ht.rfind('/') + 1) + comps.back();
    }
    folder_edit ef = edit_begin(hf), et = edit_begin(ht);
    int r = rename(hf.c_str(), ht.c_str());
    edit_end(ef, r == 0 ? -1 : 0);
    edit_end(et, r == 0 ? 1 : 0);
    return r;
}

int dos_mkdir(const char *path, unsigned mode) {
    std::string host;
    if (!dos_to_host(path, host)) return -1;
    struct stat st;
    if (lstat(host.c_str(), &st) == 0) {
        errno = EACCES;
        return -1;
    }
    folder_edit e = edit_begin(host);
    int r = mkdir(host.c_str(), static_cast<mode_t>(mode));
    int err = errno;
    edit_end(e, r == 0 ? 1 : 0);
    if (r == 0) return 0;
    // A folder that appeared between the lstat and the mkdir reports the same EACCES as one found
    // beforehand.
    errno = err == EEXIST ? EACCES : err;
    return -1;
}

int dos_rmdir(const char *path) {
    std::string host;
    if (!dos_to_host(path, host)) return -1;
    folder_edit e = edit_begin(host);
    int r = rmdir(host.c_str());
    edit_end(e, r == 0 ? -1 : 0);
    return r;
}

int dos_copy_mode(const char *from, const char *to) {
    std::string hf, ht;
    if (!dos_to_host(from, hf) || !dos_to_host(to, ht)) return -1;
    struct stat st;
    if (stat(hf.c_str(), &st) != 0) return -1;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    return chmod(ht.c_str(), st.st_mode & 07777);
}

// Compares device and inode, so two spellings, hard links or a link and its target are the same
// file. A path that cannot be examined gives 0, even when both are the same text.
int dos_same_file(const char *a, const char *b) {
    std::string ha, hb;
    if (!a || !b || !dos_to_host(a, ha) || !dos_to_host(b, hb)) return 0;
    struct stat sa, sb;
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

// ---- folder locks ----

namespace {
// One locked folder, known by its identity rather than its path; count is the number of
// dos_lockdir calls not yet matched by dos_unlockdir.
struct dir_hold {
    dev_t dev;
    ino_t ino;
    int count;
};
std::map<int, dir_hold> holds;  // by handle, the descriptor that carries the lock
}  // namespace

bool dosrt::holds_folder(dev_t dev, ino_t ino) {
    for (auto &[handle, h] : holds)
        if (h.dev == dev && h.ino == ino) return true;
    return false;
}

// Waits for an exclusive lock on the folder and returns a handle for dos_unlockdir. Locking a
// folder already held returns the same handle, so each success needs its own unlock.
int dos_lockdir(const char *dir) {
    std::string host;
    if (!dos_to_host(dir, host)) return -1;
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        // With O_DIRECTORY a link may be refused as ENOTDIR; ELOOP lets the caller tell a link
        // from an ordinary file.
        if (errno == ENOTDIR && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
        return -1;
    }
    bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    if (!ours) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    // A second lock of our own on another descriptor would wait for ever.
    for (auto &[handle, h] : holds) {
        if (h.dev == st.st_dev && h.ino == st.st_ino) {
            close(fd);
            ++h.count;
            return handle;
        }
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    // The holder we waited for may have removed the folder, and someone made a new one.
    struct stat now;
    // flock holds the inode, not the name. If the path now leads elsewhere, the lock would guard a
    // folder nobody else can find, so the caller gets ENOENT.
    if (lstat(host.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    holds[fd] = dir_hold{st.st_dev, st.st_ino, 1};
    return fd;
}

// Unknown handles are ignored. Only the unlock that brings the count to 0 closes the descriptor,
// which is what gives up the flock.
void dos_unlockdir(int handle) {
    auto it = holds.find(handle);
    if (it == holds.end() || --it->second.count > 0) return;
    holds.erase(it);
    close(handle);
}

// ---- folder listings ----

struct dos_dir {
    std::vector<std::string> names;
    size_t next = 0;
};

// Takes the whole listing at once, so files made or removed while the caller reads do not disturb
// the walk.
dos_dir *dos_opendir(const char *path) {
    std::string host;
    if (!dos_to_host(path, host)) return nullptr;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return nullptr;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return nullptr;
    }
    dos_dir *d = new dos_dir;
    d->names = list_dir(host);
    auto aliases = folder_aliases(d->names);
    // k moves only when an entry's alias is used, so one pass suffices: with entries a, b, c and
    // an alias for b alone, k stays 0 at a and becomes 1 at b.
    size_t k = 0;
    for (auto &n : d->names)  // both lists are in listing order
        if (k < aliases.size() && aliases[k].first == n) n = aliases[k++].second;
    return d;
}

// The pointer belongs to d and holds until dos_closedir; null means the end or a null d.
const char *dos_readdir(dos_dir *d) {
    if (!d || d->next >= d->names.size()) return nullptr;
    return d->names[d->next++].c_str();
}

void dos_closedir(dos_dir *d) { delete d; }

// ---- temporary names ----

// Candidates: TMP, then the given folder, then the current folder.  In each, numbers from 0
// are tried until the file system says a name is free; any other answer (a folder that does not
// exist, say) gives that folder up.
char *dos_tempnam(const char *dir, const char *prefix) {
    const char *cands[3] = {dos_getenv("TMP"), dir, ""};
    if (!prefix) prefix = "";
    for (const char *c : cands) {
        if (!c) continue;
        std::string folder = c;
        // A bare "C:" gets no backslash, which would change the drive's current folder into its
        // root. "C:\TMP" with prefix "ov" first gives "C:\TMP\ov0.$$$".
        if (!folder.empty() && !strchr("/\\:", folder.back())) folder += '\\';
        for (unsigned n = 0; n < 65535; n++) {
            std::string name = folder + prefix + std::to_string(n) + ".$$$";
            std::string host;
            if (!dos_to_host(name.c_str(), host)) break;
            struct stat st;
            // lstat makes a dangling link count as a taken name.
            if (lstat(host.c_str(), &st) == 0) continue;
            if (errno != ENOENT) break;
            // The caller gets a DOS path in malloc'd memory and must free it.
            return strdup(name.c_str());
        }
    }
    return nullptr;
}

// ---- environment ----

static const char *intern(const std::string &s) {
    static std::set<std::string> values;  // nodes never move: pointers stay valid
    return values.insert(s).first->c_str();
}

// $XDG_STATE_HOME/ovarine/tmp: it outlives reboots, as the parts directories must; every
// folder on the way that is missing is made for this user alone.
static std::string private_tmp() {
    const char *x = getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored in favour of the home folder.
    std::string dir = (x && x[0] == '/' ? std::string(x) : home_dir() + "/.local/state") + "/ovarine/tmp";
    // Starting at 1 skips the root slash; "/a/b" makes "/a", then "/a/b". A mkdir on a folder that
    // exists just fails, and the result is not looked at.
    for (size_t i = 1; i <= dir.size(); i++)
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    return dir;
}

// TMP, in any case, comes back as a DOS path, with the private folder standing in when it is unset
// or empty. Other names go straight to the host.
const char *dos_getenv(const char *name) {
    if (!name) return nullptr;
    if (strcasecmp(name, "TMP") != 0) return getenv(name);
    const char *v = getenv("TMP");
    std::string own;
    if (!v || !*v) {
        own = private_tmp();
        v = own.c_str();
    }
    if (isalpha((unsigned char)v[0]) && v[1] == ':') return intern(v);  // already a DOS path
    std::string d = host_to_dos(std::string(v));
    // v may point into own, which dies on return, so the result must be interned. A folder with no
    // DOS form gives null, which dos_tempnam skips.
    return d.empty() ? nullptr : intern(d);
}

int dos_getpid() { return static_cast<int>(getpid()); }

// ---- time zone ----

long dos_timezone() {
    tzset();
    // Seconds west of UTC without summer time: one hour east gives -3600.
    return timezone;
}

int dos_daylight() {
    tzset();
    // Tells whether the zone has summer time rules at all, not whether it is in force now.
    return daylight ? 1 : 0;
}
