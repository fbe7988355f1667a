// Path and string helpers that the shell and several modules share.  None allocates and none
// checks the room of the buffer it writes: the caller guarantees it.
#pragma once

#include <cstdint>
#include <cstdio>

int16_t strrpl(char *string, const char *pattern, const char *replacement, int count);
char *stradj(char *string, int distance);
int16_t strrpos(const char *string, char c);
char *current_directory(char *path);
// The file-name part of path: the text after its last '\', '/' or ':'.  A name taken from
// received data is cut to it, so it names a file of the current folder and no other.
const char *name_part(const char *path);
void rec_path(char *path);
void check_path(char *path);

// Ends an output stream: flushes and closes it, and answers whether every write, the flush and
// the close succeeded (a full disk can show at any of them).  A null stream is a failure.
bool output_close(FILE *f);
