// Allocation that never returns null: when memory runs out the program ends with the memory
// message (out_of_memory_exit of the module frame).
#pragma once

#include <cstddef>

void *xmalloc(size_t size);
// Resizes block, or allocates one when block is null.
void *xrealloc(void *block, size_t size);
// New copy of s (length + 1 bytes).
char *strsave(const char *s);
