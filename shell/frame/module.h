// The frame every module wraps around its work: the shell-only notice, the banner, the readers
// of the command file, option echo and progress lines, the overwrite question and the end of a run.
#pragma once

#include <cstdint>
#include <cstdio>

extern int16_t iQuick;    // "--quicktermination" was read: post the quit message at the end
extern int16_t confirmo;  // "-c" was read: ask before overwriting
extern const char alerts6a[];  // the overwrite question

// Longest token the token reader hands out, and the room of one name slot.
enum { TOKEN_MAX = 127, NAME_SLOT = 128, LINE_PIECE = 126 };

// Names the module for its message-box caption, "Ovarine [TAG]".
void module_init(const char *tag);
const char *module_caption();

// Box for a module started without a command file; the caller's main then returns 0.
void shell_only_notice();
// "Ovarine 7.5 (PC)" and an empty line.
void module_banner();

// Token reader: opens the command file in text mode, hands every token (the longest run of
// non-blanks) to on_token, closes the file and deletes it when remove_after.  Returns 0, or -1
// when the file could not be opened (the box "The temporary command file could..." is shown).
// A token longer than TOKEN_MAX cannot be held: the run ends with a box and exit status 1.
int read_command_file(const char *path, bool remove_after, void (*on_token)(char *token, void *ctx), void *ctx);
// Line reader: the same for lines, at most LINE_PIECE characters a piece, line end removed.
int read_command_lines(const char *path, bool remove_after, void (*on_line)(char *line, void *ctx), void *ctx);

// Index of the first option word (in table order) that occurs anywhere in token; -1 for none.
int find_option(const char *token, const char *const *words, int count);
// Value carried in the same token as its option word ("-s120"): blanks the first two characters
// and converts the rest to a signed 32-bit number (no digits give 0).
int32_t token_value(char *token);
// The run-time's atol on 32 bits: leading blanks, a sign, digits up to the first non-digit.
int32_t text_to_long(const char *text);

// "* title" for an option in force; option_echo_end() prints the empty line after the list.
void option_echo(const char *title);
void option_echo_end();
// "Reading:  NAME" / "Writing:  NAME"; upper=true upper-cases the name in place first.
void progress_reading(char *name, bool upper);
void progress_writing(char *name, bool upper);

// 1 when a file of that name can be accessed, else -1.
int file_exists(const char *name);
// With confirmo set and the file present: the Yes/No overwrite question.  1 go on, 0 abandon.
int confirm_overwrite(const char *name);

// Before an output is created: 1 when output names the same file as one of the n inputs (any
// spelling, alias or drive), after the box "The output file is the same as an input file...";
// else 0.  Opening it for writing would empty the input.  Null inputs are skipped.
int output_is_input(const char *output, const char *const *inputs, int n);

// Ends an output stream: flushes and closes it, and answers whether every write, the flush and
// the close succeeded (a full disk can show at any of them).  A null stream is a failure.
bool output_close(FILE *f);
// The box naming a file whose writing failed, for programs that have no write-error text of
// their own: "There was an error while\nattempting to read or write to\nthe following file:\nNAME".
void write_error_box(const char *name);

// Message box with the module caption; returns the button.
int module_box(const char *text, unsigned style);

// End of a run: the quit message when iQuick is set, then exit with status.
[[noreturn]] void module_exit(int status);
#ifdef OVARINE_FUZZ_BUILD
// The fuzz build runs a module's main many times in one process: when set, the end of a run is
// handed to this function (which does not return) instead of ending the process.
extern void (*module_exit_hook)(int status);
#endif
// "Critical Error:  There is no more memory available." on stderr, quit message, status 1.
[[noreturn]] void out_of_memory_exit();
