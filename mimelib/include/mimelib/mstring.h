// Comparison without regard to letter case; only a-z fold (bytes above 127 never do).
#pragma once

#include <cstddef>

// Negative, 0 or positive as s1 sorts before, equal to or after s2.
int cistrcmp(const char *s1, const char *s2);
// The same over at most n characters; 0 when the first n agree or both end together.
int cistrncmp(const char *s1, const char *s2, size_t n);
// Whether s begins with prefix, letter case aside.
bool cibegins(const char *s, const char *prefix);
