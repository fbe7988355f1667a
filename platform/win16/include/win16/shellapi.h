// Files dropped on a window: WM_DROPFILES carries an HDROP in wParam.
#pragma once

#include "win16/windows.h"

void DragAcceptFiles(HWND hWnd, BOOL accept);
// index 0xFFFF: answers the number of files.  Otherwise copies the file's DOS path (at most
// size - 1 characters) and answers its length; buf NULL answers the length only.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buf, UINT size);
BOOL DragQueryPoint(HDROP drop, LPPOINT pt);
void DragFinish(HDROP drop);
