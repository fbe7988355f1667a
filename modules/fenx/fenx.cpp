// fenx: the btoa decoder module.  Reads its command file, decodes one btoa file into one output
// and verifies the byte count and the three checksums.  The output is put under its name only when
// it is written: a file that does not decode is named on the console and keeps what was decoded,
// an input without btoa data leaves the old file.  Every failure ends the run with status 1.
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "fenxcore.h"
#include "frame/module.h"

static int16_t iShowSummary;  // "-z": read and kept, nothing uses it
static char infile[NAME_SLOT], outfile[NAME_SLOT];
static int positional;

static const option_word words[] = {{"--quicktermination", &iQuick}, {"-c", &confirmo}, {"-z", &iShowSummary}};
// Positional 0 is our own path; names beyond the output (the final 0) are ignored.
static char *const names[] = {nullptr, infile, outfile};

static void usage() {
    printf("Usage:  fenx [options] input output\n");
    printf("Options:  c        = Overwrite Confirmation\n\n");
}

static void on_token(char *token, void *) {
    if (!take_option(token, words)) take_name(token, &positional, names);
}

static int fenx(const char *in, const char *out) {
    if (output_is_input(out, &in, 1)) return 1;
    if (confirm_overwrite(out) == 0) return 0;
    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    bin = dos_fopen_file(in, "r");
    bout = bin != NULL ? dos_output_open(out, "wb") : NULL;
    if (bin == NULL || bout == NULL) {
        module_box("File opening error!", MB_OK | MB_ICONEXCLAMATION);
        if (bin != NULL) fclose(bin);
        return 1;
    }
    int result = fenx_stream();
    bool read_failed = ferror(bin) != 0;
    fclose(bin);
    // A read error is no end of the input, and an input without btoa data no reason to replace
    // the old file: nothing is placed then.  What a damaged file decoded to is kept.
    if (read_failed || fenx_write_failed || result == FENX_NO_BEGIN) {
        dos_output_discard(bout);
        if (read_failed || fenx_write_failed)
            write_error_box(read_failed ? in : out);
        else
            fprintf(stderr, "%s\n", fenx_message(result));
        return 1;
    }
    if (output_commit(bout) < 0) {
        write_error_box(out);
        return 1;
    }
    if (result == 0) return 0;
    fprintf(stderr, "%s\n", fenx_message(result));
    return 1;
}

int main(int argc, char **argv) {
    if (!module_start(MODULE_FENX, argc, argv, on_token)) return 0;
    if (infile[0] != '\0' && outfile[0] != '\0') {
        if (confirmo) option_echo("Overwrite Confirmation Enabled");
        option_echo_end();
        // The progress lines show the names in capitals; a new file keeps the case it was given.
        char shown_in[NAME_SLOT], shown_out[NAME_SLOT];
        snprintf(shown_in, sizeof shown_in, "%s", infile);
        snprintf(shown_out, sizeof shown_out, "%s", outfile);
        progress_reading(shown_in, true);
        progress_writing(shown_out, true);
        module_exit(fenx(infile, outfile));
    }
    // No command file, or no names in it: nothing was decoded, which the run's status says.
    usage();
    module_exit(1);
}
