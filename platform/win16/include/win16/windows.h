// The subset of the Win16 API that the system's programs call: names, types and values as the
// programs know them.  Two back ends implement the functions: console/ for the modules (message
// boxes, quit message) and qt/ for the shell.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef WORD WPARAM;
// Wide enough for an address: messages such as CB_ADDSTRING and WM_GETTEXT pass one.
typedef intptr_t LPARAM;
typedef LONG LRESULT;

struct Win16Window;
typedef Win16Window *HWND;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// MessageBox styles and answers.
enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,
    MB_ICONHAND = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONASTERISK = 0x0040,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON2 = 0x0100,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void PostQuitMessage(int code);
HWND GetFocus();

// ---------------------------------------------------------------------------------------------
// The rest is the shell's part of the API, implemented by the Qt back end (library win16_qt).
// Handles are opaque pointers, except those that travel in a 16-bit wParam (HDROP).

#include <cstddef>

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define EXPORT

typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uintptr_t DWORD_PTR;  // a DWORD that can carry an address on this host
typedef unsigned char UCHAR;
typedef char CHAR;
typedef void *LPVOID;
typedef BOOL *LPBOOL;
typedef int *LPINT;
typedef WORD ATOM;
typedef DWORD COLORREF;

struct Win16Instance;
struct Win16Menu;
struct Win16Dc;
struct Win16Gdi;
struct Win16Cursor;
struct Win16Accel;
struct Win16Global;
typedef Win16Instance *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef Win16Menu *HMENU;
typedef Win16Dc *HDC;
typedef Win16Gdi *HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef Win16Cursor *HCURSOR;
typedef HCURSOR HICON;
typedef Win16Accel *HACCEL;
typedef Win16Global *HGLOBAL;
typedef HGLOBAL HANDLE;
typedef HGLOBAL HLOCAL;
typedef WORD HDROP;  // travels in wParam of WM_DROPFILES

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Win16 needed instance thunks for callbacks; here a procedure is its own thunk.
inline DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE) { return proc; }
inline void FreeProcInstance(DLGPROC) {}

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// Resource names: a number below 0x10000 cast to a pointer, or a text.
#define MAKEINTRESOURCE(i) ((LPSTR)(uintptr_t)((WORD)(i)))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

struct POINT {
    int x, y;
};
struct RECT {
    int left, top, right, bottom;
};
typedef POINT *LPPOINT;
typedef RECT *LPRECT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG *LPMSG;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef WNDCLASS *LPWNDCLASS;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};
typedef PAINTSTRUCT *LPPAINTSTRUCT;

struct BITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void *bmBits;
};

struct TEXTMETRIC {
    int tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    int tmAveCharWidth, tmMaxCharWidth;
};

// The program's entry, written by the program; the Qt back end's main() calls it.
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// ---- messages ----
enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_SETCURSOR = 0x0020,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_INITMENU = 0x0116,
    WM_INITMENUPOPUP = 0x0117,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_DROPFILES = 0x0233,
    WM_USER = 0x0400,
};

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000L;
constexpr DWORD WS_POPUP = 0x80000000L;
constexpr DWORD WS_CHILD = 0x40000000L;
constexpr DWORD WS_MINIMIZE = 0x20000000L;
constexpr DWORD WS_VISIBLE = 0x10000000L;
constexpr DWORD WS_DISABLED = 0x08000000L;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000L;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000L;
constexpr DWORD WS_MAXIMIZE = 0x01000000L;
constexpr DWORD WS_CAPTION = 0x00C00000L;
constexpr DWORD WS_BORDER = 0x00800000L;
constexpr DWORD WS_DLGFRAME = 0x00400000L;
constexpr DWORD WS_VSCROLL = 0x00200000L;
constexpr DWORD WS_HSCROLL = 0x00100000L;
constexpr DWORD WS_SYSMENU = 0x00080000L;
constexpr DWORD WS_THICKFRAME = 0x00040000L;
constexpr DWORD WS_GROUP = 0x00020000L;
constexpr DWORD WS_TABSTOP = 0x00010000L;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000L;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000L;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000L;  // overlapped, caption, system menu, thick frame, boxes
constexpr DWORD WS_POPUPWINDOW = 0x80880000L;

enum : UINT {
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020,
};
enum : int { CW_USEDEFAULT = (int)0x8000 };
#define COLOR_WINDOW 5
#define COLOR_BTNFACE 15

// ShowWindow commands (also the show mode of WinExec).
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
};

// SetWindowPos flags and places.
enum : UINT {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};
#define HWND_TOP ((HWND)0)

// ---- windows ----
// A class or dialog procedure sees WM_CREATE (lParam 0) before CreateWindow returns.
ATOM RegisterClass(const WNDCLASS *wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE hInstance, LPVOID param);
BOOL DestroyWindow(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
void UpdateWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetDesktopWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
void GetWindowRect(HWND hWnd, LPRECT rect);
void GetClientRect(HWND hWnd, LPRECT rect);
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags);
void SetWindowText(HWND hWnd, LPCSTR text);
int GetWindowText(HWND hWnd, LPSTR buf, int maxCount);
int GetWindowTextLength(HWND hWnd);
void InvalidateRect(HWND hWnd, const RECT *rect, BOOL erase);
BOOL BringWindowToTop(HWND hWnd);
HWND SetCapture(HWND hWnd);
void ReleaseCapture();
int GetSystemMetrics(int index);
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

// ---- the message queue ----
BOOL GetMessage(LPMSG msg, HWND hWnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT first, UINT last, UINT remove);
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };
BOOL TranslateMessage(const MSG *msg);
LONG DispatchMessage(const MSG *msg);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetTickCount();
void Yield();

// ---- keyboard ----
enum : int {
    VK_LBUTTON = 0x01,
    VK_CANCEL = 0x03,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
};
// High bit set (negative) while the key is down.
int GetKeyState(int vkey);

// Accelerator tables (resource kind; see win16/resources.h for the table layout).
enum : BYTE { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
int TranslateAccelerator(HWND hWnd, HACCEL accel, LPMSG msg);

// ---- menus ----
enum : UINT {
    MF_INSERT = 0x0000,
    MF_STRING = 0x0000,
    MF_ENABLED = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_BITMAP = 0x0004,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_MENUBARBREAK = 0x0020,
    MF_MENUBREAK = 0x0040,
    MF_END = 0x0080,
    MF_OWNERDRAW = 0x0100,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name);
HMENU GetMenu(HWND hWnd);
BOOL SetMenu(HWND hWnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int pos);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
int GetMenuString(HMENU menu, UINT item, LPSTR buf, int maxCount, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT check);  // answers the previous state, -1 when no such item
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL AppendMenu(HMENU menu, UINT flags, UINT idNewItem, LPCSTR text);
// Takes an item out (MF_BYPOSITION: position in menu; MF_BYCOMMAND: the item of that id in menu or
// the menus below it); the window's menu bar shows it after DrawMenuBar.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
void DrawMenuBar(HWND hWnd);

// ---- strings ----
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buf, int bufMax);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrlen(LPCSTR s);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int wsprintf(LPSTR buf, LPCSTR format, ...);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);

// ---- painting (GDI) ----
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps);
void EndPaint(HWND hWnd, const PAINTSTRUCT *ps);
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
enum : int {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
};
int GetObject(HGDIOBJ obj, int size, LPVOID out);  // BITMAP for a bitmap
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
DWORD MoveTo(HDC hdc, int x, int y);  // answers the old place, x in the low word
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT *rect, HBRUSH brush);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
#define SRCCOPY 0x00CC0020L
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);  // width in the low word, height in the high
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC *tm);
DWORD GetSysColor(int index);
LONG GetDialogBaseUnits();  // x in the low word, y in the high

// ---- icons and cursors ----
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
// hInstance NULL: a system cursor (IDC_*); else a cursor resource of the program.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);  // answers the previous cursor
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
int ShowCursor(BOOL show);

// ---- dialogs ----
// Dialog styles (templates) and control styles.
constexpr DWORD DS_ABSALIGN = 0x01L;
constexpr DWORD DS_SYSMODAL = 0x02L;
constexpr DWORD DS_LOCALEDIT = 0x20L;
constexpr DWORD DS_SETFONT = 0x40L;
constexpr DWORD DS_MODALFRAME = 0x80L;
constexpr DWORD DS_NOIDLEMSG = 0x100L;
constexpr DWORD DS_CENTER = 0x0800L;

constexpr DWORD BS_PUSHBUTTON = 0x00L;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01L;
constexpr DWORD BS_CHECKBOX = 0x02L;
constexpr DWORD BS_AUTOCHECKBOX = 0x03L;
constexpr DWORD BS_RADIOBUTTON = 0x04L;
constexpr DWORD BS_3STATE = 0x05L;
constexpr DWORD BS_AUTO3STATE = 0x06L;
constexpr DWORD BS_GROUPBOX = 0x07L;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09L;
constexpr DWORD BS_LEFTTEXT = 0x20L;

constexpr DWORD ES_LEFT = 0x0000L;
constexpr DWORD ES_CENTER = 0x0001L;
constexpr DWORD ES_RIGHT = 0x0002L;
constexpr DWORD ES_MULTILINE = 0x0004L;
constexpr DWORD ES_UPPERCASE = 0x0008L;
constexpr DWORD ES_LOWERCASE = 0x0010L;
constexpr DWORD ES_PASSWORD = 0x0020L;
constexpr DWORD ES_AUTOVSCROLL = 0x0040L;
constexpr DWORD ES_AUTOHSCROLL = 0x0080L;
constexpr DWORD ES_NOHIDESEL = 0x0100L;
constexpr DWORD ES_READONLY = 0x0800L;
constexpr DWORD ES_WANTRETURN = 0x1000L;

constexpr DWORD SS_LEFT = 0x00L;
constexpr DWORD SS_CENTER = 0x01L;
constexpr DWORD SS_RIGHT = 0x02L;
constexpr DWORD SS_ICON = 0x03L;
constexpr DWORD SS_BLACKRECT = 0x04L;
constexpr DWORD SS_BLACKFRAME = 0x07L;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0CL;
constexpr DWORD SS_NOPREFIX = 0x80L;

constexpr DWORD LBS_NOTIFY = 0x0001L;
constexpr DWORD LBS_SORT = 0x0002L;
constexpr DWORD LBS_STANDARD = 0x00A00003L;

constexpr DWORD CBS_SIMPLE = 0x0001L;
constexpr DWORD CBS_DROPDOWN = 0x0002L;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003L;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040L;
constexpr DWORD CBS_SORT = 0x0100L;

// Control messages and notifications (WM_COMMAND: wParam the control id, LOWORD(lParam) the
// control's window number, HIWORD(lParam) the notification).
enum : UINT {
    EM_GETSEL = WM_USER + 0,
    EM_SETSEL = WM_USER + 1,
    EM_LIMITTEXT = WM_USER + 21,
    EM_SETREADONLY = WM_USER + 31,

    BM_GETCHECK = WM_USER + 0,
    BM_SETCHECK = WM_USER + 1,
    BM_GETSTATE = WM_USER + 2,
    BM_SETSTATE = WM_USER + 3,
    BM_SETSTYLE = WM_USER + 4,

    LB_ADDSTRING = WM_USER + 1,
    LB_INSERTSTRING = WM_USER + 2,
    LB_DELETESTRING = WM_USER + 3,
    LB_RESETCONTENT = WM_USER + 5,
    LB_SETCURSEL = WM_USER + 7,
    LB_GETCURSEL = WM_USER + 9,
    LB_GETTEXT = WM_USER + 10,
    LB_GETTEXTLEN = WM_USER + 11,
    LB_GETCOUNT = WM_USER + 12,

    CB_GETEDITSEL = WM_USER + 0,
    CB_LIMITTEXT = WM_USER + 1,
    CB_SETEDITSEL = WM_USER + 2,
    CB_ADDSTRING = WM_USER + 3,
    CB_DELETESTRING = WM_USER + 4,
    CB_GETCOUNT = WM_USER + 6,
    CB_GETCURSEL = WM_USER + 7,
    CB_GETLBTEXT = WM_USER + 8,
    CB_GETLBTEXTLEN = WM_USER + 9,
    CB_INSERTSTRING = WM_USER + 10,
    CB_RESETCONTENT = WM_USER + 11,
    CB_SELECTSTRING = WM_USER + 13,
    CB_SETCURSEL = WM_USER + 14,
};
enum : WORD {
    BN_CLICKED = 0,
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
    CBN_SELENDOK = 9,
    CBN_SELENDCANCEL = 10,
};
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { LB_OKAY = 0, LB_ERR = -1, CB_OKAY = 0, CB_ERR = -1 };

// Runs the dialog template `name` modally; answers the value given to EndDialog, -1 when the
// template does not exist.
int DialogBox(HINSTANCE hInstance, LPCSTR name, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE hInstance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM initParam);
HWND CreateDialog(HINSTANCE hInstance, LPCSTR name, HWND owner, DLGPROC proc);
void EndDialog(HWND hDlg, int result);
HWND GetDlgItem(HWND hDlg, int id);
int GetDlgCtrlID(HWND hWnd);
void SetDlgItemText(HWND hDlg, int id, LPCSTR text);
int GetDlgItemText(HWND hDlg, int id, LPSTR buf, int maxCount);  // at most maxCount - 1 characters
void SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND hDlg, int id, BOOL *translated, BOOL isSigned);
LONG SendDlgItemMessage(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
void CheckRadioButton(HWND hDlg, int first, int last, int check);
BOOL IsDialogMessage(HWND hDlg, LPMSG msg);
void MapDialogRect(HWND hDlg, LPRECT rect);
void MessageBeep(UINT type);

// ---- clipboard ----
enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_OEMTEXT = 7 };
BOOL OpenClipboard(HWND hWnd);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// CF_TEXT: a global block holding the text with CR LF line ends and a terminating NUL; the
// block belongs to the clipboard (do not free it).
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE mem);  // the clipboard takes the block

// ---- memory ----
enum : UINT {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GMEM_DDESHARE = 0x2000,
    GHND = 0x0042,
    GPTR = 0x0040,
};
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalFree(HGLOBAL mem);  // NULL on success
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
DWORD GlobalSize(HGLOBAL mem);

// ---- help ----
enum : UINT {
    HELP_CONTEXT = 0x0001,
    HELP_QUIT = 0x0002,
    HELP_INDEX = 0x0003,
    HELP_CONTENTS = 0x0003,
    HELP_HELPONHELP = 0x0004,
    HELP_SETINDEX = 0x0005,
    HELP_SETCONTENTS = 0x0005,
    HELP_CONTEXTPOPUP = 0x0008,
    HELP_FORCEFILE = 0x0009,
    HELP_KEY = 0x0101,
    HELP_COMMAND = 0x0102,
    HELP_PARTIALKEY = 0x0105,
};
// Help file names are DOS paths; a name without a folder is looked for in the current folder,
// beside the program and in the dist folder.  HELP_CONTEXT takes the context number,
// HELP_PARTIALKEY the key text's address ((DWORD_PTR)"" for the search with no key).
BOOL WinHelp(HWND hWnd, LPCSTR helpFile, UINT command, DWORD_PTR data);

// ---- programs and system ----
// Starts a program under the console host; > 31 on success, else 2 (file not found),
// 3 (path not found), 8 (out of memory), 11 (not a program).
UINT WinExec(LPCSTR cmdLine, UINT nCmdShow);
int GetModuleFileName(HINSTANCE hInstance, LPSTR buf, int size);
UINT GetWindowsDirectory(LPSTR buf, UINT size);  // "C:\WINDOWS", created when first asked for
UINT GetSystemDirectory(LPSTR buf, UINT size);   // "C:\WINDOWS\SYSTEM"
HINSTANCE GetModuleHandle(LPCSTR name);
