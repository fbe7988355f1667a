// One plain-text message through the search for uuencoded postings: the first input line is
// the subject, the rest the body.  Parts are kept and decoded in the private folder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_folder.h"
#include "modules/parvel/parvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_folder();
    const uint8_t *nl = static_cast<const uint8_t *>(memchr(data, '\n', size));
    size_t subject_len = nl != NULL ? static_cast<size_t>(nl - data) + 1 : size;
    std::string subject(reinterpret_cast<const char *>(data), subject_len);
    FILE *f = fmemopen(const_cast<uint8_t *>(data + subject_len), size - subject_len, "r");
    if (f == NULL) return 0;
    part *p = part_init(f);
    handleUuencode(p, subject.data(), 0);
    part_close(p);
    empty_fuzz_folder();
    return 0;
}
