/*
 * Both comparisons walk two texts in step through a case table built at compile time and return
 * the difference of the first folded bytes that differ.
 */
#include "mimelib/mstring.h"

#include <array>
#include <cstring>

namespace {
// Folds a to z only; bytes above 127 stay as they are.
constexpr std::array<unsigned char, 256> make_upcase() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}
constexpr std::array<unsigned char, 256> upcase = make_upcase();

inline int fold(unsigned char c) { return upcase[c]; }
}  // namespace

int cistrcmp(const char *s1, const char *s2) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(s1);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s2);
    // Testing a alone is enough: when b ends first, its 0 differs from a's byte and stops the
    // loop. "Ab" against "aC" gives 'B' - 'C', which is -1.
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
        // Tested before the bytes are read, so n 0 gives equal.
        if (n-- == 0) return 0;
        if (!*a || fold(*a) != fold(*b)) return fold(*a) - fold(*b);
        ++a;
        ++b;
    }
}

// An s shorter than prefix differs at its terminating zero; an empty prefix fits any s.
bool cibegins(const char *s, const char *prefix) { return cistrncmp(s, prefix, strlen(prefix)) == 0; }
