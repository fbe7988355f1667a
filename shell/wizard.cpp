// The conversion wizard.
#include "shell.h"

void ProcessWizard(HWND) {}
