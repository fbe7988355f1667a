/*
 * Picks a name for the command file and writes the command line to it, laid out for the reader
 * that will parse it.
 */
#include "frame/cmdfile.h"

#include "dos/dos.h"

#include <cstdio>
#include <cstdlib>

int32_t lTask = 0;

bool command_file_name(char *out, size_t outlen) {
    char *name = dos_tempnam("\\", "vrl");
    if (!name) return false;
    int n = snprintf(out, outlen, "%s", name);
    free(name);
    // A name that had to be cut counts as a failure.
    return n >= 0 && static_cast<size_t>(n) < outlen;
}

bool write_command_file(const char *name, CommandFileForm form, const char *cmdline) {
    FILE *f = dos_fopen(name, "w");
    if (!f) return false;
    switch (form) {
    case CMD_TOKEN_FORM: fprintf(f, "%s\n%ld", cmdline, static_cast<long>(lTask)); break;
    case CMD_MIME_LINE_FORM: fprintf(f, "%s%ld", cmdline, static_cast<long>(lTask)); break;
    case CMD_FILTER_LINE_FORM: fprintf(f, "%s\n", cmdline); break;
    }
    // The error flag must be read before fclose ends the stream; the close then happens whatever
    // ok holds.
    bool ok = !ferror(f);
    return fclose(f) == 0 && ok;
}
