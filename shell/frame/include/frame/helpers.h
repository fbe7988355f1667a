// Path and string helpers that the shell and several modules share.  None allocates and none
// checks the room of the buffer it writes: the caller guarantees it.
#pragma once

#include <cstddef>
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
// An upper-case copy of src in dst (room bytes, always ended); dst may be src, for a text
// upper-cased in place.
void upper_copy(char *dst, const char *src, size_t room);
