// The private folder of a parvel fuzz target: drive C and TMP point into it, the current
// folder is C:\, and it is emptied after each input so every input starts from nothing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/dos.h"

#include "frame/module.h"

// Sets the folder up on the first call; returns its host path.
inline const char *fuzz_folder() {
    static char dir[] = "/tmp/parvel-fuzz-XXXXXX";
    static bool ready;
    if (!ready) {
        // Outputs go to drive C, a private folder; the host folder (libFuzzer's corpus) stays.
        if (mkdtemp(dir) == NULL) abort();
        std::string drives = std::string("C=") + dir + ";Z=/";
        setenv("OVARINE_DRIVES", drives.c_str(), 1);
        setenv("TMP", dir, 1);
        unsetenv("OVARINE_ANSWERS");
        dos_reset();
        if (_chdrive(3) != 0 || dos_chdir("C:\\") != 0) abort();
        module_init("PARVEL");
        ready = true;
    }
    return dir;
}

inline void empty_fuzz_folder() {
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(fuzz_folder(), ec))
        std::filesystem::remove_all(e.path(), ec);
}
