// parvel: the MIME decoder module.  Takes the mail and news files named in its command file and
// decodes every MIME entity in them: attachments, text descriptions and message/partial series.
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "mimelib/dosos.h"
#include "frame/module.h"
#include "parvel.h"

typedef char xf[NAME_SLOT];

static xf inputarray[MAX_INPUTS];  // the input files the command file names
static int ninputs;
static int positional;
static bool last_kept;  // whether the latest positional token found a slot
static int surplus;     // positional tokens that found no slot
// "-t": text parts are saved as files, not taken as descriptions.
static int16_t extractText;

static const option_word words[] = {
    {"--quicktermination", &iQuick},
    {"-c", &overwrite_files},
    {"-z", &iShowSummary},
    {"-q", &quiet},
    {"-t", &extractText},
};

static void on_token(char *token, void *) {
    if (take_option(token, words)) return;
    if (positional++ == 0) return;  // our own path
    if (ninputs == MAX_INPUTS) {
        // One box says it: a command file of many thousand names would give as many.
        if (surplus++ == 0) module_box("There are too many input files.", MB_OK | MB_ICONEXCLAMATION);
        last_kept = false;
        return;
    }
    snprintf(inputarray[ninputs++], sizeof(xf), "%s", token);
    last_kept = true;
}

int main(int argc, char **argv) {
    if (!module_start(MODULE_PARVEL, argc, argv, on_token)) return 0;
    // The last positional token is the number that ends every command file.
    if (last_kept) inputarray[--ninputs][0] = '\0';

    if (overwrite_files) option_echo("Overwrite Confirmation Enabled");
    if (quiet) option_echo("Quiet Mode Enabled");
    if (extractText) option_echo("Extracting Text");
    option_echo_end();

    static const char *inputnames[MAX_INPUTS];
    for (int i = 0; i < ninputs; i++) inputnames[i] = inputarray[i];
    os_input_names = inputnames;
    os_input_count = ninputs;
    // Names that found no slot were not decoded (the command file's final number aside).
    int status = surplus > (last_kept ? 0 : 1) ? 1 : 0;
    for (int i = 0; i < ninputs; i++) {
        char *name = inputarray[i];
        progress_reading(name, false);
        // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang.
        FILE *infile = dos_fopen_file(name, "r");
        if (infile == NULL) {
            os_perror(name);
            status = 1;
            continue;
        }
        didchat = 0;
        writefailed = 0;
        decodeInput(infile, name, extractText);
        os_descdrop();  // a description belongs to its message
        if (writefailed) status = 1;
        if (!didchat) printf("The stream %s does not contain encoded data.\n", name);
    }
    module_exit(status != 0 || runfailed ? 1 : 0);
}
