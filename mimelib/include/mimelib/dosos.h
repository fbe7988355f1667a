// Operating-system services of the MIME programs: output files under cleaned names and the
// overwrite policy, parts directories, message ids, file error reports.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/module.h"  // file_exists
#include "part.h"

extern int16_t overwrite_files;  // decoder "-c": 1 asks before overwriting, 0 picks a new name
// 1 once the input being decoded has shown anything: a progress line, an output file (made or
// refused), a failed write.  Still 0 after a whole input, it "does not contain encoded data".
extern int16_t didchat;
extern char *output_fname;  // copy of the name of the last output file created (heap)
// The files of the run (none: count 0): no output may replace one of them.
extern const char *const *os_input_names;
extern int os_input_count;
// How os_perror reports: 0 (the decoder) prints "name: system error" on stderr;
// 1 (the encoder) shows the box "There was an error while..." with the module caption.
extern int16_t os_perror_box;

// The description of the next output file: the text that came with it, held in memory (never in
// a file another run could take) until that file is placed, and then written beside it as
// NAME.dsc.  os_descstart begins a new one (a waiting one goes) and gives the stream to write it
// to; os_descend ends it, and it waits for the next output file.  os_descdrop drops a waiting one:
// a description belongs to the message that brought it.
FILE *os_descstart();
void os_descend(FILE *desc);
void os_descdrop();

// 1 when name (whole, ignoring case) is a device name: aux con nul prn com1-4 lpt1-3; else 0.
int bad_filename(const char *name);

// New message id "%lu@%s" (heap string, never freed by the library).  The host part is
// HOSTNAME, or "random-pc".
char *os_genid();

// Set when the current input failed to write or keep data it had to (a stored part, a joined
// message, an output that could not be made or written whole): a series being joined keeps its
// parts for another try, and the run ends with status 1.  The input's later body parts are still
// decoded.
extern int16_t writefailed;
// Set by every other failure a run reports (an input that cannot be read, a part refused, data
// cut short or corrupted in transit): the run ends with status 1.
extern int16_t runfailed;
// Reports a failed operation on the named file as os_perror does, sets writefailed, and counts the
// input as one that held data (so it is not also said to hold none).
void os_writefailed(const char *file);
// Called when the user answers No to the overwrite question, just before that ends the run.
extern void (*os_declined)();

// Parts directory of a message or file id below TMP\parts, created (mode 0700) when needed; a path
// ending in '\' (static buffer, overwritten by the next call), or null when it cannot be made
// (reported).  TMP\parts must be a folder of this user, not a link (TMP may be shared).  The
// directory holds the full id in its file KEY: an id whose 8.3 name is taken by another id gets a
// numbered variant of the name, and finds it again in later runs.  The directory is locked for
// this process (another run waits here) until os_leavedir.
char *os_idtodir(const char *id);
// Lets other runs into the directory os_idtodir gave (the path as it gave it).
void os_leavedir(const char *dir);
// Removes the directory named by a path ending in '\' (the '\' is cut off in place) when nothing
// but its KEY and leftovers of killed runs remain in it; 0, or -1 while other files remain.
int os_donewithdir(char *dir);

// Files of a parts directory are outputs of the DOS layer (dos_output_open): nothing is under
// path until the file is whole, so a run killed or a disk full never leaves one that looks whole
// but is not.  os_partopen opens the output for path (never through a link), in binary mode when
// binary is set, else text.  os_partcommit ends it and puts it over path; false when a write, the
// close or the placing failed: then it is reported (os_writefailed with path) and path is as it
// was.  os_partdiscard drops it.  A failed os_partopen is reported and gives null.
FILE *os_partopen(const char *path, int binary);
bool os_partcommit(FILE *f, const char *path);
void os_partdiscard(FILE *f, const char *path);

// Creates a decoded output file and returns the open stream, or null when the open fails.
// fname (may be null) is cleaned in place, so the caller passes a copy it owns; the result never
// leads outside the current folder, and its folders are entered without following links.  flags
// bit 0: binary ("wb"), else text ("w").  contentParams is accepted and not read.  Prints
// "Writing:  name (contentType)".  The waiting description goes with this file.  Null also when
// the name is one of os_input_names (after the box; overwriting would lose the input), and when
// every numbered form of a taken name is taken (reported as the name's: File exists).
FILE *os_newtypedfile(char *fname, const char *contentType, int flags, const void *contentParams);
// Ends it and puts it under its name, then its description beside it: 0 when every write, the
// flush, the close and the placing succeeded, else EOF (a full disk; errno says why), and then the
// name is as it was.  A name another run took since the open gets the next numbered form (said in
// a "Writing:" line), or with -c the overwrite question, whose No ends the run.
int os_closetypedfile(FILE *outfile);
// Drops it: nothing is placed (its data were cut short by a failed read).
void os_discardtypedfile(FILE *outfile);

// Hook for BinHex text found in a message: does nothing and returns 1.
int os_binhex(part *inpart, int partno, int nparts);

// Box "The file NAME was corrupted in transit." for the last output file.
void os_warnMD5mismatch();
// Reports a failed operation on the named file (form chosen by os_perror_box).
void os_perror(const char *file);
