/*
 * Turns the bytes of one fuzz input into command texts, dialog answers and a list of files, then
 * builds those files on disk and clears them away again. The parser touches no disk: it splits the
 * text at its "@@" lines and keeps names in a checked relative form, which the entry maker later
 * joins to a root folder. Files meant for a full disk live on a small tmpfs reached through
 * symbolic links, so that mount must be set up before entries are made. File-level variables
 * remember the mount, whether it is in use, and the folders to delete at exit.
 */
#include "fuzz_input.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "win16/windows.h"

namespace fs = std::filesystem;

namespace {

// A DOS path below the drive's root into host form; false for anything else.
bool host_name(const std::string &dos, std::string &host) {
    // Both separators count, so "A\B.TXT" becomes "A/B.TXT". A leading or doubled separator ends
    // an empty component and is refused, as is a fifth level; together with the ban on ".." this
    // keeps the result below the root it is joined to.
    if (dos.empty() || dos.size() > 120) return false;
    host.clear();
    std::string comp;
    int depth = 0;
    auto end_comp = [&]() {
        if (comp.empty() || comp == "." || comp == ".." || ++depth > 4) return false;
        host += (host.empty() ? "" : "/") + comp;
        comp.clear();
        return true;
    };
    // The test for a zero byte comes before strchr, which would otherwise match it against the end
    // of its own string.
    for (char c : dos) {
        if (c == '\\' || c == '/') {
            if (!end_comp()) return false;
        } else if (c != 0 && (isalnum(static_cast<unsigned char>(c)) || strchr("_-.$~ #@", c))) {
            comp += c;
        } else {
            return false;
        }
    }
    // One trailing separator is accepted: "DIR\" gives "DIR".
    return comp.empty() ? !host.empty() : end_comp();
}

}  // namespace

FuzzInput parse_fuzz_input(const uint8_t *data, size_t size) {
    FuzzInput in;
    std::string text(reinterpret_cast<const char *>(data), size);
    // Section starts: offsets of the lines that begin with "@@".
    std::vector<size_t> starts;
    // Only offsets are gathered here, because a section's end is known only once the next start
    // is.
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "@@") == 0) starts.push_back(at);
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    // In "run\n@@A\nxy\n@@B" the starts are 4 and 11, so the first text is "run" and A holds "xy".
    // The last section runs to the end of the input and keeps its final line end.
    auto body = [&](size_t from, size_t to) {
        // The line end in front of the next section belongs to the separator.
        if (to > from && to < text.size() && text[to - 1] == '\n') --to;
        return text.substr(from, to > from ? to - from : 0);
    };
    // Pushed even when empty, so callers can use runs[0] without a check.
    in.runs.push_back(body(0, starts.empty() ? text.size() : starts[0]));
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t head_end = text.find('\n', starts[i]);
        std::string head =
            text.substr(starts[i] + 2, head_end == std::string::npos ? std::string::npos : head_end - starts[i] - 2);
        if (!head.empty() && head.back() == '\r') head.pop_back();
        // A header with no line end after it gets an empty body.
        size_t from = head_end == std::string::npos ? text.size() : head_end + 1;
        size_t to = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string data_part = body(from, to);
        if (head == "!RUN") {
            // The limit includes the first command text; further ones are dropped.
            if (in.runs.size() < FUZZ_MAX_RUNS) in.runs.push_back(data_part);
            continue;
        }
        // A repeated section of this kind, or of the two below, replaces the earlier one.
        if (head == "!ANSWERS") {
            in.answers = data_part;
            continue;
        }
        if (head == "!FILES" || head == "!TEXTS") {
            (head == "!FILES" ? in.files : in.texts) = text_lines(data_part);
            continue;
        }
        if (in.entries.size() >= FUZZ_MAX_ENTRIES) continue;
        FuzzEntry e;
        e.kind = FuzzEntry::File;
        if (head.size() > 5 && head.compare(head.size() - 5, 5, "!FULL") == 0) {
            e.kind = FuzzEntry::Full;
            head.resize(head.size() - 5);
        } else if (!head.empty() && head.back() == '\\') {
            e.kind = FuzzEntry::Folder;
            head.pop_back();
        }
        // A refused name uses up none of the FUZZ_MAX_ENTRIES places.
        if (!host_name(head, e.name)) continue;
        e.data = data_part;
        in.entries.push_back(std::move(e));
    }
    return in;
}

namespace {
std::string full_dir;  // empty: no full disk
bool full_used;        // the disk holds an input's files (and its filler)

// The text goes out in a single write, as the kernel's id map files require; a short write counts
// as failure.
bool write_text(const char *path, const std::string &text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Writes to the disk until it takes no more.
void fill_full_disk() {
    int fd = open((full_dir + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    static const char block[4096] = {};
    // Whole blocks go first, then single bytes take up what is too small for a block.
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
}
}  // namespace

bool full_disk_init(const std::string &dir) {
    // Read before unshare: in a new user namespace without a map these calls no longer return the
    // outer ids.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        // Not allowed to mount here: a user namespace of our own is.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // Without privileges the kernel refuses the gid_map write until setgroups is denied.
        write_text("/proc/self/setgroups", "deny");
        if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here reaches the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (mount("ovfuzz-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) return false;
    // Set only once the mount stands, so a non-empty full_dir tells the other functions that the
    // disk exists.
    full_dir = dir;
    return true;
}

void make_entries(const std::string &root, const std::vector<FuzzEntry> &entries) {
    std::error_code ec;
    // This also deletes the filler, which frees the space for the new files.
    if (full_used) empty_folder(full_dir);
    full_used = false;
    int nfull = 0;
    for (const FuzzEntry &e : entries) {
        fs::path p = fs::path(root) / e.name;
        fs::create_directories(e.kind == FuzzEntry::Folder ? p : p.parent_path(), ec);
        if (e.kind == FuzzEntry::Folder) continue;
        // Removing an earlier link also keeps a plain file from being written through it onto the
        // full disk.
        fs::remove(p, ec);  // a later entry of the same name wins
        fs::path file = p;
        if (e.kind == FuzzEntry::Full) {
            if (full_dir.empty()) continue;
            full_used = true;
            // Numbered names keep files from different folders apart on the one disk.
            file = fs::path(full_dir) / std::to_string(++nfull);
            fs::create_symlink(file, p, ec);
        }
        if (FILE *f = fopen(file.c_str(), "wb")) {
            if (!e.data.empty()) fwrite(e.data.data(), 1, e.data.size(), f);
            fclose(f);
        }
    }
    // Must follow the loop: once the disk is full, the entries' own contents would no longer fit.
    if (full_used) fill_full_disk();
}

void empty_folder(const std::string &root) {
    // Listing errors end the loop without throwing. Deletion errors go to a separate variable, so
    // one stubborn entry doesn't stop the rest; nofollow keeps the permission change off a link's
    // target.
    std::error_code ec;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code rm;
        // A module may leave a folder it cannot be read in; write access comes back first.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, rm);
        fs::remove_all(it->path(), rm);
    }
}

namespace {
std::vector<std::string> private_folders;
}

void remove_private_folders() {
    // The full disk is mounted in one of them: it goes first, else its folder stays.
    if (!full_dir.empty()) umount2(full_dir.c_str(), MNT_DETACH);
    std::error_code ec;
    for (const std::string &d : private_folders) fs::remove_all(d, ec);
    // Makes a second call harmless, such as the exit handler after an explicit call.
    private_folders.clear();
}

std::string private_folder(const char *tag) {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    std::string tmpl = base + "/ovfuzz-" + tag + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) abort();
    if (private_folders.empty()) atexit(remove_private_folders);
    private_folders.push_back(tmpl);
    return tmpl;
}

std::vector<std::string> text_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    // "a\n\nb\n" gives "a", "" and "b": empty lines are kept, but a final line end adds none.
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return lines;
}

std::vector<int> answer_ids(const std::string &letters) {
    std::vector<int> ids;
    for (char c : letters) {
        // Case is ignored, so "Y?n" gives IDYES, IDNO.
        switch (tolower(static_cast<unsigned char>(c))) {
        case 'y': ids.push_back(IDYES); break;
        case 'n': ids.push_back(IDNO); break;
        case 'o': ids.push_back(IDOK); break;
        case 'c': ids.push_back(IDCANCEL); break;
        case 'a': ids.push_back(IDABORT); break;
        case 'r': ids.push_back(IDRETRY); break;
        case 'i': ids.push_back(IDIGNORE); break;
        default: break;
        }
    }
    return ids;
}
