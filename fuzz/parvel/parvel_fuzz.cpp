// One input file through the whole decoder: header parsing, dispatch, body decoders and the
// parts directory, in a private folder.  Boxes answer themselves (headless, on stderr; run
// with -close_fd_mask=3 to hide the console lines).
#include <cstdint>
#include <cstdio>

#include "fuzz_folder.h"
#include "modules/parvel/parvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_folder();
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (f == NULL) return 0;
    part *p = part_init(f);
    handleMessage(p, "text/plain", 0, 0);
    part_close(p);
    empty_fuzz_folder();
    return 0;
}
