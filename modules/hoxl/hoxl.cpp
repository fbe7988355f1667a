// hoxl: the BinHex decoder module.  Reads its command file (options, a skipped "-n", the output
// name without extension, the input), then writes NAME.data, NAME.rsrc and NAME.info.
#include "hoxlcore.h"
#include "frame/module.h"

static char macname[NAME_SLOT], infile[NAME_SLOT];  // the outputs' name ("": the header's), the input
static int positional;

static const option_word words[] = {{"--quicktermination", &iQuick}, {"-c", &confirmo}};
// 0 is our own path and 1 the "-n"; tokens after the input are ignored.
static char *const names[] = {nullptr, nullptr, macname, infile};

static void on_token(char *token, void *) {
    if (!take_option(token, words)) take_name(token, &positional, names);
}

int main(int argc, char **argv) {
    if (!module_start(MODULE_HOXL, argc, argv, on_token)) return 0;
    hoxl_reset();
    setup_files(infile, macname);
    process_forks();
    forge_info();
    hoxl_end(0);
}
