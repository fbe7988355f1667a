#include "mimelib/dosos.h"

#include "mimelib/limits.h"

#include "dos/dos.h"
#include "mimelib/mstring.h"
#include "win16/windows.h"
#include "mimelib/xmalloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

int16_t overwrite_files = 0;
int16_t didchat = 0;
char *output_fname = nullptr;
const char *const *os_input_names = nullptr;
int os_input_count = 0;
int16_t os_perror_box = 0;
int16_t writefailed = 0;
int16_t runfailed = 0;
void (*os_declined)() = nullptr;

namespace {
const char fname_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_^$~!#%&{}@`'()";
const char *const device_names[] = {"aux", "con", "nul", "prn", "com1", "com2", "com3", "com4", "lpt1", "lpt2", "lpt3"};

int filesuffix = 0;  // 1 to NUMBERED_MAX; once there, no number is left

// The stream buffer of the typed output file: one is open at a time (os_newtypedfile to
// os_closetypedfile).
char typed_buffer[1 << 19];

bool name_char(char c) { return c != '\0' && strchr(fname_alphabet, c) != nullptr; }

// Is the len characters at s a device name?
bool device_text(const char *s, size_t len) {
    char word[8];
    if (len >= sizeof word) return false;
    memcpy(word, s, len);
    word[len] = '\0';
    return bad_filename(word) == 1;
}

bool can_read(const char *name) {
    FILE *f = dos_fopen(name, "r");
    if (!f) return false;
    fclose(f);
    return true;
}

// Cleans name in place into an 8.3 name below the current folder, creating the folders on its
// way.  Components keep alphabet characters only, at most 8 before the first dot and 3 after
// it; device names lose their last character; a component that comes out empty is dropped, so
// the result never starts with a '\' (the root) or holds an empty component.
void clean_name(char *name) {
    size_t w = 0, start = 0;
    int before = 0, after = 0;
    bool dotted = false;
    for (size_t r = 0; name[r] != '\0'; ++r) {
        char c = name[r];
        if (c == '\\') {
            if (name[r + 1] == '.' && name[r + 2] == '.' && name[r + 3] == '\\') name[r + 1] = name[r + 2] = 'X';
            if (!dotted && device_text(name + start, w - start)) --w;
            if (w > start) {
                name[w] = '\0';
                dos_mkdir(name);  // an existing or impossible folder shows when the file opens
                name[w++] = '\\';
                start = w;
            }
            before = after = 0;
            dotted = false;
        } else if (c == '.') {
            if (dotted) continue;
            if (device_text(name + start, w - start)) --w;
            name[w++] = '.';
            dotted = true;
        } else if (name_char(c)) {
            if (!dotted && before < 8) {
                name[w++] = c;
                ++before;
            } else if (dotted && after < 3) {
                name[w++] = c;
                ++after;
            }
        }
    }
    if (!dotted && device_text(name + start, w - start)) --w;
    name[w] = '\0';
}

// The first "part%d" that names no readable file; false when no number is left.
bool generated_name(char *out, size_t room) {
    while (filesuffix < NUMBERED_MAX) {
        snprintf(out, room, "part%d", ++filesuffix);
        if (!can_read(out)) return true;
    }
    return false;
}

// The first "%s.%d" of name (cut at the first dot of its last component) that names no readable
// file: 1; 0 when no number is left; -1 when the numbered form does not fit in room.
int numbered_name(const char *name, char *out, size_t room) {
    const char *last = strrchr(name, '\\');
    const char *dot = strchr(last ? last : name, '.');
    int cut = dot ? static_cast<int>(dot - name) : static_cast<int>(strlen(name));
    while (filesuffix < NUMBERED_MAX) {
        int n = snprintf(out, room, "%.*s.%d", cut, name, ++filesuffix);
        if (n <= 0 || static_cast<size_t>(n) >= room) return -1;
        if (!can_read(out)) return 1;
    }
    return 0;
}
}  // namespace

int bad_filename(const char *name) {
    for (const char *device : device_names)
        if (cistrcmp(name, device) == 0) return 1;
    return 0;
}

// The number of an id holds the second of the run's first id, the process id and a count, so
// that two runs never draw the same id: not in one second, nor at once.  A run's ids follow one
// another; a run that draws more than a count's worth goes on in the seconds after its own.
char *os_genid() {
    enum { PID_BITS = 22, COUNT_BITS = 10 };  // 22: the largest process id the host can give
    static uint32_t curtime = 0;
    static uint32_t count = 0;
    static uint32_t pid = 0;
    static const char *hostname = nullptr;
    if (curtime == 0) {
        curtime = static_cast<uint32_t>(time(nullptr));
        pid = static_cast<uint32_t>(dos_getpid()) & ((1u << PID_BITS) - 1);
        hostname = dos_getenv("HOSTNAME");
        if (!hostname) hostname = "random-pc";
    }
    uint64_t number =
        static_cast<uint64_t>(curtime) << (PID_BITS + COUNT_BITS) | static_cast<uint64_t>(pid) << COUNT_BITS | count;
    if (++count == 1u << COUNT_BITS) {
        count = 0;
        uint32_t now = static_cast<uint32_t>(time(nullptr));
        curtime = now > curtime ? now : curtime + 1;
    }
    size_t room = strlen(hostname) + 25;
    char *id = static_cast<char *>(xmalloc(room));
    snprintf(id, room, "%llu@%s", static_cast<unsigned long long>(number), hostname);
    return id;
}

namespace {
// Tries at one name (a directory removed under us is made again), and the room of a file in a
// parts directory.
enum { TRIES = 4, PATH_ROOM = PARTS_DIR_ROOM + 16 };
const char key_name[] = "KEY";
const char temp_suffix[] = ".$$$";

struct held_dir {
    char path[PARTS_DIR_ROOM];
    int handle;
};
held_dir held[HELD_MAX];
int nheld = 0;

// Whether the KEY file of dir (a path ending in '\') holds id: 1 it does, 0 there is none, -1 it
// names another id or cannot be read (a link, say).
int key_state(const char *dir, const char *id) {
    char path[PATH_ROOM];
    snprintf(path, sizeof path, "%s%s", dir, key_name);
    FILE *f = dos_fopen(path, "rbn");
    if (!f) return errno == ENOENT ? 0 : -1;
    size_t n = strlen(id);
    int same = 1;
    for (size_t i = 0; i <= n && same; ++i) {
        int c = getc(f);
        same = i < n ? c == static_cast<unsigned char>(id[i]) : c == EOF;
    }
    fclose(f);
    return same ? 1 : -1;
}

bool write_key(const char *dir, const char *id) {
    char path[PATH_ROOM];
    snprintf(path, sizeof path, "%s%s", dir, key_name);
    FILE *f = os_partopen(path, 1);
    if (!f) return false;
    fputs(id, f);
    return os_partcommit(f, path);
}

// The name of variant v (0: the name itself) after dir[0..at): NAME~v.EXT, the number taking the
// last characters of the part before the dot.  dir ends in '\'.
void variant_name(char *dir, size_t at, const char *name, int v) {
    if (v == 0) {
        snprintf(dir + at, PARTS_DIR_ROOM - at, "%s\\", name);
        return;
    }
    char tail[8];
    int t = snprintf(tail, sizeof tail, "~%d", v);
    const char *dot = strchr(name, '.');
    int stem = dot ? static_cast<int>(dot - name) : static_cast<int>(strlen(name));
    if (stem > 8 - t) stem = 8 - t;
    snprintf(dir + at, PARTS_DIR_ROOM - at, "%.*s%s%s\\", stem, name, tail, dot ? dot : "");
}

// A folder exists under path after this, or errno says why not.
int make_dir(const char *path) {
    if (dos_mkdir(path, 0700) == 0) return 0;
    int err = errno;
    dos_stat_t st;
    if (err == EACCES && dos_stat(path, &st) == 0) return 0;  // DOS's answer for one that exists
    errno = err;
    return -1;
}

// Locks the directory dir (ending in '\') and makes it id's.  1: done and held; 0: not ours (it
// belongs to another id, or is no folder of ours: a file or a link planted there); 2: it went away
// while we waited, try again; -1: it cannot be made (errno says why).
int take(char *dir, const char *id) {
    size_t len = strlen(dir);
    dir[len - 1] = '\0';
    int made = make_dir(dir);
    int err = errno;
    int handle = dos_lockdir(dir);
    int lockerr = errno;
    dir[len - 1] = '\\';
    if (handle < 0) {
        if (lockerr != ENOENT) return 0;
        if (made != 0) {
            errno = err;
            return -1;
        }
        return 2;
    }
    int state = key_state(dir, id);
    if (state < 0) {
        dos_unlockdir(handle);
        return 0;
    }
    if (state == 0 && !write_key(dir, id)) {
        dos_unlockdir(handle);
        errno = 0;
        return -1;
    }
    snprintf(held[nheld].path, sizeof held[nheld].path, "%s", dir);
    held[nheld++].handle = handle;
    return 1;
}
}  // namespace

void os_writefailed(const char *file) {
    os_perror(file);
    writefailed = 1;
    didchat = 1;
}

char *os_idtodir(const char *id) {
    static char dir[PARTS_DIR_ROOM];
    const char *tmp = dos_getenv("TMP");
    if (tmp) {
        snprintf(dir, sizeof dir, "%.*s", TMP_KEPT, tmp);
    } else {
        snprintf(dir, sizeof dir, "\\tmp");
        dos_mkdir(dir, 0700);
    }
    size_t len = strlen(dir);
    // TMP given as "C:\\TMP\\": one separator before "parts", not an empty component.
    if (len > 0 && dir[len - 1] == '\\') dir[--len] = '\0';
    len += snprintf(dir + len, sizeof dir - len, "\\parts");
    // Without it nothing can be kept: say so once, here, not with every file that then fails.
    if (make_dir(dir) != 0) {
        os_writefailed(dir);
        return nullptr;
    }
    // In a shared TMP another user may have put a link, or a folder of theirs, in its place: the
    // series would be kept where they can reach them.  Locking it is what checks that it is ours.
    int handle = dos_lockdir(dir);
    if (handle < 0) {
        os_writefailed(dir);
        return nullptr;
    }
    dos_unlockdir(handle);
    dir[len++] = '\\';
    char name[16];
    size_t n = 0;
    int kept = 0;
    for (const char *s = id; *s && kept < 11; ++s) {
        if (!name_char(*s)) continue;
        if (kept == 8) name[n++] = '.';
        name[n++] = *s;
        ++kept;
    }
    name[n] = '\0';
    if (kept == 0 || bad_filename(name)) {
        name[n++] = 'x';
        name[n] = '\0';
    }
    if (nheld == HELD_MAX) {
        errno = EMFILE;  // nesting no message has: refuse it rather than take another name
        dir[len - 1] = '\0';
        os_writefailed(dir);
        return nullptr;
    }

    // A directory that already holds this id is its own, whatever variant it has.
    int own = -1;
    for (int v = 0; v < DIR_VARIANTS && own < 0; ++v) {
        variant_name(dir, len, name, v);
        if (key_state(dir, id) == 1) own = v;
    }
    for (int v = own < 0 ? 0 : own; v < DIR_VARIANTS; ++v) {
        variant_name(dir, len, name, v);
        int r = 2;
        for (int t = 0; t < TRIES && r == 2; ++t) r = take(dir, id);
        if (r == 1) return dir;
        if (r < 0 || r == 2) {
            if (r == 2) errno = EBUSY;
            dir[strlen(dir) - 1] = '\0';
            if (errno != 0) os_writefailed(dir);
            return nullptr;
        }
    }
    errno = EEXIST;  // every variant of the name is another id's
    variant_name(dir, len, name, 0);
    dir[strlen(dir) - 1] = '\0';
    os_writefailed(dir);
    return nullptr;
}

void os_leavedir(const char *dir) {
    for (int i = nheld - 1; i >= 0; --i) {
        if (strcmp(held[i].path, dir) != 0) continue;
        dos_unlockdir(held[i].handle);
        memmove(held + i, held + i + 1, static_cast<size_t>(nheld - i - 1) * sizeof *held);
        --nheld;
        return;
    }
}

int os_donewithdir(char *dir) {
    size_t len = strlen(dir);
    if (len > 0) dir[len - 1] = '\0';
    // Only the KEY and temporary files of killed runs may go with it; anything else keeps it.
    dos_dir *d = dos_opendir(dir);
    if (!d) return -1;
    char path[PATH_ROOM];
    const char *entry;
    while ((entry = dos_readdir(d)) != nullptr) {
        size_t n = strlen(entry), t = strlen(temp_suffix);
        if (cistrcmp(entry, key_name) != 0 && !(n > t && strcmp(entry + n - t, temp_suffix) == 0)) {
            dos_closedir(d);
            return -1;
        }
    }
    dos_closedir(d);
    d = dos_opendir(dir);
    while (d && (entry = dos_readdir(d)) != nullptr) {
        snprintf(path, sizeof path, "%s\\%s", dir, entry);
        dos_remove(path);
    }
    dos_closedir(d);
    return dos_rmdir(dir) == 0 ? 0 : -1;
}

FILE *os_partopen(const char *path, int binary) {
    FILE *f = dos_output_open(path, binary ? "wbn" : "wn");
    if (!f) os_writefailed(path);
    return f;
}

bool os_partcommit(FILE *f, const char *path) {
    if (dos_output_commit(f) == 0) return true;
    os_writefailed(path);
    return false;
}

void os_partdiscard(FILE *f, const char *) { dos_output_discard(f); }

namespace {
// The description waiting for the next output file, and the one the open output file took.
struct held_text {
    char *text = nullptr;
    size_t len = 0;
    bool held = false;
};
held_text waiting_desc, typed_desc;
FILE *desc_stream;

void drop(held_text &d) {
    free(d.text);
    d = held_text();
}

// The open output file: the name it was checked under ("" when it was generated), from which a
// numbered form follows when another run takes its name, and its content type.
char typed_base[NUMBERED_NAME_ROOM];
char typed_type[128];
bool typed_declined;

void declined() {
    if (os_declined) os_declined();
    module_exit(0);
}

// The overwrite question: returns on Yes, ends the run on No.
void ask_overwrite() {
    if (module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) == IDNO) declined();
}

void set_output_fname(const char *name) {
    free(output_fname);
    output_fname = strsave(name);
}

// Another run made the output's name since it was checked: with -c the question (No ends the run
// once the output is dropped); else the next numbered form, which is said.
int typed_taken(char *path, size_t room) {
    if (overwrite_files) {
        if (module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) == IDYES) return DOS_TAKEN_REPLACE;
        typed_declined = true;
        return DOS_TAKEN_KEEP;
    }
    char next[NUMBERED_NAME_ROOM];
    int r = typed_base[0] ? numbered_name(typed_base, next, sizeof next) : generated_name(next, sizeof next);
    if (r != 1) {
        errno = r == 0 ? EEXIST : ENAMETOOLONG;
        return DOS_TAKEN_KEEP;
    }
    snprintf(path, room, "%s", next);
    set_output_fname(next);
    printf("Writing:  %s (%s)\n", next, typed_type);
    return DOS_TAKEN_RENAMED;
}

// A description is never put over a file that is there.
int keep_taken(char *, size_t) { return DOS_TAKEN_KEEP; }

// NAME.dsc beside the file just placed under name: what a rename would have made, and as a rename
// would not, it replaces nothing (a link there is left alone).
void place_description(const char *name) {
    if (!typed_desc.held) return;
    size_t len = strlen(name);
    char *desc = static_cast<char *>(xmalloc(len + 5));
    memcpy(desc, name, len + 1);
    char *last = strrchr(desc, '\\');
    char *dot = strrchr(last ? last : desc, '.');
    strcpy(dot ? dot : desc + len, ".dsc");
    if (file_exists(desc) != 1) {
        FILE *f = dos_output_open(desc, "wn");
        if (f) fwrite(typed_desc.text, 1, typed_desc.len, f);
        if (!f || dos_output_commit(f, keep_taken) < 0) {
            write_error_box(desc);
            writefailed = 1;
        }
    }
    free(desc);
    drop(typed_desc);
}

// No name is left for a file: said as its name's "File exists", and its body is skipped.
FILE *no_name_left(const char *name) {
    errno = EEXIST;
    perror(name);
    set_output_fname(name);
    writefailed = 1;
    didchat = 1;
    drop(typed_desc);
    return nullptr;
}
}  // namespace

FILE *os_descstart() {
    os_descdrop();
    desc_stream = open_memstream(&waiting_desc.text, &waiting_desc.len);
    if (!desc_stream) out_of_memory_exit();
    return desc_stream;
}

void os_descend(FILE *desc) {
    if (desc != desc_stream) return;
    desc_stream = nullptr;
    bool whole = ferror(desc) == 0;
    if (fclose(desc) != 0 || !whole) out_of_memory_exit();  // a stream in memory fails for want of it alone
    waiting_desc.held = true;
}

void os_descdrop() {
    if (desc_stream) {
        fclose(desc_stream);
        desc_stream = nullptr;
    }
    drop(waiting_desc);
}

FILE *os_newtypedfile(char *fname, const char *contentType, int flags, const void *) {
    char empty[1] = "";
    char numbered[NUMBERED_NAME_ROOM];
    char *name = fname ? fname : empty;

    // The description waiting goes with this file, whatever becomes of it.
    drop(typed_desc);
    if (waiting_desc.held) {
        typed_desc = waiting_desc;
        waiting_desc = held_text();
    }
    typed_declined = false;
    snprintf(typed_type, sizeof typed_type, "%s", contentType ? contentType : "");

    if (name[0] != '\0' && name[1] == ':') memmove(name, name + 2, strlen(name + 2) + 1);
    for (char *s = name; *s; ++s)
        if (*s == '/') *s = '\\';
    if (name[0] == '\\') {
        char *last = strrchr(name, '\\');
        memmove(name, last + 1, strlen(last + 1) + 1);
    }
    clean_name(name);
    snprintf(typed_base, sizeof typed_base, "%s", name);

    if (name[0] == '\0') {
        if (!generated_name(numbered, sizeof numbered)) return no_name_left("part");
        name = numbered;
    } else if (overwrite_files == 0 && can_read(name)) {
        int r = numbered_name(name, numbered, sizeof numbered);
        // A numbered form too long for its buffer: a generated name in the current folder.
        if (r < 0) {
            typed_base[0] = '\0';
            r = generated_name(numbered, sizeof numbered) ? 1 : 0;
        }
        if (r == 0) return no_name_left(name);
        name = numbered;
    } else if (overwrite_files == 1 && file_exists(name) == 1) {
        if (output_is_input(name, os_input_names, os_input_count)) {
            didchat = 1;
            writefailed = 1;
            drop(typed_desc);
            return nullptr;
        }
        ask_overwrite();
    }

    // The name comes from the message: its folders are entered without following links.
    FILE *out = dos_output_open(name, (flags & 1) ? "wbn" : "wn");
    // A decoded file is written half a megabyte at a time, which the host file system takes
    // several times faster than the small writes of a stream's own buffer.
    if (out) setvbuf(out, typed_buffer, _IOFBF, sizeof typed_buffer);
    if (!out) {
        // The input fails as after a failed write: a series keeps its parts for another try.
        perror(name);
        writefailed = 1;
        drop(typed_desc);
    }

    set_output_fname(name);
    printf("Writing:  %s (%s)\n", name, typed_type);
    didchat = 1;
    return out;
}

int os_closetypedfile(FILE *outfile) {
    int r = dos_output_commit(outfile, typed_taken);
    if (r == 0) {
        place_description(output_fname);
        return 0;
    }
    drop(typed_desc);
    if (r == 1 && typed_declined) declined();
    return EOF;
}

void os_discardtypedfile(FILE *outfile) {
    dos_output_discard(outfile);
    drop(typed_desc);
}

int os_binhex(part *, int, int) { return 1; }

void os_warnMD5mismatch() {
    const char *name = output_fname ? output_fname : "";
    size_t room = strlen(name) + 100;
    char *text = static_cast<char *>(xmalloc(room));
    snprintf(text, room, "The file %s was corrupted in transit.", name);
    module_box(text, MB_OK | MB_ICONEXCLAMATION);
    free(text);
}

void os_perror(const char *file) {
    if (!os_perror_box) {
        perror(file);
        return;
    }
    write_error_box(file);
}
