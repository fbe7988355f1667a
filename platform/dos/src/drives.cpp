// Drive table, current folders, path conversion and short aliases.
#include "dos/dos.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <set>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace dosrt {

// A HOME that is set but empty counts as unset; the password entry of the real user id comes next,
// and "/" when there is none, so the result is never empty because of a missing variable.
std::string home_dir() {
    const char *h = getenv("HOME");
    if (h && *h) return h;
    if (struct passwd *pw = getpwuid(getuid())) return pw->pw_dir;
    return "/";
}

namespace {

// drive and the array indexes count from 0 = A, so the initial 2 is C; _getdrive and _chdrive add
// or take off 1 at the border. cwd holds, for each drive, the components below its root in DOS
// spelling, and an empty vector means the root folder itself. loaded and cwd_set make load() and
// init_cwd() run once until dos_reset().
struct state {
    bool loaded = false;
    std::string root[26];  // lexical host folder of each drive, "" = no drive
    std::string real[26];  // the same with symbolic links resolved (for matching host paths)
    bool made[26] = {};    // folder created already
    bool cwd_set = false;
    int drive = 2;
    std::vector<std::string> cwd[26];
};

state S;

// "/a//b/./c/../d/" -> "/a/b/d"; relative paths are taken against the host working folder.
std::string host_normal(const std::string &p) {
    // Works on the text alone: ".." takes off the component before it even where that is a
    // symbolic link, and at the top it is dropped, so "/../a" gives "/a". An empty result means
    // that the host working folder could not be read.
    std::string in = p;
    if (in.empty() || in[0] != '/') {
        char buf[PATH_MAX];
        if (!getcwd(buf, sizeof buf)) return std::string();
        in = std::string(buf) + "/" + in;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find('/', i);
        if (j == std::string::npos) j = in.size();
        std::string c = in.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (auto &c : parts) out += "/" + c;
    return out.empty() ? "/" : out;
}

void set_drive(int d, const std::string &dir) {
    S.root[d] = host_normal(dir);
    char buf[PATH_MAX];
    // realpath fails while the folder does not exist yet, so the lexical path stands in;
    // dos_drive_root sets the resolved one after it has made the folder.
    S.real[d] = realpath(S.root[d].c_str(), buf) ? std::string(buf) : S.root[d];
}

void load() {
    if (S.loaded) return;
    S.loaded = true;
    const char *env = getenv("OVARINE_DRIVES");
    // A value that is set and not empty replaces the default drives entirely: "D=/x" gives D and
    // no C or Z. Entries shorter than three characters, such as "C=", are skipped, and of two
    // entries for one letter the later one stays.
    if (env && *env) {
        std::string t = env;
        size_t i = 0;
        while (i <= t.size()) {
            size_t j = t.find(';', i);
            if (j == std::string::npos) j = t.size();
            std::string pair = t.substr(i, j - i);
            if (pair.size() >= 3 && pair[1] == '=' && isalpha((unsigned char)pair[0]))
                set_drive(toupper((unsigned char)pair[0]) - 'A', pair.substr(2));
            i = j + 1;
        }
    } else {
        const char *x = getenv("XDG_DATA_HOME");
        std::string data = (x && *x) ? std::string(x) : home_dir() + "/.local/share";
        set_drive('C' - 'A', data + "/ovarine/drive_c");
        set_drive('Z' - 'A', "/");
    }
}

// Takes an absolute path and makes each level in turn, so "/a/b" gives mkdir of "/a" and then
// "/a/b". The results are ignored because the upper levels normally exist already; a real failure
// shows up when the folder is used.
void make_tree(const std::string &dir) {
    std::string cur;
    size_t i = 1;
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        cur = dir.substr(0, j);
        mkdir(cur.c_str(), 0777);
        i = j + 1;
    }
}

bool prefix_of(const std::string &root, const std::string &p) {
    // "/" already ends in the separator, so the boundary test below would refuse "/home" for it.
    // That test is what keeps root "/srv/c" from claiming "/srv/cd/x".
    if (root == "/") return true;
    return p.compare(0, root.size(), root) == 0 && (p.size() == root.size() || p[root.size()] == '/');
}

// Drive whose folder is the longest prefix of host path p (absolute, normal); -1 for none.
int drive_of(const std::string &p, bool use_real) {
    int best = -1;
    size_t len = 0;
    for (int d = 0; d < 26; d++) {
        const std::string &r = use_real ? S.real[d] : S.root[d];
        if (r.empty() || !prefix_of(r, p)) continue;
        // With C=/srv/c and Z=/, the path "/srv/c/a" belongs to C, as 6 characters beat 1. On
        // equal lengths the lower letter stays, because only a longer root replaces the best one.
        if (best < 0 || r.size() > len) best = d, len = r.size();
    }
    return best;
}

std::string upper(std::string s) {
    for (auto &c : s) c = toupper((unsigned char)c);
    return s;
}

// Characters an 8.3 name holds; blanks and dots are dropped, the rest become '_'.
bool usable(unsigned char c) { return c > ' ' && c != '.' && c != 0x7f; }
// Call it only on characters that usable() accepts: strchr also finds the terminating NUL, so a 0
// would come out as '_'.
char short_char(unsigned char c) { return strchr("\"*+,/:;<=>?[\\]|", c) ? '_' : (char)toupper(c); }

void init_cwd();

// Components of host path p below the root of drive d, in DOS spelling.
std::vector<std::string> rel_components(int d, const std::string &p, bool use_real) {
    // p must lie under the chosen root, so use_real has to be the value drive_of found the drive
    // with. For root "/srv/c" and p "/srv/c/My Docs/x" the scan starts at index 7 and gives
    // "MYDOCS~1", "x" when no other entry takes that alias. A p equal to the root gives no
    // components.
    const std::string &r = use_real ? S.real[d] : S.root[d];
    std::vector<std::string> out;
    std::string dir = r == "/" ? "" : r;
    size_t i = r == "/" ? 1 : r.size() + 1;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string c = p.substr(i, j - i);
        out.push_back(dos_name(dir.empty() ? "/" : dir, c));
        // The host spelling goes on here, not the alias, since the next dos_name call lists this
        // folder on disk.
        dir += "/" + c;
        i = j + 1;
    }
    return out;
}

}  // namespace

// Only a blank or a tab asks for an alias; a long name without them keeps its own spelling in DOS
// paths.
bool needs_alias(const std::string &name) { return name.find_first_of(" \t") != std::string::npos; }

std::vector<std::string> list_dir(const std::string &host) {
    std::vector<std::string> out;
    DIR *d = opendir(host.c_str());
    if (!d) return out;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        out.emplace_back(e->d_name);
    }
    closedir(d);
    // The order decides which entry gets "~1" and which "~2", and dos_name searches the list by
    // bisection. It is also the order of the std::set in folder_listing, so both ways to
    // folder_aliases number the names alike.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, std::string>> folder_aliases(const std::vector<std::string> &entries) {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> taken;
    bool any = false;
    for (auto &e : entries) {
        // Real names are reserved first, in upper case, so that no alias can equal an entry of the
        // folder ignoring case.
        taken.insert(upper(e));
        any = any || needs_alias(e);
    }
    if (!any) return out;
    for (auto &e : entries) {
        if (!needs_alias(e)) continue;
        size_t dot = e.rfind('.');
        std::string stem, ext;
        for (size_t i = 0; i < (dot == std::string::npos ? e.size() : dot) && stem.size() < 6; i++)
            if (usable(e[i])) stem += short_char(e[i]);
        if (dot != std::string::npos)
            for (size_t i = dot + 1; i < e.size() && ext.size() < 3; i++)
                if (usable(e[i])) ext += short_char(e[i]);
        // The stem gives way to the number to stay within 8 characters: "My Report 1.text" and "My
        // Report 2.text" become "MYREPO~1.TEX" and "MYREPO~2.TEX", and a tenth one "MYREP~10.TEX".
        // Numbers follow the order of the entries, so a new name that sorts earlier can shift
        // those after it.
        for (unsigned n = 1;; n++) {
            std::string num = "~" + std::to_string(n);
            std::string a = stem.substr(0, std::min(stem.size(), 8 - std::min<size_t>(num.size(), 8))) + num;
            if (!ext.empty()) a += "." + ext;
            if (taken.insert(a).second) {
                out.emplace_back(e, a);
                break;
            }
        }
    }
    return out;
}

std::string dos_name(const std::string &hostdir, const std::string &name) {
    if (!needs_alias(name)) return name;
    std::vector<std::string> entries = list_dir(hostdir);
    if (!std::binary_search(entries.begin(), entries.end(), name)) {
        // A name not on disk yet gets the alias it would have if it were there; inserting it at
        // its sorted place keeps the numbering the same as after its creation.
        entries.insert(std::upper_bound(entries.begin(), entries.end(), name), name);
    }
    for (auto &[n, a] : folder_aliases(entries))
        if (n == name) return a;
    return name;
}

// ---- folder listings kept for lookups ----
//
// Finding a name that is not spelled as on disk (ignoring case, or by its alias) takes the
// whole listing; a program creating many files in one folder would scan it once per new name.
// So the listing is kept per folder, as long as the folder's identity and times are those it was
// read at, and the layer's own creations and removals are applied to it as they happen.

namespace {

std::string lower(std::string s) {
    for (auto &c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// Device and inode notice a folder replaced by another under the same path. The change time is
// compared along with the modification time because a program can set the latter back, but not the
// former.
struct folder_key {
    dev_t dev;
    ino_t ino;
    struct timespec mtime, ctime;
    bool operator==(const folder_key &o) const {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool key_of(const std::string &dir, folder_key &k) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    k = folder_key{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    return true;
}

// entries, by_lower and need_alias change together, only through add and drop. Both leave at once
// when the set did not change, so adding a name twice or dropping an unknown one cannot upset the
// count. The alias table is not updated in place, since one new name may renumber others; it is
// marked stale and built again when needed.
struct folder_listing {
    folder_key key;
    std::set<std::string> entries;
    std::unordered_map<std::string, std::set<std::string>> by_lower;  // spellings of one name
    size_t need_alias = 0;                                            // entries that have an alias
    bool aliases_ok = false;                                          // the alias table below is that of the entries
    std::unordered_map<std::string, std::string> by_alias;            // lower-cased alias -> entry

    void add(const std::string &e) {
        if (!entries.insert(e).second) return;
        by_lower[lower(e)].insert(e);
        if (needs_alias(e)) ++need_alias;
        aliases_ok = false;
    }
    void drop(const std::string &e) {
        if (!entries.erase(e)) return;
        auto it = by_lower.find(lower(e));
        if (it != by_lower.end() && it->second.erase(e) && it->second.empty()) by_lower.erase(it);
        if (needs_alias(e)) --need_alias;
        aliases_ok = false;
    }
};

std::unordered_map<std::string, folder_listing> listings;  // by host folder
constexpr size_t MAX_LISTINGS = 64;

// Returns null when dir is no folder or cannot be read. The pointer holds only until the next call
// that may erase or clear listings, so use it at once and do not keep it.
folder_listing *listing_of(const std::string &dir) {
    folder_key k;
    if (!key_of(dir, k)) {
        listings.erase(dir);
        return nullptr;
    }
    auto it = listings.find(dir);
    if (it != listings.end() && it->second.key == k) return &it->second;
    // list_dir gives an empty list for an unreadable folder just as for an empty one; this trial
    // opening tells them apart, so that a failure is not kept as an empty listing.
    DIR *d = opendir(dir.c_str());
    if (!d) {
        if (it != listings.end()) listings.erase(it);
        return nullptr;
    }
    closedir(d);
    if (it == listings.end()) {
        // The whole table is emptied when a 65th folder comes in, which bounds memory without
        // tracking use. Reading a known folder again does not count as a new one.
        if (listings.size() >= MAX_LISTINGS) listings.clear();
        it = listings.emplace(dir, folder_listing()).first;
    }
    folder_listing &l = it->second;
    l = folder_listing();
    // The key was taken before the folder is read. A change made during the reading then differs
    // from this key at the next lookup and causes a new reading; a key taken afterwards would hide
    // it.
    l.key = k;
    for (auto &e : list_dir(dir)) l.add(e);
    return &l;
}

std::string find_kept(const std::string &dir, const std::string &name);

}  // namespace

std::string find_nocase(const std::string &dir, const std::string &name) {
    for (int attempt = 0;; ++attempt) {
        std::string found = find_kept(dir, name);
        // Something else may have removed it since: then the folder is read again, once.
        struct stat st;
        // lstat rather than stat, so a symbolic link whose target is missing still counts as an
        // entry that exists.
        if (found.empty() || attempt == 1 || lstat((dir == "/" ? "/" : dir + "/").append(found).c_str(), &st) == 0)
            return found;
        listings.erase(dir);
    }
}

namespace {

std::string find_kept(const std::string &dir, const std::string &name) {
    folder_listing *l = listing_of(dir);
    if (!l) return std::string();
    auto it = l->by_lower.find(lower(name));
    std::string found;
    if (it != l->by_lower.end()) {
        // Upper case sorts before lower case, so with both "README" and "readme" in the folder a
        // request for "Readme" gives "README". A real name found here also goes before any alias.
        found = *it->second.begin();  // the first in listing order, as a scan finds it
    } else if (l->need_alias && name.find('~') != std::string::npos) {
        // Every alias holds a '~': a name without one is none, and a folder that grows by new
        // names (a series of parts beside one with a blank) is not aliased again for each.
        if (!l->aliases_ok) {
            l->by_alias.clear();
            for (auto &[n, a] : folder_aliases(std::vector<std::string>(l->entries.begin(), l->entries.end())))
                l->by_alias.emplace(lower(a), n);
            l->aliases_ok = true;
        }
        auto a = l->by_alias.find(lower(name));
        if (a != l->by_alias.end()) found = a->second;
    }
    return found;
}

}  // namespace

// Call it before the host call that changes the folder, and edit_end after it. current records
// whether the kept listing still matched the disk at that point; once the change is made, the
// folder's times differ and this can no longer be told.
folder_edit edit_begin(const std::string &hostpath) {
    folder_edit e;
    size_t slash = hostpath.rfind('/');
    if (slash == std::string::npos) return e;
    e.dir = slash == 0 ? "/" : hostpath.substr(0, slash);
    e.name = hostpath.substr(slash + 1);
    auto it = listings.find(e.dir);
    folder_key k;
    e.current = it != listings.end() && key_of(e.dir, k) && it->second.key == k;
    return e;
}

void edit_end(const folder_edit &e, int change) {
    auto it = listings.find(e.dir);
    if (it == listings.end()) return;
    folder_key k;
    // A listing that was out of date before the change cannot be mended by one entry, so it is
    // dropped and read again at the next lookup.
    if (!e.current || !key_of(e.dir, k)) {
        listings.erase(it);
        return;
    }
    if (change > 0) it->second.add(e.name);
    if (change < 0) it->second.drop(e.name);
    // The layer's own change moved the folder's times. Taking over the new key keeps the listing
    // valid; without it, each creation would force a full reading. A change of 0 refreshes the key
    // alone.
    it->second.key = k;
}

void forget_listings() { listings.clear(); }

// Purely textual apart from the current folder: neither the drive nor any component has to exist.
// False comes only for a null path, and drive is then left unset. With C's folder at A\B, "C:..\D"
// gives A, D, while "C:\D" gives D.
bool parse(const char *dospath, int &drive, std::vector<std::string> &comps) {
    comps.clear();
    if (!dospath) return false;
    const char *p = dospath;
    if (isalpha((unsigned char)p[0]) && p[1] == ':') {
        drive = toupper((unsigned char)p[0]) - 'A';
        p += 2;
    } else {
        drive = current_drive();
    }
    // Without a leading separator the path starts from the folder of the drive it names, not of
    // the current drive. An empty rest, as in "D:", therefore means D's current folder.
    if (*p != '\\' && *p != '/') comps = cwd_of(drive);
    while (*p) {
        while (*p == '\\' || *p == '/') p++;
        const char *q = p;
        while (*q && *q != '\\' && *q != '/') q++;
        std::string c(p, q - p);
        if (c == "..") {
            if (!comps.empty()) comps.pop_back();
        } else if (!c.empty() && c != ".") {
            comps.push_back(c);
        }
        p = q;
    }
    return true;
}

bool resolve(int drive, const std::vector<std::string> &comps, std::string &host) {
    std::string root = dos_drive_root((char)('A' + drive));
    if (root.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string base = root == "/" ? "" : root;
    // Usual case: the path exists as spelled.
    std::string whole = base;
    for (auto &c : comps) whole += "/" + c;
    struct stat st;
    // lstat accepts a dangling link as an existing name. For the root itself root is returned,
    // since base is empty when the drive is mapped to "/".
    if (comps.empty() || lstat(whole.c_str(), &st) == 0) {
        host = comps.empty() ? root : whole;
        return true;
    }
    std::string cur = base;
    for (size_t i = 0; i < comps.size(); i++) {
        const std::string &c = comps[i];
        bool last = i + 1 == comps.size();
        std::string cand = cur + "/" + c;
        if (lstat(cand.c_str(), &st) != 0) {
            // The name ignoring case, else a short alias.
            std::string found = find_nocase(cur.empty() ? "/" : cur, c);
            if (!found.empty()) {
                cand = cur + "/" + found;
            } else if (!last) {
                // Only a folder on the way has to exist. A missing last component passes with the
                // caller's spelling, because the path may be for something about to be created.
                errno = ENOENT;
                return false;
            }
        }
        cur = cand;
    }
    host = cur;
    return true;
}

namespace {

void init_cwd() {
    if (S.cwd_set) return;
    S.cwd_set = true;
    load();
    for (auto &c : S.cwd) c.clear();
    S.drive = -1;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) {
        std::string p = host_normal(buf);
        bool real = false;
        int d = drive_of(p, false);
        if (d < 0) d = drive_of(p, real = true);
        if (d >= 0) {
            S.drive = d;
            S.cwd[d] = rel_components(d, p, real);
        }
    }
    if (S.drive < 0) {
        S.drive = 2;
        if (S.root[2].empty())
            for (int d = 0; d < 26; d++)
                if (!S.root[d].empty()) {
                    S.drive = d;
                    break;
                }
    }
}

}  // namespace

std::vector<std::string> &cwd_of(int drive) {
    init_cwd();
    return S.cwd[drive];
}

int current_drive() {
    init_cwd();
    return S.drive;
}

}  // namespace dosrt

using namespace dosrt;

std::string dos_drive_root(char letter) {
    if (!isalpha((unsigned char)letter)) return std::string();
    load();
    int d = toupper((unsigned char)letter) - 'A';
    if (S.root[d].empty()) return std::string();
    if (!S.made[d]) {
        // Marked before the attempt, so the folder is made at most once per drive table, whether
        // or not mkdir succeeds.
        S.made[d] = true;
        make_tree(S.root[d]);
        // make_tree calls mkdir directly, outside edit_begin and edit_end, so the kept listings
        // know nothing of the new folders.
        forget_listings();
        char buf[PATH_MAX];
        if (realpath(S.root[d].c_str(), buf)) S.real[d] = buf;
    }
    return S.root[d];
}

void dos_reset() {
    S = state();
    forget_listings();
}

std::string dos_windows_dir() {
    // The result is ignored, as the call also fails when the folder is already there; the name is
    // returned in either case, and errno may have changed.
    dos_mkdir("C:\\WINDOWS");
    return "C:\\WINDOWS";
}

bool dos_to_host(const char *dospath, std::string &host) {
    int drive;
    std::vector<std::string> comps;
    if (!dospath || !*dospath) {
        errno = ENOENT;
        return false;
    }
    parse(dospath, drive, comps);
    return resolve(drive, comps, host);
}

// Tries the path as written against the lexical roots, then against the resolved ones, and last
// the path with its own links resolved. The first two steps need nothing on disk, so a file yet to
// be made can be converted; the last one needs the path to exist. An empty string means that no
// drive covers it.
std::string host_to_dos(const std::string &hostpath) {
    load();
    std::string p = host_normal(hostpath);
    if (p.empty()) return std::string();
    bool real = false;
    int d = drive_of(p, false);
    if (d < 0) d = drive_of(p, real = true);
    if (d < 0) {
        char buf[PATH_MAX];
        if (!realpath(p.c_str(), buf)) return std::string();
        p = buf;
        d = drive_of(p, real = true);
        if (d < 0) return std::string();
    }
    std::string out = std::string(1, (char)('A' + d)) + ":";
    std::vector<std::string> comps = rel_components(d, p, real);
    if (comps.empty()) out += "\\";
    for (auto &c : comps) out += "\\" + c;
    return out;
}

bool host_to_dos(const char *hostpath, char *out, size_t outlen) {
    if (!hostpath || !out || outlen == 0) return false;
    std::string s = host_to_dos(std::string(hostpath));
    // Equality is refused too, as the closing NUL needs one more byte. out is left untouched on
    // failure.
    if (s.empty() || s.size() >= outlen) return false;
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// ---- current drive and folder ----

int _getdrive() { return current_drive() + 1; }

int _chdrive(int drive) {
    if (drive < 1 || drive > 26 || dos_drive_root((char)('A' + drive - 1)).empty()) {
        errno = EACCES;
        return -1;
    }
    // This has to come before the assignment: a first init_cwd() running later would put the
    // host's starting drive over the one chosen here.
    init_cwd();
    S.drive = drive - 1;
    return 0;
}

int dos_chdir(const char *path) {
    int drive;
    std::vector<std::string> comps;
    std::string host;
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    parse(path, drive, comps);
    if (!resolve(drive, comps, host)) return -1;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    // Keep the entries' own spelling, as DOS reported the folder it found.
    std::string p = host_normal(host);
    // Only the table changes; the host process stays in its working folder, and S.drive stays as
    // it is even when the path names another drive. resolve() built host from the lexical root,
    // hence false for use_real. Names with blanks are kept as aliases, which resolve() can find
    // again.
    cwd_of(drive) = rel_components(drive, p, false);
    return 0;
}

// With a null buf the result is malloc'd, at least len bytes and larger when the path needs it,
// and belongs to the caller. With a given buf, "C:\DIR" needs len 7: six characters and the NUL.
static char *put_path(std::string s, char *buf, int len) {
    if (!buf) {
        size_t n = std::max<size_t>(s.size() + 1, len > 0 ? (size_t)len : 0);
        buf = (char *)malloc(n);
        if (!buf) {
            errno = ENOMEM;
            return nullptr;
        }
    } else if (len <= 0 || s.size() >= (size_t)len) {
        errno = ERANGE;
        return nullptr;
    }
    memcpy(buf, s.c_str(), s.size() + 1);
    return buf;
}

char *_getdcwd(int drive, char *buf, int len) {
    int d = drive == 0 ? current_drive() : drive - 1;
    if (d < 0 || d > 25 || dos_drive_root((char)('A' + d)).empty()) {
        errno = EACCES;
        return nullptr;
    }
    std::string s = std::string(1, (char)('A' + d)) + ":";
    const auto &c = cwd_of(d);
    if (c.empty()) s += "\\";
    for (auto &x : c) s += "\\" + x;
    return put_path(s, buf, len);
}

char *dos_getcwd(char *buf, int len) { return _getdcwd(0, buf, len); }

// ---- path texts ----

char *_fullpath(char *buf, const char *path, size_t maxlen) {
    int drive;
    std::vector<std::string> comps;
    // A null or empty path stands for the current folder. parse() cannot fail here, as it never
    // gets a null pointer, so drive is set.
    parse(path && *path ? path : ".", drive, comps);
    std::string s = std::string(1, (char)('A' + drive)) + ":";
    if (comps.empty()) s += "\\";
    for (auto &c : comps) s += "\\" + c;
    if (!buf) {
        // Unlike put_path, a null buf does not let the result grow: a path that does not fit
        // maxlen fails with ERANGE, and 0 means DOS_MAX_PATH. The caller frees the block.
        if (maxlen == 0) maxlen = DOS_MAX_PATH;
        if (s.size() >= maxlen) {
            errno = ERANGE;
            return nullptr;
        }
        buf = (char *)malloc(maxlen);
        if (!buf) return nullptr;
    } else if (s.size() >= maxlen) {
        errno = ERANGE;
        return nullptr;
    }
    memcpy(buf, s.c_str(), s.size() + 1);
    return buf;
}

// Cuts a part that is too long without an error, and skips a null dst so that callers can leave
// out parts they do not want. room must be at least 1 for the NUL.
static void put_part(char *dst, size_t room, const char *from, size_t n) {
    if (!dst) return;
    if (n >= room) n = room - 1;
    memcpy(dst, from, n);
    dst[n] = '\0';
}

void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
    if (!path) path = "";
    const char *p = path;
    if (isalpha((unsigned char)p[0]) && p[1] == ':') {
        put_part(drive, DOS_MAX_DRIVE, p, 2);
        p += 2;
    } else {
        put_part(drive, DOS_MAX_DRIVE, p, 0);
    }
    const char *name = p;
    for (const char *q = p; *q; q++)
        if (*q == '\\' || *q == '/') name = q + 1;
    put_part(dir, DOS_MAX_DIR, p, name - p);
    // The search starts at the name, so a dot in a folder is not taken for an extension.
    // "C:\A.B\X.TAR.GZ" splits into "C:", "\A.B\", "X.TAR" and ".GZ"; the dot stays with the
    // extension and the last separator with the folder, so joining the parts gives the path back.
    const char *dot = strrchr(name, '.');
    if (!dot) dot = name + strlen(name);
    put_part(fname, DOS_MAX_FNAME, name, dot - name);
    put_part(ext, DOS_MAX_EXT, dot, strlen(dot));
}
