// The ship decoder: finds ship texts among the lines of its inputs and decodes them.

#include "tavrix.h"

#include "ship_limits.h"
#include "shipcom.h"

#include "dos/dos.h"
#include "frame/helpers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

xf xflist[XF_SLOTS];
char destination_name[NAME_SLOT];

static uint8_t invsafe[256];  // the value of each character of safe, 127 for none
static int16_t fast;          // the file is in fast mode ("$ f")
static uint16_t decb;         // fast mode: bits decoded and not yet a byte, low first
static int16_t decn;          // and their number
static uint32_t ccnt;         // bytes of the file written so far, which a "cont" line must name

static void mkinv() {
    static const char aliases[] = "!{|+";
    memset(invsafe, 127, sizeof invsafe);
    for (int i = 0; i < 86; ++i) invsafe[static_cast<uint8_t>(safe[i])] = static_cast<uint8_t>(i);
    for (int i = 0; aliases[i]; i += 2)
        invsafe[static_cast<uint8_t>(aliases[i])] = invsafe[static_cast<uint8_t>(aliases[i + 1])];
}

// Decoded bytes wait in held until it is full or the file ends; then all but the last four
// leave it for the CRC and the output, in one write (a write and a CRC call a line were a large
// share of the run).  The four that stay are the window: at "end" they are the file's CRC.  A
// line gives at most one byte per character, so a line always fits after HELD_BLOCK bytes.
enum { HELD_BLOCK = 1024 * 1024 };
static uint8_t held[HELD_BLOCK + static_cast<size_t>(LINE_MAX_READ) + 8];
static size_t held_len;
static bool out_failed;  // a write to the output failed (a full disk)

static void write_held(cfile *cf) {
    if (held_len <= 4) return;
    size_t n = held_len - 4;
    cf->crc = crc_block(cf->crc, held, n);
    if (fwrite(held, 1, n, cf->f) != n) out_failed = true;
    ccnt += static_cast<uint32_t>(n);
    memmove(held, held + n, 4);
    held_len = 4;
}

// The bytes of a fast-mode character: its bits in the low byte, their number (0: skipped)
// above them, one look-up for both.
static uint16_t fastunit[256];

static void mkfast() {
    for (int c = 0; c < 256; ++c) {
        uint32_t i = invsafe[c];
        uint32_t val = i > 85 ? 0 : i < 22 ? i : i < 44 ? i - 22 + 64 : i - 22;
        uint32_t len = i > 85 ? 0 : i < 44 ? 7 : 6;
        fastunit[c] = static_cast<uint16_t>(val | len << 8);
    }
}

static const uint32_t power[5] = {1u, 85u, 7225u, 614125u, 52200625u};

// The digits of a normal-mode line, skipping what is no digit; returns the end of its bytes.
static uint8_t *decode_digits(const uint8_t *p, size_t len, uint8_t *o) {
    uint32_t v = 0;
    int k = 0;
    for (size_t i = 0; i < len; ++i) {
        uint32_t d = invsafe[p[i]];
        if (d > 84) continue;
        v += d * power[k];
        if (++k == 5) {
            for (int j = 0; j < 4; ++j) *o++ = static_cast<uint8_t>(v >> (8 * j));
            v = 0;
            k = 0;
        }
    }
    for (int j = 0; j < k - 1; ++j) *o++ = static_cast<uint8_t>(v >> (8 * j));
    return o;
}

static void shdecode(const char *line, size_t len, cfile *cf) {
    uint8_t *o = held + held_len;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(line);
    if (fast) {
        // Eight characters add at most 56 bits to the fewer than 8 pending; whole bytes then
        // leave, as an 8-byte store of which the bytes past them are overwritten later.
        uint64_t acc = decb;
        uint32_t an = static_cast<uint32_t>(decn);
        size_t i = 0;
        for (;;) {
            if (len - i >= 8) {
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k, ++i) {
                    uint32_t u = fastunit[p[i]];
                    acc |= static_cast<uint64_t>(u & 0xFF) << an;
                    an += u >> 8;
                }
            } else {
                for (; i < len; ++i) {
                    uint32_t u = fastunit[p[i]];
                    acc |= static_cast<uint64_t>(u & 0xFF) << an;
                    an += u >> 8;
                }
            }
            uint64_t w = acc;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            w = __builtin_bswap64(w);
#endif
            memcpy(o, &w, 8);
            o += an >> 3;
            acc >>= an & ~7u;
            an &= 7;
            if (i == len) break;
        }
        decb = static_cast<uint16_t>(acc);
        decn = static_cast<int16_t>(an);
    } else {
        // The usual line holds digits only: its groups are five characters each, read without
        // a test a character.  One that holds anything else is read again, skipping that.
        size_t n = len && p[len - 1] == '\n' ? len - 1 : len;
        uint32_t bad = 0;
        uint8_t *q = o;
        size_t i = 0;
        for (; i + 5 <= n; i += 5) {
            uint32_t d0 = invsafe[p[i]], d1 = invsafe[p[i + 1]], d2 = invsafe[p[i + 2]], d3 = invsafe[p[i + 3]],
                     d4 = invsafe[p[i + 4]];
            bad |= (d0 + 43) | (d1 + 43) | (d2 + 43) | (d3 + 43) | (d4 + 43);  // bit 7: above 84
            uint32_t v = d0 + d1 * power[1] + d2 * power[2] + d3 * power[3] + d4 * power[4];
            for (int j = 0; j < 4; ++j) q[j] = static_cast<uint8_t>(v >> (8 * j));
            q += 4;
        }
        o = bad & 128 ? decode_digits(p, len, o) : decode_digits(p + i, len - i, q);
    }
    held_len = static_cast<size_t>(o - held);
    if (held_len >= HELD_BLOCK) write_held(cf);
}

// The input is read in blocks; a piece is at most LINE_MAX_READ characters, up to and with the
// line end.
enum { READ_BLOCK = 64 * 1024 };
static char rbuf[READ_BLOCK];
static size_t rpos, rlen;
static bool reof;
static bool read_failed;  // a read of the input failed: what it holds is not all there

static void reader_reset() {
    rpos = rlen = 0;
    reof = false;
}

static size_t read_piece(FILE *in, const char **piece) {
    while (rlen - rpos < LINE_MAX_READ && !reof) {
        memmove(rbuf, rbuf + rpos, rlen - rpos);
        rlen -= rpos;
        rpos = 0;
        size_t want = READ_BLOCK - rlen;
        size_t got = fread(rbuf + rlen, 1, want, in);
        if (got < want && ferror(in)) {
            read_failed = true;
            return 0;
        }
        if (got == 0) reof = true;
        rlen += got;
    }
    size_t avail = rlen - rpos;
    size_t n = avail < size_t{LINE_MAX_READ} ? avail : size_t{LINE_MAX_READ};
    const char *from = rbuf + rpos;
    const char *lf = static_cast<const char *>(memchr(from, '\n', n));
    if (lf) n = static_cast<size_t>(lf - from) + 1;
    rpos += n;
    *piece = from;
    return n;
}

// Whether any of the n bytes is below the blank or above 127, eight at a time.
static bool any_outside(const unsigned char *s, size_t n) {
    const uint64_t ones = 0x0101010101010101u, high = 0x8080808080808080u;
    uint64_t bad = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, s + i, 8);
        bad |= (w | ((w - 32 * ones) & ~w)) & high;
    }
    if (i < n && n >= 8) i = n - 8;  // the last bytes as one word that overlaps the one before
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, s + i, 8);
        bad |= (w | ((w - 32 * ones) & ~w)) & high;
    }
    for (; i < n; ++i) bad |= static_cast<uint8_t>(s[i] - 32) > 95;
    return bad != 0;
}

// Into buf: the piece less its leading blanks, control characters and high bytes; of the rest
// the line end, the blank and the characters 33 to 127 stay.  Returns the length.
static size_t clean(const char *piece, size_t n, char *buf) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(piece);
    // The usual line: printable throughout but for its CR LF or LF.
    size_t body = n;
    bool lf = body && s[body - 1] == '\n';
    if (lf) --body;
    if (lf && body && s[body - 1] == '\r') --body;
    if (body && s[0] > ' ' && s[0] < 127 && !any_outside(s, body)) {
        memcpy(buf, piece, body);
        if (lf) buf[body++] = '\n';
        buf[body] = '\0';
        return body;
    }
    size_t i = 0, o = 0;
    while (i < n && s[i] != '\n') {
        if (s[i] > ' ' && s[i] < 127) break;
        ++i;
    }
    for (; i < n; ++i)
        if (s[i] == '\n' || (s[i] >= ' ' && s[i] <= 127)) buf[o++] = static_cast<char>(s[i]);
    buf[o] = '\0';
    return o;
}

// Name of the file a ship line leads to: no folder and no control characters (the cleaning of
// the line leaves DEL), and never "", "." or "..", which name no file of the current folder.
static const char *output_name(const char *shipname) {
    static char name[LINE_MAX_READ + 1];
    size_t n = 0;
    for (const char *p = name_part(shipname); *p && n < sizeof name - 1; ++p)
        if (static_cast<unsigned char>(*p) >= ' ' && *p != 127) name[n++] = *p;
    name[n] = '\0';
    if (!n || !strcmp(name, ".") || !strcmp(name, "..")) return nullptr;
    return name;
}

// The line states: searching for an introducer line ("$", or "$ f" for fast mode), the command
// line after it, and the data lines of a file.  A line longer than LINE_MAX_READ comes in pieces;
// the pieces after its first stay in the *_long state, where nothing is looked for.
enum { st_data, st_data_long, st_searching, st_searching_long, st_command };

// Besides the error numbers of the table, the other ways a run ends: the user's No, a refusal
// whose box is shown, an output that could not be written, an input that could not be read.
enum { END_QUIETLY = -1, END_REFUSED = -2, END_WRITE_FAILED = -3, END_READ_FAILED = -4 };

static char line[LINE_MAX_READ + 1];  // the current piece, cleaned
static FILE *in;                      // the input being read
static char inname[NAME_SLOT];
static char inname_given[NAME_SLOT];  // the same as the command line gave it, for a box
static int next_input;
static cfile *out;      // the output between its ship line and its end line
static char *shipname;  // the ship line's name, as received
static bool no_file;    // no file completed yet
static bool first_output;

// The next piece of the inputs into line, cleaned: false when every input is read, or when one
// cannot be opened (*err).  Opening an input ends a long line.
static bool next_piece(int n, int *state, size_t *len, int *err) {
    for (;;) {
        if (in) {
            const char *piece;
            size_t got = read_piece(in, &piece);
            if (read_failed) {
                *err = END_READ_FAILED;
                return false;
            }
            if (got) {
                *len = clean(piece, got, line);
                return true;
            }
            fclose(in);
            in = nullptr;
        }
        if (next_input >= n) return false;
        // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang.
        in = dos_fopen_file(xflist[next_input], "rb");
        if (!in) {
            *err = SHIP_FILE_NOT_FOUND;
            return false;
        }
        reader_reset();
        snprintf(inname, sizeof inname, "%s", xflist[next_input]);
        snprintf(inname_given, sizeof inname_given, "%s", xflist[next_input]);
        if (next_input > 0) progress_reading(inname, true);
        ++next_input;
        if (*state == st_data_long) *state = st_data;
        if (*state == st_searching_long) *state = st_searching;
    }
}

// "ship NAME": the output opens, named by the destination or else by NAME without its folder.
static int open_output(const char *name, int n) {
    if (out) return SHIP_BAD_FORMAT;
    shipname = strdup(name);
    if (!shipname) return SHIP_NO_MEMORY;
    const char *outname = destination_name[0] ? destination_name : output_name(shipname);
    if (!outname) return SHIP_WRITE_ERROR;
    static const char *inputs[XF_SLOTS];
    for (int i = 0; i < n; ++i) inputs[i] = xflist[i];
    if (output_is_input(outname, inputs, n)) return END_REFUSED;
    if (!confirm_overwrite(outname)) return END_QUIETLY;
    // A received name has no folder, but its file is still made as received names are.
    FILE *f = dos_output_open(outname, destination_name[0] ? "wb" : "wbn");
    if (!f) return SHIP_WRITE_ERROR;
    setvbuf(f, nullptr, _IONBF, 0);  // held is its buffer
    out = chook(f);
    if (!out) {
        dos_output_discard(f);
        return SHIP_NO_MEMORY;
    }
    if (destination_name[0]) {
        progress_writing(destination_name, true);
    } else {
        // The name is shown in capitals; the kept name stays as received, since the "cont"
        // lines of other encoders repeat it in its own case.
        static char shown[LINE_MAX_READ + 1];
        snprintf(shown, sizeof shown, "%s", outname);
        progress_writing(shown, true);
    }
    if (first_output) progress_reading(inname, true);
    first_output = false;
    decb = 0;
    decn = 0;
    ccnt = 0;
    held_len = 0;
    return 0;
}

// "cont COUNT NAME": a further part of the open file.  COUNT is everything decoded before this
// part: written, held, and the byte whose first bits are pending.
static int continuation(const char *rest) {
    if (!out) return SHIP_BAD_FORMAT;
    const char *blank = strchr(rest, ' ');
    uint32_t count = static_cast<uint32_t>(text_to_long(rest));
    if (!blank || count != ccnt + static_cast<uint32_t>(held_len) + (decn ? 1u : 0u) || strcmp(blank + 1, shipname))
        return SHIP_WRONG_SEQUENCE;
    return 0;
}

// "end": the window holds the CRC of the file; the output is complete.
static int close_output() {
    if (!out) return SHIP_BAD_FORMAT;
    write_held(out);
    if (out_failed) return END_WRITE_FAILED;
    if (held_len != 4 || load32(held) != ~out->crc) return SHIP_BAD_CRC;
    // Put under its name now: a later file of the same inputs may fail, this one is whole.
    int placed = output_commit(out->f);
    free(out);
    out = nullptr;
    free(shipname);
    shipname = nullptr;
    if (placed < 0) return END_WRITE_FAILED;
    no_file = false;
    return 0;
}

// The line after an introducer: 0 and the next state in *state, or how the run ends.  An
// unknown command is passed over; the next line is read as a command too.
static int command(size_t len, int n, int *state) {
    if (!len || line[len - 1] != '\n') return SHIP_BAD_FORMAT;
    line[len - 1] = '\0';
    int err = 0;
    if (!strncmp(line, "ship ", 5)) {
        err = open_output(line + 5, n);
        *state = st_data;
    } else if (!strcmp(line, "more")) {
        err = out ? 0 : SHIP_BAD_FORMAT;
        *state = st_searching;
    } else if (!strncmp(line, "cont ", 5)) {
        err = continuation(line + 5);
        *state = st_data;
    } else if (!strcmp(line, "end")) {
        err = close_output();
        *state = st_searching;
    }
    return err;
}

// The error shown and what is open closed.  A damaged input keeps what was decoded of the open
// output, but for its last four bytes, which never left the window: it is placed, as the error
// says the file is incomplete.  An output that could not be written, or whose input could not
// be read, is dropped: the old file stays.
static int finish(int err) {
    if (err == END_WRITE_FAILED)
        write_failure();
    else if (err == END_READ_FAILED)
        write_error_box(inname_given);
    else if (err > 0)
        shiperr(err);
    if (in) fclose(in);
    in = nullptr;
    if (out) {
        if (err == END_WRITE_FAILED || err == END_READ_FAILED) {
            dos_output_discard(out->f);
        } else {
            write_held(out);
            if (out_failed) {
                write_failure();
                dos_output_discard(out->f);
            } else if (output_commit(out->f) < 0) {
                write_failure();
            }
        }
        free(out);
        out = nullptr;
    }
    free(shipname);
    shipname = nullptr;
    return err && err != END_QUIETLY ? -1 : 0;
}

int tavrix(int n) {
    int state = st_searching;
    int err = 0;
    size_t len;

    in = nullptr;
    next_input = 0;
    out = nullptr;
    shipname = nullptr;
    no_file = true;
    first_output = true;
    out_failed = false;
    read_failed = false;
    mkinv();
    mkfast();
    while (!err && next_piece(n, &state, &len, &err)) {
        bool ended = len && line[len - 1] == '\n';
        switch (state) {
        case st_data:
            if (line[0] == '$' && !strcmp(line, fast ? "$ f\n" : "$\n")) {
                state = st_command;
                break;
            }
            [[fallthrough]];
        case st_data_long:
            shdecode(line, len, out);
            state = ended ? st_data : st_data_long;
            if (out_failed) err = END_WRITE_FAILED;
            break;
        case st_searching:
            if (!strcmp(line, "$\n") || !strcmp(line, "$ f\n")) {
                fast = line[1] == ' ';
                state = st_command;
                break;
            }
            [[fallthrough]];
        case st_searching_long: state = ended ? st_searching : st_searching_long; break;
        case st_command: err = command(len, n, &state); break;
        }
    }
    if (!err && out)
        err = SHIP_UNFINISHED;
    else if (!err && no_file)
        err = SHIP_NO_FILE;
    return finish(err);
}
