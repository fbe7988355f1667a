// Subjects of posted files: the parse stays inside the subject, always ends, and what it
// answers is consistent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/parvel/parvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> subject(data, data + size);
    subject.push_back('\0');
    char *name = nullptr;
    int16_t part = -1, nparts = 0;
    int r = parseSubject(subject.data(), &name, &part, &nparts);
    if (name != nullptr && (name < subject.data() || name >= subject.data() + subject.size())) abort();
    if (r == 0 && (nparts < 1 || part < 0 || part > nparts)) abort();
    if (r != 0 && (part != -1 || nparts != 0)) abort();
    if (name != nullptr) (void)strlen(name);
    (void)descEnd(subject.data());
    return 0;
}
