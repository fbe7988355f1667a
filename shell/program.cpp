// The program OVARINE.  Its code is the shell library; the Win16 layer's main() calls WinMain.
#include "shell.h"

// Makes the linker take WinMain from the library before it meets the layer's main().
[[gnu::used]] static int(PASCAL *const kEntry)(HINSTANCE, HINSTANCE, LPSTR, int) = WinMain;
