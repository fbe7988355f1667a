// Feeds arbitrary text to the btoa decoder, from the begin line through the trailer checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "modules/fenx/fenxcore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FILE *sink = fopen("/dev/null", "wb");
    if (size == 0) return 0;
    bin = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (bin == NULL) return 0;
    bout = sink;
    fenx_stream();
    fclose(bin);
    return 0;
}
