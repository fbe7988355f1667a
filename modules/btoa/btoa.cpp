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

int16_t unix_lines;
char source[NAME_SLOT], destination[NAME_SLOT];
int positional;

const char *const words[] = {"--quicktermination", "-u", "-c"};

struct Encoder {
    FILE *out;
    uint32_t eor, sum, rot;
    uint32_t word;
    int count;   // bytes in word
    int column;  // characters on the current line
    char line[kLineLength + 1];
};

void on_token(char *token, void *) {
    switch (find_option(token, words)) {
    case 0: iQuick = 1; return;
    case 1: unix_lines = 1; return;
    case 2: confirmo = 1; return;
    }
    if (positional == 1)
        snprintf(source, sizeof source, "%s", token);
    else if (positional == 2)
        snprintf(destination, sizeof destination, "%s", token);
    positional++;
}

void put_char(Encoder &e, char c) {
    e.line[e.column++] = c;
    if (e.column == kLineLength) {
        fwrite(e.line, 1, kLineLength, e.out);
        putc('\n', e.out);
        e.column = 0;
    }
}

void put_word(Encoder &e) {
    if (e.word == 0) {
        put_char(e, 'z');
    } else {
        char digits[5];
        uint32_t w = e.word;
        for (int i = 4; i >= 0; i--) {
            digits[i] = static_cast<char>('!' + w % 85);
            w /= 85;
        }
        for (char d : digits) put_char(e, d);
    }
    e.word = 0;
    e.count = 0;
}

// The padding of the last group enters the checksums, as the decoder counts it.
void encode_byte(Encoder &e, unsigned c) {
    e.eor ^= c;
    e.sum += c + 1;
    e.rot = ((e.rot << 1) | (e.rot >> 31)) + c;
    e.word = (e.word << 8) | c;
    if (++e.count == 4) put_word(e);
}

int encode(FILE *in, FILE *out) {
    Encoder e{};
    e.out = out;
    long n = 0;
    unsigned char buf[65536];
    size_t got;

    fprintf(out, "xbtoa Begin\n");
    while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
        for (size_t i = 0; i < got; i++) encode_byte(e, buf[i]);
        n += static_cast<long>(got);
    }
    if (ferror(in)) return -1;
    while (e.count != 0) encode_byte(e, 0);
    if (e.column != 0) {
        fwrite(e.line, 1, static_cast<size_t>(e.column), out);
        putc('\n', out);
    }
    fprintf(out, "xbtoa End N %ld %lx E %lx S %lx R %lx\n", n, static_cast<unsigned long>(n),
            static_cast<unsigned long>(e.eor), static_cast<unsigned long>(e.sum), static_cast<unsigned long>(e.rot));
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
    FILE *out = in != NULL ? dos_fopen(destination, unix_lines ? "wb" : "w") : NULL;
    if (in == NULL || out == NULL) {
        module_box("File opening error!", MB_OK | MB_ICONEXCLAMATION);
        if (in != NULL) fclose(in);
        return 1;
    }
    int result = encode(in, out);
    fclose(in);
    if (!output_close(out)) {
        write_error_box(destination);
        return 1;
    }
    if (result != 0) {
        fprintf(stderr, "%s: read error\n", source);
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
    progress_reading(source, true);
    progress_writing(destination, true);
    module_exit(run());
}
