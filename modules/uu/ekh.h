// The uudecoder's work, apart from its main so that the fuzz target can drive it.
#pragma once

// Finds every begin line of the input and decodes the file that follows it into output, or,
// when output is empty, into the file-name part of the begin line's name in the current folder.
// The exit status: 1 after any failure (a file cut short by damaged data is still placed, a
// failed read or write places nothing), else 0.
int decode(const char *input, const char *output);
