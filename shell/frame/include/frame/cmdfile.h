// The shell's side of the command file: its name, and its three content forms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "limits.h"  // COMMAND_LINE_MAX

enum CommandFileForm { CMD_TOKEN_FORM, CMD_MIME_LINE_FORM, CMD_FILTER_LINE_FORM };

// The task number written as the last item of the token and MIME line forms.
extern int32_t lTask;

// Makes a free command-file name "vrlN.$$$" in TMP, else the root of the current drive, else the
// current folder.  False when no folder yields a name (message 23021).
bool command_file_name(char *out, size_t outlen);
// Creates the file in text mode and writes cmdline in the given form.  False when the file cannot
// be created (message 23020).
bool write_command_file(const char *name, CommandFileForm form, const char *cmdline);
