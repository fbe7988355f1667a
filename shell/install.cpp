// Installer mode: the program started as install.exe installs the system.
#include "shell.h"

#include <cstring>

bool IsInstaller(const char *szPath) {
    return strstr(szPath, "INSTALL.EXE") || strstr(szPath, "install.exe") || strstr(szPath, "Install.exe");
}

void RunInstaller(HWND hWnd) {
    DestroyWindow(hWnd);
}
