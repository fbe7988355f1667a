// ozt: the uuencoder.  Encodes one file, optionally with the table block and optionally split
// into part files of a given number of lines.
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

int16_t fullflag = 0;           // -f: full path in the begin and include lines
int16_t just_cr = 0;            // -u: output in binary mode, lines end in LF alone
int16_t iShowSummary = 0;       // -z: accepted, read by nothing
int16_t usetable = 0;           // -t: table block at the top of every output file
int16_t split = 0;              // -s was read
int32_t fileln = 528;           // line limit of a segment
char seqc = 'z';                // next check character
int16_t part = 'a';             // last letter of the part extension
int16_t chap = 'a';             // letter before it
FILE *fp = nullptr;             // input
FILE *outp = nullptr;           // output being written
char ofname[OUTPUT_PATH_ROOM];  // path of the output being written
int16_t lenofname = 0;          // length of ofname without its extension

char infile[NAME_SLOT];
const char *const infile_name = infile;  // the input, as output_is_input takes it
char outfile[NAME_SLOT];
int positional = 0;
int16_t status = 0;        // the exit status: 1 after any failure
int16_t write_failed = 0;  // the output being written could not be written whole
int16_t read_failed = 0;   // a read of the input failed

// One run of 45 input bytes becomes at most 62 characters and a line end; the buffers hold many
// lines so that the loop makes one read and one write per block, not per byte or per line.  The
// output block is the larger: the host file system takes writes of half a megabyte several times
// faster than writes of 64 KiB.
enum { LINE_BYTES = 45, BLOCK_LINES = 1456, OUT_ROOM = 1 << 19 };
unsigned char inbuf[LINE_BYTES * BLOCK_LINES + 3];
char outbuf[OUT_ROOM];
size_t outlen = 0;

const char kTooManyParts[] = "The file needs more than 676\nsegments.  Choose a larger\nsegment size.";

const option_word kWords[] = {
    {"--quicktermination", &iQuick},
    {"-f", &fullflag},
    {"-u", &just_cr},
    {"-c", &confirmo},
    {"-z", &iShowSummary},
    {"-t", &usetable},
    {"-s", &split, [](char *token) { fileln = token_value(token); }},
};
char *const kNames[] = {nullptr, infile, outfile};  // after our own path

void on_token(char *token, void *) {
    if (!take_option(token, kWords)) take_name(token, &positional, kNames);
}

// A write that fails (a full disk) is remembered; the part switch or the end reports it.
void flush_out() {
    if (outlen && fwrite(outbuf, 1, outlen, outp) != outlen) write_failed = 1;
    outlen = 0;
}

void put_text(const char *text) {
    size_t n = strlen(text);
    if (outlen + n > sizeof outbuf) flush_out();
    if (n > sizeof outbuf) n = sizeof outbuf;
    memcpy(outbuf + outlen, text, n);
    outlen += n;
}

constexpr sixbit_pairs uu_pairs = make_sixbit_pairs(kUuChars);

// The four characters of three bytes (and a read of the byte after them: the block has room).
inline char *outdec(const unsigned char *p, char *o) { return sixbit_group(uu_pairs, p, o); }

// Reads up to n bytes of the input; fewer only at its end or at a read error, which is noted.
size_t fr(unsigned char *buf, size_t n) {
    size_t got = fread(buf, 1, n, fp);
    if (got < n && ferror(fp)) read_failed = 1;
    return got;
}

void maketable() {
    if (!usetable) return;
    put_text("table\n");
    char line[34];
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 32; ++i) line[i] = static_cast<char>(0x20 + half * 32 + i);
        line[32] = '\n';
        line[33] = '\0';
        put_text(line);
    }
}

// With segmentation gives ofname the part extension; prints the "Writing:" line.
void makename() {
    if (split) snprintf(ofname + lenofname, sizeof ofname - lenofname, ".u%c%c", chap, part);
    char shown[sizeof ofname];
    upper_copy(shown, ofname, sizeof shown);
    progress_writing(shown, false);
}

// Nothing appears under the name until the file, or the whole series, is placed.
bool open_output() {
    outp = dos_output_open(ofname, just_cr ? "wb" : "w");
    if (!outp) return false;
    // Every write is a whole outbuf: buffered again in the stream it would only be copied again.
    setvbuf(outp, nullptr, _IONBF, 0);
    return true;
}

// Ends the part being written: whole, it waits to be placed with the rest of the series.  False,
// after the box naming it, when not all of it reached the disk; the run stops there rather than
// go on with empty parts.
bool finish_part() {
    flush_out();
    if (write_failed)
        dos_output_discard(outp);
    else if (dos_output_finish(outp) != 0)
        write_failed = 1;
    outp = nullptr;
    if (write_failed) write_error_box(ofname);
    return !write_failed;
}

// The finished parts go under their names together, so that a run that is stopped never leaves
// some new parts beside old ones of the same names.
void place_parts() {
    if (output_place() == 0) return;
    char first[sizeof ofname];
    snprintf(first, sizeof first, "%.*s.uaa", static_cast<int>(lenofname), ofname);
    write_error_box(first);
    status = 1;
}

// How a part switch or the encoding ends: on with the next line, or the run stops and the parts
// finished so far are placed, or it stops and the new series is dropped (a failure; what was
// under its names stays).
enum { GO_ON = 0, STOP_PLACE = 1, STOP_DROP = -1 };

// Part switch: the include line into the part just written, then the next part.
int next_part() {
    if (++part > 'z') {
        part = 'a';
        chap = chap == 'z' ? 'a' : chap + 1;
    }
    // Past .uzz the names would start again at .uaa: a file that grew after the size check.
    if (chap == 'a' && part == 'a') {
        uu_alert(kTooManyParts);
        return STOP_DROP;
    }
    // ofname keeps naming the part being ended until it is closed.
    char next[sizeof ofname];
    snprintf(next, sizeof next, "%.*s.u%c%c", static_cast<int>(lenofname), ofname, chap, part);
    // The input path (at most 127 characters) with the part extension in place of its own.
    char name[NAME_SLOT + 8];
    if (!fullflag) {
        subnstr(name, next, strrpos(next, '\\') + 1, NAME_SLOT - 1);
    } else {
        char drive[DOS_MAX_DRIVE], dir[DOS_MAX_DIR], base[DOS_MAX_FNAME], ext[DOS_MAX_EXT];
        _splitpath(infile, drive, dir, base, ext);
        strrpl(dir, "\\\\", "\\", -1);
        const char *dot = strrchr(name_part(next), '.');
        if (snprintf(name, sizeof name, "%s%s%s%s", drive, dir, base, dot ? dot : "") >=
            static_cast<int>(sizeof name)) {
            return STOP_DROP;  // cannot happen: the input path fits its slot
        }
    }
    put_text("include ");
    put_text(name);
    put_text("\n");
    if (!finish_part()) return STOP_DROP;
    makename();
    // Every part the input's size asks for was checked before the first was written; only an
    // input that grew since can lead here.  Its box says that the parts before it are written.
    if (part_is_input(ofname, &infile_name, 1)) {
        status = 1;
        return STOP_PLACE;
    }
    if (!confirm_overwrite(ofname)) return STOP_PLACE;
    if (!open_output()) {
        uu_alert(kOpenError);
        return STOP_DROP;
    }
    maketable();
    char line[sizeof name + 16];
    snprintf(line, sizeof line, "begin part %c %s\n", part, name);
    put_text(line);
    return GO_ON;
}

int uuencode() {
    int32_t counter = 6;
    size_t have = 0, at = 0;
    bool ended = false;
    for (;;) {
        if (at + LINE_BYTES > have && !ended) {
            // Keep the bytes not yet encoded, then fill the block up again.
            memmove(inbuf, inbuf + at, have - at);
            have -= at;
            at = 0;
            size_t want = LINE_BYTES * BLOCK_LINES - have;
            size_t got = fr(inbuf + have, want);
            if (read_failed) {
                write_error_box(infile);
                return STOP_DROP;
            }
            have += got;
            if (got < want) ended = true;
        }
        size_t n = have - at < size_t{LINE_BYTES} ? have - at : size_t{LINE_BYTES};
        unsigned char *p = inbuf + at;
        if (n % 3) memset(p + n, 0, 3);  // filler bytes of the last group
        if (outlen + 64 > sizeof outbuf) {
            flush_out();
            if (write_failed) {
                write_error_box(ofname);
                return STOP_DROP;
            }
        }
        char *o = outbuf + outlen;
        *o++ = static_cast<char>(0x20 + (n & 0x3F));
        for (size_t i = 0; i < n; i += 3) o = outdec(p + i, o);
        *o++ = seqc;
        seqc = seqc == 'a' ? 'z' : seqc - 1;
        *o++ = '\n';
        outlen = static_cast<size_t>(o - outbuf);
        at += n;
        ++counter;
        if (split && counter > fileln) {
            int next = next_part();
            if (next != GO_ON) return next;
            counter = 6;
        }
        if (n == 0) return GO_ON;
    }
}

// Parts a segmented run writes for size input bytes: every part holds fileln - 5 lines (at least
// one), and a break right after the zero-length line still opens one more part.
long parts_needed(long size) {
    long lines = (size + LINE_BYTES - 1) / LINE_BYTES + 1;
    long per_part = fileln > 6 ? fileln - 5 : 1;
    return lines / per_part + 1;
}

// Whether one of the names the run will write (the .ozt name, or every part name the input's
// size asks for) is the input: checked before the first is written, so that "Nothing was
// written." holds.  1 after the box.
int names_input(long size) {
    char kept[sizeof ofname];
    memcpy(kept, ofname, sizeof kept);
    long parts = split ? parts_needed(size) : 1;
    for (long k = 0; k < parts; ++k) {
        if (split) {
            int p = static_cast<int>('a' + k % 26), c = static_cast<int>('a' + k / 26);
            snprintf(ofname + lenofname, sizeof ofname - lenofname, ".u%c%c", c, p);
        }
        if (output_is_input(ofname, &infile_name, 1)) return 1;
    }
    memcpy(ofname, kept, sizeof ofname);
    return 0;
}

// Every failure that ends the run sets status 1; a No to the overwrite question is the user's
// choice and none.
void encode(char *input, char *destination) {
    status = 1;
    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    fp = dos_fopen_file(input, "rb");
    if (!fp) {
        uu_alert(kOpenError);
        return;
    }
    char name[NAME_SLOT];
    // DOS takes "/" for a folder separator as well: a name behind one is still in a folder.
    const char *tail = name_part(input);
    subnstr(name, tail, 0, NAME_SLOT - 1);

    // The part names repeat after 676: refuse before anything is written rather than let the
    // last parts overwrite the first ones.
    dos_stat_t st;
    if (dos_stat(input, &st) != 0) st.st_size = 0;
    if (split && parts_needed(st.st_size) > UU_MAX_PARTS) {
        uu_alert(kTooManyParts);
        fclose(fp);
        return;
    }

    char full[NAME_SLOT];
    char drive[DOS_MAX_DRIVE], dir[DOS_MAX_DIR], base[DOS_MAX_FNAME], ext[DOS_MAX_EXT];
    if (!_fullpath(full, destination, sizeof full)) {
        uu_alert(kOpenError);
        fclose(fp);
        return;
    }
    _splitpath(full, drive, dir, base, ext);
    strrpl(drive, "\\\\", "\\", -1);
    strrpl(dir, "\\\\", "\\", -1);
    // The absolute output path holds at most 79 characters, the extension included.
    int len = snprintf(ofname, sizeof ofname, "%s%s%s", drive, dir, base);
    if (len < 0 || len + 4 >= static_cast<int>(sizeof ofname)) {
        uu_alert(kOpenError);
        fclose(fp);
        return;
    }
    lenofname = static_cast<int16_t>(len);
    snprintf(ofname + len, sizeof ofname - len, ".ozt");
    makename();
    if (names_input(st.st_size)) {
        fclose(fp);
        return;
    }
    status = 0;
    if (!confirm_overwrite(ofname)) {
        fclose(fp);
        return;
    }
    if (!open_output()) {
        uu_alert(kOpenError);
        status = 1;
        fclose(fp);
        return;
    }
    maketable();
    char line[2 * NAME_SLOT + 16];
    snprintf(line, sizeof line, "begin %o %s\n", 420, fullflag ? input : name);
    put_text(line);
    int result = uuencode();
    if (result == GO_ON) {
        put_text("end\n");
        if (!split) {
            // One file: synced and placed on its own.
            flush_out();
            if (write_failed || output_commit(outp) < 0) {
                if (write_failed) dos_output_discard(outp);
                write_error_box(ofname);
                status = 1;
            }
            outp = nullptr;
        } else if (finish_part()) {
            place_parts();
        } else {
            status = 1;
        }
    } else if (result == STOP_PLACE) {
        place_parts();
    } else {
        status = 1;
    }
    // What was not placed is dropped: the names keep what they held.
    dos_output_discard_all();
    outp = nullptr;
    fclose(fp);
    fp = nullptr;
}

void usage() {
    fputs(
        "Usage:  ozt [options] input output\n"
        "Options:  f        = Full Path Specification\n"
        "          u        = UNIX Line Termination Mode\n"
        "          c        = Overwrite Confirmation\n"
        "          t        = Enable Table Generation\n"
        "          s<lines> = Segmentation\n\n",
        stdout);
}

}  // namespace

int main(int argc, char **argv) {
    if (!module_start(MODULE_OZT, argc, argv, on_token)) return 0;
    if (!infile[0] || !outfile[0]) {
        usage();
        module_exit(0);
    }
    if (split) printf("* File Segmentation Enabled (%ld Lines/Segment)\n", static_cast<long>(fileln));
    if (just_cr) option_echo("UNIX Line Termination Mode Enabled");
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    if (fullflag) option_echo("Full Path Specification Enabled");
    if (usetable) option_echo("Table Generation Enabled");
    option_echo_end();
    progress_reading(infile, true);
    encode(infile, outfile);
    module_exit(status);
}
