/*
 * Puts up the module's exclamation boxes and cuts bounded substrings out of paths.
 */
#include "uu.h"

#include "frame/module.h"
#include "win16/windows.h"

#include <cstring>

const char kOpenError[] = "There was a file opening\nerror.";

void uu_alert(const char *text) { module_box(text, MB_OK | MB_ICONEXCLAMATION); }

// dst needs room for count + 1 characters, hence callers pass their size less one.
char *subnstr(char *dst, const char *src, int start, int count) {
    int len = static_cast<int>(strlen(src));
    // Start 5 in "abc" becomes 2 and copies "c"; an empty src gives an empty dst.
    if (start >= len) start = len > 0 ? len - 1 : 0;
    if (start < 0) start = 0;
    int i = 0;
    for (; i < count && src[start + i]; ++i) dst[i] = src[start + i];
    dst[i] = '\0';
    return dst;
}
