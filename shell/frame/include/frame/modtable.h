// The programs the shell starts, the nine modules and our btoa encoder: one row each, read by the
// shell (what it starts, the form of the command file it writes), by the installer (what it
// moves) and by every module (its caption and how it reads its command file).
#pragma once

#include "cmdfile.h"  // CommandFileForm

// In the order the installer moves them.
enum ModuleName {
    MODULE_FENX,
    MODULE_BTOA,
    MODULE_MIME,
    MODULE_PARVEL,
    MODULE_SHIP,
    MODULE_TAVRIX,
    MODULE_OZT,
    MODULE_HOXL,
    MODULE_EKH,
    MODULE_FILTER,
    MODULE_COUNT
};

// What the shell, the installer and the module's start need of a program.
struct ModuleRow {
    // The file in the module folder.  The build names the program without ".exe", the
    // distribution carries it as ".ex_" (the build's list of them: OVARINE_MODULES).
    const char *program;
    const char *tag;       // of the caption "Ovarine [TAG]"
    CommandFileForm form;  // the token form is read by tokens, the line forms by lines
    bool keeps_file;       // the command file stays where it is after reading
    bool banner_late;      // the banner comes after the command file is read
    int cannot_open;       // exit status when the command file cannot be opened, or MODULE_GOES_ON
};
enum { MODULE_GOES_ON = -1 };

// Indexed by ModuleName.
extern const ModuleRow module_table[];
