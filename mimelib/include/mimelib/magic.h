// Content type guessed from a file's first bytes.
#pragma once

#include <cstdio>

extern const char default_type[];  // "application/octet-stream"

// The content type whose signature begins the stream (constant text, not freed), else
// default_type.  Leaves the stream rewound to its start.
const char *magic_look(FILE *infile);
