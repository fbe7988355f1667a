// Decoding from the clipboard and files dropped on the main window or named on the command line.
#include "shell.h"

char szDragFile[256];
int16_t iDoDrop = 0;
int16_t iDecodingFromClipboard = 0;

void DecodeFromClipboard(HWND) {}

void HandleDrop(HDROP hDrop, HWND) { DragFinish(hDrop); }

void DropDialog(HWND) {}
