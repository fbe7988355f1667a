#include "frame/module.h"

#include "dos/dos.h"
#include "frame/helpers.h"
#include "win16/windows.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

int16_t iQuick = 0;
int16_t confirmo = 0;
const char alerts6a[] = "An existing file will be overwritten if\nyou continue.  Should the file be\noverwritten?";

namespace {
char caption[32] = "Ovarine";

const char kCannotOpen[] = "The temporary command file could\nnot be opened for processing.";
const char kTooLong[] = "A name in the temporary command file\nis longer than 127 characters.";
const char kLineTooLong[] = "A line in the temporary command file\nis longer than 126 characters.";

// The shell names the command file by its DOS name; a person running a module by hand gives a
// host path, which would read as a folder of the current drive.
char command_name[DOS_MAX_PATH];

// Gives back path itself or the static command_name, which the next conversion overwrites. Opening
// and removing both come through here, so they act on the same file.
const char *command_file_name(const char *path) {
    if (path[0] == '/' && host_to_dos(path, command_name, sizeof command_name)) return command_name;
    return path;
}

FILE *open_command_file(const char *path) {
    FILE *f = dos_fopen(command_file_name(path), "r");
    if (!f) MessageBox(GetFocus(), kCannotOpen, caption, MB_OK | MB_ICONEXCLAMATION);
    return f;
}

void close_command_file(FILE *f, const char *path, bool remove_after) {
    fclose(f);
    if (remove_after) dos_remove(command_file_name(path));
}

// The end of the reading: a read error is no end of the file, and a command line read only in
// part would be taken for the whole.
void end_command_file(FILE *f, const char *path, bool remove_after) {
    bool failed = ferror(f) != 0;
    close_command_file(f, path, remove_after);
    if (!failed) return;
    MessageBox(GetFocus(), kCannotOpen, caption, MB_OK | MB_ICONEXCLAMATION);
    module_exit(1);
}
}  // namespace

bool module_start(ModuleName module, int argc, char **argv, void (*on_item)(char *, void *), void *ctx) {
    const ModuleRow &m = module_table[module];
    module_init(m.tag);
    // The console window reads standard output and error from one pipe: each line leaves when it
    // is complete, so the banner and the lines on standard error keep the order they were written
    // in.  The modules' data goes to files, never through standard output.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        shell_only_notice();
        return false;
    }
    if (!m.banner_late) module_banner();
    int read = m.form == CMD_TOKEN_FORM ? read_command_file(argv[1], !m.keeps_file, on_item, ctx)
                                        : read_command_lines(argv[1], !m.keeps_file, on_item, ctx);
    if (read < 0 && m.cannot_open != MODULE_GOES_ON) module_exit(m.cannot_open);
    if (m.banner_late) module_banner();
    return true;
}

void module_init(const char *tag) { snprintf(caption, sizeof caption, "Ovarine [%s]", tag); }

const char *module_caption() { return caption; }

void shell_only_notice() {
    MessageBox(GetFocus(), "This is an Ovarine module.  It can\nonly be executed by the Ovarine\nshell (OVARINE.EXE).",
               caption, MB_OK | MB_ICONEXCLAMATION);
}

void module_banner() { fputs("Ovarine 7.5 (PC)\n\n", stdout); }

int read_command_file(const char *path, bool remove_after, void (*on_token)(char *, void *), void *ctx) {
    FILE *f = open_command_file(path);
    if (!f) return -1;
    char token[TOKEN_MAX + 1];
    int c = fgetc(f);
    for (;;) {
        while (c != EOF && isspace(c)) c = fgetc(f);
        if (c == EOF) break;
        size_t n = 0;
        bool too_long = false;
        while (c != EOF && !isspace(c)) {
            if (n < TOKEN_MAX)
                token[n++] = static_cast<char>(c);
            else
                too_long = true;
            c = fgetc(f);
        }
        token[n] = '\0';
        if (too_long) {
            // A cut name would name another file; a dropped one would move the next name up.
            close_command_file(f, path, remove_after);
            module_box(kTooLong, MB_OK | MB_ICONEXCLAMATION);
            module_exit(1);
        }
        on_token(token, ctx);
    }
    end_command_file(f, path, remove_after);
    return 0;
}

int read_command_lines(const char *path, bool remove_after, void (*on_line)(char *, void *), void *ctx) {
    FILE *f = open_command_file(path);
    if (!f) return -1;
    char line[LINE_PIECE + 1];
    int c = fgetc(f);
    while (c != EOF) {
        size_t n = 0;
        for (; c != EOF && c != '\n'; c = fgetc(f)) {
            if (n == LINE_PIECE) {
                // Cut, its tail would be read as a line of its own: a name to scan or an option
                // that was never given.
                close_command_file(f, path, remove_after);
                module_box(kLineTooLong, MB_OK | MB_ICONEXCLAMATION);
                module_exit(1);
            }
            line[n++] = static_cast<char>(c);
        }
        line[n] = '\0';
        on_line(line, ctx);
        if (c == '\n') c = fgetc(f);
    }
    end_command_file(f, path, remove_after);
    return 0;
}

int32_t text_to_long(const char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool neg = false;
    if (*text == '+' || *text == '-') neg = *text++ == '-';
    // Unsigned arithmetic lets large numbers wrap, where signed overflow would be undefined:
    // "4294967295" gives -1.
    uint32_t v = 0;
    while (*text >= '0' && *text <= '9') v = v * 10u + static_cast<uint32_t>(*text++ - '0');
    return static_cast<int32_t>(neg ? 0u - v : v);
}

// Changes the token in place: "-s120" becomes two blanks and "120". A token of one character stops
// at its terminator and gives 0.
int32_t token_value(char *token) {
    for (int i = 0; i < 2 && token[i]; ++i) token[i] = ' ';
    return text_to_long(token);
}

void option_echo(const char *title) { printf("* %s\n", title); }

void option_echo_end() { fputs("\n", stdout); }

static void progress(const char *what, char *name, bool upper) {
    if (upper) upper_copy(name, name, strlen(name) + 1);
    printf("%s:  %s\n", what, name);
    fflush(stdout);
}

void progress_reading(char *name, bool upper) { progress("Reading", name, upper); }

void progress_writing(char *name, bool upper) { progress("Writing", name, upper); }

// Compare the answer with 1: the -1 for a missing file also counts as true in a plain condition.
int file_exists(const char *name) { return dos_access(name, 0) == 0 ? 1 : -1; }

int module_box(const char *text, unsigned style) { return MessageBox(GetFocus(), text, caption, style); }

const char kOutputIsInput[] = "The output file is the same as an\ninput file.  Nothing was written.";

const char kPartIsInput[] =
    "The next part file is the same as\nan input file.  Only the parts\nbefore it were written.";

// Stops at the first match, so the box appears once however many inputs are the same file.
static int same_as_input(const char *output, const char *const *inputs, int n, const char *text) {
    for (int i = 0; i < n; ++i) {
        if (inputs[i] && dos_same_file(output, inputs[i])) {
            module_box(text, MB_OK | MB_ICONEXCLAMATION);
            return 1;
        }
    }
    return 0;
}

int output_is_input(const char *output, const char *const *inputs, int n) {
    return same_as_input(output, inputs, n, kOutputIsInput);
}

int part_is_input(const char *output, const char *const *inputs, int n) {
    return same_as_input(output, inputs, n, kPartIsInput);
}

void write_error_box(const char *name) {
    // The fixed text takes 76 characters, so the extra 100 bytes leave room for a full path;
    // snprintf cuts a longer one.
    char text[DOS_MAX_PATH + 100];
    snprintf(text, sizeof text, "There was an error while\nattempting to read or write to\nthe following file:\n%s",
             name);
    module_box(text, MB_OK | MB_ICONEXCLAMATION);
}

static int overwrite_taken(char *, size_t) {
    if (!confirmo) return DOS_TAKEN_REPLACE;
    return module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) == IDNO ? DOS_TAKEN_KEEP : DOS_TAKEN_REPLACE;
}

int output_commit(FILE *f) { return dos_output_commit(f, overwrite_taken); }

int output_place() { return dos_output_place(overwrite_taken); }

int confirm_overwrite(const char *name) {
    // With confirmo off the disk is not consulted. A missing file needs no question either.
    if (!confirmo || file_exists(name) != 1) return 1;
    return module_box(alerts6a, MB_YESNO | MB_ICONQUESTION) == IDNO ? 0 : 1;
}

#ifdef OVARINE_FUZZ_BUILD
void (*module_exit_hook)(int status) = nullptr;
#endif

void module_exit(int status) {
    dos_output_discard_all();  // what the run did not place stays unwritten
    fflush(stdout);
    if (iQuick) PostQuitMessage(0);
#ifdef OVARINE_FUZZ_BUILD
    if (module_exit_hook) module_exit_hook(status);
#endif
    exit(status);
}

// Writes a constant text, so reporting the shortage needs no formatting buffer.
void out_of_memory_exit() {
    fputs("Critical Error:  There is no more memory available.\n", stderr);
    module_exit(1);
}
