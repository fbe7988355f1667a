// Decodes arbitrary text as one ship decoder input, in a scratch folder emptied after every run.

#include "modules/ship/tavrix.h"

#include "dos/dos.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

static fs::path scratch;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/tmp/fuzz_tavrix-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    scratch = fs::path(tmpl) / "c";
    fs::create_directories(scratch / "WORK");
    std::string drives = "C=" + scratch.string();
    setenv("OVARINE_DRIVES", drives.c_str(), 1);
    unsetenv("OVARINE_ANSWERS");
    if (!freopen("/dev/null", "r", stdin)) abort();  // boxes take their default answer
    fs::current_path(scratch / "WORK");
    dos_reset();
    module_init("TAVRIX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fopen((scratch / "INPUT").c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
    // The first byte picks a destination file or the ship lines' own names.
    bool dest = size && (data[0] & 1);
    snprintf(destination_name, sizeof destination_name, "%s", dest ? "C:\\OUT" : "");
    snprintf(xflist[0], sizeof xflist[0], "C:\\INPUT");
    confirmo = 0;
    tavrix(1);
    for (auto &e : fs::directory_iterator(scratch / "WORK")) fs::remove_all(e.path());
    // nothing may be written beside the folder the decoder works in
    for (auto &e : fs::directory_iterator(scratch)) {
        std::string n = e.path().filename().string();
        if (n != "WORK" && n != "INPUT" && n != "OUT") abort();
    }
    fs::remove(scratch / "OUT");
    return 0;
}
