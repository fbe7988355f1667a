// Feeds arbitrary text to the BinHex decoder: format detection, header, forks and header file,
// all three forms.  The forks are written into a private drive C; an ending of the run (an error
// the decoder reports) returns here instead of exiting.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "dos/dos.h"

#include "modules/hoxl/hoxlcore.h"

static char dir[] = "/tmp/fuzz-hoxl-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The host folder stays as it is: libFuzzer reads the corpus from it.
    if (mkdtemp(dir) == NULL) abort();
    atexit([] { rmdir(dir); });
    std::string drives = std::string("C=") + dir;
    setenv("OVARINE_DRIVES", drives.c_str(), 1);
    dos_reset();
    if (_chdrive(3) != 0 || dos_chdir("C:\\") != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the stream's line-end handling and whether a name is given.
    bool crlf = data[0] & 1;
    const char *name = (data[0] & 2) ? "C:\\FUZZ" : "";
    FILE *f = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "r");
    if (f == NULL) return 0;
    jmp_buf env;
    hoxl_catch = &env;
    if (setjmp(env) == 0) {
        hoxl_reset();
        hoxl_input(f, crlf);
        setup_stream("fuzz.hqx", name);
        process_forks();
        forge_info();
        hoxl_end(0);
    }
    hoxl_catch = NULL;
    fclose(f);
    // Names from the header differ from run to run: leave nothing behind.
    dos_remove(files.f_data);
    dos_remove(files.f_rsrc);
    dos_remove(files.f_info);
    ifp = NULL;
    return 0;
}
