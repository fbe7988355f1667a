// Menu extensions: File-menu commands that run scripts, named by EXTENSION lines of the options
// file; and the interpreter of the script language, one line at a time.
#include "shell.h"

#include "dos/dos.h"
#include "frame/helpers.h"

#include <cstdio>
#include <cstring>

OvarineExtension MenuExtensions[MAX_EXTENSIONS];
static int16_t addedsep = 0;

char szTemplate[TEMPLATE_ROOM];
char yestext[255];
char notext[256];
int16_t iMode = SW_SHOWNORMAL;
char info[255];

static const char szCancelWord[] = "CANCELOVARINESCRIPT";
static const char szPlaceholder[] = "%RESPONSE";

// Where the next placeholder is looked for.  An answer the user gave is taken as it stands: a
// "%RESPONSE" typed into it is no placeholder of the script, so the search goes on behind it.
static size_t iNextFill = 0;

void ClearExtensions() {
    for (OvarineExtension &e : MenuExtensions) {
        e.iExtensionUsed = 0;
        e.szMenuEntryText[0] = '\0';
        e.szScriptName[0] = '\0';
    }
    // A fresh start has a fresh File menu, without our separator.
    addedsep = 0;
}

static void RemoveLineEnds(char *s) {
    strrpl(s, "\n", "", -1);
    strrpl(s, "\r", "", -1);
}

// A copy cut to the room of its buffer.
static void CopyText(char *to, size_t room, const char *from) {
    size_t n = strlen(from);
    if (n >= room) n = room - 1;
    memcpy(to, from, n);
    to[n] = '\0';
}

void InsertExtension(const char *szText, const char *szScript) {
    int k = 0;
    while (k < MAX_EXTENSIONS && MenuExtensions[k].iExtensionUsed) ++k;
    if (k == MAX_EXTENSIONS) {
        MessageBox(ghWnd, "The maximum number of extensions has been reached.", szAppName, MB_ICONEXCLAMATION);
        return;
    }
    OvarineExtension &slot = MenuExtensions[k];
    slot.iExtensionUsed = 1;
    // The field keeps what fits; the menu item shows the whole text.  A script path from the
    // options file always fits: the line it comes from is shorter than the field.
    CopyText(slot.szMenuEntryText, sizeof slot.szMenuEntryText, szText);
    CopyText(slot.szScriptName, sizeof slot.szScriptName, szScript);

    HMENU hFile = GetSubMenu(GetMenu(ghWnd), 0);
    if (!addedsep) {
        AppendMenu(hFile, MF_SEPARATOR, 0, nullptr);
        addedsep = 1;
    }
    AppendMenu(hFile, MF_STRING, static_cast<UINT>(IDM_EXTENSION + k), szText);
    DrawMenuBar(ghWnd);
}

void ReadExtension() {
    static const char *const keys[] = {"EXTENSION = ", "EXTENSION= ", "EXTENSION =", "EXTENSION="};
    for (const char *key : keys) strrpl(gszBuffer, key, "", -1);
    char *comma = strchr(gszBuffer, ',');
    if (!comma) {
        MessageBox(ghWnd, "An invalid EXTENSION command format discovered in the initialization file.", szAppName,
                   MB_ICONEXCLAMATION);
        return;
    }
    char szScript[sizeof gszBuffer];
    CopyText(szScript, sizeof szScript, comma + 1);
    RemoveLineEnds(gszBuffer);
    *strchr(gszBuffer, ',') = '\0';
    InsertExtension(gszBuffer, szScript);
}

void HandleExtension(HWND hWnd, char *szScript) {
    iMode = iShowMode;
    strrpl(szScript, " ", "", -1);
    RemoveLineEnds(szScript);
    szTemplate[0] = '\0';
    yestext[0] = '\0';
    notext[0] = '\0';
    iNextFill = 0;

    if (FILE *f = dos_fopen_file(szScript, "r")) {
        while (fgets(gszBuffer, sizeof gszBuffer - 1, f))
            if (ParseCommand(hWnd) == -1) break;
        fclose(f);
    }
    iMode = iShowMode;
}

// The command's text: the line without any occurrence of the keyword and without line ends.
static char *CommandText(const char *szKeyword) {
    strrpl(gszBuffer, szKeyword, "", -1);
    RemoveLineEnds(gszBuffer);
    return gszBuffer;
}

// Fills the next placeholder with the answer; none left drops it.  Script texts (SET YES, SET
// NO) may bring placeholders of their own, which come next; a user's answer is literal.  An
// answer that would take the template past its room stops the script (-1): a cut answer would
// start the program on something the user did not choose.
static int16_t FillPlaceholder(const char *szAnswer, bool literal) {
    char *at = strstr(szTemplate + iNextFill, szPlaceholder);
    if (!at) return 0;
    size_t n = strlen(szAnswer);
    if (strlen(szTemplate) - strlen(szPlaceholder) + n > sizeof szTemplate - 1) return -1;
    strrpl(at, szPlaceholder, szAnswer, 1);
    iNextFill = static_cast<size_t>(at - szTemplate) + (literal ? n : 0);
    return 0;
}

static void SetDisplayMode() {
    static const struct {
        const char *word;
        int16_t mode;
    } modes[] = {
        {"HIDDEN", SW_HIDE},
        {"MINIMIZED", SW_SHOWMINNOACTIVE},
        {"BACKGROUND", SW_SHOWNA},
        {"FOREGROUNG", SW_SHOWNORMAL},
    };
    AnsiUpper(gszBuffer);
    for (const auto &m : modes)
        if (strstr(gszBuffer, m.word)) iMode = m.mode;
}

static void Go(HWND hWnd) {
    // No shell sees the template: WinExec splits it into words and starts the first one, so an
    // answer can add words but never turns into another command.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    UINT result = WinExec(szTemplate, static_cast<UINT>(iMode));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (result <= 31) ResMessageBox(hWnd, IDS_EXEC_ERROR, "");
}

int16_t ParseCommand(HWND hWnd) {
    if (gszBuffer[0] == '\'') return 0;
    if (strstr(gszBuffer, "SET TEMPLATE ")) {
        CopyText(szTemplate, sizeof szTemplate, CommandText("SET TEMPLATE "));
        iNextFill = 0;
        return 0;
    }
    if (strstr(gszBuffer, "SET DISPLAY MODE ")) {
        SetDisplayMode();
        return 0;
    }
    if (strstr(gszBuffer, "ASK YN ")) {
        int answer = MessageBox(hWnd, CommandText("ASK YN "), szAppName, MB_YESNO | MB_ICONQUESTION);
        const char *text = answer == IDYES ? yestext : notext;
        if (strstr(text, szCancelWord)) return -1;
        return FillPlaceholder(text, false);
    }
    if (strstr(gszBuffer, "ASK CONTINUE ")) {
        if (MessageBox(hWnd, CommandText("ASK CONTINUE "), szAppName, MB_YESNO | MB_ICONQUESTION) != IDYES) return -1;
        return 0;
    }
    if (strstr(gszBuffer, "TELL ")) {
        MessageBox(hWnd, CommandText("TELL "), szAppName, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (strstr(gszBuffer, "ASK INPUT FILE ")) {
        if (!GetName(hWnd, CommandText("ASK INPUT FILE "), OFN_SET_SOURCE, GETNAME_OPEN, 1)) return -1;
        return FillPlaceholder(gszFilename, true);
    }
    if (strstr(gszBuffer, "ASK OUTPUT FILE ")) {
        if (!GetName(hWnd, CommandText("ASK OUTPUT FILE "), OFN_SET_SCRIPT_OUTPUT, GETNAME_SAVE, 1)) return -1;
        return FillPlaceholder(gszFilename, true);
    }
    static const struct {
        const char *abort, *set;
        char *text;
        size_t room;
    } answers[] = {
        {"SET YES ABORT", "SET YES ", yestext, sizeof yestext},
        {"SET NO ABORT", "SET NO ", notext, sizeof notext},
    };
    for (const auto &a : answers) {
        if (strstr(gszBuffer, a.abort)) {
            CopyText(a.text, a.room, szCancelWord);
            return 0;
        }
        if (strstr(gszBuffer, a.set)) {
            CopyText(a.text, a.room, CommandText(a.set));
            return 0;
        }
    }
    if (strncmp(gszBuffer, "GO", 2) == 0) {
        Go(hWnd);
        return 0;
    }
    if (strstr(gszBuffer, "ASK INFORMATION ")) {
        CommandText("ASK INFORMATION ");  // the question, for the dialog
        ResetPositionalStructures(hWnd);
        int answer = DialogBox(ghInstance, MAKEINTRESOURCE(IDD_INFORMATION), hWnd, INFORMATIONDLGPROC);
        return FillPlaceholder(answer == 1 ? info : "", true);
    }
    return 0;
}

BOOL CALLBACK INFORMATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    BOOL result = TextDialog(hDlg, message, wParam, IDC_INFORMATION_ANSWER, 0, info, sizeof info - 1);
    if (message == WM_INITDIALOG) SetDlgItemText(hDlg, IDC_INFORMATION_QUESTION, gszBuffer);
    return result;
}
