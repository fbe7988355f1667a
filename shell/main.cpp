// Start-up, the main window, the status display, closing, and the message-table boxes.
#include "shell.h"

#include "frame/helpers.h"
#include "shellres.h"

#include <cstdio>
#include <cstring>

// Runs the program from start to exit. WinMain registers the resources, the window class and the
// main window, then either runs the installer or loads the options and offers a file named on the
// command line, and ends in the message loop. MAINWNDPROC passes commands, dropped files, painting
// and closing on to their own functions. The counters are plain globals that PaintStatus reads
// while it paints, so a changed count shows only at the next repaint. gszBuffer is shared scratch
// space for the options path and for the lines read from the options file.
HINSTANCE ghInstance;
HWND ghWnd;
HCURSOR ghHelpCursor;
HACCEL ghAccel;
char szModuleName[PATH_ROOM];
char gszFilename[PATH_ROOM];
char gszServerPath[PATH_ROOM];
char gszBuffer[PATH_ROOM];
int16_t iOptionsChanged = 0;

int32_t lTotalConversions = 0;
int32_t lActionsInProgress = 0;
int32_t lFilesUUEncoded = 0, lFilesSHIPEncoded = 0, lFilesBTOAEncoded = 0, lFilesMIMEEncoded = 0;
int32_t lFilesSplit = 0, lFilesHOXLDecoded = 0;
int32_t lFilesUUDecoded = 0, lFilesSHIPDecoded = 0, lFilesBTOADecoded = 0, lFilesMIMEDecoded = 0;
int32_t lFilesJoined = 0;

const char szAppName[] = "Ovarine";
const char szHelpFile[] = "OVARINE.HLP";

// The precision of 243 leaves room for the file name: 243 characters, the 12 of "\OVARINE.INI" and
// the null make 256. "C:\WINDOWS" gives "C:\WINDOWS\OVARINE.INI", and "C:\", three characters
// long, gives "C:\OVARINE.INI".
void OptionsPathIn(const char *windows, char *out) {
    // A drive root ("C:\") already ends with its backslash.
    snprintf(out, PATH_ROOM, "%.243s%s", windows, strlen(windows) == 3 ? "OVARINE.INI" : "\\OVARINE.INI");
}

void OptionsFilePath(char *out) {
    char windows[PATH_ROOM];
    GetWindowsDirectory(windows, sizeof windows);
    OptionsPathIn(windows, out);
}

// Loads the text of iIndex into text (MESSAGE_ROOM bytes) and appends szAdd as far as it fits.
static void compose(char *text, int iIndex, const char *szAdd) {
    // If LoadString finds no text for the number, the buffer stays an empty string, so strlen
    // below is still valid and the box shows szAdd alone.
    text[0] = '\0';
    LoadString(ghInstance, static_cast<UINT>(iIndex), text, MESSAGE_ROOM);
    if (szAdd && szAdd[0]) {
        size_t n = strlen(text);
        snprintf(text + n, MESSAGE_ROOM - n, "%s", szAdd);
    }
}

void ResMessageBox(HWND hWnd, int iIndex, const char *szAdd) {
    char text[MESSAGE_ROOM];
    compose(text, iIndex, szAdd);
    MessageBox(hWnd, text, szAppName, MB_ICONINFORMATION);
}

// Answers IDYES or IDNO. Compare with IDYES, as CloseMain does: a box that could not be shown
// answers 0, which then counts as a refusal.
int ResYNMessageBox(HWND hWnd, int iIndex, const char *szAdd) {
    char text[MESSAGE_ROOM];
    compose(text, iIndex, szAdd);
    return MessageBox(hWnd, text, szAppName, MB_ICONQUESTION | MB_YESNO);
}

// Both verb and noun follow the count: 1 gives "There has been 1 conversion operation.", 2 gives
// "There have been 2 conversion operations.", and 0 gives "There have been no conversion
// operations."
void TotalSentence(char *out, int room) {
    char count[16];
    if (lTotalConversions > 0)
        snprintf(count, sizeof count, "%ld", static_cast<long>(lTotalConversions));
    else
        snprintf(count, sizeof count, "no");
    snprintf(out, static_cast<size_t>(room), "There %s been %s conversion %s.", lTotalConversions == 1 ? "has" : "have",
             count, lTotalConversions == 1 ? "operation" : "operations");
}

void ProgressSentence(char *out, int room) {
    char count[16];
    if (lActionsInProgress != 0)
        snprintf(count, sizeof count, "%ld", static_cast<long>(lActionsInProgress));
    else
        snprintf(count, sizeof count, "no");
    snprintf(out, static_cast<size_t>(room), "There are %s conversions currently executing.", count);
}

// One line of the status table. It holds a pointer to the counter, not its value, so that a
// repaint prints the number of that moment.
struct Counter {
    const char *label;
    const int32_t *value;
    int right;  // 0 left column, 1 right column
    int y;
};

// The rows lie 20 pixels apart, from 77 down to 177, between the two rules PaintStatus draws at 45
// and 222. An eleventh row in one column would need that frame moved.
static const Counter counters[] = {
    {"UUEncoded:", &lFilesUUEncoded, 0, 77},       {"SHIP-Encoded:", &lFilesSHIPEncoded, 0, 97},
    {"BTOA-Encoded:", &lFilesBTOAEncoded, 0, 117}, {"MIME-Encoded:", &lFilesMIMEEncoded, 0, 137},
    {"Files Split:", &lFilesSplit, 0, 157},        {"HOXL-Decoded:", &lFilesHOXLDecoded, 0, 177},
    {"UUDecoded:", &lFilesUUDecoded, 1, 77},       {"SHIP-Decoded:", &lFilesSHIPDecoded, 1, 97},
    {"BTOA-Decoded:", &lFilesBTOADecoded, 1, 117}, {"MIME-Decoded:", &lFilesMIMEDecoded, 1, 137},
    {"Files Joined:", &lFilesJoined, 1, 157},
};

static void text_out(HDC hdc, int x, int y, const char *text) {
    TextOut(hdc, x, y, text, static_cast<int>(strlen(text)));
}

static void PaintStatus(HWND hWnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    RECT client;
    GetClientRect(hWnd, &client);

    HBITMAP hSplash = LoadBitmap(ghInstance, "SPLASH16");
    BITMAP bm;
    // Zeroed so that the width is 0 when the picture cannot be loaded; the table then moves to the
    // left edge instead of to a random place.
    memset(&bm, 0, sizeof bm);
    if (hSplash) GetObject(hSplash, sizeof bm, &bm);
    int W = bm.bmWidth;
    if (hSplash) {
        HDC hMem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(hMem, hSplash);
        BitBlt(hdc, client.left + 10, 56, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
        // The picture must leave the memory DC before the DC is deleted, and before DeleteObject
        // at the end, which fails on a bitmap still selected.
        SelectObject(hMem, old);
        DeleteDC(hMem);
    }

    text_out(hdc, 5, 5, "If this is your first experience with Ovarine, the least complicated way to convert");
    text_out(hdc, 5, 25, "files is to use the conversion wizard (in the \"File\" menu).");

    MoveTo(hdc, 0, 45);
    LineTo(hdc, 605, 45);
    MoveTo(hdc, 0, 222);
    LineTo(hdc, 605, 222);

    SetTextColor(hdc, RGB(128, 128, 128));
    text_out(hdc, W + 15, 59, "File Conversion Status");
    SetTextColor(hdc, RGB(0, 0, 0));
    for (const Counter &c : counters) text_out(hdc, W + (c.right ? 215 : 15), c.y, c.label);
    for (const Counter &c : counters) {
        char value[16];
        snprintf(value, sizeof value, "%3ld", static_cast<long>(*c.value));
        text_out(hdc, W + (c.right ? 330 : 130), c.y, value);
    }

    char line[128];
    TotalSentence(line, sizeof line);
    text_out(hdc, 5, 227, line);
    ProgressSentence(line, sizeof line);
    text_out(hdc, 5, 247, line);

    if (hSplash) DeleteObject(hSplash);
    EndPaint(hWnd, &ps);
}

// Closing can still be refused here: without auto-save, any answer but yes returns before anything
// is torn down. With auto-save, a failed write brings up SaveOptions' message, but the window
// closes all the same.
static void CloseMain(HWND hWnd) {
    if (iOptionsChanged) {
        if (iAutoSaveOptions) {
            OptionsFilePath(gszBuffer);
            SaveOptions(hWnd, gszBuffer);
        } else if (ResYNMessageBox(hWnd, IDS_NOT_SAVED, "") != IDYES) {
            return;
        }
    }
    WinHelp(hWnd, szHelpFile, HELP_QUIT, 0);
    WinHelp(hWnd, nullptr, HELP_QUIT, 0);
    DragAcceptFiles(hWnd, FALSE);
    DestroyWindow(hWnd);
}

LRESULT CALLBACK MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: DragAcceptFiles(hWnd, TRUE); break;
    case WM_PAINT: PaintStatus(hWnd); return 0;
    case WM_COMMAND: DoCommand(hWnd, static_cast<int>(wParam)); return 0;
    case WM_KEYDOWN:
        // Plain F1 is taken by the accelerator table before it gets here. Shift+F1 does not match
        // that entry, so it arrives as a key and turns on help mode, which Escape ends.
        if (wParam == VK_F1 && (GetKeyState(VK_SHIFT) & 0x8000)) {
            iHelpIsOn = 1;
            SetCursor(ghHelpCursor);
        } else if (wParam == VK_ESCAPE) {
            iHelpIsOn = 0;
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
        }
        break;
    case WM_SETCURSOR:
        // Returning here keeps DefWindowProc from putting the class arrow back at each mouse move
        // while help mode is on.
        if (iHelpIsOn) {
            SetCursor(ghHelpCursor);
            return 0;
        }
        break;
    case WM_DROPFILES: HandleDrop(static_cast<HDROP>(wParam), hWnd); return 0;
    case WM_CLOSE: CloseMain(hWnd); return 0;
    case WM_DESTROY:
        DestroyCursor(ghHelpCursor);
        ghHelpCursor = nullptr;
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow) {
    // Must come first: the class icon, the menu, the help cursor and the message texts used below
    // are all looked up among these resources.
    RegisterShellResources();
    ghInstance = hInstance;
    gszFilename[0] = '\0';
    current_directory(gszServerPath);
    size_t n = strlen(gszServerPath);
    if (n == 0 || gszServerPath[n - 1] != '\\') snprintf(gszServerPath + n, sizeof gszServerPath - n, "\\");

    // Under Win16 a class registered by an earlier instance still stands, and registering it again
    // would fail and end the program.
    if (!hPrevInstance) {
        WNDCLASS wc;
        memset(&wc, 0, sizeof wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = MAINWNDPROC;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_OVARINE));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour is passed as its index plus one, since index 0 would otherwise look like
        // no brush at all.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszMenuName = "MAINMENU";
        wc.lpszClassName = szAppName;
        if (!RegisterClass(&wc)) return 0;
    }
    ghHelpCursor = LoadCursor(hInstance, MAKEINTRESOURCE(IDC_HELPCURSOR));

    ghWnd = CreateWindow(szAppName, szAppName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 605, 310, nullptr,
                         nullptr, hInstance, nullptr);
    ClearExtensions();

    GetModuleFileName(hInstance, szModuleName, sizeof szModuleName);
    // The module's own file name decides which program this is. The installer branch loads neither
    // accelerators nor options.
    if (IsInstaller(szModuleName)) {
        ShowWindow(ghWnd, SW_SHOWMINIMIZED);
        RunInstaller(ghWnd);
    } else {
        ShowWindow(ghWnd, nCmdShow);
        UpdateWindow(ghWnd);
        ghAccel = LoadAccelerators(hInstance, MAKEINTRESOURCE(IDA_MAIN));
        OptionsFilePath(gszBuffer);
        // Needs the window, whose menu gets the check marks. The path may lie in gszBuffer, which
        // the reading overwrites, because the file is opened before its first line is read.
        LoadOptions(ghWnd, gszBuffer);
        if (lpszCmdLine && lpszCmdLine[0]) {
            // A name cut to fit would be another file.
            if (strlen(lpszCmdLine) > 255) {
                ResMessageBox(ghWnd, IDS_SOURCE_OPEN, lpszCmdLine);
            } else {
                snprintf(szDragFile, sizeof szDragFile, "%s", lpszCmdLine);
                DropDialog(ghWnd);
            }
        }
    }

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (!TranslateAccelerator(ghWnd, ghAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
