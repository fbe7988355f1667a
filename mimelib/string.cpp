#include "mstring.h"

namespace {
// Folds a to z only; bytes above 127 stay as they are.
inline int fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
}  // namespace

int cistrcmp(const char *s1, const char *s2) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(s1);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s2);
    while (*a && fold(*a) == fold(*b)) {
        ++a;
        ++b;
    }
    return fold(*a) - fold(*b);
}

int cistrncmp(const char *s1, const char *s2, size_t n) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(s1);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s2);
    for (;;) {
        if (n-- == 0) return 0;
        if (!*a || fold(*a) != fold(*b)) return fold(*a) - fold(*b);
        ++a;
        ++b;
    }
}
