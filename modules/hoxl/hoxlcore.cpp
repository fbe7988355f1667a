// BinHex decoding.  BinHex 4.0: 6-bit characters, a run-length layer, then the header, the data
// fork and the resource fork, each with a CRC-16.  The older forms are line-oriented: a "#" header
// line, "***DATA" and "***RESOURCE" sections up to "***END", and a check line.
#include "hoxlcore.h"

#include <cerrno>
#include <cstring>

#include "dos/dos.h"

#include "frame/module.h"
#include "frame/sixbit.h"

macheader mh;
filenames files;
int16_t qformat, compressed;
FILE *ifp;
uint16_t crc;
jmp_buf *hoxl_catch;
int hoxl_status;

namespace {

// Input, read through our own buffer: the decoder looks at every character.
unsigned char ibuf[IO_BLOCK];
size_t ipos, ilen;
bool icrlf, ieof;
int pushback = -1;

// The outputs: the data fork, the resource fork and the header file.  Each is written without a
// name and ended whole in turn; the end of the run places the files it ended together, so a run
// that is killed or fails leaves the old files.  The older forms write the forks in sections, so
// both forks are open from the start.
enum { DATA_FORK, RSRC_FORK, INFO_FILE, OUTPUTS };
FILE *outs[OUTPUTS];
const char *out_paths[OUTPUTS];
int cur = -1;  // the output the bytes in wbuf belong to
unsigned char wbuf[IO_BLOCK];
size_t wlen;
char out_base[PATH_ROOM - 5];  // what the three names are made of, with room for ".data"

bool name_from_header;        // the outputs are named after the name the BinHex header holds
char input_name[PATH_ROOM];   // room for input_path
const char *input_path;       // the input file; none for standard input
char input_label[PATH_ROOM];  // the input as messages name it

// BinHex 4.0 state.
unsigned char obuf[RAW_ROOM];  // bytes of the 6-bit layer: many groups of four characters at once
int op, ocount;                // next byte of obuf, bytes it holds
int16_t xseof;                 // the last group gave only this many bytes
bool qend;                     // end of data seen: nothing after it is read
int16_t rep, lastc;            // run-length code (0x90): repeats of lastc still to give

const char kEnded[] = "The file being decoded ended unexpectedly.\n";

[[noreturn]] void system_failure(const char *name);

int fill() {
    if (ieof) return EOF;
    ilen = fread(ibuf, 1, sizeof ibuf, ifp);
    ipos = 0;
    // A read error is no end of the data: taken for one, it would pass for a damaged file.
    if (ferror(ifp)) system_failure(input_label);
    if (ilen == 0) {
        ieof = true;
        return EOF;
    }
    return 0;
}

inline int raw_getc() {
    if (ipos == ilen && fill() == EOF) return EOF;
    return ibuf[ipos++];
}

int hgetc() {
    if (pushback >= 0) {
        int c = pushback;
        pushback = -1;
        return c;
    }
    int c = raw_getc();
    if (c == '\r' && icrlf) {
        int d = raw_getc();
        if (d == '\n') return d;
        if (d != EOF) ipos--;
    }
    return c;
}

// fgets on the input: at most size - 1 characters, the line end kept.
char *hgets(char *buf, int size) {
    int n = 0, c = 0;
    // Without a character pushed back or line ends to translate, the line is copied from the
    // buffer up to its line feed, not taken a character at a time.
    while (pushback < 0 && !icrlf && n < size - 1) {
        if (ipos == ilen && fill() == EOF) break;
        size_t take = ilen - ipos;
        if (take > static_cast<size_t>(size - 1 - n)) take = static_cast<size_t>(size - 1 - n);
        const unsigned char *from = ibuf + ipos;
        const void *lf = memchr(from, '\n', take);
        if (lf != NULL) take = static_cast<size_t>(static_cast<const unsigned char *>(lf) - from) + 1;
        memcpy(buf + n, from, take);
        n += static_cast<int>(take);
        ipos += take;
        if (lf != NULL) {
            buf[n] = '\0';
            return buf;
        }
    }
    while (n < size - 1 && (c = hgetc()) != EOF) {
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n == 0 ? NULL : buf;
}

void error_line(const char *name) { fprintf(stderr, "%s: %s\n", name, strerror(errno)); }

// Nothing of this run is placed: every output is dropped.
void drop_outputs() {
    dos_output_discard_all();
    for (FILE *&f : outs) f = NULL;
    cur = -1;
    wlen = 0;
}

[[noreturn]] void end_run(int status) {
    drop_outputs();
    hoxl_status = status;
    if (hoxl_catch != NULL) longjmp(*hoxl_catch, 1);
    if (ifp != NULL && ifp != stdin) fclose(ifp);
    module_exit(status);
}

// A file that cannot be opened, written or read: the error line for it, and the run ends with
// status -1 without placing anything, so the old files stay as they were.
void system_failure(const char *name) {
    error_line(name);
    end_run(-1);
}

// A name taken from the file's own header is received data: its folders are entered without
// following a link.
void open_output(int which, const char *path, const char *label) {
    if (outs[which] != NULL) dos_output_discard(outs[which]);
    outs[which] = dos_output_open(path, name_from_header ? "wbn" : "wb");
    if (outs[which] == NULL) system_failure(label);
    out_paths[which] = path;
}

void flush_output() {
    if (wlen > 0 && fwrite(wbuf, 1, wlen, outs[cur]) != wlen) system_failure(out_paths[cur]);
    wlen = 0;
}

// From now on the bytes in wbuf belong to output which.
void write_to(int which) {
    if (cur >= 0) flush_output();
    cur = which;
}

// Room for n more bytes in the output buffer, written out first when they would not fit: the
// bytes of a line then go in without a check each.
unsigned char *output_room(size_t n) {
    if (wlen + n > sizeof wbuf) flush_output();
    return wbuf + wlen;
}

// Ends an output whole (every write, the flush and the close checked); it waits to be placed.
void finish_output(int which) {
    if (which == cur) {
        flush_output();
        cur = -1;
    }
    FILE *f = outs[which];
    outs[which] = NULL;
    if (f != NULL && dos_output_finish(f) != 0) system_failure(out_paths[which]);
}

// Every output is asked for before it is opened, so this is where one that is the input stops.
void ask_overwrite(const char *path) {
    if (output_is_input(path, &input_path, 1)) hoxl_end(-1);
    if (confirm_overwrite(path) == 0) hoxl_end(0);
}

void verify_crc(unsigned long calc, unsigned long stored) {
    if (calc == stored) return;
    fprintf(stderr, "CRC Error\n---------\n");
    fprintf(stderr, "Actual CRC:\t0x%lx\n", stored);
    fprintf(stderr, "Expected CRC:\t0x%lx\n", calc);
    hoxl_end(3);
}

void put2(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void put4(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// ---- BinHex 4.0 ----

// Blanks and line ends among the characters of the 6-bit layer are skipped; any other character
// without a value ends the data.
inline bool skipped(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// CRC-16/XMODEM by table: the same value as shifting each bit in and ending with two zero bytes.
// crctab[k][x] is the check value of the byte x followed by k zero bytes, so that eight bytes at a
// time need eight independent look-ups rather than a chain of eight.
struct crc_table {
    uint16_t t[8][256];
};

constexpr crc_table make_crctab() {
    crc_table c{};
    for (int i = 0; i < 256; i++) {
        uint16_t v = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; b++) v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1);
        c.t[0][i] = v;
    }
    for (int k = 1; k < 8; k++)
        for (int i = 0; i < 256; i++)
            c.t[k][i] = static_cast<uint16_t>((c.t[k - 1][i] << 8) ^ c.t[0][c.t[k - 1][i] >> 8]);
    return c;
}

constexpr crc_table crc_tables = make_crctab();
constexpr const auto &crctab = crc_tables.t;

inline void comp_q_crc(int c) { crc = static_cast<uint16_t>((crc << 8) ^ crctab[0][((crc >> 8) ^ c) & 0xFF]); }

// comp_q_crc for n bytes in a row.
void comp_q_crc_block(const unsigned char *p, size_t n) {
    uint32_t v = crc;
    for (; n >= 8; n -= 8, p += 8)
        v = crctab[7][(v >> 8) ^ p[0]] ^ crctab[6][(v & 0xFF) ^ p[1]] ^ crctab[5][p[2]] ^ crctab[4][p[3]] ^
            crctab[3][p[4]] ^ crctab[2][p[5]] ^ crctab[1][p[6]] ^ crctab[0][p[7]];
    for (; n > 0; n--, p++) v = ((v << 8) ^ crctab[0][((v >> 8) ^ *p) & 0xFF]) & 0xFFFF;
    crc = static_cast<uint16_t>(v);
}

int get6bits() {
    if (qend) return EOF;
    for (;;) {
        int c = hgetc();
        if (c == EOF) break;
        int v = binhex_values.value[c];
        if (v != SIXBIT_NONE) return v;
        if (skipped(c)) continue;
        if (c == ':') break;
        fprintf(stderr, "Invalid Character Discovered: '%c'\n", c);
        break;
    }
    qend = true;
    return EOF;
}

// Four 6-bit values make three bytes, the first value highest.
inline void six_to_bytes(unsigned char *out, unsigned v0, unsigned v1, unsigned v2, unsigned v3) {
    out[0] = static_cast<unsigned char>(v0 << 2 | v1 >> 4);
    out[1] = static_cast<unsigned char>(v1 << 4 | v2 >> 2);
    out[2] = static_cast<unsigned char>(v2 << 6 | v3);
}

// Whole groups of four characters straight from the input buffer, the bulk of the data, into
// out: the bytes get6bits and getq_raw would make of them, many groups at a time.  Stops before
// anything get6bits must see for itself (a ":", a character without a value, the buffer's end
// inside a group), so what it says and when stays the same.
size_t decode_groups(unsigned char *out, size_t room) {
    // The position in locals: every store through out could change a global, to be read again.
    const size_t end = ilen;
    size_t pos = ipos, n = 0;
    while (n + 3 <= room) {
        size_t p = pos;
        uint32_t w = SIXBIT_NOT_DATA;  // fewer than four characters left: one by one
        if (end - p >= 4) {
            w = sixbit_word(binhex_values, ibuf + p);
            p += 4;
        }
        if (w & SIXBIT_NOT_DATA) {
            // A group with a line end or a blank inside: its values one by one.
            uint32_t v[4];
            int got = 0;
            for (p = pos; got < 4 && p < end; p++) {
                unsigned char c = ibuf[p];
                if (binhex_values.value[c] != SIXBIT_NONE)
                    v[got++] = binhex_values.value[c];
                else if (!skipped(c))
                    break;
            }
            if (got < 4) break;
            w = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        }
        sixbit_bytes(w, out + n);
        n += 3;
        pos = p;
    }
    ipos = pos;
    return n;
}

// Makes obuf hold bytes when it is used up: many groups at once where the input allows, else one
// group through get6bits.  false at the end of data.
bool fill_raw() {
    if (op < ocount) return true;
    if (xseof != 0) return false;
    if (pushback < 0 && !qend) {
        size_t n = decode_groups(obuf, sizeof obuf);
        if (n > 0) {
            op = 0;
            ocount = static_cast<int>(n);
            return true;
        }
    }
    int v[4];
    int got = 0;
    while (got < 4 && (v[got] = get6bits()) != EOF) got++;
    if (got < 2) return false;
    for (int i = got; i < 4; i++) v[i] = 0;
    six_to_bytes(obuf, static_cast<unsigned>(v[0]), static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]),
                 static_cast<unsigned>(v[3]));
    op = 0;
    ocount = got - 1;
    if (got < 4) xseof = static_cast<int16_t>(ocount);
    return true;
}

int getq_raw() { return fill_raw() ? obuf[op++] : EOF; }

int getq_nocrc() {
    for (;;) {
        if (rep > 0) {
            rep--;
            return lastc;
        }
        int c = getq_raw();
        if (c == EOF) return EOF;
        if (c != 0x90) {
            lastc = static_cast<int16_t>(c);
            return c;
        }
        int n = getq_raw();
        if (n == EOF) return EOF;
        if (n == 0) {
            lastc = 0x90;
            return 0x90;
        }
        if (n == 1) continue;
        rep = static_cast<int16_t>(n - 2);
        return lastc;
    }
}

// At the end of data a byte reads as 0xFF and does not enter the check value.
int getq() {
    int c = getq_nocrc();
    if (c == EOF) return 0xFF;
    comp_q_crc(c);
    return c;
}

int getqbuf(unsigned char *buf, int n) {
    for (int i = 0; i < n; i++) {
        int c = getq_nocrc();
        if (c == EOF) return i;
        comp_q_crc(c);
        buf[i] = static_cast<unsigned char>(c);
    }
    return n;
}

uint32_t get2q() {
    uint32_t v = static_cast<uint32_t>(getq()) << 8;
    return v | static_cast<uint32_t>(getq());
}

uint32_t get4q() {
    uint32_t v = get2q() << 16;
    return v | get2q();
}

void q_init() {
    op = ocount = 0;
    xseof = 0;
}

void do_q_fork(int which, const char *path, uint32_t len) {
    ask_overwrite(path);
    open_output(which, path, path);
    write_to(which);
    crc = 0;
    for (uint32_t left = len; left > 0;) {
        if (wlen == sizeof wbuf) flush_output();
        size_t k = sizeof wbuf - wlen;
        if (k > left) k = left;
        unsigned char *to = wbuf + wlen;
        // The run-length layer a stretch at a time: the copies of a run, or the bytes up to the
        // next run marker, go out whole; a marker goes through getq_nocrc.
        if (rep > 0) {
            if (k > static_cast<size_t>(rep)) k = static_cast<size_t>(rep);
            memset(to, lastc, k);
            rep = static_cast<int16_t>(rep - static_cast<int16_t>(k));
        } else if (fill_raw() && obuf[op] != 0x90) {
            const unsigned char *from = obuf + op;
            if (k > static_cast<size_t>(ocount - op)) k = static_cast<size_t>(ocount - op);
            const void *mark = memchr(from, 0x90, k);
            if (mark != NULL) k = static_cast<size_t>(static_cast<const unsigned char *>(mark) - from);
            memcpy(to, from, k);
            op += static_cast<int>(k);
            lastc = from[k - 1];
        } else {
            int c = getq_nocrc();
            if (c == EOF) {
                fputs(kEnded, stderr);
                hoxl_end(2);
            }
            *to = static_cast<unsigned char>(c);
            k = 1;
        }
        comp_q_crc_block(to, k);
        wlen += k;
        left -= static_cast<uint32_t>(k);
    }
    finish_output(which);
    uint16_t calc = crc;
    verify_crc(calc, get2q());
}

// ---- the older forms ----

char oline[LINE_ROOM];

// The value of every hex digit, 0xFF for every other character.
struct hex_table {
    unsigned char value[256];
};

constexpr hex_table make_hexval() {
    hex_table h{};
    for (int c = 0; c < 256; c++)
        h.value[c] = static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                       : 0xFF);
    return h;
}

constexpr hex_table hex_digits = make_hexval();
constexpr const auto &hexval = hex_digits.value;

int hexit(int c) {
    if (hexval[c] != 0xFF) return hexval[c];
    fprintf(stderr, "An illegal hex digit was found: %c", c);
    hoxl_end(4);
}

// One step of a check value v for the byte c.  The lines keep v in a local while their bytes are
// stored, as a store through a byte pointer could otherwise change crc and have it read again.
inline uint16_t comp_e_crc(uint16_t v, int c) { return static_cast<uint16_t>(v + c); }

inline uint16_t comp_c_crc(uint16_t v, int c) {
    v = static_cast<uint16_t>(v + c);
    return static_cast<uint16_t>((v << 3) | (v >> 13));
}

// The last character is taken as the line end, present or not.
long hex_to_bin(char *line) {
    long len = static_cast<long>(strlen(line)) - 1;
    if (len < 2) return 0;
    unsigned char *o = output_room(static_cast<size_t>(len / 2));
    uint16_t v = crc;
    long n = 0;
    for (long i = 0; i + 1 < len; i += 2) {
        unsigned hi = hexval[static_cast<unsigned char>(line[i])], lo = hexval[static_cast<unsigned char>(line[i + 1])];
        if (((hi | lo) & 0xF0) != 0) {
            // What was decoded stays; hexit names the digit and ends the run.
            wlen += static_cast<size_t>(n);
            hexit(static_cast<unsigned char>(line[i]));
            hexit(static_cast<unsigned char>(line[i + 1]));
        }
        int b = static_cast<int>(hi << 4 | lo);
        v = comp_e_crc(v, b);
        o[n++] = static_cast<unsigned char>(b);
    }
    crc = v;
    wlen += static_cast<size_t>(n);
    return n;
}

long comp_to_bin(char *line) {
    size_t len = strlen(line);
    if (len == 0) return 0;
    line[len - 1] = ' ';
    for (; len < 4; len++) line[len] = ' ';
    const unsigned char *text = reinterpret_cast<const unsigned char *>(line);
    int count = static_cast<int>(sixbit_word(uu_any_values, text) >> 16);
    // Lines that lost their trailing blanks in transit still decode in full.
    size_t need = static_cast<size_t>(count / 3 + 1) * 4;
    for (; len < need; len++) line[len] = ' ';
    line[len] = '\0';
    unsigned char bytes[258];
    int nb = 0;
    for (size_t i = 0; i + 4 <= need; i += 4, nb += 3) sixbit_bytes(sixbit_word(uu_any_values, text + i), bytes + nb);
    unsigned char *o = output_room(static_cast<size_t>(count));
    uint16_t v = crc;
    for (int i = 1; i <= count; i++) {
        v = comp_c_crc(v, bytes[i]);
        o[i - 1] = bytes[i];
    }
    crc = v;
    wlen += static_cast<size_t>(count);
    return count;
}

// One section into its fork; a fork's second section starts the file again, as opening it for
// writing did.
uint32_t make_file(int which, const char *path, bool again) {
    uint32_t total = 0;
    if (again) open_output(which, path, path);
    write_to(which);
    while (hgets(oline, sizeof oline) != NULL) {
        if (strncmp(oline, "***END", 6) == 0) break;
        total += static_cast<uint32_t>(compressed ? comp_to_bin(oline) : hex_to_bin(oline));
    }
    flush_output();
    return total;
}

void do_o_forks() {
    int forks = 0, data_sections = 0, rsrc_sections = 0;
    bool found = false;
    unsigned long calc = 0, stored = 0;

    crc = 0;
    ask_overwrite(files.f_data);
    ask_overwrite(files.f_rsrc);
    // Both forks at once: a fork without a section ends as an empty file.
    open_output(DATA_FORK, files.f_data, files.f_data);
    open_output(RSRC_FORK, files.f_rsrc, files.f_rsrc);
    while (!found && hgets(oline, sizeof oline) != NULL) {
        if (strncmp(oline, "***COMPRESSED", 13) == 0) {
            if (forks == 0) compressed = 1;
        } else if (strncmp(oline, "***DATA", 7) == 0) {
            mh.m_datalen = make_file(DATA_FORK, files.f_data, data_sections++ > 0);
            forks++;
        } else if (strncmp(oline, "***RESOURCE", 11) == 0) {
            mh.m_rsrclen = make_file(RSRC_FORK, files.f_rsrc, rsrc_sections++ > 0);
            forks++;
        } else if (strncmp(oline, "***CRC:", 7) == 0 && compressed) {
            calc = crc;
            stored = strtoul(oline + 7, NULL, 16);
            found = true;
        } else if (strncmp(oline, "***CHECKSUM:", 12) == 0 && !compressed) {
            calc = crc & 0xFF;
            stored = strtoul(oline + 12, NULL, 16) & 0xFF;
            found = true;
        }
    }
    finish_output(DATA_FORK);
    finish_output(RSRC_FORK);
    if (!found) {
        fputs("The CRC (error checking information) is missing.\n", stderr);
        hoxl_end(3);
    }
    verify_crc(calc, stored);
}

// At most 63 characters: the output paths are built from the cut form.
void set_name(const char *name) {
    size_t n = strnlen(name, sizeof mh.m_name - 1);
    memcpy(mh.m_name, name, n);
    mh.m_name[n] = '\0';
}

}  // namespace

void hoxl_end(int status) {
    // The end of a decoding, whole or cut short by a damaged input or a refused output: what was
    // decoded stays, so every output is ended and the run's files are placed together.
    for (int which = 0; which < OUTPUTS; which++) finish_output(which);
    if (output_place() < 0) {
        char set[PATH_ROOM + 20];
        snprintf(set, sizeof set, "%s.{info,data,rsrc}", out_base);
        system_failure(set);
    }
    end_run(status);
}

void hoxl_reset() {
    drop_outputs();
    out_base[0] = '\0';
    memset(&mh, 0, sizeof mh);
    memset(&files, 0, sizeof files);
    qformat = compressed = 0;
    crc = 0;
    ipos = ilen = 0;
    ieof = icrlf = false;
    pushback = -1;
    op = ocount = 0;
    xseof = 0;
    qend = false;
    rep = lastc = 0;
    name_from_header = false;
    input_path = NULL;
    snprintf(input_label, sizeof input_label, "stdin");
}

void hoxl_input(FILE *fp, bool crlf) {
    ifp = fp;
    icrlf = crlf;
    ipos = ilen = 0;
    ieof = false;
}

void output_base(const char *name, bool from_header, char *out, size_t outlen) {
    size_t n = 0;
    for (; *name != '\0' && n + 1 < outlen; name++) {
        char c = *name;
        // Control characters of a received name are dropped, as every received name loses them:
        // they would name an odd file and act on the console that shows the name.
        if (from_header && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) continue;
        if (c == ' ' || c == '/' || (from_header && (c == '\\' || c == ':'))) c = '_';
        out[n++] = c;
    }
    out[n] = '\0';
}

int find_header() {
    char line[LINE_ROOM];
    for (;;) {
        if (hgets(line, sizeof line) == NULL) {
            fputs(kEnded, stderr);
            hoxl_end(2);
        }
        if (strncmp(line, "(This file", 10) == 0) break;
    }
    bool at_start = line[strlen(line) - 1] == '\n';
    int c;
    while ((c = hgetc()) != EOF) {
        if (c == '\n' || c == '\r') {
            at_start = true;
        } else if (at_start && c == ':') {
            return 1;
        } else if (at_start && c == '#') {
            pushback = c;
            return 0;
        } else {
            at_start = false;
        }
    }
    fputs(kEnded, stderr);
    hoxl_end(2);
}

void do_q_header(const char *macname) {
    unsigned char namebuf[257];
    crc = 0;
    q_init();
    int n = getq();
    memset(namebuf, 0, sizeof namebuf);
    getqbuf(namebuf, n + 1);
    namebuf[n] = '\0';
    if (macname[0] != '\0') {
        set_name(macname);
    } else {
        set_name(reinterpret_cast<const char *>(namebuf));
        name_from_header = true;
    }
    for (int i = 0; i < 4; i++) mh.m_type[i] = static_cast<char>(getq());
    for (int i = 0; i < 4; i++) mh.m_author[i] = static_cast<char>(getq());
    mh.m_flags = static_cast<int16_t>(get2q());
    mh.m_datalen = get4q();
    mh.m_rsrclen = get4q();
    uint16_t calc = crc;
    verify_crc(calc, get2q());
}

void do_o_header(const char *macname, const char *filename) {
    if (macname[0] != '\0') {
        set_name(macname);
    } else {
        const char *slash = strrchr(filename, '/');
        char name[LINE_ROOM];
        snprintf(name, sizeof name, "%s", slash != NULL ? slash + 1 : filename);
        size_t len = strlen(name);
        if (len > 4 && name[len - 4] == '.' && name[len - 3] == 'h' && name[len - 1] == 'x') name[len - 4] = '\0';
        set_name(name);
    }
    if (hgets(oline, sizeof oline) == NULL) {
        fputs(kEnded, stderr);
        hoxl_end(2);
    }
    size_t len = strlen(oline);
    if (len >= 7 && oline[0] == '#' && oline[len - 6] == '$') {
        if (len >= 11) memcpy(mh.m_type, oline + 1, 4);
        if (len >= 15) memcpy(mh.m_author, oline + 5, 4);
        unsigned short flags = 0;
        if (sscanf(oline + len - 5, "%4hx", &flags) == 1) mh.m_flags = static_cast<int16_t>(flags);
    }
}

void setup_files(const char *filename, const char *macname) {
    char path[PATH_ROOM];
    const char *label;
    dos_stat_t st;

    if (filename[0] == '-') {
        hoxl_input(stdin, true);
        label = "stdin";
        mh.m_createtime = mh.m_modifytime = static_cast<uint32_t>(time(NULL));
    } else {
        static const char *const ext[] = {".hqx", ".hcx", ".hex", ""};
        for (const char *e : ext) {
            snprintf(path, sizeof path, "%s%s", filename, e);
            if (file_exists(path) == 1) break;
        }
        if (file_exists(path) != 1) system_failure(path);
        // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang.
        FILE *f = dos_fopen_file(path, "r");
        if (f == NULL) system_failure(path);
        hoxl_input(f, false);
        snprintf(input_name, sizeof input_name, "%s", path);
        input_path = input_name;
        label = path;
        time_t mtime = dos_stat(path, &st) == 0 ? st.st_mtime : time(NULL);
        mh.m_createtime = mh.m_modifytime = static_cast<uint32_t>(mtime);
    }
    setup_stream(label, macname);
}

void setup_stream(const char *label, const char *macname) {
    snprintf(input_label, sizeof input_label, "%s", label);
    fprintf(stderr, "%s %s%s", "Converting", label, " ");
    qformat = static_cast<int16_t>(find_header());
    if (qformat)
        do_q_header(macname);
    else
        do_o_header(macname, label);

    // The header file's name field holds 63 characters; the outputs keep the whole name the
    // command line gave, so a long path still names the folder it was given in.
    output_base(macname[0] != '\0' ? macname : mh.m_name, name_from_header, out_base, sizeof out_base);
    snprintf(files.f_data, sizeof files.f_data, "%s.data", out_base);
    snprintf(files.f_rsrc, sizeof files.f_rsrc, "%s.rsrc", out_base);
    snprintf(files.f_info, sizeof files.f_info, "%s.info", out_base);
    fprintf(stderr, "==> %s.{info,data,rsrc}\n", out_base);
}

void process_forks() {
    if (qformat) {
        do_q_fork(DATA_FORK, files.f_data, mh.m_datalen);
        do_q_fork(RSRC_FORK, files.f_rsrc, mh.m_rsrclen);
    } else {
        do_o_forks();
    }
}

void forge_info() {
    unsigned char info[128];
    memset(info, 0, sizeof info);
    for (char *p = mh.m_name; *p != '\0'; p++)
        if (*p == '_') *p = ' ';
    size_t len = strlen(mh.m_name);
    info[1] = static_cast<unsigned char>(len);
    memcpy(info + 2, mh.m_name, len);
    memcpy(info + 65, mh.m_type, 4);
    memcpy(info + 69, mh.m_author, 4);
    put2(info + 73, static_cast<uint16_t>(mh.m_flags) & 0x7FFF);
    put4(info + 83, mh.m_datalen);
    put4(info + 87, mh.m_rsrclen);
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    long shift = 2082844800L - dos_timezone() + (local.tm_isdst > 0 ? 3600 : 0);
    put4(info + 91, mh.m_createtime + static_cast<uint32_t>(shift));
    put4(info + 95, mh.m_modifytime + static_cast<uint32_t>(shift));

    ask_overwrite(files.f_info);
    open_output(INFO_FILE, files.f_info, "info file");
    if (fwrite(info, 1, sizeof info, outs[INFO_FILE]) != sizeof info) system_failure(files.f_info);
    finish_output(INFO_FILE);
}
