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
extern HWND ghWnd;            // the main window
extern HCURSOR ghHelpCursor;  // the cursor of help mode
extern HACCEL ghAccel;
extern char szModuleName[PATH_ROOM];  // the shell's program file (install.exe: installer mode)
// The file the last file dialog chose (GetName); also a file handed to a command otherwise.
extern char gszFilename[PATH_ROOM];
// The module folder, ending in '\': command lines start with it (options file key szServerPath).
extern char gszServerPath[PATH_ROOM];
// Scratch text shared by the steps of one command: a line of the options file or of a script, a
// dialog's field, a prompt.
extern char gszBuffer[PATH_ROOM];
extern int16_t iOptionsChanged;  // an option changed since the options file was read or written

// The counters of the status display: conversions started, and those running (never counted).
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
// Help mode (Shift+F1, left by Escape): the next command shows its help topic instead.
extern int16_t iHelpIsOn;
// Shows help topic iPage and leaves help mode (flag is iHelpIsOn).
void KeyHelp(HWND hWnd, int16_t &flag, int iPage);
void DoCommand(HWND hWnd, int id);
// Hourglass around one call of the help viewer.
void ShowHelp(HWND hWnd, UINT command, DWORD_PTR data);

// ---- options file (options.cpp) ----
// The options, as the menu marks them and the options file keeps them.  iShowMode is the show
// command a module's window starts with; the QF flags ("Quick Find") let one dialog pick the first
// file of a series (*.01, PART0001) and the shell add the rest.
extern int16_t iAutoSaveOptions, iQuickTermination, iShowMode, iUnixLineTermination;
extern int16_t iConfirmOverwrites, iOZTFullPathSpecification, iOZTUseTables;
extern int16_t iMIMEIncludeSubject, iMIMEIncludeDescription, iMIMESetContentType, iMIMEQF;
extern int16_t iAutoWizard, iSHIPFastMode, iSHIPQF;
extern int32_t lSegmentSize;  // bytes a part may hold when encoding; 0: no segmentation
// The segment-size menu item in force (IDM_SIZE8K ...); iUserDefined is 1 when the size is the
// user's own from the User Defined dialog instead.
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
// One line of the options file, in gszBuffer, into the option it names.
void ParseString();
// Every character of gszBuffer but the digits becomes a blank (before a number is read from it).
void MangleBuffer();
// Turns flag over and the check mark of menu item with it.
void HangleToggle(HWND hWnd, int16_t &flag, int item);
void ResetCheckMarks(HWND hWnd);

// ---- input dialogs and the file dialog (dialogs.cpp) ----
extern int16_t gnFileExtension;  // where the extension begins in the path the last file dialog gave
extern int32_t glNewSize;        // the size the User Defined dialog took (0 after Cancel)
// The UUDecode source's begin line named a file: NameInDest holds that name, and the next file
// dialog offers it.
extern int16_t iFoundName;
extern char NameInDest[PATH_ROOM];
// The desktop and the main window where ResetPositionalStructures found them; dialogs centre on
// the desktop.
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
// A file dropped on the main window or named on the command line (szDragFile): iDoDrop is 1
// until the command chosen for it has taken it instead of asking for a source.
extern char szDragFile[PATH_ROOM];
extern int16_t iDoDrop;
// Decode From Clipboard is under way: the decode command takes szClipFile as its source.
extern int16_t iDecodingFromClipboard;
extern int16_t iEntrySelected;  // the drop dialog's chosen entry of DropOperations; -1 none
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
// A script's state: the command line GO starts, its placeholders filled so far; the texts a Yes
// and a No to ASK YN put into it (or that stop the script); the show mode GO starts with; and the
// answer of the last information dialog, which alone lasts from one script to the next.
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
