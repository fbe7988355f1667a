// One input file through the whole decoder: header parsing, dispatch, body decoders and the
// parts directory, in a private folder.  Boxes answer themselves (headless, on stderr; run
// with -close_fd_mask=3 to hide the console lines).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dos/dos.h>

#include "dosos.h"
#include "module.h"
#include "parvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    static char dir[] = "/tmp/parvel-fuzz-XXXXXX";
    if (!ready) {
        // Outputs go to drive C, a private folder; the host folder (libFuzzer's corpus) stays.
        if (mkdtemp(dir) == NULL)
            abort();
        std::string drives = std::string("C=") + dir + ";Z=/";
        setenv("OVARINE_DRIVES", drives.c_str(), 1);
        setenv("TMP", dir, 1);
        unsetenv("OVARINE_ANSWERS");
        dos_reset();
        if (_chdrive(3) != 0 || dos_chdir("C:\\") != 0)
            abort();
        module_init("PARVEL");
        ready = true;
    }
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (f == NULL)
        return 0;
    part *p = part_init(f);
    handleMessage(p, "text/plain", 0, 0);
    part_close(p);
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    return 0;
}
