#include "globals.h"

#include <cstddef>

extern "C" {
extern char __start_ovmod_data[] __attribute__((weak)), __stop_ovmod_data[] __attribute__((weak));
extern char __start_ovmod_bss[] __attribute__((weak)), __stop_ovmod_bss[] __attribute__((weak));
}

GlobalSection global_sections[2];

// Sanitizer redzones lie between the globals: these loops read and write them unchecked, and
// must not become calls of memcpy, which checks.
#define UNCHECKED __attribute__((no_sanitize("address", "undefined"), no_builtin("memcpy")))

namespace {
UNCHECKED void save(GlobalSection &s, char *b, char *e) {
    // The sections hold whole aligned globals; a ragged end would be padding.
    s.begin = reinterpret_cast<uintptr_t *>(b);
    s.end = s.begin + (b && e > b ? static_cast<std::size_t>(e - b) / sizeof(uintptr_t) : 0);
    s.start.resize(static_cast<std::size_t>(s.end - s.begin));
    uintptr_t *to = s.start.data();
    for (const uintptr_t *w = s.begin; w < s.end; ++w) *to++ = *w;
}

UNCHECKED void restore(GlobalSection &s) {
    const uintptr_t *from = s.start.data();
    for (uintptr_t *w = s.begin; w < s.end; ++w, ++from)
        if (*w != *from) *w = *from;
}
}  // namespace

void save_globals() {
    save(global_sections[0], __start_ovmod_data, __stop_ovmod_data);
    save(global_sections[1], __start_ovmod_bss, __stop_ovmod_bss);
}

void restore_globals() {
    for (GlobalSection &s : global_sections) restore(s);
}
