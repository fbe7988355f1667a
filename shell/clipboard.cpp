// Decoding from the clipboard and files dropped on the main window or named on the command line.
#include "shell.h"

#include "dos/dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char szDragFile[PATH_ROOM];
int16_t iDoDrop = 0;
int16_t iDecodingFromClipboard = 0;
int16_t iEntrySelected = -1;

const char szClipFile[] = "C:\\CLIP";

// The drop dialog's list, in this order, and the command each entry starts.
const DropOperation DropOperations[DROP_OPERATIONS] = {
    {"UUEncode", IDM_UUENCODE},          {"UUDecode", IDM_UUDECODE},
    {"MIME-Encode", IDM_MIMEENCODE},     {"MIME-Decode", IDM_MIMEDECODE},
    {"SHIP-Encode", IDM_SHIPENCODE},     {"SHIP-Decode", IDM_SHIPDECODE},
    {"BTOA-Encode", IDM_BTOAENCODE},     {"BTOA-Decode", IDM_BTOADECODE},
    {"BinHex-Decode", IDM_BINHEXDECODE}, {"Apply A Filter To", IDM_APPLYFILTER},
};

void DecodeFromClipboard(HWND hWnd) {
    if (!IsClipboardFormatAvailable(CF_TEXT)) {
        MessageBox(hWnd, "There is no data in the clipboard suitable for decoding.", szAppName, MB_ICONSTOP);
        return;
    }
    if (!OpenClipboard(hWnd)) return;
    HANDLE hText = GetClipboardData(CF_TEXT);
    const char *text = hText ? static_cast<const char *>(GlobalLock(hText)) : nullptr;
    size_t size = text ? GlobalSize(hText) : 0;
    char *copy = text ? static_cast<char *>(malloc(size + 1)) : nullptr;
    size_t length = 0;
    if (copy) {
        memcpy(copy, text, size);
        copy[size] = '\0';
        length = strnlen(copy, size);
    }
    if (text) GlobalUnlock(hText);
    CloseClipboard();
    if (!copy) return;

    // A file cut short by a full disk would decode as damaged data: it counts as not created,
    // and the one a decoder may still be reading stays as it was.
    FILE *f = dos_output_open(szClipFile, "wb");
    bool written = false;
    if (f && fwrite(copy, 1, length, f) == length)
        written = dos_output_commit(f) == 0;
    else if (f)
        dos_output_discard(f);
    free(copy);
    if (!written) {
        MessageBox(hWnd, "The temporary clipboard storage file could not be created.", szAppName, MB_ICONSTOP);
        return;
    }

    iDecodingFromClipboard = 1;
    if (iAutoWizard == 1) {
        PostMessage(hWnd, WM_COMMAND, IDM_WIZARD, 0);
    } else {
        MessageBox(hWnd,
                   "The contents of the clipboard have been prepared for decoding.  To begin the decoding process, "
                   "select the appropriate decoding option from the \"File\" menu.",
                   szAppName, MB_ICONINFORMATION);
    }
}

BOOL CALLBACK DRAGDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    int common = CommonDialogMessage(hDlg, message, wParam, 0, IDD_DROP);
    if (message == WM_INITDIALOG) {
        for (const DropOperation &op : DropOperations)
            SendDlgItemMessage(hDlg, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(op.text));
        SetDlgItemText(hDlg, IDC_DROPFILE, szDragFile);
        iEntrySelected = -1;
    }
    if (common >= 0) return common;
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        EndDialog(hDlg, iEntrySelected);
    } else if (wParam == IDCANCEL) {
        EndDialog(hDlg, -1);
    } else if (wParam == IDC_DROPLIST && HIWORD(lParam) == CBN_SELENDOK) {
        iEntrySelected = static_cast<int16_t>(SendDlgItemMessage(hDlg, IDC_DROPLIST, CB_GETCURSEL, 0, 0));
    }
    return FALSE;
}

void DropDialog(HWND hWnd) {
    ResetPositionalStructures(hWnd);
    int choice = DialogBox(ghInstance, MAKEINTRESOURCE(IDD_DROP), hWnd, DRAGDLGPROC);
    if (choice < 0 || choice >= DROP_OPERATIONS) return;
    iDoDrop = 1;
    SendMessage(hWnd, WM_COMMAND, static_cast<WPARAM>(DropOperations[choice].command), 0);
    // A command that took no source (Apply Filter, a Split without a segment size, MIME-Decode
    // with a clipboard file pending) would leave the drop to whichever command came next.
    iDoDrop = 0;
}

void HandleDrop(HDROP hDrop, HWND hWnd) {
    UINT count = DragQueryFile(hDrop, 0xFFFF, nullptr, 0);
    if (count > 1) {
        MessageBox(hWnd, "Sorry, only one file at a time\nmay be dropped on Ovarine.", szAppName, MB_ICONEXCLAMATION);
    } else if (count == 1) {
        char szPath[DOS_MAX_PATH + 1];
        UINT length = DragQueryFile(hDrop, 0, szPath, sizeof szPath);
        // A path cut to fit would name another file.
        if (length > 254 || DragQueryFile(hDrop, 0, nullptr, 0) > 254) {
            ResMessageBox(hWnd, IDS_SOURCE_OPEN, szPath);
        } else {
            snprintf(szDragFile, sizeof szDragFile, "%.254s", szPath);
            DropDialog(hWnd);
        }
    }
    DragFinish(hDrop);
}
