// Menu extensions: File-menu commands that run scripts, named by EXTENSION lines of the options
// file.
#include "shell.h"

#include <cstring>

OvarineExtension MenuExtensions[32];

void ClearExtensions() {
    for (OvarineExtension &e : MenuExtensions) {
        e.iExtensionUsed = 0;
        e.szMenuEntryText[0] = '\0';
        e.szScriptName[0] = '\0';
    }
}

void ReadExtension() {}

void HandleExtension(HWND, char *) {}
