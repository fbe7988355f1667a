// The frame every module wraps around its work: the shell-only notice, the banner, the readers
// of the command file, option echo and progress lines, the overwrite question and the end of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "limits.h"    // TOKEN_MAX, NAME_SLOT, LINE_PIECE, COMMAND_LINE_NAMES
#include "modtable.h"  // ModuleName

extern int16_t iQuick;  // "--quicktermination" was read: post the quit message at the end
// "-c" (overwrite confirmation) was read: an existing file is replaced only after a Yes.
extern int16_t confirmo;
// The text of that Yes/No question, the one every module asks: "An existing file will be
// overwritten if you continue.  Should the file be overwritten?"
extern const char alerts6a[];

// The start every module's main begins with, as the module's row has it: the caption; without a
// command file the notice, and false (main returns 0); else the banner, the command file read
// with the reader of its form (on_item gets every token or line) and deleted unless the module
// keeps it.  A command file that cannot be opened ends the run after its box, with the row's
// exit status, except where the module goes on (the btoa decoder's usage text).  True: go on.
bool module_start(ModuleName module, int argc, char **argv, void (*on_item)(char *item, void *ctx),
                  void *ctx = nullptr);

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
// Line reader: the same for lines, line end removed.  A line longer than LINE_PIECE cannot be
// held: the run ends with a box and exit status 1.
int read_command_lines(const char *path, bool remove_after, void (*on_line)(char *line, void *ctx), void *ctx);

// A module's option words, each with what it does: its flag becomes 1, and take (when given) gets
// the token or line, for a word that carries a value ("-s120", "-o NAME").  A module lists its
// words in the order they are tested.
struct option_word {
    const char *word;
    int16_t *flag;
    void (*take)(char *item) = nullptr;
};

inline const char *word_of(const char *text) { return text; }
inline const char *word_of(const option_word &option) { return option.word; }

// Index of the first option word of the table (in its order) that token or line begins with; -1
// for none.  A word later in a name ("Z:\home\jean-claude\", "my-car.zip") is part of the name.
template <class Word, size_t N>
int find_option(const char *token, const Word (&words)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (strncmp(token, word_of(words[i]), strlen(word_of(words[i]))) == 0) return static_cast<int>(i);
    return -1;
}

// Does what the first word that token or line begins with says; false when it begins with none.
template <size_t N>
bool take_option(char *item, const option_word (&words)[N]) {
    int i = find_option(item, words);
    if (i < 0) return false;
    if (words[i].flag) *words[i].flag = 1;
    if (words[i].take) words[i].take(item);
    return true;
}

// A positional token into its slot (NAME_SLOT characters): slots[n] takes the n-th positional
// token, 0 being the module's own path; a token without a slot, or with a null one, is passed over.
template <size_t N>
void take_name(const char *token, int *positional, char *const (&slots)[N]) {
    if (static_cast<size_t>(*positional) < N && slots[*positional])
        snprintf(slots[*positional], NAME_SLOT, "%s", token);
    ++*positional;
}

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

// Puts a finished output under its name (dos_output_commit).  A name that was free when the
// output was opened and that another run took meanwhile is the overwrite question's when confirmo
// is set, else replaced.  0 placed, 1 the user kept the other file, -1 failed (errno).
int output_commit(FILE *f);
// The same for every output of a series that waits (dos_output_finish, then dos_output_place).
int output_place();

// Before an output is created: 1 when output names the same file as one of the n inputs (any
// spelling, alias or drive), after the box "The output file is the same as an input file...";
// else 0.  Opening it for writing would empty the input.  Null inputs are skipped.
int output_is_input(const char *output, const char *const *inputs, int n);
// The same test for a later part of a series, whose box says that the parts before it stay.
int part_is_input(const char *output, const char *const *inputs, int n);

// The box naming a file whose writing failed, for programs that have no write-error text of
// their own: "There was an error while\nattempting to read or write to\nthe following file:\nNAME".
void write_error_box(const char *name);

// Message box with the module caption; returns the button.
int module_box(const char *text, unsigned style);

// End of a run: outputs not yet placed are dropped, the quit message when iQuick is set, then
// exit with status.
[[noreturn]] void module_exit(int status);
#ifdef OVARINE_FUZZ_BUILD
// The fuzz build runs a module's main many times in one process: when set, the end of a run is
// handed to this function (which does not return) instead of ending the process.
extern void (*module_exit_hook)(int status);
#endif
// "Critical Error:  There is no more memory available." on stderr, quit message, status 1.
[[noreturn]] void out_of_memory_exit();
