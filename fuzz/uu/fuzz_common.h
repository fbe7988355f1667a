// A private drive C for the fuzz targets: the only drive, so no input reaches a real file.
#pragma once

#include "dos/dos.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string fuzz_drive() {
    static std::string root = [] {
        char tmpl[] = "/tmp/ovfuzz-uu-XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        std::string drives = std::string("C=") + tmpl;
        setenv("OVARINE_DRIVES", drives.c_str(), 1);
        setenv("TMP", "C:\\", 1);
        unsetenv("OVARINE_ANSWERS");
        unsetenv("OVCON_CHANNEL");
        // Boxes take their safe default instead of asking a terminal; progress lines go nowhere.
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout)) abort();
        if (chdir(tmpl) != 0) abort();
        dos_reset();
        return std::string(tmpl);
    }();
    return root;
}

inline void fuzz_write(const std::string &host, const uint8_t *data, size_t size) {
    FILE *f = fopen(host.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}
