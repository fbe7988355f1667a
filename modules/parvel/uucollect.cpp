// Uuencoded files posted in one message or in several: the data of each message are kept as a
// part file in the parts directory of the posted file's name, over as many runs as it takes,
// until every part is there; then the parts are decoded in order into the output file.
#include <cerrno>
#include <cstring>

#include "dos/dos.h"

#include "mimelib/dosos.h"
#include "frame/module.h"
#include "frame/sixbit.h"
#include "mimelib/mstring.h"
#include "parvel.h"

// One part into its parts directory dir, which this run holds; decodes the file when it is
// complete.
static int16_t store(part *inpart, char *dir, int16_t part, int16_t nparts, const char *firstline) {
    char path[PATH], buf[LINE];
    snprintf(path, sizeof path, "%s%d", dir, part);
    FILE *out = os_partopen(path, 0);
    if (out == NULL) return 1;
    if (firstline != NULL) fputs(firstline, out);
    bool ended = false;  // the end line of a posting that gave no total
    while (part_gets(buf, sizeof buf, inpart) != NULL) {
        fputs(buf, out);
        if (nparts == 0 && strcmp(buf, "end\n") == 0) {
            ended = true;
            break;
        }
    }
    if (ferror(inpart->infile)) {
        // The message could not be read to its end: a part cut short is never kept.
        int err = errno != 0 ? errno : EIO;
        os_partdiscard(out, path);
        errno = err;
        os_writefailed(path);
        return 1;
    }
    if (!os_partcommit(out, path)) return 1;
    if (ended) {
        // The posting gave no total: the part with the end line is the last one.
        nparts = part;
        snprintf(path, sizeof path, "%sCT", dir);
        write_count(path, nparts);
    }

    if (nparts == 0) {
        snprintf(path, sizeof path, "%sCT", dir);
        FILE *ct = dos_fopen(path, "rn");
        if (ct != NULL) {
            if (fgets(buf, sizeof buf, ct) != NULL && buf[0] != '-') {
                int32_t n = read_number(buf, NULL);
                nparts = n > INT16_MAX ? 0 : static_cast<int16_t>(n);
            }
            if (ferror(ct)) os_writefailed(path);  // the series waits for a total it can read
            fclose(ct);
        }
    }
    if (nparts == 0 || !parts_present(dir, nparts)) return 0;  // the series waits for more parts
    return uudecodefiles(dir, nparts);
}

// A name from a message on the console: what is not printable 7-bit ASCII is left out, as the
// cleaning of a file name leaves it out, so that no control character reaches the terminal.
static void printable_name(char *to, size_t room, const char *name) {
    size_t n = 0;
    for (; *name != '\0' && n + 1 < room; name++)
        if (*name >= ' ' && *name <= '~') to[n++] = *name;
    to[n] = '\0';
}

int16_t saveUuFile(part *inpart, const char *fname, int16_t part, int16_t nparts, const char *firstline) {
    char dir[PARTS_DIR_ROOM], buf[LINE];
    if (fname != NULL) {
        int n = snprintf(buf, sizeof buf, "Writing:  Part #%d ", part);
        if (nparts != 0) n += snprintf(buf + n, sizeof buf - n, "/ #%d ", nparts);
        printable_name(buf + n, sizeof buf - n, fname);
        chat(buf);
    } else {
        fname = "unknown";
    }
    char *d = os_idtodir(fname);
    if (d == NULL) return 1;
    snprintf(dir, sizeof dir, "%s", d);
    int16_t result = store(inpart, dir, part, nparts, firstline);
    os_leavedir(dir);
    return result;
}

// The description part being written, and its parts directory, held until endDescFile.
static char descdir[PARTS_DIR_ROOM], descpath[PATH];

FILE *startDescFile(const char *fname) {
    char *dir = os_idtodir(fname != NULL ? fname : "unknown");
    if (dir == NULL) return NULL;
    snprintf(descdir, sizeof descdir, "%s", dir);
    snprintf(descpath, sizeof descpath, "%s0", descdir);
    FILE *f = dos_fopen(descpath, "rn");
    if (f != NULL) {
        fclose(f);
        os_leavedir(descdir);
        return NULL;
    }
    f = os_partopen(descpath, 0);
    if (f == NULL) os_leavedir(descdir);
    return f;
}

void endDescFile(FILE *descfile) {
    os_partcommit(descfile, descpath);
    os_leavedir(descdir);
}

static const char *type_of(const char *name) {
    const char *dot = strrchr(name, '.');
    if (dot == NULL) return "application/octet-stream";
    if (cistrcmp(dot, ".gif") == 0) return "image/gif";
    if (cistrcmp(dot, ".jpg") == 0 || cistrcmp(dot, ".jpeg") == 0) return "image/jpeg";
    if (cistrcmp(dot, ".mpg") == 0 || cistrcmp(dot, ".mpeg") == 0) return "video/mpeg";
    return "application/octet-stream";
}

// The rest of a part file goes to the BinHex hook, which closes it.
static void to_binhex(FILE *infile, int part, int nparts) {
    ::part *reader = part_init(infile);
    os_binhex(reader, part, nparts);
    part_close(reader);
}

// A series that yields no output: the description it brought would go to the next output file.
static int16_t failed(FILE *infile) {
    fclose(infile);
    writefailed = 1;  // the series stays: the run has not decoded it
    os_descdrop();
    return 1;
}

static bool zero_count(char c) { return c == ' ' || c == '`'; }

// The output file is complete: true when every write reached it.
static bool output_done(FILE *outfile) {
    bool written = ferror(outfile) == 0;
    written = os_closetypedfile(outfile) == 0 && written;
    if (!written) os_writefailed(output_fname);
    return written;
}

// The series is decoded: its files and the directory go.
static int16_t used_up(char *dir, int16_t nparts) {
    remove_series(dir, nparts);
    return 0;
}

// The description part, when there is one, becomes the description that the next output file
// takes; false (reported) when it could not be read.  The description part stays with the others
// until the file is written.
static bool take_description(const char *dir) {
    char path[PATH], buf[LINE];
    snprintf(path, sizeof path, "%s0", dir);
    FILE *desc = dos_fopen(path, "rn");
    if (desc == NULL) return true;
    FILE *held = os_descstart();
    while (fgets(buf, sizeof buf, desc) != NULL) fputs(buf, held);
    os_descend(held);
    bool read = ferror(desc) == 0;
    int err = errno;
    fclose(desc);
    if (!read) {
        errno = err;
        os_writefailed(path);
        os_descdrop();
    }
    return read;
}

// The line states of the decoding: looking for the begin line (or the BinHex marker), between
// data (waiting for a full data line or "BEGIN"), decoding full data lines, a short line held
// (a zero line is expected), the end line expected, BinHex text being handed on.
enum { st_start, st_inactive, st_decode, st_nextlast, st_last, st_binhex };

// The decoding of a series, from its first part file to its last.
static int state;
static int carried;          // the state the part file before ended in
static int16_t line_length;  // of the first data line, newline included
static char lastline[LINE];  // held whole, however long the first data line made the lines
static FILE *decoded;        // the file being decoded into: open from its begin line to its end line
static bool past_end;        // a file reached its end line: the part files after this one are not read

// What a line leads to: reading on, or the end of the part file or of the decoding.
enum { go_on, handed_over, no_output, not_written };

// A full data line of 45 bytes with no check character: "M", 60 characters, the newline.
static const int16_t kFullLine = 62;

// A character of the data: a value 0 to 63, written from the blank to the grave accent.
static bool uu_char(int c) { return c >= ' ' && c <= '`'; }

// The characters of line before its newline.
static size_t text_length(const char *line) { return strcspn(line, "\n"); }

bool zero_line(const char *s) { return zero_count(s[0]) && strlen(s) <= 3; }

bool end_line(const char *s) {
    if (strncmp(s, "end", 3) != 0) return false;
    for (s += 3; *s != '\0'; s++)
        if (!is_space7(static_cast<unsigned char>(*s))) return false;
    return true;
}

bool short_data_line(const char *s) {
    int n = s[0] - ' ';
    if (n < 1 || n > 44) return false;
    size_t data = 1 + 4 * static_cast<size_t>((n + 2) / 3), len = text_length(s);
    if (len > data + 1) return false;  // a check character at most after the data
    for (size_t i = 1; i < len && i < data; i++)
        if (!uu_char(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool uu_data_end(const char *line, const char *next, const char *after) {
    if (end_line(line)) return true;
    if (next == NULL) return false;
    if (zero_line(line)) return end_line(next);
    return short_data_line(line) && zero_line(next) && after != NULL && end_line(after);
}

// A full data line that lost its trailing blanks on the way: shorter than the full lines, of data
// characters only.  It decodes as the whole line, the missing characters counting as blanks.
static bool stripped_line(const char *s) {
    size_t len = text_length(s);
    if (s[0] != 'M' || static_cast<int16_t>(len + 1) >= line_length) return false;
    for (size_t i = 1; i < len; i++)
        if (!uu_char(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The name of a begin line "begin MODE NAME", ended in place.
static char *begin_name(char *buf) {
    char *p = buf + 6;
    while (*p != '\0' && !is_space7(static_cast<unsigned char>(*p))) p++;
    while (is_space7(static_cast<unsigned char>(*p))) p++;
    char *name = p;
    while (*p != '\0' && !is_space7(static_cast<unsigned char>(*p))) p++;
    *p = '\0';
    return name;
}

// st_start: the begin line opens the output file; the BinHex marker hands the rest of the part
// file over.
static int start_line(char *buf, FILE *infile, int part, int nparts) {
    if (!past_end && strcmp(buf, kBinHexMarker) == 0) {
        to_binhex(infile, part, nparts);
        state = st_binhex;
        return handed_over;
    }
    // After a file's end only a begin line of its own form starts another.
    if (past_end ? !begin_line(buf) : strncmp(buf, "begin ", 6) != 0) return go_on;
    char *name = begin_name(buf);
    if (*name == '\0') return no_output;
    // The name comes from the message: os_newtypedfile keeps it inside the current folder.
    decoded = os_newtypedfile(name, type_of(name), 1, NULL);
    if (decoded == NULL) return no_output;
    state = st_decode;
    return go_on;
}

// st_decode: a full data line has the length of the first; a longer line ends the data, a
// shorter one may be the last.
static void data_line(const char *buf, int16_t len) {
    // A first line that lost its trailing blanks still is a full line: the lines after it are
    // measured against the full length.
    if (line_length == 0) line_length = buf[0] == 'M' && len < kFullLine ? kFullLine : len;
    if (buf[0] == 'M' && len == line_length) {
        uudecodeline(buf, decoded);
    } else if (len > line_length) {
        state = st_inactive;
    } else {
        // Perhaps the short last line: it counts only when the end follows.
        memcpy(lastline, buf, static_cast<size_t>(len) + 1);
        state = zero_count(buf[0]) ? st_last : st_nextlast;
    }
}

// The end line: the held line is the last one, and the file is complete.  More files may follow
// in the same part file, each from its begin line.
static int file_end() {
    uudecodeline(lastline, decoded);
    bool written = output_done(decoded);
    decoded = NULL;
    if (!written) return not_written;
    past_end = true;
    state = st_start;
    line_length = 0;
    lastline[0] = '\0';
    return go_on;
}

// st_nextlast: the line after a held one.  A zero line is expected; a held full line that lost
// its blanks is decoded once more data follow it; a held data line is also the last when the
// zero line lost its blank or went missing before the end.
static int after_held(const char *buf, int16_t len) {
    if (zero_count(buf[0])) {
        state = st_last;
        return go_on;
    }
    bool stripped = stripped_line(lastline);
    if (stripped && ((buf[0] == 'M' && (len == line_length || stripped_line(buf))) || short_data_line(buf))) {
        uudecodeline(lastline, decoded);
        state = st_decode;
        data_line(buf, len);
        return go_on;
    }
    bool data = stripped || short_data_line(lastline);
    if ((data || lastline[0] == '\n') && end_line(buf)) return file_end();
    state = data && buf[0] == '\n' ? st_last : st_inactive;
    return go_on;
}

static int take_line(char *buf, int16_t len, FILE *infile, int part, int nparts) {
    switch (state) {
    case st_start: return start_line(buf, infile, part, nparts);
    case st_inactive:
        if (buf[0] == 'M' && len == line_length) {
            uudecodeline(buf, decoded);
            state = st_decode;
        } else if (strncmp(buf, "BEGIN", 5) == 0) {
            state = st_decode;
        }
        break;
    case st_decode: data_line(buf, len); break;
    case st_nextlast: return after_held(buf, len);
    case st_last:
        if (strncmp(buf, "end", 3) == 0 && is_space7(static_cast<unsigned char>(buf[3]))) return file_end();
        state = st_inactive;
        break;
    case st_binhex:
        if (strncmp(buf, "---", 3) == 0) {
            to_binhex(infile, part, nparts);
            return handed_over;
        }
        break;
    }
    return go_on;
}

// One part file through the line states: go_on at its end, else where the decoding stopped.  A
// part file starts between data, unless its text is nothing but the end of the data (a posting
// split by line count may leave such a piece): then it takes up the data where the part before
// stopped.
static int read_part(FILE *infile, int part, int nparts) {
    char ahead[3][LINE], buf[LINE];
    int nahead = 0;
    if (decoded != NULL && (carried == st_decode || carried == st_nextlast || carried == st_last)) {
        while (nahead < 3 && fgets(ahead[nahead], LINE, infile) != NULL) nahead++;
        if (nahead > 0 && uu_data_end(ahead[0], nahead > 1 ? ahead[1] : NULL, nahead > 2 ? ahead[2] : NULL))
            state = carried;
    }
    for (int i = 0;; i++) {
        if (i < nahead)
            memcpy(buf, ahead[i], sizeof buf);
        else if (fgets(buf, sizeof buf, infile) == NULL)
            break;
        int16_t len = static_cast<int16_t>(strlen(buf));  // lines are at most 1023 bytes
        int r = take_line(buf, len, infile, part, nparts);
        if (r != go_on) return r;
    }
    return go_on;
}

// A series that cannot be read to its end: the output goes, every part stays for another try.
static int16_t unread(FILE *infile, const char *path) {
    int err = errno != 0 ? errno : EIO;
    if (infile != NULL) fclose(infile);
    if (decoded != NULL) os_discardtypedfile(decoded);
    errno = err;
    os_writefailed(path);
    os_descdrop();
    return 1;
}

// Decodes the stored parts 1 to nparts of dir in order into the files they hold.
static int16_t decode_parts(char *dir, int16_t nparts);

int16_t uudecodefiles(char *dir, int16_t nparts) {
    series_begin(dir, nparts);
    int16_t r = decode_parts(dir, nparts);
    series_end();
    return r;
}

static int16_t decode_parts(char *dir, int16_t nparts) {
    if (!take_description(dir)) return 1;
    state = carried = st_start;
    line_length = 0;
    lastline[0] = '\0';
    decoded = NULL;
    past_end = false;
    for (int part = 1; part <= nparts && !past_end; part++) {
        char path[PATH];
        snprintf(path, sizeof path, "%s%d", dir, part);
        FILE *infile = dos_fopen(path, "rn");
        if (infile == NULL) return unread(NULL, path);
        int r = read_part(infile, part, nparts);
        // The BinHex hook closed the part file it read.
        if (r != handed_over && ferror(infile)) return unread(infile, path);
        if (r == no_output) return failed(infile);
        if (r != handed_over) fclose(infile);
        if (r == not_written) return 1;  // the parts stay: the file can be decoded again
        // Text between parts is passed over; before the begin line the search for it goes on.
        carried = state;
        if (state != st_binhex && state != st_start) state = st_inactive;
    }
    if (decoded != NULL) {
        if (!output_done(decoded)) return 1;
        // No end line: the file keeps what was decoded, and the run says it is not whole.
        runfailed = 1;
    } else if (!past_end) {
        os_descdrop();  // a description no output file took would go to the next one
    }
    if (state == st_binhex) os_binhex(NULL, 0, 0);
    return used_up(dir, nparts);
}

void uudecodeline(const char *line, FILE *outfile) {
    if (outfile == NULL) return;  // data with no begin line before them have nowhere to go
    size_t len = strcspn(line, "\n");
    if (len == 0) return;
    int count = uu_any_values.value[static_cast<unsigned char>(line[0])];
    // The groups the count needs; a line too short for them is read as if the characters it
    // lacks were blanks (value 0).  The line's bytes go out in one write.
    const unsigned char *data = reinterpret_cast<const unsigned char *>(line) + 1;
    size_t need = 4 * static_cast<size_t>((count + 2) / 3);
    unsigned char padded[4 * 21], bytes[3 * 21];
    if (len - 1 < need) {
        memcpy(padded, data, len - 1);
        memset(padded + len - 1, ' ', need - (len - 1));
        data = padded;
    }
    for (size_t i = 0; i < need; i += 4) sixbit_bytes(sixbit_word(uu_any_values, data + i), bytes + i / 4 * 3);
    fwrite(bytes, 1, static_cast<size_t>(count), outfile);
}
