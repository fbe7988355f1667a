// The shell's globals and the functions its source files share.  One instance of everything:
// the shell is one window driven by one message loop.
#pragma once

#include <cstdint>
#include <cstdio>

#include "win16/windows.h"
#include "win16/commdlg.h"
#include "win16/shellapi.h"
#include "resource.h"
#include "shell_limits.h"

// ---- start-up, main window, status display (main.cpp) ----
// The window class, and the caption of the shell's own boxes.
extern const char szAppName[];
extern const char szHelpFile[];  // the help file WinHelp opens
extern HINSTANCE ghInstance;
extern HWND ghWnd;
extern HCURSOR ghHelpCursor;
extern HACCEL ghAccel;
extern char szModuleName[PATH_ROOM];
extern char gszFilename[PATH_ROOM];
extern char gszServerPath[PATH_ROOM];
extern char gszBuffer[PATH_ROOM];
extern int16_t iOptionsChanged;

extern int32_t lTotalConversions;
extern int32_t lActionsInProgress;
extern int32_t lFilesUUEncoded, lFilesSHIPEncoded, lFilesBTOAEncoded, lFilesMIMEEncoded;
extern int32_t lFilesSplit, lFilesHOXLDecoded;
extern int32_t lFilesUUDecoded, lFilesSHIPDecoded, lFilesBTOADecoded, lFilesMIMEDecoded;
extern int32_t lFilesJoined;

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);
LRESULT CALLBACK MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void ResMessageBox(HWND hWnd, int iIndex, const char *szAdd);
int ResYNMessageBox(HWND hWnd, int iIndex, const char *szAdd);
// The standard options file: the Windows folder and "OVARINE.INI", into out (PATH_ROOM bytes).
void OptionsFilePath(char *out);
void OptionsPathIn(const char *windows, char *out);
// The two sentences below the counters (at most 127 characters each).
void TotalSentence(char *out, int room);
void ProgressSentence(char *out, int room);

// ---- menu commands and help mode (commands.cpp) ----
extern int16_t iHelpIsOn;
void KeyHelp(HWND hWnd, int16_t &flag, int iPage);
void DoCommand(HWND hWnd, int id);
// Hourglass around one call of the help viewer.
void ShowHelp(HWND hWnd, UINT command, DWORD_PTR data);

// ---- options file (options.cpp) ----
extern int16_t iAutoSaveOptions, iQuickTermination, iShowMode, iUnixLineTermination;
extern int16_t iConfirmOverwrites, iOZTFullPathSpecification, iOZTUseTables;
extern int16_t iMIMEIncludeSubject, iMIMEIncludeDescription, iMIMESetContentType, iMIMEQF;
extern int16_t iAutoWizard, iSHIPFastMode, iSHIPQF;
extern int32_t lSegmentSize;
extern int16_t iSizeIdentifier, iUserDefined;

struct PresetSize {
    int16_t id;
    const char *text;
    int32_t bytes;
};
extern const PresetSize PresetSegmentSizes[];
int32_t PresetBytes(int id);

void SaveOptions(HWND hWnd, const char *szFile);
void LoadOptions(HWND hWnd, const char *szFile);
void ParseString();
void MangleBuffer();
void HangleToggle(HWND hWnd, int16_t &flag, int item);
void ResetCheckMarks(HWND hWnd);

// ---- input dialogs and the file dialog (dialogs.cpp) ----
extern int16_t gnFileExtension;
extern int32_t glNewSize;
extern int16_t iFoundName;
extern char NameInDest[PATH_ROOM];
extern RECT stDesktop, stMainWindow;

struct FileTypeFilter {
    const char *description;
    const char *pattern;
};
extern const FileTypeFilter FileTypeFilters[];

enum : DWORD {
    OFN_SET_SOURCE = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
    OFN_SET_ENCODE_DEST = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE,
    OFN_SET_DEST = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
    OFN_SET_SCRIPT_OUTPUT = OFN_HIDEREADONLY,
};
enum { GETNAME_OPEN = 0, GETNAME_SAVE = 1 };

int16_t GetName(HWND hWnd, const char *szPrompt, DWORD dwFlags, int iOpenOrSave, int iFilter);
void ResetPositionalStructures(HWND hWnd);
void CenterDialog(HWND hDlg);
// The prologue every shell dialog shares: centred when shown; on opening the focus and an empty
// `field` (0: none; the caller fills the rest after it); the Help button shows topic `context`
// (0: the dialog has none).  Returns -1 when the message is not one of them.
int CommonDialogMessage(HWND hDlg, UINT message, WPARAM wParam, int field, int context);
// A dialog of one text field after that prologue: OK keeps the field in out (room bytes) and ends
// with 1; Cancel ends with 0.
BOOL TextDialog(HWND hDlg, UINT message, WPARAM wParam, int field, int context, char *out, int room);
BOOL CALLBACK USERDEFINEDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SUBJECTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK CONTENTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// ---- file helpers (files.cpp) ----
// The shell's own existence test: 1 or 0.
int FileExists(const char *name);
// The copy of a move (the installer's frmove, the wizard's sfrmove): in to out, an output of
// dos_output_open, which is put under its name only when every byte was read and written (else
// dropped: what was under the name stays); in is closed.  A move deletes its source only after
// COPY_DONE: every byte is then known to be in the target.
enum { COPY_DONE, COPY_WRITE_FAILED, COPY_READ_FAILED };
int CopyStream(FILE *in, FILE *out);

// ---- module launch (launch.cpp) ----
// Commands 1 to 8 and 63: the source and destination dialogs, the command file and the start.
void LaunchCommand(HWND hWnd, int id);

// ---- split and join (splitjoin.cpp) ----
void SplitFile(HWND hWnd);
void JoinFile(HWND hWnd);

// ---- clipboard and dropped files (clipboard.cpp) ----
extern char szDragFile[PATH_ROOM];
extern int16_t iDoDrop;
extern int16_t iDecodingFromClipboard;
extern int16_t iEntrySelected;
// Where Decode From Clipboard puts the clipboard text for the decoders.
extern const char szClipFile[];
struct DropOperation {
    const char *text;
    int16_t command;
};
enum { DROP_OPERATIONS = 10 };
extern const DropOperation DropOperations[DROP_OPERATIONS];
void DecodeFromClipboard(HWND hWnd);
void HandleDrop(HDROP hDrop, HWND hWnd);
BOOL CALLBACK DRAGDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The drop dialog for the file in szDragFile and the command it chose.
void DropDialog(HWND hWnd);

// ---- filter editor (filteredit.cpp) ----
// Dialog 1400 and its controls.
enum {
    IDD_FILTER = 1400,
    IDC_FILTER_START = 1401,
    IDC_FILTER_END = 1402,
    IDC_FILTER_START_INSTANCE = 1403,
    IDC_FILTER_END_INSTANCE = 1404,
    IDC_FILTER_DESCRIPTION = 1405,
    IDC_LOADFILTER = 1107,
    IDC_SAVEFILTER = 1108,
};
// Dialog 1400: 1 with the filter option lines in szCmdLine (OK), else 0.
BOOL CALLBACK FILTERDODLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// Command 60: the filter, the segments and the output, then the segment filter module.
void ApplyFilter(HWND hWnd);

// ---- conversion wizard (wizard.cpp) ----
void ProcessWizard(HWND hWnd);

// ---- menu extensions (extensions.cpp) ----
struct OvarineExtension {
    char szMenuEntryText[MENU_TEXT_ROOM];
    char szScriptName[SCRIPT_NAME_ROOM];
    int16_t iExtensionUsed;
};
extern OvarineExtension MenuExtensions[MAX_EXTENSIONS];
void ClearExtensions();
// The EXTENSION line in gszBuffer.
void ReadExtension();
void InsertExtension(const char *szText, const char *szScript);
void HandleExtension(HWND hWnd, char *szScript);

// ---- script language (extensions.cpp) ----
enum {
    IDD_INFORMATION = 1800,
    IDC_INFORMATION_ANSWER = 1801,
    IDC_INFORMATION_QUESTION = 1802,
};
extern char szTemplate[TEMPLATE_ROOM];
extern char yestext[255];
extern char notext[256];
extern int16_t iMode;
extern char info[255];
// The script line in gszBuffer: 0 to go on, -1 to stop the script.
int16_t ParseCommand(HWND hWnd);
// Dialog 1800: 1 with the answer in info (OK), 0 for Skip.
BOOL CALLBACK INFORMATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// ---- installer mode (install.cpp) ----
// Dialog 1500 and its folder field.
enum { IDD_INSTALL = 1500, IDC_INSTALL_PATH = 1501 };
bool IsInstaller(const char *szPath);
void RunInstaller(HWND hWnd);
// Dialog 1500: 1 with the folder text in gszBuffer (OK), else 0.
BOOL CALLBACK INSTALLDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// Copies a file and deletes the source: 0, or -1 after its message.
int16_t frmove(const char *szFrom, const char *szTo, HWND hWnd);
