// The common open and save dialogs.
#pragma once

#include "win16/windows.h"

enum : DWORD {
    OFN_READONLY = 0x00000001L,
    OFN_OVERWRITEPROMPT = 0x00000002L,
    OFN_HIDEREADONLY = 0x00000004L,
    OFN_NOCHANGEDIR = 0x00000008L,
    OFN_SHOWHELP = 0x00000010L,
    OFN_ENABLEHOOK = 0x00000020L,
    OFN_ENABLETEMPLATE = 0x00000040L,
    OFN_ENABLETEMPLATEHANDLE = 0x00000080L,
    OFN_NOVALIDATE = 0x00000100L,
    OFN_ALLOWMULTISELECT = 0x00000200L,
    OFN_EXTENSIONDIFFERENT = 0x00000400L,
    OFN_PATHMUSTEXIST = 0x00000800L,
    OFN_FILEMUSTEXIST = 0x00001000L,
    OFN_CREATEPROMPT = 0x00002000L,
    OFN_SHAREAWARE = 0x00004000L,
    OFN_NOREADONLYRETURN = 0x00008000L,
    OFN_NOTESTFILECREATE = 0x00010000L,
};

typedef UINT (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// lpstrFilter: pairs of texts (description, patterns separated by ';'), each ended by a NUL,
// the list ended by an empty text.  nFilterIndex counts from 1.  On success lpstrFile holds the
// chosen file as a DOS path, nFileOffset the offset of its name and nFileExtension the offset
// of its extension (of the terminator when it has none).
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
typedef OPENFILENAME *LPOPENFILENAME;

BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
DWORD CommDlgExtendedError();
