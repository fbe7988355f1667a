// tavrix: decodes ship texts, a split file's parts or mail that carries them.

#include "tavrix.h"

#include "shipcom.h"
#include "win16/windows.h"

#include <cstring>

static int16_t iShowSummary = 0;  // "-z": accepted, read by nothing
static int slots_used = 0;        // names in xflist
static bool too_many = false;     // more names than xflist holds: the run refuses them all

static void usage() {
    fputs(
        "Usage:  tavrix [options] input [input ...] [output]\n"
        "Options:  c        = Overwrite Confirmation\n\n",
        stdout);
}

static const option_word words[] = {{"--quicktermination", &iQuick}, {"-z", &iShowSummary}, {"-c", &confirmo}};

static void on_token(char *token, void *ctx) {
    int *positional = static_cast<int *>(ctx);
    if (take_option(token, words)) return;
    if ((*positional)++ == 0) return;  // the module's own path
    if (slots_used == XF_SLOTS) {
        too_many = true;
        return;
    }
    snprintf(xflist[slots_used++], NAME_SLOT, "%s", token);
}

int main(int argc, char **argv) {
    destination_name[0] = '\0';
    for (int i = 0; i < XF_SLOTS; ++i) xflist[i][0] = '\0';
    int positional = 0;
    if (!module_start(MODULE_TAVRIX, argc, argv, on_token, &positional)) return 0;
    if (too_many) {
        // A series cut short could only end in "Unfinished file.", and which name is the
        // destination is lost with the cut.
        module_box("There are too many input files.", MB_OK | MB_ICONEXCLAMATION);
        module_exit(1);
    }

    if (slots_used > 0) xflist[--slots_used][0] = '\0';  // the command file's number
    if (slots_used >= 2) {
        char *last = xflist[slots_used - 1];
        if (!strstr(last, "PART") && !strstr(last, "part")) {
            memcpy(destination_name, last, NAME_SLOT);
            last[0] = '\0';
            --slots_used;
        }
    }
    if (!xflist[0][0]) {
        usage();
        module_exit(0);
    }
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    option_echo_end();
    module_exit(tavrix(slots_used) < 0 ? 1 : 0);
}
