// The uudecoder's work: the scan for begin lines, the data lines, include lines and table blocks.
#include "ekh.h"

#include "uu.h"
#include "uu_limits.h"

#include "dos/dos.h"
#include "frame/helpers.h"
#include "frame/module.h"
#include "frame/sixbit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

int16_t chtbl[256];  // 6-bit value of each character, -1 for none
// chtbl as the data loop uses it: the default table, made when the program is built, until a
// table block brings another.
const sixbit_values *dtable = &uu_values;
sixbit_values block_table;
char blank = ' ';   // padding for shortened lines: the character of value 0
int16_t cdlen[64];  // length of a data line of n bytes without its check character
char seqch = 'z';   // check character expected next
// The check characters of the data lines, "z" down to "a" and round again: check is 1 while they
// are verified.  first and secnd say the next data line is the file's first or second: a first
// line that does not end in "z", or a second that does too, shows the file carries no such
// sequence, and check goes to 0.
int16_t first = 0, secnd = 0, check = 0;
int16_t partn = 'a';          // part letter expected in the next included part
int16_t onedone = 0;          // a begin line of this input has been handled
char prepend[NAME_SLOT + 1];  // the input's drive and folder: include names are resolved against it
FILE *in = nullptr;
FILE *out = nullptr;
char of_name[NAME_SLOT];   // the decoded file: the name given, else the begin line's without its folder
char if_name[NAME_SLOT];   // the part file the last include line named
int16_t opened_parts = 0;  // part files opened in this run
// The input and every part file read in this run (one a part at most): an include that leads back
// to one of them would read the same lines again for ever.
char files_read[UU_MAX_PARTS + 1][NAME_SLOT];
int16_t nread = 0;
int16_t came_back = 0;     // an include led back to a file read before: the run ends
int16_t write_failed = 0;  // the decoded file being written could not be written whole
int16_t read_failed = 0;   // a read of the input or a part file failed: the run ends
// The file being read, as its "Reading:" line shows it, for the box of a read error.
char reading[NAME_SLOT];

// Padding reaches at most position 85.  Aligned, so that the string tests run on every line do
// not slow down when other globals move it: on some alignments strcmp takes half again as long.
alignas(64) char line[LINE_ROOM + 96];

// Big buffers: a whole block of lines per system call.  The lines are taken out of the input's
// block here (fgets would copy each through the stream's buffer and look for its end once more).
enum { IO_ROOM = 1 << 16, OUT_ROOM = 1 << 19 };
char inblock[IO_ROOM];
size_t inpos = 0, inlen = 0;  // the lines not yet taken: inblock[inpos..inlen)
// The host file system takes writes of half a megabyte several times faster than writes of 64 KiB.
char outbuf[OUT_ROOM];
// Decoded bytes are gathered here and written a block at a time.
unsigned char decoded[IO_ROOM];
size_t ndecoded = 0;

// More part files in one run than a series can have can only be include lines leading round in a
// circle (a failed file's scan goes on in the part it reached, so an include of the input itself
// starts the input again).
const char kTooManyParts[] = "The data file leads through more\nthan 676 part files.";
const char kWriteError[] = "There was an error while\nattempting to write the\ndecoded file.";
const char kCameBack[] = "The data file includes a part file\nthat was read before.";

bool starts(const char *text, const char *word) { return strncmp(text, word, strlen(word)) == 0; }

// A copy of a name from the data that is fit for the console: control characters dropped, as the
// MIME decoder drops them from the names it is given.
void printable_copy(char *dst, const char *src, size_t room) {
    size_t w = 0;
    for (; *src && w + 1 < room; ++src)
        if (static_cast<unsigned char>(*src) >= 0x20 && *src != 0x7F) dst[w++] = *src;
    if (room) dst[w] = '\0';
}

// A file's name as its "Reading:" line shows it: upper case; a part's as an absolute path and
// without control characters, since its name comes from the data.
void show_name(char *dst, const char *path, bool part) {
    char full[NAME_SLOT], shown[NAME_SLOT];
    if (!part || !_fullpath(full, path, sizeof full)) snprintf(full, sizeof full, "%s", path);
    if (part) {
        printable_copy(shown, full, sizeof shown);
    } else {
        snprintf(shown, sizeof shown, "%s", full);
    }
    upper_copy(dst, shown, NAME_SLOT);
}

// A read that failed is no end of the input: its box names the file, and what is being decoded
// from it is dropped.
void read_error() {
    if (!read_failed) write_error_box(reading);
    read_failed = 1;
}

// The box for an input that ended too soon, unless a read error ended it.  Returns -1.
int ended(const char *message) {
    if (!read_failed) uu_alert(message);
    return -1;
}

// The next line of the input into line, as fgets(line, LINE_ROOM, in) reads it: through its line
// feed, at most LINE_ROOM - 1 characters (a longer line comes as several), the last one without a
// line feed at the end of the input.  False when nothing was left.
bool next_line() {
    size_t n = 0;
    while (n < LINE_ROOM - 1) {
        if (inpos == inlen) {
            inpos = 0;
            inlen = fread(inblock, 1, sizeof inblock, in);
            if (inlen == 0) {
                if (!ferror(in)) break;
                read_error();  // the piece read so far is no line
                return false;
            }
        }
        const char *from = inblock + inpos;
        size_t span = inlen - inpos < LINE_ROOM - 1 - n ? inlen - inpos : LINE_ROOM - 1 - n;
        const char *lf = static_cast<const char *>(memchr(from, '\n', span));
        size_t take = lf ? static_cast<size_t>(lf - from) + 1 : span;
        memcpy(line + n, from, take);
        n += take;
        inpos += take;
        if (lf) break;
    }
    line[n] = '\0';
    return n > 0;
}

// Drops the last character: the line end, or the last character of a piece read without one.
// Returns the length left.
size_t chop() {
    size_t n = strlen(line);
    if (n) line[--n] = '\0';
    return n;
}

int block_value(int c) { return chtbl[c] < 0 ? SIXBIT_NONE : chtbl[c]; }

void table_changed() {
    block_table = make_sixbit_values(block_value);
    dtable = &block_table;
}

bool flush_decoded() {
    bool ok = fwrite(decoded, 1, ndecoded, out) == ndecoded;
    ndecoded = 0;
    return ok;
}

// A new input: the lines of the one before, read ahead, are dropped with it.
void use_input() { inpos = inlen = 0; }

void default_table() {
    for (int i = 0; i < 256; ++i) chtbl[i] = uu_values.value[i] == SIXBIT_NONE ? -1 : uu_values.value[i];
    dtable = &uu_values;
    blank = ' ';
    for (int n = 0; n < 64; ++n) cdlen[n] = static_cast<int16_t>(1 + 4 * ((n + 2) / 3));
}

// Position of the n-th word (from 1) of text; the word runs on to the end of the text.
char *getnword(char *text, int n) {
    char *p = text;
    for (int k = 1;; ++k) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return nullptr;
        if (k == n) return p;
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
}

int read_table() {
    for (int i = 0; i < 256; ++i) chtbl[i] = -1;
    int16_t count = 0;
    for (;;) {
        if (!next_line()) return ended("End of file encountered in\ntranslation table.");
        if (starts(line, "begin")) {
            uu_alert("The translation table is\nincomplete.");
            return -1;
        }
        size_t len = strlen(line);
        if (len) line[len - 1] = ' ';
        while (len > 1 && line[len - 1] == ' ') line[--len] = '\0';
        for (size_t i = 0; i < len; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            if (chtbl[c] >= 0) {
                uu_alert("Duplicate character found in translation table.");
                return -1;
            }
            if (count == 0) blank = static_cast<char>(c);
            chtbl[c] = count++;
            if (count == 64) return 0;
        }
    }
}

// A failed block keeps the characters read before the failure.
int gettable() {
    int result = read_table();
    table_changed();
    return result;
}

// A name without a folder is looked for in the input's folder.  0, or -2 when it does not fit.
int in_folder(const char *name, char *dst) {
    int len =
        strchr(name, '\\') ? snprintf(dst, NAME_SLOT, "%s", name) : snprintf(dst, NAME_SLOT, "%s%s", prepend, name);
    return len < 0 || len >= NAME_SLOT ? -2 : 0;
}

// The part file an include line (line end removed) names, into dst (NAME_SLOT bytes): the name
// as written when that file exists; else, when its file name holds two extensions (the encoder
// keeps the dots of its destination), the same with the last one only, when that file exists;
// else the name as written.  0; -1 when the line names none; -2 when the name does not fit.
int part_name(char *include_line, char *dst) {
    char *word = getnword(include_line, 2);
    if (!word) return -1;
    char name[LINE_ROOM];
    snprintf(name, sizeof name, "%s", word);
    int written = in_folder(name, dst);
    if (written == 0 && file_exists(dst) == 1) return 0;
    // Only the file name is cut: a dot in a folder name (C:\MY.DIR\) stays.
    char *file = name + (name_part(name) - name);
    char *dot1 = strchr(file, '.'), *dot2 = strrchr(file, '.');
    if (dot1 == dot2) return written;
    memmove(dot1, dot2, strlen(dot2) + 1);
    char cut[NAME_SLOT];
    if (in_folder(name, cut) == 0 && file_exists(cut) == 1) {
        memcpy(dst, cut, sizeof cut);
        return 0;
    }
    return written;
}

bool read_before(const char *name) {
    for (int i = 0; i < nread; ++i)
        if (dos_same_file(files_read[i], name)) return true;
    return false;
}

int getfile() {
    int named = part_name(line, if_name);
    if (named == -1) {
        uu_alert("No include filename specified in the data file.");
        return -1;
    }
    if (named < 0) {
        uu_alert(kOpenError);
        return -1;
    }
    if (file_exists(if_name) == 1) {
        if (read_before(if_name)) {
            uu_alert(kCameBack);
            came_back = 1;
            return -1;
        }
        if (++opened_parts > UU_MAX_PARTS) {
            uu_alert(kTooManyParts);
            return -1;
        }
        // Only ordinary files are followed: a device or a pipe would never end.
        FILE *f = dos_fopen_file(if_name, "r");
        if (!f) {
            uu_alert(kOpenError);
            return -1;
        }
        memcpy(files_read[nread++], if_name, NAME_SLOT);  // opened_parts keeps it in the table
        fclose(in);
        in = f;
        use_input();
        show_name(reading, if_name, true);
        progress_reading(reading, false);
    }
    // Otherwise the next part is expected further on in the same input.
    for (;;) {
        if (!next_line()) return ended("There is no data in the\nfile.");
        if (starts(line, "table")) {
            if (gettable() < 0) return -1;
            continue;
        }
        if (starts(line, "begin ")) break;
    }
    chop();
    char *letter = getnword(line, 3);
    if (!letter) {
        uu_alert("Missing part name in included file.");
        return -1;
    }
    partn = partn == 'z' ? 'a' : partn + 1;
    if (*letter != partn) {
        uu_alert("There is a part suffix mismatch.");
        return -1;
    }
    return 0;
}

int uudecode() {
    for (;;) {
        if (!next_line()) return ended("End of file encountered before end of encoded data.");
        if (starts(line, "END")) {
            do {
                if (!next_line()) return -1;
            } while (!starts(line, "BEGIN"));
            if (!next_line()) return ended("End of file encountered immediately after \"BEGIN\".");
        }
        size_t len = chop();
        if (len == 0) continue;
        // The end line is the end even where a table gives "e" a value: as data it would be
        // a line cut short, and the file would run on into whatever follows.
        if (strcmp(line, "end") == 0) return 0;
        int n = chtbl[static_cast<unsigned char>(line[0])];
        if (n < 0) {
            if (starts(line, "end")) return 0;
            if (starts(line, "include")) {
                if (getfile() < 0) return -1;
                continue;
            }
            uu_alert("Bad prefix.");
            return -1;
        }
        if (n == 0) continue;
        size_t limit = static_cast<size_t>(cdlen[n]);
        // A line that lost its trailing blanks in transit does not end in one: a short line that
        // does is text, such as the blank-ended lines that stand between concatenated parts.
        if (len < limit && line[len - 1] == ' ') continue;
        char c = len > limit ? line[limit] : '\0';  // no character there: no check character
        for (size_t i = len; i < limit; ++i) line[i] = blank;

        // Room for a whole group beyond n: the bytes past n are dropped by not counting them.
        if (ndecoded + 66 > sizeof decoded && !flush_decoded()) {
            uu_alert(kWriteError);
            write_failed = 1;
            return -1;
        }
        // Decoded first, counted only when the line is data: a line whose data holds a
        // character without a value is text (a note between concatenated parts) and is passed
        // over, outside the sequence of check characters too.
        const sixbit_values &table = *dtable;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(line) + 1;
        unsigned char *o = decoded + ndecoded;
        uint32_t seen = 0;
        for (int made = 0; made < n; made += 3, p += 4, o += 3) {
            uint32_t w = sixbit_word(table, p);
            seen |= w;
            sixbit_bytes(w, o);
        }
        if (seen & SIXBIT_NOT_DATA) continue;

        if (secnd && check) {
            secnd = 0;
            if (c == 'z') check = 0;
        } else if (first && check) {
            first = 0;
            secnd = 1;
            if (c != 'z') check = 0;
        }
        if (check) {
            if (c != seqch) {
                uu_alert("The sequence is corrupt.");
                return -1;
            }
            seqch = seqch == 'a' ? 'z' : static_cast<char>(seqch - 1);
        }
        ndecoded += static_cast<size_t>(n);
    }
}

// The include lines of a file as next_line reads them (pieces of at most LINE_ROOM - 1 characters,
// CR LF read as LF), found without taking every line: the file is read in binary blocks and only
// the places where "include" stands are looked at, for this runs over the whole input before
// every decoding over an existing file.
enum { PIECE = LINE_ROOM - 1, SCAN_KEEP = 2 * LINE_ROOM };
char scanblk[IO_ROOM];
long scan_have, scan_at;  // bytes held; where the search goes on
long scan_line;           // start of the line scan_at stands in (before the block when it began earlier)
bool scan_eof;

// Where "include" stands first in [p, end), or null; the search runs on its first letter, which
// uuencoded data do not hold.
const char *find_include(const char *p, const char *end) {
    while ((p = static_cast<const char *>(memchr(p, 'i', static_cast<size_t>(end - p)))) && end - p >= 7) {
        if (memcmp(p, "include", 7) == 0) return p;
        ++p;
    }
    return nullptr;
}

void include_scan_start() {
    scan_have = scan_at = scan_line = 0;
    scan_eof = false;
}

// The next piece of f that begins with "include", into text (LINE_ROOM bytes, ended); false at the
// end of the file, or at a read error (ferror tells).
bool next_include(FILE *f, char *text) {
    for (;;) {
        // Beyond limit a piece could run on past what is held.
        long limit = scan_eof ? scan_have : scan_have - SCAN_KEEP;
        while (scan_at < limit) {
            const char *hit = find_include(scanblk + scan_at, scanblk + scan_have);
            long at = hit ? hit - scanblk : scan_have;
            long upto = at < limit ? at : limit;
            const char *nl = static_cast<const char *>(memrchr(scanblk + scan_at, '\n', upto - scan_at));
            if (nl) scan_line = nl - scanblk + 1;
            scan_at = upto;
            if (at >= limit) break;
            ++scan_at;
            // Within a line no CR is dropped: its pieces start every PIECE characters of the file.
            if ((at - scan_line) % PIECE != 0) continue;
            size_t n = 0;
            for (long j = at; n < PIECE && j < scan_have;) {
                char c = scanblk[j++];
                if (c == '\r' && j < scan_have && scanblk[j] == '\n') c = scanblk[j++];
                text[n++] = c;
                if (c == '\n') break;
            }
            text[n] = '\0';
            return true;
        }
        if (scan_eof) return false;
        memmove(scanblk, scanblk + scan_at, static_cast<size_t>(scan_have - scan_at));
        scan_have -= scan_at;
        scan_line -= scan_at;
        scan_at = 0;
        size_t got = fread(scanblk + scan_have, 1, sizeof scanblk - static_cast<size_t>(scan_have), f);
        scan_have += static_cast<long>(got);
        scan_eof = got == 0;
        if (scan_eof && ferror(f)) return false;
    }
}

// The input and the existing part files its include lines lead to, reached before the output is
// created: the output must be none of them.  Only an existing output can be one, so nothing
// is scanned otherwise.  1 after the box (or after the box of a read error, which ends the run).
int output_is_part(const char *input, const char *output) {
    if (file_exists(output) != 1) return 0;
    static char chain[UU_MAX_PARTS + 1][NAME_SLOT];
    static const char *names[UU_MAX_PARTS + 1];
    int n = 0;
    snprintf(chain[n++], NAME_SLOT, "%s", input);
    for (int i = 0; i < n && n <= UU_MAX_PARTS; ++i) {
        FILE *f = dos_fopen_file(chain[i], "rb");
        if (!f) continue;
        char text[LINE_ROOM], part[NAME_SLOT];
        include_scan_start();
        while (next_include(f, text) && n <= UU_MAX_PARTS) {
            text[strcspn(text, "\n")] = '\0';
            if (part_name(text, part) != 0 || file_exists(part) != 1) continue;
            bool known = false;
            for (int k = 0; k < n && !known; ++k) known = dos_same_file(chain[k], part);
            if (!known) memcpy(chain[n++], part, NAME_SLOT);
        }
        bool failed = ferror(f) != 0;
        fclose(f);
        if (failed) {
            show_name(reading, chain[i], i > 0);
            read_error();
            return 1;
        }
    }
    for (int k = 0; k < n; ++k) names[k] = chain[k];
    return output_is_input(output, names, n);
}

}  // namespace

int decode(const char *input, const char *output) {
    char drive[DOS_MAX_DRIVE], dir[DOS_MAX_DIR], fname[DOS_MAX_FNAME], ext[DOS_MAX_EXT];
    _splitpath(input, drive, dir, fname, ext);
    // The input path fits its 128-character slot, so its folder and one backslash fit prepend.
    if (snprintf(prepend, sizeof prepend, "%s%s\\", drive, dir) >= static_cast<int>(sizeof prepend)) prepend[0] = '\0';
    strrpl(prepend, "\\\\", "\\", -1);
    onedone = 0;
    opened_parts = 0;
    came_back = 0;
    read_failed = 0;
    snprintf(files_read[0], NAME_SLOT, "%s", input);
    nread = 1;
    show_name(reading, input, false);
    // Every failure that ends a file or the run ends it with status 1; a No to the overwrite
    // question is the user's choice and none.
    int status = 0;

    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    in = dos_fopen_file(input, "r");
    if (!in) {
        uu_alert("Unable to open input file.");
        return 1;
    }
    use_input();
    default_table();

    for (;;) {
        partn = 'a';
        if (!next_line()) {
            if (!onedone && !read_failed) {
                uu_alert("The data file is missing or\nthere is no \"BEGIN\" line\nin the data file.");
                status = 1;
            }
            break;
        }
        if (starts(line, "table")) {
            if (gettable() < 0) {
                status = 1;
                break;
            }
            continue;
        }
        if (!starts(line, "begin ")) continue;
        chop();
        char *name = getnword(line, 3);
        if (!name) {
            uu_alert("There is no filename in the \"BEGIN\" line.");
            status = 1;
            break;
        }
        if (output[0]) {
            snprintf(of_name, sizeof of_name, "%s", output);
        } else {
            // A name from the data never leaves the current folder: its folder part is dropped,
            // and so are control characters, which would reach the console and the folder.
            char base[LINE_ROOM];
            printable_copy(base, name_part(name), sizeof base);
            if (!*base) {
                uu_alert("There is no filename in the \"BEGIN\" line.");
                status = 1;
                break;
            }
            if (strlen(base) >= sizeof of_name) {
                uu_alert(kOpenError);
                status = 1;
                break;
            }
            snprintf(of_name, sizeof of_name, "%s", base);
        }
        if (output_is_part(input, of_name)) {
            status = 1;
            break;
        }
        if (!confirm_overwrite(of_name)) break;
        // Nothing appears under the name until the file is placed; a name from the data is
        // written without following a link.
        out = dos_output_open(of_name, output[0] ? "wb" : "wbn");
        if (!out) {
            uu_alert(kOpenError);
            status = 1;
            break;
        }
        setvbuf(out, outbuf, _IOFBF, sizeof outbuf);
        char shown[NAME_SLOT];
        upper_copy(shown, of_name, sizeof shown);
        progress_writing(shown, false);
        upper_copy(shown, input, sizeof shown);
        progress_reading(shown, false);

        seqch = 'z';
        check = first = 1;
        secnd = 0;
        ndecoded = 0;
        write_failed = 0;
        bool failed = uudecode() < 0;
        if (failed) status = 1;
        // After damaged data the file keeps what was decoded, and is placed with it (the box
        // said so); a failed read or write places nothing, and the old file stays.
        if (read_failed || write_failed || !flush_decoded()) {
            if (!read_failed && !write_failed) uu_alert(kWriteError);
            dos_output_discard(out);
            status = 1;
        } else if (output_commit(out) < 0) {
            uu_alert(kWriteError);
            status = 1;
        }
        out = nullptr;
        onedone = 1;
        if (came_back || read_failed) break;
    }
    fclose(in);
    in = nullptr;
    return read_failed ? 1 : status;
}
