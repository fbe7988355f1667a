// The shell's parsers under libFuzzer.  The shell is started as a user starts it (offscreen,
// through the Win16 layer's test seam) and libFuzzer runs inside its first step, so that every
// input meets the shell with its main window, menus and dialogs.  Before each input the shell's
// globals are put back to their start values and the input's files are made in drive C (see
// fuzz_input.h); boxes take the input's answers, file dialogs its file names.
#pragma once

#include "fuzz/support/fuzz_input.h"

#include "win16/testseam.h"

#include <string>
#include <vector>

// What a target does with one input, and once before the first (the shell's globals as it
// leaves them become the start values).
void shell_fuzz_one(const FuzzInput &in);
void shell_fuzz_init();
// A dialog the target answers itself (file dialogs and boxes are the driver's); null: cancelled.
extern void (*shell_fuzz_dialog)(win16_test::Opened &o);
// The names the file dialogs take when the input names none.
void shell_fuzz_default_files(const std::vector<std::string> &names);
// The next of the input's texts, or "" with false when none is left.
bool shell_fuzz_text(std::string &text);
// Writes a file of drive C (a DOS name below its root) as it stands, bytes unchanged; where the
// input made a folder of that name, the folder stays.
void shell_fuzz_file(const char *name, const std::string &data);
