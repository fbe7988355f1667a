// filter: the segment filter module.  Copies from each mail or news file the lines between the
// start marker and the end marker (each at its chosen occurrence) and appends them, input after
// input, to one output file: encoded data freed of the mailer's headers, ready for a decoder.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "filter_limits.h"
#include "frame/module.h"

namespace {

const char kEmptyLine[] = "<!EMPTYLINE>";

int16_t write_nonhits = 0;  // "-w": copy the end lines that do not end the data
// Without their lines the markers stand for empty lines and the instances for the first
// occurrence, as the filter editor writes empty fields; without "-o" nothing can be created.
char start_marker[VALUE_MAX + 1] = "<!EMPTYLINE>";
char end_marker[VALUE_MAX + 1] = "<!EMPTYLINE>";
char description[VALUE_MAX + 1];
bool have_description = false;
int16_t start_instance = 0;
int16_t end_instance = 0;
char outfile[VALUE_MAX + 1];
char xf[MAX_FILES][NAME_SLOT];  // the input files, in the order given
int nfiles = 0;
bool too_many = false;  // more inputs than xf holds: the run refuses them all

// The value of an option line: what follows its third character.
const char *line_value(const char *line) {
    size_t n = strlen(line);
    return line + (n < 3 ? n : 3);
}

void take_text(char *dst, size_t size, const char *line) { snprintf(dst, size, "%s", line_value(line)); }

// Fixed order: the first word that begins the line decides.
const option_word words[] = {
    {"--quicktermination", &iQuick},
    {"-cs", nullptr, [](char *line) { start_instance = static_cast<int16_t>(text_to_long(line_value(line))); }},
    {"-ce", nullptr, [](char *line) { end_instance = static_cast<int16_t>(text_to_long(line_value(line))); }},
    {"-c", &confirmo},
    {"-w", &write_nonhits},
    {"-s", nullptr, [](char *line) { take_text(start_marker, sizeof start_marker, line); }},
    {"-o", nullptr, [](char *line) { take_text(outfile, sizeof outfile, line); }},
    {"-e", nullptr, [](char *line) { take_text(end_marker, sizeof end_marker, line); }},
    {"-d", nullptr,
     [](char *line) {
         take_text(description, sizeof description, line);
         have_description = true;
     }},
};

void on_line(char *line, void *) {
    // Reading stops with the 33rd name; the box follows once the command file is gone.
    if (too_many) return;
    if (take_option(line, words)) return;
    if (nfiles == MAX_FILES) {
        too_many = true;
        return;
    }
    snprintf(xf[nfiles++], NAME_SLOT, "%s", line);
}

// One piece of a mail line, at most LINE_PIECE characters, line end included when it fits.
struct Piece {
    char text[LINE_PIECE + 1];
    bool empty;  // a line of its own whose first character is its line end
};

bool read_piece(FILE *in, Piece &p, bool &continued) {
    if (!fgets(p.text, sizeof p.text, in)) return false;
    // The line end left over from a piece that filled the buffer is not an empty line.
    p.empty = p.text[0] == '\n' && !continued;
    size_t n = strlen(p.text);
    continued = n > 0 && p.text[n - 1] != '\n';
    return true;
}

// What became of one input.
enum { COPIED, NOT_COPIED, READ_FAILED };

// The lines of one input between its markers onto out: COPIED; NOT_COPIED after the box that says
// the input could not be opened or held no start line; READ_FAILED after the box naming an input
// that could not be read to its end.
int filter_file(char *name, FILE *out) {
    progress_reading(name, false);
    // Only an ordinary file: a device such as /dev/zero never ends, a FIFO would hang the open.
    FILE *in = dos_fopen_file(name, "r");
    if (!in) {
        module_box("The input file could not\nbe opened.", MB_OK | MB_ICONEXCLAMATION);
        return NOT_COPIED;
    }
    const bool start_empty = strstr(start_marker, kEmptyLine) != nullptr;
    const bool end_empty = strstr(end_marker, kEmptyLine) != nullptr;
    Piece p;
    bool continued = false;
    bool found = false;
    for (int16_t n = 1; !found && read_piece(in, p, continued);) {
        if (start_empty ? p.empty : strstr(p.text, start_marker) != nullptr) {
            if (n < start_instance)
                ++n;
            else
                found = true;
        }
    }
    if (!found && !ferror(in))
        module_box("The end of the inpuit file was\nreached without encountering the\ndata start identifier.",
                   MB_OK | MB_ICONEXCLAMATION);
    for (int16_t n = 1; read_piece(in, p, continued);) {
        // A full data line may hold the end marker by chance; it never ends the data.
        bool end_line = end_empty ? p.empty : strstr(p.text, end_marker) != nullptr && p.text[0] != 'M';
        if (end_line) {
            if (n >= end_instance) break;
            ++n;
            if (!write_nonhits) continue;
        }
        fputs(p.text, out);
    }
    // A read error is no end of the input: what was copied is not all there is.
    bool read_failed = ferror(in) != 0;
    fclose(in);
    if (read_failed) {
        write_error_box(name);
        return READ_FAILED;
    }
    return found ? COPIED : NOT_COPIED;
}

}  // namespace

int main(int argc, char **argv) {
    if (!module_start(MODULE_FILTER, argc, argv, on_line)) return 0;
    if (too_many) {
        module_box("There are too many input files.", MB_OK | MB_ICONEXCLAMATION);
        module_exit(1);
    }
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    if (iQuick) option_echo("Quick Termination Enabled");
    if (have_description) {
        char title[sizeof description + 20];
        snprintf(title, sizeof title, "Applying Filter:  %s", description);
        option_echo(title);
    }
    option_echo_end();

    const char *inputs[MAX_FILES];
    for (int i = 0; i < nfiles; ++i) inputs[i] = xf[i];
    if (output_is_input(outfile, inputs, nfiles)) module_exit(1);
    if (!confirm_overwrite(outfile)) module_exit(0);
    progress_writing(outfile, false);
    FILE *out = dos_output_open(outfile, "w");
    if (!out) {
        module_box("The output file could not\nbe opened.", MB_OK | MB_ICONEXCLAMATION);
        module_exit(1);
    }
    // An input that could not be opened or held no data leaves the others' lines in the output,
    // and the run says it fell short.  A read error leaves the old output: nothing is placed.
    // A full disk ends the run at the input where it showed: nothing more can be added.
    bool short_of_inputs = false;
    for (int i = 0; i < nfiles && !ferror(out); ++i) {
        int result = filter_file(xf[i], out);
        if (result == READ_FAILED) module_exit(1);
        if (result == NOT_COPIED) short_of_inputs = true;
    }
    if (output_commit(out) < 0) {
        write_error_box(outfile);
        module_exit(1);
    }
    module_exit(short_of_inputs ? 1 : 0);
}
