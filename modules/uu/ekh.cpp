// ekh: the uudecoder.  Turns uuencoded text, with table blocks and part files, back into files.
#include "ekh.h"
#include "uu.h"

#include "frame/module.h"

#include <cstdint>
#include <cstdio>

namespace {

int16_t iShowSummary = 0;  // -z: accepted, read by nothing
char infile[NAME_SLOT];
char outfile[NAME_SLOT];
int positional = 0;

const option_word kWords[] = {{"--quicktermination", &iQuick}, {"-z", &iShowSummary}, {"-c", &confirmo}};
char *const kNames[] = {nullptr, infile, outfile};  // after our own path

void on_token(char *token, void *) {
    if (!take_option(token, kWords)) take_name(token, &positional, kNames);
}

}  // namespace

int main(int argc, char **argv) {
    if (!module_start(MODULE_EKH, argc, argv, on_token)) return 0;
    if (!infile[0]) {
        fputs(
            "Usage:  ekh [options] input [output]\n"
            "Options:  c        = Overwrite Confirmation\n\n",
            stdout);
        module_exit(0);
    }
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    option_echo_end();
    fflush(stdout);
    // An empty outfile makes decode name each output from its begin line. The status is 1 only for
    // a failed write; an input that cannot be opened still gives 0.
    module_exit(decode(infile, outfile));
}
