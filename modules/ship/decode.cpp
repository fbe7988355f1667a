// The ship decoder: finds ship texts among the lines of its inputs and decodes them.

#include "tavrix.h"

#include "shipcom.h"

#include "dos/dos.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns encoded text lines from a list of input files back into binary files. tavrix() fills the
// inverse character table, then feeds the inputs, as one run of lines, to a state machine that
// looks for an introducer, reads the command after it and hands data lines to shdecode(). Decoded
// bytes pass through take(), whose four-byte window delays them before the CRC and the output.
// Mode, pending bits and byte count are statics: a ship line clears the bits and the count, and
// they then last across lines and input files until the next one.
xf xflist[XF_SLOTS];
char destination_name[NAME_SLOT];

enum { LINE_MAX_READ = 1024 };

static uint8_t invsafe[256];
static int16_t fast;
static uint16_t decb;
static int16_t decn;
static uint32_t ccnt;

static void mkinv() {
    static const char aliases[] = "!{|+";
    // 127 marks a character outside the alphabet; it lies above both digit limits, so shdecode()
    // skips such characters.
    memset(invsafe, 127, sizeof invsafe);
    for (int i = 0; i < 86; ++i) invsafe[static_cast<uint8_t>(safe[i])] = static_cast<uint8_t>(i);
    // Runs after the main table is filled, since it copies entries from it: '!' decodes as '{' and
    // '|' as '+'.
    for (int i = 0; aliases[i]; i += 2)
        invsafe[static_cast<uint8_t>(aliases[i])] = invsafe[static_cast<uint8_t>(aliases[i + 1])];
}

// A decoded byte enters the window; the oldest leaves it for the CRC and the output.
static inline void take(cfile *cf, uint32_t b) {
    if (cf->count < 4) {
        // The oldest byte sits lowest. Nothing is written until a fifth byte arrives, so the
        // stream's last four bytes, the stored CRC, stay out of both the file and the running CRC.
        cf->window |= b << (8 * cf->count++);
        return;
    }
    int old = static_cast<int>(cf->window & 0xFF);
    cf->window = (cf->window >> 8) | (b << 24);
    cf->crc = crc_add(cf->crc, old);
    putc_unlocked(old, cf->f);
    ++ccnt;
}

static void shdecode(const char *line, cfile *cf) {
    if (fast) {
        for (const char *p = line; *p; ++p) {
            uint32_t i = invsafe[static_cast<uint8_t>(*p)];
            if (i > 85) continue;
            // Digits 0 to 21 give seven bits with the top one clear, 22 to 43 seven with it set,
            // 44 to 85 six bits. So 30 becomes 72 in seven bits and 50 becomes 28 in six.
            if (i < 22) {
                decb |= static_cast<uint16_t>(i << decn);
                decn += 7;
            } else if (i < 44) {
                decb |= static_cast<uint16_t>((i - 22 + 64) << decn);
                decn += 7;
            } else {
                decb |= static_cast<uint16_t>((i - 22) << decn);
                decn += 6;
            }
            // At most 7 bits are pending before a character, so 14 is the most decb holds. The
            // remainder waits for the next character, even one in a later line or part.
            while (decn >= 8) {
                take(cf, decb & 0xFF);
                decb >>= 8;
                decn -= 8;
            }
        }
        return;
    }
    static const uint32_t power[5] = {1u, 85u, 7225u, 614125u, 52200625u};
    uint32_t v = 0;
    int k = 0;
    for (const char *p = line; *p; ++p) {
        uint32_t d = invsafe[static_cast<uint8_t>(*p)];
        if (d > 84) continue;
        // Digits come least significant first, so each is weighted by its position.
        v += d * power[k];
        if (++k == 5) {
            for (int j = 0; j < 4; ++j) take(cf, (v >> (8 * j)) & 0xFF);
            v = 0;
            k = 0;
        }
    }
    // A short group of k digits carries k - 1 bytes: two digits give one byte. Unlike the bits of
    // fast mode, digits do not carry over to the next call.
    for (int j = 0; j < k - 1; ++j) take(cf, (v >> (8 * j)) & 0xFF);
}

// One read: at most LINE_MAX_READ characters, up to and with the line end.
static size_t read_piece(FILE *in, char *buf) {
    // Adds no terminator; clean() does. A result of 0 means nothing more could be read, which
    // makes the caller move to the next input.
    size_t n = 0;
    while (n < LINE_MAX_READ) {
        int c = getc_unlocked(in);
        if (c == EOF) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return n;
}

// Leading blanks, control characters and high bytes go; of the rest the line end, the blank and
// the characters 33 to 127 stay.
static void clean(char *buf, size_t n) {
    size_t i = 0, o = 0;
    while (i < n && buf[i] != '\n') {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c > ' ' && c < 127) break;
        ++i;
    }
    // Compacts in place, as o never passes i. Dropping the carriage return lets CR LF lines match
    // the introducers, which end in a bare line feed.
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c == '\n' || (c >= ' ' && c <= 127)) buf[o++] = static_cast<char>(c);
    }
    buf[o] = '\0';
}

// Name of the file a ship line leads to: no folder, and never "", "." or "..", which name no
// file of the current folder.
static const char *output_name(const char *shipname) {
    const char *name = nopath(shipname);
    if (!*name || !strcmp(name, ".") || !strcmp(name, "..")) return nullptr;
    return name;
}

int tavrix(int n) {
    static char line[LINE_MAX_READ + 1];
    static char inname[NAME_SLOT];
    FILE *in = nullptr;
    cfile *out = nullptr;
    char *name = nullptr;  // the ship line's name
    char *outname = nullptr;
    int index = 0;
    // 0: start of a data line; 1: inside one; 2: start of a line while searching; 3: inside one
    // while searching; 4: a command line is due.
    int state = 2;
    bool no_file = true;
    bool first_output = true;
    int result = 0;
    int err = 0;

    mkinv();
    for (;;) {
        size_t len = 0;
        while (!len) {
            if (in) {
                len = read_piece(in, line);
                if (len) break;
                fclose(in);
                in = nullptr;
            }
            if (index >= n) break;
            in = dos_fopen(xflist[index], "rb");
            if (!in) {
                err = SHIP_FILE_NOT_FOUND;
                goto fail;
            }
            snprintf(inname, sizeof inname, "%s", xflist[index]);
            if (index > 0) progress_reading(inname, true);
            ++index;
            // The end of a file ends its last line too, so the next file starts at a line start.
            // State 4 is kept.
            if (state == 1) state = 0;
            if (state == 3) state = 2;
        }
        if (!len) break;
        clean(line, len);
        size_t ll = strlen(line);
        bool ended = ll && line[ll - 1] == '\n';

        switch (state) {
        case 0:
            // Only the introducer of the current mode ends the data; the other mode's is decoded
            // as data. State 1 skips this test because its piece starts mid-line.
            if (!strcmp(line, fast ? "$ f\n" : "$\n")) {
                state = 4;
                break;
            }
            [[fallthrough]];
        case 1:
            shdecode(line, out);
            state = ended ? 0 : 1;
            break;
        case 2:
            if (!strcmp(line, "$\n") || !strcmp(line, "$ f\n")) {
                fast = line[1] == ' ';
                state = 4;
            } else {
                state = ended ? 2 : 3;
            }
            break;
        case 3:
            state = ended ? 2 : 3;
            break;
        case 4:
            // A command must fit in one read and have its line end.
            if (!ended) {
                err = SHIP_BAD_FORMAT;
                goto fail;
            }
            line[ll - 1] = '\0';
            if (!strncmp(line, "ship ", 5)) {
                if (out) {
                    err = SHIP_BAD_FORMAT;
                    goto fail;
                }
                name = strdup(line + 5);
                if (!name) {
                    err = SHIP_NO_MEMORY;
                    goto fail;
                }
                outname = destination_name[0] ? destination_name : const_cast<char *>(output_name(name));
                if (!outname) {
                    err = SHIP_WRITE_ERROR;
                    goto fail;
                }
                // A refusal leaves err at 0, so the run returns -1 without an error report.
                if (!confirm_overwrite(outname)) goto fail;
                FILE *f = dos_fopen(outname, "wb");
                if (!f) {
                    err = SHIP_WRITE_ERROR;
                    goto fail;
                }
                out = chook(f);
                if (!out) {
                    // out is still null here, so the cleanup at the end would not close f.
                    fclose(f);
                    err = SHIP_NO_MEMORY;
                    goto fail;
                }
                progress_writing(outname, true);
                if (first_output) progress_reading(inname, true);
                first_output = false;
                decb = 0;
                decn = 0;
                ccnt = 0;
                state = 0;
            } else if (!strcmp(line, "more")) {
                if (!out) {
                    err = SHIP_BAD_FORMAT;
                    goto fail;
                }
                // The output stays open while the search for the next introducer goes on.
                state = 2;
            } else if (!strncmp(line, "cont ", 5)) {
                if (!out) {
                    err = SHIP_BAD_FORMAT;
                    goto fail;
                }
                // The count is everything decoded before this part: written, held in the
                // window, and the byte whose first bits are pending.
                const char *blank = strchr(line + 5, ' ');
                uint32_t count = static_cast<uint32_t>(text_to_long(line + 5));
                // With 100 bytes written, 4 in the window and 3 bits pending, the line must say
                // 105. The name is compared without regard to case.
                if (!blank || count != ccnt + static_cast<uint32_t>(out->count) + (decn ? 1u : 0u) ||
                    strcasecmp(blank + 1, name)) {
                    err = SHIP_WRONG_SEQUENCE;
                    goto fail;
                }
                state = 0;
            } else if (!strcmp(line, "end")) {
                if (!out) {
                    err = SHIP_BAD_FORMAT;
                    goto fail;
                }
                // The encoder appends the complement of its CRC, low byte first, so the window
                // must now equal the complement of the CRC over the bytes written.
                if (out->count != 4 || out->window != ~out->crc) {
                    err = SHIP_BAD_CRC;
                    goto fail;
                }
                // Write errors are gathered here, as take() does not check them. out is cleared
                // before the test so that the cleanup cannot close it twice.
                int bad = ferror(out->f);
                bad |= fclose(out->f);
                free(out);
                out = nullptr;
                free(name);
                name = nullptr;
                if (bad) {
                    err = SHIP_WRITE_ERROR;
                    goto fail;
                }
                no_file = false;
                state = 2;
            }
            break;
        }
    }
    // Running out of input with an output open means its end command never came.
    if (out)
        err = SHIP_UNFINISHED;
    else if (no_file)
        err = SHIP_NO_FILE;
    if (!err) goto done;
fail:
    if (err) shiperr(err);
    result = -1;
done:
    if (in) fclose(in);
    if (out) {
        // What was decoded stays; the last four bytes never left the window.
        fclose(out->f);
        free(out);
    }
    free(name);
    return result;
}
