// Run::winmain stands alone so that programs using the seam without a WinMain (ovcon) link.
#include "internal.h"

#include <cstdio>

namespace win16_test {

int Run::winmain(const char *cmdline, int nCmdShow) {
    static char buf[1024];
    snprintf(buf, sizeof buf, "%s", cmdline ? cmdline : "");
    return WinMain(GetModuleHandle(nullptr), nullptr, buf, nCmdShow);
}

}  // namespace win16_test
