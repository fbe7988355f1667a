// The frame's token reader on any command-file text.
#include "fuzz_common.h"
#include "frame/module.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {
void on_token(char *token, void *ctx) {
    size_t n = strlen(token);
    // A token is a run of non-blanks that fits the reader's buffer (a NUL byte in the file is
    // not a blank, so a token may look shorter or even empty to string functions).
    if (n > TOKEN_MAX) __builtin_trap();
    for (size_t i = 0; i < n; ++i)
        if (isspace(static_cast<unsigned char>(token[i]))) __builtin_trap();
    static const char *const words[] = {"--quicktermination", "-f", "-u", "-c", "-z", "-t", "-s"};
    if (find_option(token, words) == 6) token_value(token);
    ++*static_cast<int *>(ctx);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A token longer than TOKEN_MAX ends the program by design (box, exit status 1).
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = isspace(data[i]) ? 0 : run + 1;
        if (run > TOKEN_MAX) return 0;
    }
    const std::string root = fuzz_drive();
    fuzz_write(root + "/VRL0.$$$", data, size);
    int tokens = 0;
    if (read_command_file("C:\\VRL0.$$$", true, on_token, &tokens) != 0) __builtin_trap();
    if (file_exists("C:\\VRL0.$$$") == 1) __builtin_trap();  // deleted after reading
    return 0;
}
