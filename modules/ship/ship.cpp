// ship: encodes one file in the ship format into part files PART0001, PART0002 ...

#include "ship_limits.h"
#include "shipcom.h"

#include "dos/dos.h"
#include "frame/helpers.h"
#include "frame/module.h"
#include "win16/windows.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

static int16_t fast = 0;          // "-f": characters of 6 or 7 bits instead of groups of base 85
static int16_t just_cr = 0;       // "-u": part files with lines ending in LF alone
static int16_t iShowSummary = 0;  // "-z": accepted, read by nothing
static int16_t split = 0;         // "-s<lines>" was given: the output is split into parts
static uint32_t fileln = 0;       // its number of lines a part

static uint32_t slmax;                 // lines a part may hold (0xFFFFFFFF: one part)
static uint32_t slns;                  // lines of the current part so far
static uint32_t ccnt;                  // bytes of the file taken before the current part began
static char shp_name[9] = "part0000";  // the current part file's name
static FILE *shp_file;                 // and the file
static cfile *cf;
static int16_t lpos;  // characters in the current data line

static char input_name[NAME_SLOT];
static char destination[NAME_SLOT];
static int positional;

// How the run ends.  The parts are placed together at its end (a killed run leaves an older
// series of these names as it was), unless one could not be written or the input could not be
// read: then none is.
static int16_t failed;    // a failure was shown: the exit status is 1
static bool drop_parts;   // the new series is not to be placed
static bool kept_old;     // the user kept a file of the series' names: no later part replaces one
static bool read_failed;  // a read of the input failed

// The parts written before a failure or a No stay, as each would have stayed had it been in
// place already; a part whose name another run took meanwhile is the overwrite question's.
static int part_taken(char *, size_t) {
    if (kept_old) return DOS_TAKEN_KEEP;
    if (!confirmo || module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) != IDNO) return DOS_TAKEN_REPLACE;
    kept_old = true;
    return DOS_TAKEN_KEEP;
}

static void usage() {
    fputs(
        "Usage:  ship [options] input\n"
        "Options:  f        = Fast Mode\n"
        "          u        = UNIX Line Termination Mode\n"
        "          c        = Overwrite Confirmation\n"
        "          s<lines> = Segmentation\n\n",
        stdout);
}

static const char *mode_mark() { return fast ? " f" : ""; }

// Lines end in CR LF in a part file but with -u; on the console in LF.
static bool crlf;

static int newship() {
    int i = 7;
    for (; i >= 4; --i) {
        if (shp_name[i] < '9') {
            ++shp_name[i];
            break;
        }
        shp_name[i] = '0';
    }
    if (i < 4) {
        shiperr(SHIP_TOO_MANY_FILES);
        failed = 1;
        return -1;
    }
    // Every part name the input's size allows was checked before the first part was written;
    // only an input that grew since can lead to a later one.
    const char *input = input_name;
    if (strcmp(shp_name, "part0001") == 0 ? output_is_input(shp_name, &input, 1) : part_is_input(shp_name, &input, 1)) {
        failed = 1;
        return -1;
    }
    if (!confirm_overwrite(shp_name)) return -1;
    // Binary either way: the lines carry their own CR LF, so the text leaves in writes of
    // OUT_BLOCK, which a text stream would cut into small ones.
    FILE *f = dos_output_open(shp_name, "wb");
    if (!f) {
        write_failure();
        return -1;
    }
    setvbuf(f, nullptr, _IONBF, 0);  // outbuf is its buffer
    shp_file = f;
    crlf = !just_cr;
    slns = 0;
    // The file keeps the name in small letters; the line shows it in capitals.
    char shown[sizeof shp_name];
    memcpy(shown, shp_name, sizeof shown);
    progress_writing(shown, true);
    return 0;
}

// The text leaves in large writes: lines gather here and go out when it is full or the part ends
// (a call a line, and writes of 64 KiB, were a large share of the run).  The line being built
// sits right after the text gathered so far, with room for the longest line and its end.
enum { OUT_BLOCK = 1024 * 1024, LINE_ROOM = 83 };
static char outbuf[OUT_BLOCK];
static size_t outlen;
static char *line = outbuf;  // the current data line, lpos characters
static bool out_failed;      // a write of the gathered text failed (a full disk)

static void flush_out() {
    if (outlen && fwrite(outbuf, 1, outlen, shp_file) != outlen) out_failed = true;
    outlen = 0;
    line = outbuf;
}

// n is at most a command line's length, far below OUT_BLOCK.
static void put(const char *s, size_t n) {
    if (OUT_BLOCK - outlen < n + LINE_ROOM) flush_out();
    memcpy(outbuf + outlen, s, n);
    outlen += n;
    line = outbuf + outlen;
}

// The introducer and a command: "$%s\n" and then the command's own line.
static void put_command(const char *command) {
    char text[16 + NAME_SLOT + 32];
    const char *eol = crlf ? "\r\n" : "\n";
    int n = snprintf(text, sizeof text, "$%s%s%s%s", mode_mark(), eol, command, eol);
    put(text, n < 0 ? 0 : static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

// A part ends whole and waits to be placed with the others.
static int endship() {
    FILE *f = shp_file;
    if (!f) return 0;
    flush_out();
    shp_file = nullptr;
    bool ok = f == stdout ? !ferror(f) && fflush(f) == 0 : dos_output_finish(f) == 0;
    if (!ok || out_failed) {
        out_failed = false;
        write_failure();
        return -1;
    }
    return 0;
}

// The stream is read in blocks: the file's bytes, then a last block of the four CRC bytes.
enum { IN_BLOCK = 32768 };
static uint8_t inbuf[IN_BLOCK];
static size_t inpos, inlen;
static uint32_t inbase;  // stream bytes before the current block
static uint32_t file_total;
static bool at_crc;

static bool refill() {
    if (at_crc) return false;
    inbase += static_cast<uint32_t>(inlen);
    inpos = 0;
    size_t n = fread(inbuf, 1, IN_BLOCK, cf->f);
    if (n < IN_BLOCK && ferror(cf->f)) {
        read_failed = true;  // never the end of the file: the CRC would cover only what was read
        return false;
    }
    if (n) {
        cf->crc = crc_block(cf->crc, inbuf, n);
        file_total += static_cast<uint32_t>(n);
        inlen = n;
        return true;
    }
    uint32_t crc = ~cf->crc;
    for (int i = 0; i < 4; ++i) inbuf[i] = static_cast<uint8_t>(crc >> (8 * i));
    inlen = 4;
    at_crc = true;
    return true;
}

// ccnt and the CRC bytes taken, from the stream bytes the encoder has used so far.
static void sync_counts(uint32_t used) {
    ccnt = used < file_total ? used : file_total;
    cf->count = static_cast<int16_t>(used - ccnt);
}

static void end_line() {
    if (line[0] == '.') {
        memmove(line + 1, line, static_cast<size_t>(lpos));
        line[0] = ' ';
        ++lpos;
    }
    if (crlf) line[lpos++] = '\r';
    line[lpos] = '\n';
    outlen += static_cast<size_t>(lpos) + 1;
    lpos = 0;
    if (OUT_BLOCK - outlen < LINE_ROOM) flush_out();
    line = outbuf + outlen;
}

// used: the stream bytes whose bits have been written, wholly or in part.
static int newline(const char *path, uint32_t used) {
    end_line();
    ++slns;
    // A full disk: stop at once rather than encode the rest of the file for nothing.
    if (out_failed) {
        endship();
        return -1;
    }
    if (slmax == 0 || slmax - 2 > slns) return 0;
    put_command("more");
    if (endship() || newship()) return -1;
    // Counts every byte of the stream taken so far, the CRC bytes too: that is what the decoder
    // has decoded when a part ends among the CRC bytes.
    sync_counts(used);
    char cont[NAME_SLOT + 32];
    snprintf(cont, sizeof cont, "cont %lu %s", static_cast<unsigned long>(ccnt + static_cast<uint32_t>(cf->count)),
             name_part(path));
    put_command(cont);
    slns += 2;
    return 0;
}

// The characters of two digits, the lower first, for every value below 85 * 85.
static char digit_pairs[7225][2];

static void make_digit_pairs() {
    for (int i = 0; i < 7225; ++i) {
        digit_pairs[i][0] = safe[i % 85];
        digit_pairs[i][1] = safe[i / 85];
    }
}

// The five digits of a whole group, least significant first: two pairs and the top digit.  Both
// quotients come from v itself, so neither division waits for the other.
static inline void group_chars(uint32_t v, char *out) {
    uint32_t q = v / 7225, top = v / 52200625;
    memcpy(out, digit_pairs[v - q * 7225], 2);
    memcpy(out + 2, digit_pairs[q - top * 7225], 2);
    out[4] = safe[top];
}

static int encode_normal(const char *path) {
    if (digit_pairs[0][0] == 0) make_digit_pairs();
    int16_t groups = 0;
    for (;;) {
        // A whole line at once where its 60 bytes are in the block.
        if (groups == 0 && inlen - inpos >= 60) {
            const uint8_t *p = inbuf + inpos;
            for (int g = 0; g < 15; ++g) group_chars(load32(p + 4 * g), line + 5 * g);
            inpos += 60;
            lpos = 75;
            if (newline(path, inbase + static_cast<uint32_t>(inpos))) return -1;
            continue;
        }
        uint32_t v = 0;
        int k = 0;
        for (; k < 4; ++k) {
            if (inpos == inlen && !refill()) break;
            v |= static_cast<uint32_t>(inbuf[inpos++]) << (8 * k);
        }
        if (k == 0) break;
        if (k == 4) {
            group_chars(v, line + lpos);
            lpos = static_cast<int16_t>(lpos + 5);
        } else {
            for (int d = 0; d <= k; ++d) {
                line[lpos++] = safe[v % 85];
                v /= 85;
            }
            break;
        }
        if (++groups == 15) {
            groups = 0;
            if (newline(path, inbase + static_cast<uint32_t>(inpos))) return -1;
        }
    }
    return 0;
}

// One unit of the pending bits: 6 bits when their low six are 22 or more, else 7.  The units
// are a parse of the bit stream alone; when the bytes are taken does not change them.
static inline void fast_unit(uint64_t &v, int &n, char *out) {
    uint32_t x = static_cast<uint32_t>(v) & 63;
    uint32_t six = x >= 22;
    *out = safe[x + 22 * (six | (static_cast<uint32_t>(v >> 6) & 1))];
    v >>= 7 - six;
    n -= static_cast<int>(7 - six);
}

// The character of a unit from its seven low bits (a six-bit unit ignores the seventh).
static char unit_char[128];

// Bit i set: a unit starting at bit i of v is seven bits long (its low six are below 22).
static inline uint64_t sevens(uint64_t v) { return ~(v >> 5 | (v >> 4 & (v >> 3 | (v >> 2 & v >> 1)))); }

// The characters of a unit and the unit after it, from their fourteen low bits.
static char pair_chars[16384][2];

static void make_unit_chars() {
    for (uint32_t i = 0; i < 128; ++i) {
        uint64_t v = i;
        int n = 7;
        fast_unit(v, n, unit_char + i);
    }
    for (uint32_t i = 0; i < 16384; ++i) {
        pair_chars[i][0] = unit_char[i & 127];
        pair_chars[i][1] = unit_char[(i >> (6 + (sevens(i) & 1))) & 127];
    }
}

// Up to eight units from v, which holds at least 56 valid bits.  A unit's length hangs on the
// one before it, so seven (bit i: a unit starting at bit i is seven bits long) and next7 (the
// unit after it is) are worked out for every start at once: the chain is then two bit tests and
// an add for every two units, whose characters are one look-up beside it.  Returns the bits taken.
static inline uint32_t fast_units(uint64_t v, int k, char *out) {
    uint64_t seven = sevens(v);
    uint64_t next7 = (seven & seven >> 7) | (~seven & seven >> 6);
    uint32_t p = 0;
    int u = 0;
#pragma GCC unroll 4
    for (; u + 2 <= k; u += 2) {
        memcpy(out + u, pair_chars[(v >> p) & 16383], 2);
        p += 12 + (static_cast<uint32_t>(seven >> p) & 1) + (static_cast<uint32_t>(next7 >> p) & 1);
    }
    if (u < k) {
        out[u] = unit_char[(v >> p) & 127];
        p += 6 + (static_cast<uint32_t>(seven >> p) & 1);
    }
    return p;
}

static inline uint64_t load64(const uint8_t *p) {
    uint64_t w;
    memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// v holds n pending bits, low first.  Where a whole line's bytes are in the block, eight bytes
// are read at once and as many taken as fit; the bits above n are then bytes not yet taken,
// which are ORed in again, unchanged, when they are.  Elsewhere (block ends, the CRC bytes) a
// byte is taken only when the pending bits make no unit.
static int encode_fast(const char *path) {
    if (unit_char[0] == 0) make_unit_chars();
    uint64_t v = 0;
    int n = 0;
    int pos = lpos;
    for (;;) {
        if (inlen - inpos >= 80) {
            // 79 units take at most 70 bytes; the last read reaches 8 bytes past where it starts.
            while (pos < 79) {
                v |= load64(inbuf + inpos) << n;
                inpos += static_cast<size_t>((63 - n) >> 3);
                n |= 56;
                int k = 79 - pos >= 8 ? 8 : 79 - pos;
                uint32_t used = k == 8 ? fast_units(v, 8, line + pos) : fast_units(v, k, line + pos);
                v >>= used;
                n -= static_cast<int>(used);
                pos += k;
            }
        } else if (n >= 7 || (n == 6 && (v & 63) >= 22)) {
            fast_unit(v, n, line + pos++);
        } else {
            if (inpos == inlen && !refill()) break;
            v |= static_cast<uint64_t>(inbuf[inpos++]) << n;
            n += 8;
            continue;
        }
        if (pos == 79) {
            lpos = static_cast<int16_t>(pos);
            if (newline(path, inbase + static_cast<uint32_t>(inpos) - static_cast<uint32_t>(n >> 3))) return -1;
            pos = 0;
        }
    }
    if (n > 0) {
        v &= (uint64_t{1} << n) - 1;
        line[pos++] = safe[v < 22 ? v : v + 22];
    }
    lpos = static_cast<int16_t>(pos);
    return 0;
}

static int ship(const char *path, FILE *stream) {
    if (slmax != 0 && shp_file == stdout) {
        memcpy(shp_name, "part0000", 9);
        if (newship()) return -1;
    }
    cf = chook(stream);
    if (!cf) {
        shiperr(SHIP_NO_MEMORY);
        failed = 1;
        drop_parts = true;
        return -1;
    }
    ccnt = 0;
    inpos = inlen = 0;
    inbase = file_total = 0;
    at_crc = false;
    int r = 0;
    if (slmax != 0 && slmax - 5 <= slns) {
        if (endship() || newship()) r = -1;
    }
    if (r == 0) {
        char command[NAME_SLOT + 8];
        snprintf(command, sizeof command, "ship %s", name_part(path));
        put_command(command);
        slns += 2;
        lpos = 0;
        r = fast ? encode_fast(path) : encode_normal(path);
    }
    if (r == 0 && read_failed) {
        write_error_box(path);
        failed = 1;
        drop_parts = true;
        r = -1;
    }
    if (r == 0) {
        if (lpos > 0) {
            end_line();
            ++slns;
        }
        put_command("end");
        slns += 2;
        if (endship()) r = -1;
    }
    free(cf);
    cf = nullptr;
    return r;
}

// Parts a run writes for size file bytes: the first, one closed empty at a limit of 5, and one
// more each time full data lines fill a part.  In normal mode that is the count; in fast mode,
// where the code's length hangs on the bits, the most it can be (6 bits a character).
static uint32_t parts_at_most(long size) {
    if (slmax == 0) return 0;
    if (slmax == 1 || slmax == 0xFFFFFFFFu) return 1;
    uint64_t bytes = static_cast<uint64_t>(size) + 4;
    uint64_t full_lines = fast ? (bytes * 8 / 6 + 1) / 79 : bytes / 4 / 15;
    uint64_t per_part = slmax > 5 ? slmax - 4 : 1;
    uint64_t parts = 1 + (slmax == 5 ? 1 : 0) + full_lines / per_part;
    return parts > SHIP_MAX_PARTS ? uint32_t{SHIP_MAX_PARTS} : static_cast<uint32_t>(parts);
}

// Whether one of the part names the run may use is the input: checked before the first part is
// written, so that "Nothing was written." holds.  1 after the box.
static int parts_name_input(const char *path, long size) {
    uint32_t parts = parts_at_most(size);
    for (uint32_t k = 1; k <= parts; ++k) {
        char name[16];
        snprintf(name, sizeof name, "part%04u", static_cast<unsigned>(k));
        if (output_is_input(name, &path, 1)) return 1;
    }
    return 0;
}

static int ship_setup(const char *path) {
    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    FILE *in = dos_fopen_file(path, "rb");
    if (!in) {
        shiperr(SHIP_FILE_NOT_FOUND);
        failed = 1;
        return -1;
    }
    slmax = split ? fileln : 0xFFFFFFFFu;
    dos_stat_t st;
    if (parts_name_input(path, dos_stat(path, &st) == 0 ? st.st_size : 0)) {
        fclose(in);
        failed = 1;
        return -1;
    }
    shp_file = stdout;
    crlf = false;
    slns = 0;
    int r = ship(path, in);
    fclose(in);
    int e = endship();
    if (write_failed) drop_parts = true;
    // What was written goes under its names in one step; nothing of a failed series does.
    if (drop_parts)
        dos_output_discard_all();
    else if (dos_output_place(part_taken) != 0)
        write_failure();
    if (write_failed) failed = 1;
    return r ? r : e;
}

static const option_word words[] = {
    {"--quicktermination", &iQuick},
    {"-f", &fast},
    {"-u", &just_cr},
    {"-c", &confirmo},
    {"-z", &iShowSummary},
    {"-s", &split, [](char *token) { fileln = static_cast<uint32_t>(token_value(token)); }},
};
static char *const names[] = {nullptr, input_name, destination};  // after our own path

static void on_token(char *token, void *) {
    if (!take_option(token, words)) take_name(token, &positional, names);
}

// The folder the parts go to.  The shell names a file there (the save dialog); a folder with a
// trailing '\' or an existing folder is taken as it is.
static void destination_folder(const char *dest, char *folder, size_t room) {
    snprintf(folder, room, "%s", dest);
    size_t n = strlen(folder);
    if (n && (folder[n - 1] == '\\' || folder[n - 1] == '/')) {
        if (n > 3) folder[n - 1] = '\0';
        return;
    }
    dos_stat_t st;
    if (dos_stat(folder, &st) == 0 && st.st_isdir) return;
    char *name = const_cast<char *>(name_part(folder));
    ptrdiff_t at = name - folder;
    if (at == 0)
        folder[0] = '\0';  // a bare name: the current folder
    else if (name[-1] == ':' || at == 1 || (at == 3 && folder[1] == ':'))
        *name = '\0';  // "C:", "\" and "C:\" stay whole
    else
        name[-1] = '\0';
}

int main(int argc, char **argv) {
    if (!module_start(MODULE_SHIP, argc, argv, on_token)) return 0;
    int saved_drive = _getdrive();
    char saved_folder[DOS_MAX_PATH];
    current_directory(saved_folder);

    if (!input_name[0]) {
        usage();
        module_exit(0);
    }
    if (split) {
        char echo[80];
        snprintf(echo, sizeof echo, "File Segmentation Enabled (%ld Lines/Segment)",
                 static_cast<long>(static_cast<int32_t>(fileln)));
        option_echo(echo);
    }
    if (just_cr) option_echo("UNIX Line Termination Mode Enabled");
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    if (fast) option_echo("Fast Mode Enabled");

    char folder[NAME_SLOT] = "";
    if (destination[0]) {
        // The input is named from the folder the module was started in.
        char full[NAME_SLOT];
        if (_fullpath(full, input_name, sizeof full)) memcpy(input_name, full, sizeof input_name);
        destination_folder(destination, folder, sizeof folder);
    }
    if (folder[0]) {
        dos_chdir(folder);
        // c: names drive C as C: does; the parts would otherwise land in another drive's folder.
        if (isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
            _chdrive(toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1);
        upper_copy(folder, folder, sizeof folder);
        printf("* Changing Directory (%s)\n", folder);
    }
    option_echo_end();
    progress_reading(input_name, true);
    ship_setup(input_name);
    if (folder[0]) {
        dos_chdir(saved_folder);
        _chdrive(saved_drive);
    }
    module_exit(failed ? 1 : 0);
}
