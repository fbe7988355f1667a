// Operating-system services of the MIME programs: output files under cleaned names and the
// overwrite policy, parts directories, message ids, file error reports.
#pragma once

#include <cstdint>
#include <cstdio>

#include "module.h"  // file_exists
#include "part.h"

extern int16_t overwrite_files;  // decoder "-c": 1 asks before overwriting, 0 picks a new name
extern int16_t didchat;          // set to 1 whenever an output file is created
extern char *output_fname;       // copy of the name of the last output file created (heap)
// The files of the run (none: count 0): no output may replace one of them.
extern const char *const *os_input_names;
extern int os_input_count;
// How os_perror reports: 0 (the decoder) prints "name: system error" on stderr;
// 1 (the encoder) shows the box "There was an error while..." with the module caption.
extern int16_t os_perror_box;

// 1 when name (whole, ignoring case) is a device name: aux con nul prn com1-4 lpt1-3; else 0.
int bad_filename(const char *name);

// New message id "%lu@%s" (heap string, never freed by the library).  The host part is
// HOSTNAME, or "random-pc".
char *os_genid();

// Parts directory of a message or file id below TMP\parts, created when needed; a path ending
// in '\' (static buffer, overwritten by the next call), or null when it cannot be created.
char *os_idtodir(const char *id);
// Removes the directory named by a path ending in '\' (the '\' is cut off in place); 0 or -1.
int os_donewithdir(char *dir);

// Creates a decoded output file and returns the open stream, or null when the open fails.
// fname (may be null) is cleaned in place, so the caller passes a copy it owns; the result never
// leads outside the current folder.  flags bit 0: binary ("wb"), else text ("w").
// contentParams is accepted and not read.  Prints "Writing:  name (contentType)".  Null also
// when the name is one of os_input_names (after the box; overwriting would lose the input).
FILE *os_newtypedfile(char *fname, const char *contentType, int flags, const void *contentParams);
// Closes it: 0 when every write, the flush and the close succeeded, else EOF (a full disk).
int os_closetypedfile(FILE *outfile);

// Hook for BinHex text found in a message: does nothing and returns 1.
int os_binhex(part *inpart, int partno, int nparts);

// Box "The file NAME was corrupted in transit." for the last output file.
void os_warnMD5mismatch();
// Reports a failed operation on the named file (form chosen by os_perror_box).
void os_perror(const char *file);
