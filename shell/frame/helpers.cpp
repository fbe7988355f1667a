/*
 * Edits C strings in place and builds, splits and creates DOS-style paths. Replacement in strrpl
 * rests on stradj, which opens or closes the gap, while check_path tries a folder and hands a
 * missing one to rec_path. No state is kept between calls, but several functions change the
 * caller's buffer.
 */
#include "frame/helpers.h"

#include "dos/dos.h"

#include <cctype>
#include <cstdio>
#include <cstring>

char *stradj(char *string, int distance) {
    if (distance > 0) {
        size_t len = strlen(string);
        memmove(string + distance, string, len + 1);
        // A shift longer than the text leaves the old terminator inside the gap; blanking it keeps
        // the string whole, so "ab" moved by 3 becomes "ab ab".
        for (int i = 0; i < distance; ++i)
            if (string[i] == '\0') string[i] = ' ';
    } else if (distance < 0) {
        size_t len = strlen(string);
        size_t cut = static_cast<size_t>(-distance);
        if (cut > len) cut = len;
        memmove(string, string + cut, len - cut + 1);
    }
    return string;
}

// A negative count replaces every match, and 0 replaces none.
int16_t strrpl(char *string, const char *pattern, const char *replacement, int count) {
    size_t p = strlen(pattern), r = strlen(replacement);
    if (p == 0) return 0;
    int shift = static_cast<int>(r) - static_cast<int>(p);
    int16_t done = 0;
    char *scan = string;
    while (count != 0) {
        char *at = strstr(scan, pattern);
        if (!at) break;
        stradj(at, shift);
        memcpy(at, replacement, r);
        ++done;
        // Resuming behind the inserted text keeps a replacement that contains the pattern, such as
        // "a" to "aa", from matching itself forever.
        scan = at + r;
        if (count > 0) --count;
    }
    return done;
}

int16_t strrpos(const char *string, char c) {
    const char *at = strrchr(string, c);
    return at ? static_cast<int16_t>(at - string) : static_cast<int16_t>(-1);
}

const char *name_part(const char *path) {
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

char *current_directory(char *path) {
    int drive = _getdrive();
    // _getdrive counts from 1 for A, so 3 gives 'C'.
    path[0] = static_cast<char>('A' + drive - 1);
    path[1] = ':';
    path[2] = '\\';
    path[3] = '\0';
    char cwd[DOS_MAX_PATH];
    if (_getdcwd(drive, cwd, sizeof cwd)) {
        const char *rest = cwd;
        if (rest[0] && rest[1] == ':') rest += 2;
        while (*rest == '\\') ++rest;
        strcat(path, rest);
        size_t n = strlen(path);
        // Length 3 is the bare root "C:\", whose backslash must stay.
        if (n > 3 && path[n - 1] == '\\') path[n - 1] = '\0';
    }
    return path;
}

// Shortens path while climbing, hence the copy for the retry: "C:\a\b" fails, "C:\a" is made, then
// the copy makes "C:\a\b". The climb stops at "C:".
void rec_path(char *path) {
    char copy[256];
    snprintf(copy, sizeof copy, "%s", path);
    if (dos_mkdir(path) == 0) return;
    char *cut = strrchr(path, '\\');
    if (!cut) return;  // a bare folder name: nothing above it to make
    *cut = '\0';
    if (cut - path == 2) return;
    rec_path(path);
    dos_mkdir(copy);
}

// path must end in a separator: the probe name is appended directly, and the last character is
// dropped to get the folder.
void check_path(char *path) {
    char probe[256];
    snprintf(probe, sizeof probe, "%sX9LK831M.TMP", path);
    // The probe is an output that is never placed: it shows the folder takes files, and neither
    // a link nor a file of that name there is touched.
    if (FILE *f = dos_output_open(probe, "w")) {
        dos_output_discard(f);
        return;
    }
    char folder[256];
    snprintf(folder, sizeof folder, "%s", path);
    size_t n = strlen(folder);
    if (n) folder[n - 1] = '\0';
    rec_path(folder);
}

void upper_copy(char *dst, const char *src, size_t room) {
    size_t i = 0;
    // toupper needs an unsigned char value; a negative char would be undefined.
    for (; i + 1 < room && src[i]; ++i) dst[i] = static_cast<char>(toupper(static_cast<unsigned char>(src[i])));
    if (room) dst[i] = '\0';
}
