// The system's globals, which the build puts in sections of their own (module_data.h): saved
// once at the start, put back before every run so that each starts from the program's start state.
#pragma once

#include <cstdint>
#include <vector>

struct GlobalSection {
    uintptr_t *begin, *end;
    std::vector<uintptr_t> start;  // the words at the start
};
extern GlobalSection global_sections[2];

void save_globals();
void restore_globals();
