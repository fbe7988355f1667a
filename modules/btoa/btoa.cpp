// btoa: the btoa encoder.  Started by the shell like a module: one command file naming the
// options -u, -c and --quicktermination, the source and the destination.  Writes "xbtoa Begin",
// base-85 groups in lines of 78 characters ("z" for a zero group) and the trailer with the byte
// count and the XOR, sum and rotation checksums.  Lines end in CR LF, or LF with -u.
#include <cstdint>
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "frame/module.h"

namespace {

constexpr int kLineLength = 78;
// Input is read, and its text written, a block at a time: large blocks, as fewer trips into the
// system measured clearly faster.  The text of a block: five digits at most a group, and room for
// the line ends.
constexpr size_t kReadBlock = 262144;
constexpr size_t kTextRoom = kReadBlock / 4 * 6;

int16_t unix_lines;  // "-u": lines end in LF alone
char source[NAME_SLOT], destination[NAME_SLOT];
int positional;

const option_word words[] = {{"--quicktermination", &iQuick}, {"-u", &unix_lines}, {"-c", &confirmo}};
char *const names[] = {nullptr, source, destination};  // after our own path

// The checksums and the text of a block, carried from one block of input to the next.
struct Encoder {
    FILE *out;
    const char *eol;  // CR LF, or LF with -u: the output is binary, its line ends are ours
    size_t eol_len;
    uint32_t eor_words, sum, rot;  // eor_words: the XOR of the groups as words, folded at the end
    int column;                    // characters on the current line
    bool failed;                   // a write did not go through: nothing more is written
    char text[kTextRoom];
    size_t len;
};

void on_token(char *token, void *) {
    if (!take_option(token, words)) take_name(token, &positional, names);
}

void flush_text(Encoder &e) {
    if (e.len > 0 && !e.failed && fwrite(e.text, 1, e.len, e.out) != e.len) e.failed = true;
    e.len = 0;
}

// The two digits of every value below 85 squared, so a group takes two look-ups, not five
// divisions.
char digit_pairs[7225][2];

void build_digit_pairs() {
    for (int v = 0; v < 7225; v++) {
        digit_pairs[v][0] = static_cast<char>('!' + v / 85);
        digit_pairs[v][1] = static_cast<char>('!' + v % 85);
    }
}

// Whole groups of four bytes onto the text: five digits a group, "z" for a zero group, in lines
// of 78.  The checksums take the bytes in order, as the decoder counts them.
void encode_groups(Encoder &e, const unsigned char *p, size_t groups) {
    uint32_t eor = e.eor_words, sum = e.sum, rot = e.rot;
    char *o = e.text + e.len;
    char *line_end = o + (kLineLength - e.column);
    for (size_t g = 0; g < groups; g++, p += 4) {
        uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
        uint32_t w = b0 << 24 | b1 << 16 | b2 << 8 | b3;
        eor ^= w;
        sum += b0 + b1 + b2 + b3 + 4;
        rot = ((rot << 1) | (rot >> 31)) + b0;
        rot = ((rot << 1) | (rot >> 31)) + b1;
        rot = ((rot << 1) | (rot >> 31)) + b2;
        rot = ((rot << 1) | (rot >> 31)) + b3;
        if (w == 0) {
            *o++ = 'z';
        } else {
            // The last two digits, then the first three: one digit and a pair.
            uint32_t high = w / 7225;
            memcpy(o + 3, digit_pairs[w % 7225], 2);
            o[0] = static_cast<char>('!' + high / 7225);
            memcpy(o + 1, digit_pairs[high % 7225], 2);
            o += 5;
        }
        if (o >= line_end) {
            // The line is full: digits of the group past its end move behind the line end.
            size_t over = static_cast<size_t>(o - line_end);
            for (size_t i = over; i-- > 0;) line_end[i + e.eol_len] = line_end[i];
            for (size_t i = 0; i < e.eol_len; i++) line_end[i] = e.eol[i];
            o += e.eol_len;
            line_end = o - over + kLineLength;
        }
    }
    e.eor_words = eor;
    e.sum = sum;
    e.rot = rot;
    e.column = kLineLength - static_cast<int>(line_end - o);
    e.len = static_cast<size_t>(o - e.text);
}

int encode(FILE *in, FILE *out) {
    static Encoder e;
    static unsigned char buf[kReadBlock + 4];
    e = Encoder{};
    build_digit_pairs();
    e.out = out;
    e.eol = unix_lines ? "\n" : "\r\n";
    e.eol_len = strlen(e.eol);
    long n = 0;
    size_t have = 0;  // bytes in buf, less than a group left from the block before
    size_t got;

    fprintf(out, "xbtoa Begin%s", e.eol);
    while (!e.failed && (got = fread(buf + have, 1, kReadBlock, in)) > 0) {
        n += static_cast<long>(got);
        have += got;
        size_t groups = have / 4;
        encode_groups(e, buf, groups);
        flush_text(e);
        memmove(buf, buf + groups * 4, have - groups * 4);
        have -= groups * 4;
    }
    if (ferror(in)) return -1;
    // The padding of the last group enters the checksums, as the decoder counts it.
    if (have != 0) {
        memset(buf + have, 0, 4 - have);
        encode_groups(e, buf, 1);
    }
    if (e.column != 0) {
        memcpy(e.text + e.len, e.eol, e.eol_len);
        e.len += e.eol_len;
    }
    flush_text(e);
    // The XOR of all bytes is the XOR of the four bytes of eor_words.
    uint32_t eor = e.eor_words ^ e.eor_words >> 16;
    eor = (eor ^ eor >> 8) & 0xFF;
    fprintf(out, "xbtoa End N %ld %lx E %lx S %lx R %lx%s", n, static_cast<unsigned long>(n),
            static_cast<unsigned long>(eor), static_cast<unsigned long>(e.sum), static_cast<unsigned long>(e.rot),
            e.eol);
    return 0;
}

void usage() {
    printf("Usage:  btoa [options] input output\n");
    printf("Options:  u        = UNIX Line Termination\n");
    printf("          c        = Overwrite Confirmation\n\n");
}

int run() {
    const char *input = source;
    if (output_is_input(destination, &input, 1)) return 1;
    if (confirm_overwrite(destination) == 0) return 0;
    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    FILE *in = dos_fopen_file(source, "rb");
    FILE *out = in != NULL ? dos_output_open(destination, "wb") : NULL;
    if (in == NULL || out == NULL) {
        module_box("File opening error!", MB_OK | MB_ICONEXCLAMATION);
        if (in != NULL) fclose(in);
        return 1;
    }
    int result = encode(in, out);
    fclose(in);
    // The text of an input that could not be read whole never takes the name.
    if (result != 0) {
        dos_output_discard(out);
        fprintf(stderr, "%s: read error\n", source);
        return 1;
    }
    if (output_commit(out) < 0) {
        write_error_box(destination);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (!module_start(MODULE_BTOA, argc, argv, on_token)) return 0;
    if (source[0] == '\0' || destination[0] == '\0') {
        usage();
        module_exit(0);
    }
    if (unix_lines) option_echo("UNIX Line Termination Mode Enabled");
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    option_echo_end();
    // The progress lines show the names in capitals; a new file keeps the case it was given.
    char shown_source[NAME_SLOT], shown_destination[NAME_SLOT];
    snprintf(shown_source, sizeof shown_source, "%s", source);
    snprintf(shown_destination, sizeof shown_destination, "%s", destination);
    progress_reading(shown_source, true);
    progress_writing(shown_destination, true);
    module_exit(run());
}
