// The command dispatch of the main window and help mode.  In help mode most commands show their
// help topic (their own id as context) instead of acting.
#include "shell.h"

#include <cstring>

// Nonzero while help mode waits for a command. DoCommand clears it once a topic or the no-help
// message has been shown, so the mode answers one pick. Extensions, the clipboard and the wizard
// run before it is tested and leave it set.
int16_t iHelpIsOn = 0;

// The meaning of data follows command: a topic id for HELP_CONTEXT, a pointer to the key text for
// HELP_PARTIALKEY, 0 where no argument is needed.
void ShowHelp(HWND hWnd, UINT command, DWORD_PTR data) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    WinHelp(hWnd, command == HELP_HELPONHELP ? nullptr : szHelpFile, command, data);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// Takes the flag by reference so that showing the topic also ends the mode the caller passed in.
void KeyHelp(HWND hWnd, int16_t &flag, int iPage) {
    ShowHelp(hWnd, HELP_CONTEXT, static_cast<DWORD_PTR>(iPage));
    flag = 0;
}

static bool IsPresetSize(int id) { return (id >= IDM_SIZE8K && id <= IDM_SIZE144MB) || id == IDM_NOSEGMENTATION; }

// Removes the marks of items first to last and marks item id.
static void MarkOneOf(HWND hWnd, int first, int last, int id) {
    HMENU hMenu = GetMenu(hWnd);
    // The ids from first to last must be consecutive. The marking comes after the clearing because
    // id may itself lie in the range.
    for (int i = first; i <= last; ++i) CheckMenuItem(hMenu, static_cast<UINT>(i), MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(hMenu, static_cast<UINT>(id), MF_BYCOMMAND | MF_CHECKED);
}

static void SetPresetSize(HWND hWnd, int id) {
    // The size group is cleared as one range, so exactly the chosen preset ends up marked in it.
    MarkOneOf(hWnd, IDM_SIZE8K, IDM_NOSEGMENTATION, id);
    iOptionsChanged = 1;
    iSizeIdentifier = static_cast<int16_t>(id);
    iUserDefined = 0;
    lSegmentSize = PresetBytes(id);
}

static void UserDefinedSize(HWND hWnd) {
    ResetPositionalStructures(hWnd);
    // Any result but 1 keeps the old size, mark and iOptionsChanged; the positional structures
    // have been reset by then all the same.
    if (DialogBox(ghInstance, MAKEINTRESOURCE(IDD_USERDEFINED), hWnd, USERDEFINEDDLGPROC) != 1) return;
    lSegmentSize = glNewSize;
    // This id is stored whatever size was entered, so iSizeIdentifier tells the size only while
    // iUserDefined is 0; here lSegmentSize holds it.
    iSizeIdentifier = IDM_SIZE8K;
    iUserDefined = 1;
    MarkOneOf(hWnd, IDM_SIZE8K, IDM_NOSEGMENTATION, IDM_USERDEFINED);
    iOptionsChanged = 1;
}

static void SetShowMode(HWND hWnd, int id) {
    // Indexed by distance from IDM_HIDDEN, so the order must follow the menu ids: IDM_HIDDEN + 2
    // gives SW_SHOWNA. An id outside the four would read past the table; DoCommand passes just
    // those four.
    static const int16_t modes[] = {SW_HIDE, SW_SHOWMINNOACTIVE, SW_SHOWNA, SW_SHOWNORMAL};
    MarkOneOf(hWnd, IDM_HIDDEN, IDM_FOREGROUND, id);
    iShowMode = modes[id - IDM_HIDDEN];
    iOptionsChanged = 1;
}

// The flag behind each toggle command.
static int16_t *ToggleFlag(int id) {
    // Returning the address lets DoCommand treat all toggles alike; nullptr tells it that id is no
    // toggle.
    switch (id) {
    case IDM_OZTFULLPATH: return &iOZTFullPathSpecification;
    case IDM_OZTTABLES: return &iOZTUseTables;
    case IDM_SHIPFASTMODE: return &iSHIPFastMode;
    case IDM_MIMESUBJECT: return &iMIMEIncludeSubject;
    case IDM_MIMEDESCRIPTION: return &iMIMEIncludeDescription;
    case IDM_MIMECONTENTTYPE: return &iMIMESetContentType;
    case IDM_MIMEQF: return &iMIMEQF;
    case IDM_SHIPQF: return &iSHIPQF;
    case IDM_QUICKTERMINATION: return &iQuickTermination;
    case IDM_UNIXLINES: return &iUnixLineTermination;
    case IDM_CONFIRMOVERWRITES: return &iConfirmOverwrites;
    case IDM_AUTOSAVE: return &iAutoSaveOptions;
    case IDM_AUTOWIZARD: return &iAutoWizard;
    default: return nullptr;
    }
}

static void SaveOptionsAs(HWND hWnd) {
    // A cancelled dialog returns here, so unsaved changes stay flagged.
    if (!GetName(hWnd, "Save Options As", OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, GETNAME_SAVE, 6)) return;
    iOptionsChanged = 0;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SaveOptions(hWnd, gszFilename);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

static void LoadOptionsFrom(HWND hWnd) {
    if (!GetName(hWnd, "Load Options", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, GETNAME_OPEN, 6))
        return;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    LoadOptions(hWnd, gszFilename);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Cleared after the load, so a change flagged while the options are being read does not count
    // as unsaved.
    iOptionsChanged = 0;
}

static void SaveStandardOptions(HWND hWnd) {
    iOptionsChanged = 0;
    // gszBuffer carries the path to SaveOptions and must not be reused in between.
    OptionsFilePath(gszBuffer);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SaveOptions(hWnd, gszBuffer);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// The order of tests matters: commands exempt from help mode, then help mode, then preset sizes,
// named commands and toggles. An id that none of them claims opens the help contents.
void DoCommand(HWND hWnd, int id) {
    // Commands that act whatever the help mode.
    if (id >= IDM_EXTENSION && id - IDM_EXTENSION < MAX_EXTENSIONS) {
        // IDM_EXTENSION + 2 selects slot 2; an unused slot is ignored.
        OvarineExtension &slot = MenuExtensions[id - IDM_EXTENSION];
        if (slot.iExtensionUsed) HandleExtension(hWnd, slot.szScriptName);
        return;
    }
    switch (id) {
    case IDM_CLIPBOARD: DecodeFromClipboard(hWnd); return;
    case IDM_WIZARD: {
        // Whatever segment size the wizard sets is undone afterwards, so the user's own choice
        // survives the run.
        int32_t kept = lSegmentSize;
        ProcessWizard(hWnd);
        lSegmentSize = kept;
        return;
    }
    default: break;
    }

    // A pending dropped file makes the module commands, Split and Join act even in help mode.
    bool module = (id >= IDM_UUENCODE && id <= IDM_JOIN) || id == IDM_BINHEXDECODE;
    // DropDialog holds iDoDrop at 1 only during its SendMessage, which returns after the command
    // has run. A drop let through here leaves help mode on.
    if (iHelpIsOn && !(module && iDoDrop)) {
        // The preset sizes share one topic, filed under IDM_SIZE8K.
        if (IsPresetSize(id)) {
            KeyHelp(hWnd, iHelpIsOn, IDM_SIZE8K);
            return;
        }
        if (id == IDM_SHIPQF) {
            KeyHelp(hWnd, iHelpIsOn, IDM_MIMEQF);
            return;
        }
        // These ranges rely on the numeric order of the ids: a command added inside one needs a
        // help topic under its own id.
        if (module || id == IDM_EXIT || id == IDM_APPLYFILTER || (id >= IDM_USERDEFINED && id <= IDM_HELPUSING) ||
            (id >= IDM_HIDDEN && id <= IDM_SHIPFASTMODE) || (id >= IDM_MIMESUBJECT && id <= IDM_MIMECONTENTTYPE) ||
            (id >= IDM_AUTOWIZARD && id <= IDM_OZTTABLES) || id == IDM_SAVEOPTIONS) {
            KeyHelp(hWnd, iHelpIsOn, id);
            return;
        }
        // The command is not carried out, yet help mode ends.
        iHelpIsOn = 0;
        ResMessageBox(hWnd, IDS_NO_HELP, "");
        return;
    }

    if (IsPresetSize(id)) {
        SetPresetSize(hWnd, id);
        return;
    }
    switch (id) {
    case IDM_UUENCODE:
    case IDM_UUDECODE:
    case IDM_MIMEENCODE:
    case IDM_MIMEDECODE:
    case IDM_SHIPENCODE:
    case IDM_SHIPDECODE:
    case IDM_BTOAENCODE:
    case IDM_BTOADECODE:
    case IDM_BINHEXDECODE: LaunchCommand(hWnd, id); return;
    case IDM_SPLIT: SplitFile(hWnd); return;
    case IDM_JOIN: JoinFile(hWnd); return;
    case IDM_APPLYFILTER: ApplyFilter(hWnd); return;
    case IDM_EXIT: SendMessage(hWnd, WM_CLOSE, 0, 0); return;
    case IDM_USERDEFINED: UserDefinedSize(hWnd); return;
    case IDM_SAVEOPTIONSAS: SaveOptionsAs(hWnd); return;
    case IDM_LOADOPTIONS: LoadOptionsFrom(hWnd); return;
    case IDM_SAVEOPTIONS: SaveStandardOptions(hWnd); return;
    case IDM_HELPCONTENTS: ShowHelp(hWnd, HELP_CONTENTS, 0); return;
    case IDM_HELPSEARCH: ShowHelp(hWnd, HELP_PARTIALKEY, reinterpret_cast<DWORD_PTR>("")); return;
    case IDM_HELPINDEX: ShowHelp(hWnd, HELP_CONTEXT, HELP_INDEX_CONTEXT); return;
    case IDM_HELPUSING: ShowHelp(hWnd, HELP_HELPONHELP, 0); return;
    case IDM_HIDDEN:
    case IDM_MINIMIZED:
    case IDM_BACKGROUND:
    case IDM_FOREGROUND: SetShowMode(hWnd, id); return;
    default: break;
    }
    // Only ids that no case above took get here, so a new toggle needs just an entry in
    // ToggleFlag, provided help mode knows its id.
    if (int16_t *flag = ToggleFlag(id)) {
        HangleToggle(hWnd, *flag, id);
        iOptionsChanged = 1;
        return;
    }
    ShowHelp(hWnd, HELP_CONTENTS, 0);
}
