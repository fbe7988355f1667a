/*
 * Wraps malloc and realloc so that a null result goes to out_of_memory_exit instead of the caller.
 */
#include "mimelib/xmalloc.h"

#include "frame/module.h"

#include <cstdlib>
#include <cstring>

void *xmalloc(size_t size) {
    // malloc(0) may return null, which would pass for exhausted memory, so size 0 asks for one
    // byte.
    void *block = malloc(size ? size : 1);
    if (!block) out_of_memory_exit();
    return block;
}

void *xrealloc(void *block, size_t size) {
    void *grown = block ? realloc(block, size ? size : 1) : malloc(size ? size : 1);
    if (!grown) out_of_memory_exit();
    return grown;
}

char *strsave(const char *s) {
    size_t n = strlen(s) + 1;
    char *copy = static_cast<char *>(xmalloc(n));
    memcpy(copy, s, n);
    return copy;
}
