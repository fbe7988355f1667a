// What the uuencoder and the uudecoder share: their boxes and the small path helpers.
#pragma once

#include <cstddef>

extern const char kOpenError[];  // "There was a file opening\nerror."

// Exclamation box with the module caption.
void uu_alert(const char *text);
// Copies at most count characters of src from position start into dst and terminates it; a start
// beyond the end of src is taken as the position of its last character.
char *subnstr(char *dst, const char *src, int start, int count);
