// The frame's line reader (the line-form command files of the MIME encoder and the segment
// filter) on any text: lines of at most LINE_PIECE characters without their line end, and the
// file gone afterwards.
#include "fuzz/support/fuzz_input.h"
#include "frame/module.h"

#include "dos/dos.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string root;

struct Count {
    size_t pieces;
};

void on_line(char *line, void *ctx) {
    if (strlen(line) > LINE_PIECE || strchr(line, '\n')) __builtin_trap();
    ++static_cast<Count *>(ctx)->pieces;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    root = private_folder("lines");
    setenv("OVARINE_DRIVES", ("C=" + root).c_str(), 1);
    if (chdir(root.c_str()) != 0) abort();
    dos_reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A line longer than LINE_PIECE ends the program by design (box, exit status 1).
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = data[i] == '\n' ? 0 : run + 1;
        if (run > LINE_PIECE) return 0;
    }
    FILE *f = fopen((root + "/VRL0.$$$").c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    Count count{0};
    if (read_command_lines("C:\\VRL0.$$$", true, on_line, &count) != 0) __builtin_trap();
    // Every line takes at least one character of the file, or is the line end alone.
    if (count.pieces > size) __builtin_trap();
    if (file_exists("C:\\VRL0.$$$") == 1) __builtin_trap();  // deleted after reading
    return 0;
}
