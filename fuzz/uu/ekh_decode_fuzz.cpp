// ekh's decoding of one input: begin lines, table blocks, includes, check characters.
#include "modules/uu/ekh.h"
#include "fuzz_common.h"

#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string root = fuzz_drive();
    // The first byte chooses between an output name and the names of the begin lines.
    bool named = size > 0 && (data[0] & 1);
    fuzz_write(root + "/IN.UUE", data, size);
    decode("C:\\IN.UUE", named ? "C:\\OUT.BIN" : "");
    // Whatever the run wrote must be inside the drive; clear it for the next input.
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(root, ec)) std::filesystem::remove_all(e.path(), ec);
    return 0;
}
