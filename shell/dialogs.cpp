// The three small input dialogs, the one file dialog of the shell, and the centring every shell
// dialog does when it is shown.
#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Offset of the extension within gszFilename as the file dialog reports it; GetName overwrites it
// on every call, after Cancel too.
int16_t gnFileExtension = 0;
int32_t glNewSize = 0;
int16_t iFoundName = 0;
char NameInDest[PATH_ROOM];
RECT stDesktop, stMainWindow;

// Callers pick a row by its place counted from 1, so a new row belongs at the end: the filter
// editor passes 8 for "*.flt".
const FileTypeFilter FileTypeFilters[] = {
    {"All Files (*.*)", "*.*"},
    {"OZT (*.OZT, *.UAA)", "*.ozt;*.uaa"},
    {"BTOA (*.B2A)", "*.b2a"},
    {"MIME (*.M, *.01)", "*.m;*.01"},
    {"SHIP (PART*)", "part*"},
    {"Options (*.INI)", "*.ini"},
    {"Description (*.DSC)", "*.dsc"},
    {"Filter (*.FLT)", "*.flt"},
    {"BinHex (*.H?X)", "*.hqx;*.hex;*.hcx"},
};

int16_t GetName(HWND hWnd, const char *szPrompt, DWORD dwFlags, int iOpenOrSave, int iFilter) {
    // The list the dialog takes: description and pattern, each ended by a terminator, the whole
    // ended by an empty text.
    char filters[512];
    size_t at = 0;
    for (const FileTypeFilter &t : FileTypeFilters) {
        const char *pair[2] = {t.description, t.pattern};
        for (const char *s : pair) {
            size_t n = strlen(s) + 1;
            // Stopping at equality keeps at no higher than 511, which leaves a byte for the
            // closing terminator.
            if (at + n >= sizeof filters) break;
            memcpy(filters + at, s, n);
            at += n;
        }
    }
    filters[at] = '\0';

    // The dialog shows whatever gszFilename holds as its first name, so without a found name the
    // text of an earlier call must be emptied.
    if (iFoundName == 1)
        snprintf(gszFilename, sizeof gszFilename, "%s", NameInDest);
    else
        gszFilename[0] = '\0';

    OPENFILENAME ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = filters;
    ofn.lpstrCustomFilter = nullptr;
    ofn.nFilterIndex = static_cast<DWORD>(iFilter);
    ofn.lpstrFile = gszFilename;
    ofn.nMaxFile = sizeof gszFilename;
    ofn.lpstrFileTitle = nullptr;
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = szPrompt;
    ofn.Flags = dwFlags;
    ofn.lpstrDefExt = "";
    ofn.lpfnHook = nullptr;
    ofn.lpTemplateName = nullptr;

    // Any value other than GETNAME_SAVE opens. Cancel and a dialog failure both come back as 0.
    BOOL result = iOpenOrSave == GETNAME_SAVE ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    gnFileExtension = static_cast<int16_t>(ofn.nFileExtension);
    return static_cast<int16_t>(result ? 1 : 0);
}

// Call this before showing a dialog: CenterDialog reads stDesktop, and while that is still zero
// the dialog lands partly off the top left of the screen.
void ResetPositionalStructures(HWND hWnd) {
    GetWindowRect(hWnd, &stMainWindow);
    GetWindowRect(GetDesktopWindow(), &stDesktop);
}

void CenterDialog(HWND hDlg) {
    RECT client;
    GetClientRect(hDlg, &client);
    // Half the desktop minus half the client area: 1920 and 400 wide give 960 - 200 = 760.
    int x = stDesktop.right / 2 - (client.right - client.left) / 2;
    int y = stDesktop.bottom / 2 - (client.bottom - client.top) / 2;
    // The flags make Windows ignore the null window and the zero width and height, so only the
    // position changes.
    SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Answers 0 or 1 when the message is dealt with and -1 when the dialog's own procedure must go on;
// a zero field or context skips the clearing or the help.
int CommonDialogMessage(HWND hDlg, UINT message, WPARAM wParam, int field, int context) {
    static int16_t iDialogHelp = 0;
    switch (message) {
    case WM_SHOWWINDOW: CenterDialog(hDlg); return TRUE;
    case WM_INITDIALOG:
        SetFocus(hDlg);
        if (field) SetDlgItemText(hDlg, field, "");
        return TRUE;
    case WM_COMMAND:
        // A button click has notification code 0 in the high word, so wParam equals the bare id;
        // edit notifications with a nonzero code do not match.
        if (context && wParam == IDC_HELP) {
            KeyHelp(hDlg, iDialogHelp, context);
            return FALSE;
        }
        return -1;
    default: return -1;
    }
}

BOOL CALLBACK USERDEFINEDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    int common = CommonDialogMessage(hDlg, message, wParam, IDC_SIZE, IDD_USERDEFINED);
    if (common >= 0) return common;
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        GetDlgItemText(hDlg, IDC_SIZE, gszBuffer, 20);
        // Conversion stops at the first non-digit: "12abc" gives 12, and no digits give 0. Cancel
        // stores 0 as well, so only the dialog result tells the two apart.
        glNewSize = static_cast<int32_t>(strtoll(gszBuffer, nullptr, 10));
        EndDialog(hDlg, 1);
    } else if (wParam == IDCANCEL) {
        glNewSize = 0;
        EndDialog(hDlg, 0);
    }
    return FALSE;
}

// room counts the terminator, so 60 takes 59 characters; Cancel leaves out as it was.
BOOL TextDialog(HWND hDlg, UINT message, WPARAM wParam, int field, int context, char *out, int room) {
    int common = CommonDialogMessage(hDlg, message, wParam, field, context);
    if (common >= 0) return common;
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        GetDlgItemText(hDlg, field, out, room);
        EndDialog(hDlg, 1);
    } else if (wParam == IDCANCEL) {
        EndDialog(hDlg, 0);
    }
    return FALSE;
}

// Dialogs 1200 and 1300: the text with OK, nothing with the second button (also Escape).
BOOL CALLBACK SUBJECTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    // The text lands in the shared gszBuffer, which the content and size dialogs also fill, so use
    // it before another dialog runs.
    return TextDialog(hDlg, message, wParam, IDC_SUBJECT, IDD_SUBJECT, gszBuffer, 60);
}

BOOL CALLBACK CONTENTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return TextDialog(hDlg, message, wParam, IDC_CONTENT, IDD_CONTENT, gszBuffer, 60);
}
