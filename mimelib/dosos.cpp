#include "dosos.h"

#include "dos/dos.h"
#include "mstring.h"
#include "win16/windows.h"
#include "xmalloc.h"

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

namespace {
const char fname_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_^$~!#%&{}@`'()";
const char *const device_names[] = {"aux", "con", "nul", "prn", "com1", "com2",
                                    "com3", "com4", "lpt1", "lpt2", "lpt3"};
const char desc_scratch[] = "tempdesc.txt";

// Room of a numbered output name, and of the parts directory path.
enum { NAME_ROOM = 128, DIR_ROOM = 256, TMP_KEPT = 200 };

int16_t filesuffix = 0;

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

// The first "part%d" that names no readable file.
void generated_name(char *out, size_t room) {
    do snprintf(out, room, "part%d", ++filesuffix);
    while (can_read(out));
}
}  // namespace

int bad_filename(const char *name) {
    for (const char *device : device_names)
        if (cistrcmp(name, device) == 0) return 1;
    return 0;
}

char *os_genid() {
    static uint32_t curtime = 0;
    static const char *hostname = nullptr;
    if (curtime == 0) {
        curtime = static_cast<uint32_t>(time(nullptr));
        hostname = dos_getenv("HOSTNAME");
        if (!hostname) hostname = "random-pc";
    }
    size_t room = strlen(hostname) + 25;
    char *id = static_cast<char *>(xmalloc(room));
    snprintf(id, room, "%lu@%s", static_cast<unsigned long>(curtime), hostname);
    ++curtime;
    return id;
}

char *os_idtodir(const char *id) {
    static char dir[DIR_ROOM];
    const char *tmp = dos_getenv("TMP");
    if (tmp) {
        snprintf(dir, sizeof dir, "%.*s", TMP_KEPT, tmp);
    } else {
        snprintf(dir, sizeof dir, "\\tmp");
        dos_mkdir(dir);
    }
    size_t len = strlen(dir);
    // TMP given as "C:\\TMP\\": one separator before "parts", not an empty component.
    if (len > 0 && dir[len - 1] == '\\') dir[--len] = '\0';
    len += snprintf(dir + len, sizeof dir - len, "\\parts");
    dos_mkdir(dir);
    dir[len++] = '\\';
    size_t first = len;
    int kept = 0;
    for (const char *s = id; *s && kept < 11; ++s) {
        if (!name_char(*s)) continue;
        if (kept == 8) dir[len++] = '.';
        dir[len++] = *s;
        ++kept;
    }
    dir[len] = '\0';
    if (kept == 0 || bad_filename(dir + first)) dir[len++] = 'x';
    dir[len] = '\0';
    if (dos_mkdir(dir) != 0 && errno != EACCES) {
        perror(dir);
        return nullptr;
    }
    dir[len++] = '\\';
    dir[len] = '\0';
    return dir;
}

int os_donewithdir(char *dir) {
    size_t len = strlen(dir);
    if (len > 0) dir[len - 1] = '\0';
    return dos_rmdir(dir) == 0 ? 0 : -1;
}

FILE *os_newtypedfile(char *fname, const char *contentType, int flags, const void *) {
    char empty[1] = "";
    char numbered[NAME_ROOM];
    char *name = fname ? fname : empty;

    if (name[0] != '\0' && name[1] == ':') memmove(name, name + 2, strlen(name + 2) + 1);
    for (char *s = name; *s; ++s)
        if (*s == '/') *s = '\\';
    if (name[0] == '\\') {
        char *last = strrchr(name, '\\');
        memmove(name, last + 1, strlen(last + 1) + 1);
    }
    clean_name(name);

    if (name[0] == '\0') {
        generated_name(numbered, sizeof numbered);
        name = numbered;
    } else if (overwrite_files == 0 && can_read(name)) {
        char *last = strrchr(name, '\\');
        char *dot = strchr(last ? last : name, '.');
        size_t cut = dot ? static_cast<size_t>(dot - name) : strlen(name);
        int fits;
        do {
            int n = snprintf(numbered, sizeof numbered, "%.*s.%d", static_cast<int>(cut), name, ++filesuffix);
            fits = n > 0 && static_cast<size_t>(n) < sizeof numbered;
        } while (fits && can_read(numbered));
        // A numbered form too long for its buffer: a generated name in the current folder.
        if (!fits) generated_name(numbered, sizeof numbered);
        name = numbered;
    } else if (overwrite_files == 1 && file_exists(name) == 1) {
        if (output_is_input(name, os_input_names, os_input_count)) {
            didchat = 1;
            return nullptr;
        }
        if (module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) == IDNO) module_exit(0);
    }

    FILE *out = dos_fopen(name, (flags & 1) ? "wb" : "w");
    if (!out) perror(name);

    free(output_fname);
    output_fname = strsave(name);

    // A description waiting from the message moves beside the file as NAME.dsc.
    size_t len = strlen(name);
    char *desc = static_cast<char *>(xmalloc(len + 5));
    memcpy(desc, name, len + 1);
    char *last = strrchr(desc, '\\');
    char *dot = strrchr(last ? last : desc, '.');
    strcpy(dot ? dot : desc + len, ".dsc");
    dos_rename(desc_scratch, desc);
    free(desc);

    printf("Writing:  %s (%s)\n", name, contentType ? contentType : "");
    didchat = 1;
    return out;
}

int os_closetypedfile(FILE *outfile) { return output_close(outfile) ? 0 : EOF; }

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
