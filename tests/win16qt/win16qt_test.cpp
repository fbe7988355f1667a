// The Qt back end as a Win16 program meets it, driven through the test seam: a small program
// with its own WinMain, window procedure and resources.
#include "dos/dos.h"
#include "platform/win16/qt/help.h"
#include "platform/win16/qt/internal.h"
#include "tests/support/sandbox.h"
#include "win16/commdlg.h"
#include "win16/resources.h"
#include "win16/shellapi.h"
#include "win16/testseam.h"
#include "win16/windows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// ---- the program under test ----

const ResMenuItem kMenu[] = {
    {MF_POPUP, 0, "&File"},
    {0, 1, "&UUEncode File..."},
    {MF_SEPARATOR, 0, nullptr},
    {0, 11, "E&xit"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Segmentation"},
    {MF_POPUP, 0, "&Preset Segment Size"},
    {0, 12, "8K\tCtrl+F1"},
    {0, 13, "16K\tCtrl+F2"},
    {MF_END, 0, nullptr},
    {MF_CHECKED, 26, "&No Segmentation\tCtrl+N"},
    {MF_END, 0, nullptr},
};
// Entries with FVIRTKEY match a virtual key, the others match the character a key press yields.
// Ctrl+U is therefore stored as 21 ('U' is 0x55, and 0x55 & 0x1F is 21) and Ctrl+N as 14. The last
// number is the command id sent in WM_COMMAND. It needs no menu item: 25 and 29 are not in kMenu.
const ResAccel kKeys[] = {{FVIRTKEY, VK_F1, 29}, {FVIRTKEY | FCONTROL, VK_F2, 12}, {0, 21, 25}, {0, 14, 26}};
// Positions and sizes are dialog units, not pixels. The order of the rows matters:
// DialogFromTemplateAnsweredByTheHook expects five controls, with the edit field at index 1 and OK
// at index 2.
const ResControl kSize[] = {
    {"STATIC", "Segment Size:", -1, SS_LEFT, 8, 34, 48, 8},
    {"EDIT", "", 1101, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 64, 32, 40, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 56, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 72, 56, 50, 14},
    {"BUTTON", "Help", 1102, BS_PUSHBUTTON | WS_TABSTOP, 136, 56, 50, 14},
};
// The list starts with nothing selected, and its strings are added by DRAGDLGPROC, not by the
// template. Under Windows the height of a drop-down combo box covers its opened list, so 33 is
// more than the closed field needs.
const ResControl kDrop[] = {
    {"EDIT", "", 1602, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, 24, 32, 160, 12},
    {"COMBOBOX", "", 1601, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 64, 56, 80, 33},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 12, 88, 50, 14},
};
// Two rows of three pixels, which must agree with the 3 and 2 given where the bitmap and the
// cursor are added. The painting test expects these pixels to come out as pure red (255, 0, 0).
const char *const kRed[] = {"999", "999"};

// The names and numbers here are the ones WinMain, the window procedure and the tests ask for. A
// changed id has to be changed in those places too, as nothing ties them together at compile time.
WIN16_RESOURCES {
    ResAddString(23025, "There is no help available\nfor this unimplemented feature.");
    ResAddMenu("MAINMENU", kMenu);
    ResAddAccelerators(MAKEINTRESOURCE(7000), kKeys);
    ResAddDialog(MAKEINTRESOURCE(1100),
                 {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 194, 75, "Ovarine", 8, "MS Sans Serif"},
                 kSize);
    ResAddDialog(MAKEINTRESOURCE(1600),
                 {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 194, 105, "Ovarine", 8, "MS Sans Serif"},
                 kDrop);
    ResAddBitmap("SPLASH16", {3, 2, kRed, nullptr, 0, 0});
    ResAddCursor(MAKEINTRESOURCE(6000), {3, 2, kRed, nullptr, 1, 1});
}

// Set by each run of WinMain and not cleared when the window goes. After a run it holds a dead
// handle, which the first test uses to check that IsWindow answers FALSE.
HWND ghWnd;
HACCEL ghAccel;
std::vector<std::string> g_events;  // what the window procedure saw
// Called for each message before the window procedure handles it, and it cannot stop that
// handling. Tests put lambdas here that capture their own locals by reference, so SetUp has to
// empty it before the next test opens a window.
std::function<void(HWND, UINT, WPARAM, LPARAM)> g_on_message;
char g_text[64];
// What the size dialog answered: the typed number on OK, 0 on Cancel. An empty field also gives 0,
// so only the dialog's result tells the two apart.
long g_size;

// Records commands and keys in g_events for the tests and paints a fixed picture that they
// measure. A case that returns 0 is finished here; one that breaks, like WM_CREATE, goes on to
// DefWindowProc.
LRESULT MAINWNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_on_message) g_on_message(hWnd, msg, wParam, lParam);
    switch (msg) {
    // The window has to announce that it takes files, since Windows sends WM_DROPFILES only to
    // windows that did. DroppedFilesArriveAsDosPaths relies on this.
    case WM_CREATE: DragAcceptFiles(hWnd, TRUE); break;
    case WM_COMMAND: g_events.push_back("command " + std::to_string(wParam)); return 0;
    // A key arrives here only when TranslateAccelerator in the message loop did not take it.
    // GetKeyState has its high bit set while the key is down, which makes the value negative,
    // hence the test for less than 0.
    case WM_KEYDOWN:
        g_events.push_back("key " + std::to_string(wParam) + (GetKeyState(VK_SHIFT) < 0 ? " shift" : ""));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        HBITMAP bmp = LoadBitmap(nullptr, "SPLASH16");
        HDC mem = CreateCompatibleDC(hdc);
        // The previously selected object is kept because a bitmap must be taken out of its device
        // context before it is deleted. The lines after BitBlt follow that order: select the old
        // one back, delete the context, delete the bitmap.
        HGDIOBJ old = SelectObject(mem, bmp);
        BITMAP bm;
        GetObject(bmp, sizeof bm, &bm);
        BitBlt(hdc, 10, 56, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        MoveTo(hdc, 0, 45);
        LineTo(hdc, 605, 45);
        SetTextColor(hdc, RGB(128, 128, 128));
        // TextOut takes the length from the caller and does not look for a terminator: "File
        // Conversion Status" has 22 characters.
        TextOut(hdc, 5, 5, "File Conversion Status", 22);
        EndPaint(hWnd, &ps);
        return 0;
    }
    // Makes GetMessage return 0 and so ends the loop in WinMain. The 0 given here travels in the
    // message's wParam and becomes WinMain's result.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Ends with 1 for OK and 0 for Cancel, leaving the number in g_size. Other commands, such as the
// Help button 1102, are ignored and the dialog stays open.
BOOL USERDEFINEDDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    // Clears the field before the dialog is shown. Answering TRUE leaves it to the dialog manager
    // to set the first focus.
    case WM_INITDIALOG: SetDlgItemText(hDlg, 1101, ""); return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            // The limit of 20 includes the terminator, so at most 19 characters are read. atol
            // then turns an empty or non-numeric field into 0.
            GetDlgItemText(hDlg, 1101, g_text, 20);
            g_size = atol(g_text);
            EndDialog(hDlg, 1);
        } else if (wParam == IDCANCEL) {
            g_size = 0;
            EndDialog(hDlg, 0);
        }
        return FALSE;
    }
    return FALSE;
}

int g_selected;
// Ends with the index of the chosen entry. The index comes from g_selected, which changes only on
// a notification, so a right result also proves that the notification came.
BOOL DRAGDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        for (const char *t : {"UUEncode", "UUDecode", "MIME-Encode"})
            SendDlgItemMessage(hDlg, 1601, CB_ADDSTRING, 0, (LPARAM)t);
        SetDlgItemText(hDlg, 1602, "C:\\IN\\A.ZIP");
        // Stays -1 when OK is pressed without a choice. DialogBox then returns -1, the value it
        // also gives for a dialog that could not be opened.
        g_selected = -1;
        return TRUE;
    case WM_COMMAND:
        // In 16-bit Windows WM_COMMAND carries the control's id in wParam and the notification
        // code in the high word of lParam. 32-bit Windows packs both into wParam, so code copied
        // from there would not match here.
        if (wParam == 1601 && HIWORD(lParam) == CBN_SELENDOK)
            g_selected = SendDlgItemMessage(hDlg, 1601, CB_GETCURSEL, 0, 0);
        if (wParam == IDOK) EndDialog(hDlg, g_selected);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// The program that win16_test::Run starts. It has the usual shape: register the class, make the
// window, load the accelerators, loop until WM_QUIT. Tests call it many times in one process, so
// it must leave nothing behind that stops the next run.
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPSTR, int nCmdShow) {
    // In 16-bit Windows all instances of a program share its window classes, so only the first
    // one, which gets a null hPrev, registers them.
    if (!hPrev) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = MAINWNDPROC;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(5000));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour is given as a brush by its index plus one, which keeps index 0 distinct
        // from "no brush". The painting test expects white from it around the bitmap.
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = "MAINMENU";
        wc.lpszClassName = "Ovarine";
        if (!RegisterClass(&wc)) return 0;
    }
    // The size is that of the whole window, frame and caption included.
    // MainWindowIsPlacedByTheWindowManager checks both 605 x 310 and the smaller client area that
    // remains.
    ghWnd = CreateWindow("Ovarine", "Ovarine", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 605, 310, nullptr,
                         nullptr, hInstance, nullptr);
    ShowWindow(ghWnd, nCmdShow);
    UpdateWindow(ghWnd);
    ghAccel = LoadAccelerators(hInstance, MAKEINTRESOURCE(7000));
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // A key that was translated must not be dispatched as well. Otherwise F1 would give both
        // "command 29" and "key 112", and the window would act on it twice.
        if (!TranslateAccelerator(ghWnd, ghAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return msg.wParam;
}

namespace {

// Each test gets a sandbox of its own, so its files and DOS paths cannot meet those of another
// test. The globals above outlive a test and have to be reset in SetUp.
class Win16Qt : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_on_message = nullptr;
    }
    ovtest::Sandbox sb;
};

bool has(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(Win16Qt, RunsWinMainAndEndsOnClose) {
    win16_test::Run run;
    // Steps run while WinMain is in its message loop, so the main window exists and calls that
    // open a dialog can be made from them. When the steps are done the run ends, and the window is
    // gone once winmain returns.
    run.steps = {[] { EXPECT_TRUE(IsWindowVisible(win16_test::main_window())); }};
    EXPECT_EQ(run.winmain(), 0);
    EXPECT_TRUE(win16_test::problems().empty());
    EXPECT_FALSE(IsWindow(ghWnd));
}

// Created at CW_USEDEFAULT, the main window leaves its place to the window manager: no position
// asked for, only its size (605 x 310 outside, a Windows 3.1 frame and caption around the client).
TEST_F(Win16Qt, MainWindowIsPlacedByTheWindowManager) {
    win16_test::Run run;
    run.steps = {[] {
        QWidget *w = ghWnd->widget;
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << "a position was asked for";
        // The widget is the client area alone. The frame takes 4 pixels on each side and the
        // caption 18, which leaves 597 x 284. GetWindowRect has to add them back to report the 605
        // x 310 that the program asked for.
        EXPECT_EQ(w->size(), QSize(605 - 8, 310 - 8 - 18));
        EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        RECT r;
        GetWindowRect(ghWnd, &r);
        EXPECT_EQ(r.right - r.left, 605);
        EXPECT_EQ(r.bottom - r.top, 310);
    }};
    run.winmain();
}

TEST_F(Win16Qt, KeysReachAcceleratorsAndTheWindow) {
    struct Case {
        int vk;
        bool ctrl, shift;
        const char *expect;
    } cases[] = {
        {VK_F1, false, false, "command 29"},  // virtual-key accelerator
        {VK_F2, true, false, "command 12"},   // with Ctrl
        {'U', true, false, "command 25"},     // character accelerator: Ctrl+U is code 21
        {'N', true, false, "command 26"},      {VK_F1, true, false, "key 112"},  // Ctrl+F1 is bound to nothing
        {VK_F1, false, true, "key 112 shift"},  // Shift+F1 reaches the window, Shift readable
        {VK_ESCAPE, false, false, "key 27"},
    };
    for (const Case &c : cases) {
        // Several runs share one test here, so the log is emptied by hand for each key. SetUp does
        // it only once per test.
        g_events.clear();
        win16_test::Run run;
        run.steps = {[&] { win16_test::key(win16_test::main_window(), c.vk, c.ctrl, c.shift); }};
        run.winmain();
        EXPECT_TRUE(has(g_events, c.expect)) << c.expect;
        // Beyond the expected event being present, a bound key must give exactly one command and
        // an unbound key none. For "key 112" the expected count is 0, for "command 12" it is 1.
        EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(), [](auto &e) { return e.rfind("command", 0) == 0; }),
                  std::string(c.expect).rfind("command", 0) == 0 ? 1 : 0)
            << c.expect;
    }
}

TEST_F(Win16Qt, MenusCarryChecksAndAppendedItems) {
    win16_test::Run run;
    run.steps = {
        [] {
            HWND h = win16_test::main_window();
            // The check mark comes from the resource: item 26 carries MF_CHECKED in kMenu before
            // any code touches it.
            EXPECT_EQ(win16_test::menu_state(h, 26), MF_CHECKED);
            EXPECT_EQ(win16_test::menu_text(h, 13), "16K\tCtrl+F2");
            EXPECT_TRUE(win16_test::choose_menu(h, 13));
        },
        [] {
            HWND h = win16_test::main_window();
            HMENU m = GetMenu(h);
            // CheckMenuItem answers the state the item had before the call, here MF_CHECKED
            // although it is being unchecked. For an id that is not in the menu it answers -1, as
            // the last line of this step checks.
            EXPECT_EQ(CheckMenuItem(m, 26, MF_UNCHECKED), MF_CHECKED);
            CheckMenuItem(m, 13, MF_CHECKED);
            EXPECT_EQ(win16_test::menu_state(h, 26), 0);
            EXPECT_EQ(win16_test::menu_state(h, 13), MF_CHECKED);
            HMENU file = GetSubMenu(m, 0);
            AppendMenu(file, MF_SEPARATOR, 0, nullptr);
            AppendMenu(file, MF_STRING, 8000, "My Script");
            DrawMenuBar(h);
            // &File starts with three entries: id 1, a separator and id 11. The two appended ones
            // make five, so the new command stands at position 4, counted from 0 with separators
            // included.
            EXPECT_EQ(GetMenuItemCount(file), 5);
            EXPECT_EQ(GetMenuItemID(file, 4), 8000u);
            EXPECT_TRUE(win16_test::choose_menu(h, 8000));
            EXPECT_EQ(CheckMenuItem(m, 999, MF_CHECKED), -1);
        },
        [] {
            // Items taken out again: by position, by id in the menu, by id below it.
            HWND h = win16_test::main_window();
            HMENU m = GetMenu(h);
            HMENU file = GetSubMenu(m, 0);
            // The order of these calls matters. Removing 8000 leaves four entries, so position 3
            // is the separator appended in the step before. Once that is gone only positions 0 to
            // 2 remain, and the same call fails.
            EXPECT_TRUE(DeleteMenu(file, 8000, MF_BYCOMMAND));
            EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
            EXPECT_FALSE(DeleteMenu(file, 3, MF_BYPOSITION));
            // Deleting by id from the menu bar searches the popups below it. Item 13 lies two
            // levels down, in the preset sizes under &Segmentation.
            EXPECT_TRUE(DeleteMenu(m, 13, MF_BYCOMMAND));
            EXPECT_FALSE(DeleteMenu(m, 8000, MF_BYCOMMAND));
            DrawMenuBar(h);
            EXPECT_EQ(GetMenuItemCount(file), 3);
            EXPECT_EQ(GetMenuItemID(file, 2), 11u);
            EXPECT_FALSE(win16_test::choose_menu(h, 8000));
            // A state of -1 means that there is no such item, as opposed to 0 for an item without
            // a check mark. The neighbouring item 12 must still work after the deletion.
            EXPECT_EQ(win16_test::menu_state(h, 13), -1);
            EXPECT_TRUE(win16_test::choose_menu(h, 12));
        },
    };
    run.winmain();
    EXPECT_TRUE(has(g_events, "command 13"));
    EXPECT_TRUE(has(g_events, "command 8000"));
    EXPECT_TRUE(has(g_events, "command 12"));
    EXPECT_TRUE(win16_test::problems().empty());
}

TEST_F(Win16Qt, DialogFromTemplateAnsweredByTheHook) {
    struct Case {
        const char *typed;
        int button;
        int result;
        long size;
    } cases[] = {{"65536", IDOK, 1, 65536}, {"", IDOK, 1, 0}, {"123", IDCANCEL, 0, 0}};
    for (const Case &c : cases) {
        win16_test::Run run;
        // Starts with a value that the dialog procedure does not give and that is not the -1 of a
        // failed DialogBox either. A step that did not run would therefore show up as a wrong
        // result.
        int result = -2;
        std::vector<win16_test::Control> controls;
        int width = 0;
        run.hook = [&](win16_test::Opened &o) {
            ASSERT_EQ(o.kind, win16_test::Kind::Dialog);
            EXPECT_EQ(o.name, "1100");
            EXPECT_EQ(o.title, "Ovarine");
            // Copied out because the checks are made after the run, when the dialog no longer
            // exists.
            controls = o.controls;
            RECT r;
            GetClientRect(o.hwnd, &r);
            width = r.right;
            // The hook is called after WM_INITDIALOG. If it came earlier, the dialog procedure
            // would clear field 1101 again and the typed text would be lost.
            SetDlgItemText(o.hwnd, 1101, c.typed);
            win16_test::press(o.hwnd, c.button);
        };
        run.steps = {
            [&] { result = DialogBox(nullptr, MAKEINTRESOURCE(1100), win16_test::main_window(), USERDEFINEDDLGPROC); }};
        run.winmain();
        EXPECT_EQ(result, c.result) << c.typed;
        // The last case types 123 and cancels: the number must not get through, so g_size is 0 as
        // well as the result.
        EXPECT_EQ(g_size, c.size) << c.typed;
        ASSERT_EQ(controls.size(), 5u);
        EXPECT_EQ(controls[1].id, 1101);
        EXPECT_EQ(controls[1].cls, "EDIT");
        EXPECT_EQ(controls[2].text, "OK");
        // The template is 194 units wide, and a horizontal unit is a quarter of the font's base
        // width. With a base width of 8 pixels that would be 194 * 8 / 4 = 388. The client width
        // may differ from the mapped width by a tenth.
        RECT du = {0, 0, 194, 75};
        MapDialogRect(nullptr, &du);
        EXPECT_NEAR(width, du.right, du.right / 10);  // dialog units through the font's base units
        EXPECT_TRUE(win16_test::problems().empty());
    }
}

TEST_F(Win16Qt, DropDownListNotifiesTheChoice) {
    win16_test::Run run;
    int result = -2;
    run.hook = [&](win16_test::Opened &o) {
        // The control is looked up by id, not by position. The iterator must be checked before
        // use, and ASSERT_NE leaves the hook when the list is not found.
        auto it = std::find_if(o.controls.begin(), o.controls.end(), [](auto &c) { return c.id == 1601; });
        ASSERT_NE(it, o.controls.end());
        EXPECT_EQ(it->items, (std::vector<std::string>{"UUEncode", "UUDecode", "MIME-Encode"}));
        EXPECT_EQ(it->selected, -1);
        char path[64];
        GetDlgItemText(o.hwnd, 1602, path, sizeof path);
        EXPECT_STREQ(path, "C:\\IN\\A.ZIP");
        // Selecting through the seam has to notify the dialog as a user's choice does. Index 2 is
        // "MIME-Encode", and it comes back as the dialog's result only if DRAGDLGPROC saw
        // CBN_SELENDOK.
        win16_test::select(o.hwnd, 1601, 2);
        win16_test::press(o.hwnd, IDOK);
    };
    run.steps = {[&] { result = DialogBox(nullptr, MAKEINTRESOURCE(1600), win16_test::main_window(), DRAGDLGPROC); }};
    run.winmain();
    EXPECT_EQ(result, 2);
}

// Without a hook no one answers the dialog, and it must not hang the run. It ends as if cancelled,
// with result 0.
TEST_F(Win16Qt, UnansweredDialogIsCancelledAndNoted) {
    win16_test::Run run;
    int result = -2;
    run.steps = {
        [&] { result = DialogBox(nullptr, MAKEINTRESOURCE(1100), win16_test::main_window(), USERDEFINEDDLGPROC); },
        [&] { EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(4242), nullptr, USERDEFINEDDLGPROC), -1); }};
    run.winmain();
    EXPECT_EQ(result, 0);
    // Of the two calls above just one leaves a note, although the second one fails with -1 for a
    // template that was not added.
    ASSERT_EQ(win16_test::problems().size(), 1u);
}

TEST_F(Win16Qt, MessageBoxesShowAndAnswer) {
    struct Case {
        UINT style;
        int answer;
        int expect;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
        {MB_YESNO | MB_ICONQUESTION, 0, IDNO},     // no answer: the safe one
        {MB_YESNO | MB_ICONQUESTION, IDOK, IDNO},  // not offered
        {MB_OK | MB_ICONSTOP, 0, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK, IDOK},
    };
    // Built and shown, or only handed to the hook (a run that does not picture them).
    for (bool widgets : {true, false})
        for (const Case &c : cases) {
            win16_test::Run run;
            run.widgets = widgets;
            // 0 is not the id of any button, so it shows a message box that did not answer at all.
            int got = 0;
            run.hook = [&](win16_test::Opened &o) {
                EXPECT_EQ(o.kind, win16_test::Kind::Box);
                EXPECT_EQ(o.widget != nullptr, widgets);
                EXPECT_EQ(o.title, "Ovarine");
                EXPECT_EQ(o.text, "Your options have not been\nsaved.");
                EXPECT_EQ(o.style, c.style);
                o.answer = c.answer;
            };
            run.steps = {[&] {
                got = MessageBox(win16_test::main_window(), "Your options have not been\nsaved.", "Ovarine", c.style);
            }};
            run.winmain();
            EXPECT_EQ(got, c.expect) << c.style << " " << c.answer << " " << widgets;
            // One box was shown in this run, so one entry is expected. forget() empties the record
            // while the run is still alive.
            EXPECT_EQ(win16_test::seen().size(), 1u);
            win16_test::forget();
            EXPECT_TRUE(win16_test::seen().empty());
        }
}

// Runs one file dialog in the program; the hook answers it (and any box it shows).  Answers the
// dialog's result.
BOOL file_dialog(bool save, OPENFILENAME &ofn, const std::function<void(win16_test::Opened &)> &hook,
                 bool widgets = true) {
    // The run lives only inside this function, so the window and the dialog are gone when it
    // returns. What the caller wants to check about them must be collected in the hook.
    win16_test::Run run;
    run.widgets = widgets;
    // -1 equals neither TRUE nor FALSE, so a comparison with either fails if the dialog call was
    // not reached.
    BOOL got = -1;
    run.hook = hook;
    run.steps = {[&] {
        // The owner can only be filled in here, because the main window does not exist before the
        // run has started.
        ofn.hwndOwner = win16_test::main_window();
        got = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    }};
    run.winmain();
    return got;
}

// Pairs of label and patterns, each string ended by a NUL. The list ends at an empty string, which
// the literal's own terminator supplies after the last \0. nFilterIndex counts the pairs from 1,
// so 2 means the OZT pair.
const char kFilter[] = "All Files (*.*)\0*.*\0OZT (*.OZT, *.UAA)\0*.ozt;*.uaa\0";

TEST_F(Win16Qt, FileDialogsReportDosPathsAndOffsets) {
    sb.write("IN\\ARCHIVE.ZIP", "x");
    sb.write("IN\\README", "x");
    sb.write("IN\\My File.txt", "x");
    const DWORD kOpen = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    const DWORD kSave = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOTESTFILECREATE;
    struct Case {
        bool save;
        DWORD flags;
        std::string pick;  // DOS, or host when it starts with "host:"
        BOOL result;
        std::string path;  // the answer, or the start of the box that refused the pick
        UINT ext;
        DWORD room = 256;
    } cases[] = {
        {false, kOpen, "C:\\IN\\ARCHIVE.ZIP", TRUE, "C:\\IN\\ARCHIVE.ZIP", 14},
        {false, kOpen, "host:IN/README", TRUE, "C:\\IN\\README", 12},
        // Another letter case finds the file, as everywhere in the DOS world.
        {false, kOpen, "host:IN/archive.zip", TRUE, "C:\\IN\\ARCHIVE.ZIP", 14},
        {false, kOpen, "c:\\in\\readme", TRUE, "c:\\in\\readme", 12},
        // An existing name with a blank travels as its alias.
        {false, kOpen, "host:IN/My File.txt", TRUE, "C:\\IN\\MYFILE~1.TXT", 15},
        {true, kSave, "host:IN/my file.txt", TRUE, "C:\\IN\\MYFILE~1.TXT", 15},
        {true, kSave, "C:\\IN\\NEW.UUE", TRUE, "C:\\IN\\NEW.UUE", 10},
        {true, kSave, "host:IN/ NEW.UUE ", TRUE, "C:\\IN\\NEW.UUE", 10},
        {false, kOpen, "C:\\IN\\MISSING.TXT", FALSE, "File not found.", 0},
        {true, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, "C:\\NOWHERE\\NEW.UUE", FALSE, "Path does not exist.", 0},
        // A new name with a blank would be created under its alias: refused.
        {true, kSave, "host:IN/my opts.ini", FALSE, "A new file's name cannot hold blanks.", 0},
        {false, kOpen, "C:\\IN\\ARCHIVE.ZIP", FALSE, "The path of this file is too long.", 0, 17},
        {false, OFN_FILEMUSTEXIST, "", FALSE, "", 0},  // Cancel
    };
    for (bool widgets : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.pick + (widgets ? "" : " (no widgets)"));
            // "host:" is 5 characters long. What follows is made an absolute path of the host's
            // file system, as a file dialog of the desktop would give it. Other picks go in as DOS
            // paths.
            std::string pick = c.pick.rfind("host:", 0) == 0 ? sb.host(c.pick.substr(5)).string() : c.pick;
            char file[256] = "";
            OPENFILENAME ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.lpstrFilter = kFilter;
            ofn.nFilterIndex = 2;
            ofn.lpstrFile = file;
            // The room includes the terminator. "C:\IN\ARCHIVE.ZIP" has 17 characters and needs
            // 18, so the case with 17 is refused with a box instead of being cut short.
            ofn.nMaxFile = c.room;
            ofn.lpstrTitle = "Select Destination";
            ofn.Flags = c.flags;
            ofn.lpstrDefExt = "";
            std::vector<std::string> boxes;
            int dialogs = 0;
            BOOL got = file_dialog(
                c.save, ofn,
                [&](win16_test::Opened &o) {
                    // The same hook sees the refusal's box and the dialog itself. The box is left
                    // without an answer and closes with its default, after which the dialog is
                    // shown again.
                    if (o.kind == win16_test::Kind::Box) {
                        boxes.push_back(o.text);
                        EXPECT_EQ(o.title, "Select Destination");
                        return;
                    }
                    EXPECT_EQ(o.kind, c.save ? win16_test::Kind::SaveFile : win16_test::Kind::OpenFile);
                    EXPECT_EQ(o.widget != nullptr, widgets);
                    EXPECT_EQ(o.title, "Select Destination");
                    EXPECT_EQ(o.style, c.flags);
                    EXPECT_EQ(o.filter_index, 2);
                    ASSERT_EQ(o.filters.size(), 2u);
                    EXPECT_EQ(o.filters[1].first, "OZT (*.OZT, *.UAA)");
                    EXPECT_EQ(o.filters[1].second, "*.ozt;*.uaa");
                    // A refused pick leaves the dialog open: the user cancels it then.
                    if (dialogs++ == 0) o.file = pick;
                },
                widgets);
            EXPECT_EQ(got, c.result);
            if (c.result) {
                EXPECT_EQ(std::string(file), c.path);
                // The extension offset points behind the dot. In "C:\IN\ARCHIVE.ZIP" the name
                // starts at 6 and the dot stands at 13, giving 14. "C:\IN\README" has no dot, and
                // 12 is the index of its terminator.
                EXPECT_EQ(ofn.nFileExtension, c.ext);
                EXPECT_EQ(ofn.nFileOffset, 6u);
                EXPECT_TRUE(boxes.empty());
            } else if (!c.path.empty()) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].rfind(c.path, 0), 0u) << boxes[0];
                EXPECT_EQ(dialogs, 2) << "the dialog stays after the box";
            }
        }
}

// What the user sees in the dialog: every file under "All Files (*.*)", the proposed name
// without the blanks around it, the name, size and date of each file, no minimise or maximise
// button.
TEST_F(Win16Qt, FileDialogAsTheUserSeesIt) {
    sb.write("IN\\README", "x");
    sb.write("IN\\ARCHIVE.ZIP", "x");
    sb.write("IN\\PART0001", "x");
    // The proposed name has no folder, so the dialog opens in the current DOS directory and the
    // answer is built from it.
    dos_chdir("C:\\IN");
    struct Case {
        int filter;
        std::vector<std::string> listed;
    } cases[] = {{1, {"ARCHIVE.ZIP", "PART0001", "README"}}, {2, {}}};
    for (const Case &c : cases) {
        // The leading blank is deliberate input: it must be gone from the proposal and from the
        // path that comes back.
        char file[256] = " PICTURE.GIF";
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = static_cast<DWORD>(c.filter);
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrTitle = "Select Destination";
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        BOOL got = file_dialog(true, ofn, [&](win16_test::Opened &o) {
            // Valid only while the dialog is really built, which is the case here because
            // file_dialog is called with its default of showing widgets.
            auto *dlg = static_cast<QFileDialog *>(o.widget);
            EXPECT_EQ(o.initial, "PICTURE.GIF");
            Qt::WindowFlags flags = dlg->windowFlags();
            EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            auto *view = dlg->findChild<QTreeView *>("treeView");
            ASSERT_NE(view, nullptr);
            // Qt's file model reads the folder in the background, so the rows arrive some time
            // after the dialog opens. The wait is bounded: 200 rounds of up to about 15 ms each,
            // some three seconds. With filter 2 no rows are expected and the loop ends at once.
            for (int i = 0; i < 200 && view->model()->rowCount(view->rootIndex()) < static_cast<int>(c.listed.size());
                 ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                usleep(5000);
            }
            QCoreApplication::processEvents();
            std::vector<std::string> names;
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                names.push_back(view->model()->index(r, 0, view->rootIndex()).data().toString().toStdString());
            // Sorted so that the comparison depends on which files are listed and not on the order
            // in which the view shows them.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, c.listed);
            // Name, Size and Date Modified lie inside the view, each wide enough for its title and
            // for what it shows of every file.
            QHeaderView *head = view->header();
            // Column 2 is the file type in Qt's file model and is left out of these checks. The
            // right edge of each of the others must lie inside the viewport, so that no horizontal
            // scrolling is needed.
            for (int col : {0, 1, 3}) {
                EXPECT_FALSE(head->isSectionHidden(col)) << col;
                EXPECT_LE(head->sectionViewportPosition(col) + head->sectionSize(col), view->viewport()->width())
                    << col;
                QString label = view->model()->headerData(col, Qt::Horizontal).toString();
                EXPECT_GT(head->sectionSize(col), head->fontMetrics().horizontalAdvance(label)) << col;
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
                    QString cell = view->model()->index(r, col, view->rootIndex()).data().toString();
                    EXPECT_GT(head->sectionSize(col), view->fontMetrics().horizontalAdvance(cell))
                        << col << " " << cell.toStdString();
                }
            }
            if (c.filter == 1) win16_test::save_picture(o, "Win16Qt.FileDialog");
            // The user accepts the proposal as it stands in the dialog.
            o.file = dlg->selectedFiles().value(0).toStdString();
        });
        EXPECT_TRUE(got);
        // Both filters give the same answer. Under filter 2 the name matches no pattern, and it is
        // still accepted without an extension being added.
        EXPECT_STREQ(file, "C:\\IN\\PICTURE.GIF");
    }
}

// The dialog record of a call asking for one file into `file` (256 characters).
OPENFILENAME file_record(char *file, const char *title, DWORD flags) {
    // The record keeps pointers to the caller's buffer and title. Both must live until the dialog
    // call has returned, and the buffer must really hold 256 characters.
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 256;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    return ofn;
}

// Types a name into the file dialog and presses its Open or Save button, as a user does.
void type_name(win16_test::Opened &o, const std::string &text) {
    // Needs a dialog that was built as a widget. A failed ASSERT in here leaves only this helper,
    // so the hook that called it carries on and the dialog goes unanswered.
    auto *dlg = static_cast<QFileDialog *>(o.widget);
    auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromLatin1(text.c_str()));
    auto *buttons = dlg->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    // The button box names its accepting button differently for saving and for opening. Clicking
    // it sends the text through the dialog's own checks, which setting o.file would not show.
    QPushButton *go =
        buttons->button(o.kind == win16_test::Kind::SaveFile ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    ASSERT_NE(go, nullptr);
    go->click();
}

// A path typed as the programs print it: a DOS path on any drive, through an alias, relative to
// the folder shown or to its drive's root; a typed folder is opened in the dialog.  A DOS name
// that does not exist is refused as such.
TEST_F(Win16Qt, FileDialogTakesTypedDosPaths) {
    sb.write("MY PROGS\\cuthere.flt", "x");
    sb.write("IN\\photo.jpg", "x");
    sb.write("IN\\SUB\\A.TXT", "x");
    // Drive Z is the root of the host's file system. An absolute host path becomes a DOS path by
    // putting "Z:" in front and turning the slashes round.
    std::string zpath = "Z:" + sb.host("IN").string() + "/photo.jpg";
    std::replace(zpath.begin(), zpath.end(), '/', '\\');
    const DWORD kOpen = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    const DWORD kSave = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOTESTFILECREATE;
    struct Case {
        bool save;
        std::vector<std::string> typed;  // one a showing of the dialog
        std::string result;              // the path chosen, or the start of the refusal's box
    } cases[] = {
        {false, {"C:\\MYPROG~1\\cuthere.flt"}, "C:\\MYPROG~1\\cuthere.flt"},
        {false, {zpath}, zpath},
        {false, {"  c:\\in\\PHOTO.JPG "}, "c:\\in\\PHOTO.JPG"},
        {false, {"SUB\\A.TXT"}, "C:\\IN\\SUB\\A.TXT"},
        {false, {"\\MYPROG~1\\CUTHERE.FLT"}, "C:\\MYPROG~1\\CUTHERE.FLT"},
        {false, {"C:\\MYPROG~1", "cuthere.flt"}, "C:\\MYPROG~1\\cuthere.flt"},
        {true, {"C:\\MYPROG~1\\NEW.FLT"}, "C:\\MYPROG~1\\NEW.FLT"},
        {false, {"C:\\IN\\MISSING.TXT"}, "File not found."},
        {true, {"C:\\NOWHERE\\NEW.FLT"}, "Path does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.back());
        // Set again for each case, because the relative name "SUB\A.TXT" counts from this folder
        // and "\MYPROG~1\..." from its drive.
        dos_chdir("C:\\IN");
        char file[256] = "";
        OPENFILENAME ofn = file_record(file, "Load Filter", c.save ? kSave : kOpen);
        size_t showing = 0;
        std::vector<std::string> boxes;
        BOOL got = file_dialog(c.save, ofn, [&](win16_test::Opened &o) {
            if (o.kind == win16_test::Kind::Box) {
                boxes.push_back(o.text);
                return;
            }
            // One name is typed at each showing. For {"C:\MYPROG~1", "cuthere.flt"} the first only
            // opens the folder and the hook is called again for the second. Once the names are
            // used up, as after a refusal, the dialog is left unanswered and counts as cancelled.
            if (showing < c.typed.size()) type_name(o, c.typed[showing++]);
        });
        // Whether a box came decides how the expected text is read, as a path or as the start of a
        // refusal. A box that comes where a path was expected still fails, since its text does not
        // start with that path.
        if (boxes.empty()) {
            EXPECT_TRUE(got);
            EXPECT_EQ(std::string(file), c.result);
            EXPECT_EQ(showing, c.typed.size());
        } else {
            EXPECT_FALSE(got);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind(c.result, 0), 0u) << boxes[0];
        }
    }
}

// The side bar offers the drives of the drive table by their DOS names; a click on one shows its
// folder.  After a refusal the dialog stands where it stood.
TEST_F(Win16Qt, FileDialogOffersTheDrives) {
    sb.write("OVARINE\\OVARINE.INI", "x");
    dos_chdir("C:\\OVARINE");
    char file[256] = "";
    OPENFILENAME ofn = file_record(file, "Load Options", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    std::vector<QRect> places;
    int showing = 0;
    file_dialog(false, ofn, [&](win16_test::Opened &o) {
        if (o.kind == win16_test::Kind::Box) return;
        auto *dlg = static_cast<QFileDialog *>(o.widget);
        // Taken on entry at each showing, before anything is clicked. The two rectangles compared
        // at the end are thus the place before and after the refusal.
        places.push_back(dlg->geometry());
        if (showing++ > 0) return;  // Cancel after the refusal
        auto *bar = dlg->findChild<QListView *>("sidebar");
        ASSERT_NE(bar, nullptr);
        std::vector<std::pair<std::string, std::string>> shown;  // name, folder
        // The visible text of a side bar row is the drive's DOS name. The folder it leads to is
        // the URL that Qt's side bar model keeps under the role UserRole + 1.
        for (int r = 0; r < bar->model()->rowCount(); ++r) {
            QModelIndex i = bar->model()->index(r, 0);
            shown.emplace_back(i.data().toString().toStdString(),
                               i.data(Qt::UserRole + 1).toUrl().toLocalFile().toStdString());
        }
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], std::make_pair(std::string("C:"), sb.c().string()));
        EXPECT_EQ(shown[1], std::make_pair(std::string("Z:"), std::string("/")));
        // To drive Z and back to drive C, by clicks.
        for (int r : {1, 0}) {
            // The click is sent to the viewport, whose coordinates visualRect uses. The events are
            // processed before the folder is read, so that the dialog has had the chance to react.
            QRect item = bar->visualRect(bar->model()->index(r, 0));
            QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, item.center());
            QCoreApplication::processEvents();
            EXPECT_EQ(dlg->directory().absolutePath().toStdString(), shown[r].second);
        }
        win16_test::save_picture(o, "Win16Qt.FileDialogDrives");
        // A file that does not exist provokes the refusal, and with it the second showing whose
        // position is compared.
        type_name(o, "C:\\OVARINE\\MISSING.INI");
    });
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1], places[0]);
}

TEST_F(Win16Qt, ClipboardTextHasCrLf) {
    struct Case {
        std::string host, cf;
    } cases[] = {{"begin 644 a\nM\nend\n", "begin 644 a\r\nM\r\nend\r\n"}, {"one\r\ntwo", "one\r\ntwo"}, {"x", "x"}};
    for (const Case &c : cases) {
        // No window is run here. The object only provides the application that the clipboard
        // needs, and it has to exist before the text is set.
        win16_test::Run run;
        win16_test::set_clipboard_text(c.host);
        ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The clipboard can be held by one opener at a time. This second attempt must fail and
        // must not disturb the first, which goes on to read the data.
        EXPECT_FALSE(OpenClipboard(nullptr));
        HANDLE h = GetClipboardData(CF_TEXT);
        ASSERT_NE(h, nullptr);
        std::string got(static_cast<char *>(GlobalLock(h)));
        EXPECT_EQ(got, c.cf);
        // The block holds the text and its terminator. The first case grows from 18 to 21
        // characters through its three added CRs, so the size is 22. Text that already has CR LF
        // must not get a second CR.
        EXPECT_EQ(GlobalSize(h), c.cf.size() + 1);
        GlobalUnlock(h);
        CloseClipboard();
    }
    win16_test::Run run;
    win16_test::set_clipboard_text("");
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(Win16Qt, DroppedFilesArriveAsDosPaths) {
    sb.write("IN\\A.ZIP", "x");
    win16_test::Run run;
    std::vector<std::string> got;
    UINT count = 0;
    // Collects the names while the message is being handled, because the drop handle is finished
    // at the end of it. The lambda refers to locals of this test and is cleared by the next SetUp.
    g_on_message = [&](HWND, UINT msg, WPARAM wp, LPARAM) {
        if (msg != WM_DROPFILES) return;
        HDROP d = (HDROP)wp;
        // Index 0xFFFF asks DragQueryFile for the number of files instead of a name. After
        // DragFinish the same question is answered with 0.
        count = DragQueryFile(d, 0xFFFF, nullptr, 0);
        char buf[256];
        for (UINT i = 0; i < count; ++i) {
            DragQueryFile(d, i, buf, sizeof buf);
            got.push_back(buf);
        }
        DragFinish(d);
        EXPECT_EQ(DragQueryFile(d, 0xFFFF, nullptr, 0), 0u);
    };
    // One name comes as a host path and is turned into its DOS form. The other is a DOS path
    // already and passes unchanged, though no such file was written. The order of the drop is
    // kept.
    run.steps = {[&] { win16_test::drop(win16_test::main_window(), {sb.host("IN/A.ZIP").string(), "C:\\B.TXT"}); }};
    run.winmain();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(got, (std::vector<std::string>{"C:\\IN\\A.ZIP", "C:\\B.TXT"}));
}

TEST_F(Win16Qt, PaintsTheClientAreaAndSavesPictures) {
    win16_test::Run run;
    std::string file;
    run.steps = {[&] { file = win16_test::save_picture(win16_test::main_window(), "win16qt-status"); }};
    run.winmain();
    ASSERT_FALSE(file.empty());
    QImage img(QString::fromStdString(file));
    ASSERT_FALSE(img.isNull());
    // Find the client area's origin by the red bitmap at (10, 56): its 3 x 2 pixels are red.
    int found = 0;
    // The loops stay clear of the borders so that the neighbours read below, x - 1, x + 3 and y +
    // 1, lie inside the picture.
    for (int y = 1; y < img.height() - 1 && !found; ++y) {
        for (int x = 1; x < img.width() - 3 && !found; ++x) {
            // Two opposite corners of the 3 x 2 block are compared, the top left and the bottom
            // right. The first match ends both loops through found.
            if (img.pixelColor(x, y) != QColor(255, 0, 0) || img.pixelColor(x + 2, y + 1) != QColor(255, 0, 0))
                continue;
            found = 1;
            EXPECT_EQ(img.pixelColor(x - 1, y), QColor(255, 255, 255));  // the class brush, COLOR_WINDOW
            EXPECT_EQ(img.pixelColor(x + 3, y), QColor(255, 255, 255));
            EXPECT_EQ(img.pixelColor(x, y - 11), QColor(0, 0, 0));  // the line at y 45
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Win16Qt, DefaultFontFitsAWindowOfThePeriod) {
    // Programs of the period place text in fixed pixels for the system font: an 83-character
    // line at x 5 must fit a 605-pixel window, a label must end before a column 115 pixels on,
    // and lines 20 pixels apart must not overlap.
    win16_test::Run run;
    DWORD line = 0, label = 0;
    RECT client{};
    run.steps = {[&] {
        HWND w = win16_test::main_window();
        GetClientRect(w, &client);
        HDC dc = GetDC(w);
        const char *hint = "If this is your first experience with Ovarine, the least complicated way to convert";
        // GetTextExtent packs two numbers into one: the width in the low word and the height in
        // the high word.
        line = GetTextExtent(dc, hint, static_cast<int>(strlen(hint)));
        label = GetTextExtent(dc, "HOXL-Decoded:", 13);
        ReleaseDC(w, dc);
    }};
    run.winmain();
    // The client area is 8 pixels narrower than the window, 597 of 605, so the line starting at x
    // 5 may be at most 592 pixels wide.
    EXPECT_LE(5 + LOWORD(line), client.right - client.left);
    // A label that starts at x 5 and is less than 110 pixels wide ends before x 115.
    EXPECT_LT(LOWORD(label), 110);
    EXPECT_LE(HIWORD(line), 20);
}

TEST_F(Win16Qt, CursorsFromTheSystemAndTheProgram) {
    win16_test::Run run;
    HCURSOR help = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(6000));
    ASSERT_NE(help, nullptr);
    // Loading the same resource twice must give the same handle, so that a program may compare
    // cursors by handle. An id that was not added gives null.
    EXPECT_EQ(LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(6000)), help);
    EXPECT_EQ(LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(6001)), nullptr);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    SetCursor(wait);
    // SetCursor answers the cursor that was set before the call, which is why wait is expected
    // although help is being set.
    EXPECT_EQ(SetCursor(help), wait);
    EXPECT_EQ(win16_test::cursor(), help);
    // The arrow is put back so that the cursor set here does not remain for later tests.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(Win16Qt, StringsAndSystemFolders) {
    char buf[16];
    // The buffer of 16 takes 15 characters and the terminator. The longer string is cut there, and
    // the answer is the number of characters copied. An id without a string answers 0.
    EXPECT_EQ(LoadString(nullptr, 23025, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "There is no hel");
    EXPECT_EQ(LoadString(nullptr, 1, buf, sizeof buf), 0);
    char dir[64];
    // The length does not count the terminator: "C:\WINDOWS" has 10 characters. The folder must
    // also exist on the sandbox's drive, since programs write their settings there.
    EXPECT_EQ(GetWindowsDirectory(dir, sizeof dir), 10u);
    EXPECT_STREQ(dir, "C:\\WINDOWS");
    EXPECT_TRUE(sb.exists("WINDOWS"));
    char self[256];
    ASSERT_GT(GetModuleFileName(nullptr, self, sizeof self), 0);
    EXPECT_NE(std::string(self).find("win16qt_tests"), std::string::npos) << self;
    EXPECT_EQ(self[1], ':');
}

// ---- WinExec ----

void make_program(const ovtest::Sandbox &sb, const std::string &rel, bool exec) {
    // The content is the same for all files. What makes one a program is the execute permission,
    // so notes.txt without it is refused with 11.
    sb.write(rel, "#!/bin/sh\n");
    chmod(sb.host(rel).c_str(), exec ? 0755 : 0644);
}

TEST_F(Win16Qt, WinExecResolvesProgramsAsWindowsDid) {
    make_program(sb, "OVARINE\\ozt", true);
    make_program(sb, "OVARINE\\plain.exe", true);
    make_program(sb, "OVARINE\\notes.txt", false);
    struct Case {
        const char *line;
        UINT result;
    } cases[] = {
        {"C:\\OVARINE\\ozt.exe C:\\TMP\\vrl1.$$$", 33},  // ozt.exe, else ozt
        {"C:\\OVARINE\\OZT.EXE C:\\TMP\\vrl1.$$$", 33},  // names ignore case
        {"C:\\OVARINE\\plain.exe", 33},
        {"C:\\OVARINE\\ekh.exe C:\\TMP\\vrl1.$$$", 2},  // no such program
        {"C:\\NOWHERE\\ozt.exe", 3},                    // no such folder
        {"C:\\OVARINE\\notes.txt", 11},                 // not a program
        {"", 2},
        {"   ", 2},
    };
    win16_test::Run run;
    // A result above 31 means that the program was started. Below that are Windows' error codes: 2
    // for a missing file, 3 for a missing folder, 11 for something that is not a program.
    for (const Case &c : cases) EXPECT_EQ(WinExec(c.line, SW_SHOWNA), c.result) << c.line;
    // Failed calls are recorded too, one entry for each of the cases, the two blank command lines
    // included.
    ASSERT_EQ(win16_test::launches().size(), std::size(cases));
    EXPECT_EQ(win16_test::launches()[0].show, static_cast<UINT>(SW_SHOWNA));
}

TEST_F(Win16Qt, WinExecStartsTheProgramUnderTheConsoleHost) {
    // The probe module echoes its arguments through the host's log: DOS paths arrive as given.
    std::string probe = (ovtest::bin_dir() / "conhost_probe").string();
    std::filesystem::create_directories(sb.host("OVARINE"));
    // Stored without an extension, so that "probe.exe" on the command line has to be resolved to
    // the plain name, as in the test above.
    std::filesystem::copy_file(probe, sb.host("OVARINE/probe"));
    std::string log = (sb.root() / "ovcon.log").string();
    // Must be set before WinExec, because a new process takes over the environment as it is at its
    // start.
    setenv("OVCON_LOG", log.c_str(), 1);
    win16_test::Run run;
    run.run_programs = true;
    // The program's icon goes with it: the console window wears it.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(red)));
    EXPECT_GT(WinExec("C:\\OVARINE\\probe.exe out:C:\\TMP\\vrl1.$$$ quit", SW_HIDE), 31u);
    // Only needed while the program is being started. Left in place, the red icon would go on to
    // the windows and programs of later tests.
    QApplication::setWindowIcon(QIcon());
    std::string text;
    // WinExec does not wait for the program, so the log is polled for its closing line, up to 500
    // times 10 ms, or five seconds. The file is opened afresh each time because it may not exist
    // at first and grows from another process.
    for (int i = 0; i < 500 && text.find("closed") == std::string::npos; ++i) {
        usleep(10000);
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    unsetenv("OVCON_LOG");
    EXPECT_NE(text.find("shown hidden"), std::string::npos) << text;
    EXPECT_NE(text.find("icon 32x32"), std::string::npos) << text;
    EXPECT_NE(text.find("title PROBE"), std::string::npos) << text;
    // The log doubles each backslash, and the C++ literal doubles it again. The argument itself
    // was C:\TMP\vrl1.$$$ with single ones.
    EXPECT_NE(text.find("output C:\\\\TMP\\\\vrl1.$$$"), std::string::npos) << text;
    EXPECT_NE(text.find("closed"), std::string::npos) << text;
}

// ---- help ----

TEST_F(Win16Qt, HelpViewerShowsContextsContentsAndSearch) {
    // Covers the format's special lines: CR LF ends, a comment, the choice of the contents topic,
    // topic headings, and a doubled # that starts ordinary text. If "##1" were taken for a
    // heading, parsing would find another topic there.
    sb.write("HELP\\TEST.HLP",
             "OVARINE HELP\r\n; comment\r\n@contents 29\r\n#29 Contents\r\nAll topics.\r\n#12 Preset Segment Size\r\n"
             "Sizes.\r\n##1 is not a topic\r\n#26000 Index\r\nThe index.\r\n");
    win16_test::Run run;
    struct Case {
        UINT cmd;
        DWORD_PTR data;
        long context;
        std::string title;
        bool search;
    } cases[] = {
        {HELP_CONTEXT, 26000, 26000, "Index", false},
        {HELP_CONTEXT, 12, 12, "Preset Segment Size", false},
        {HELP_CONTENTS, 0, 29, "Contents", false},
        {HELP_PARTIALKEY, (DWORD_PTR) "", 29, "Contents", true},
        {HELP_PARTIALKEY, (DWORD_PTR) "preset", 12, "Preset Segment Size", false},  // one title matches
        {HELP_CONTEXT, 4242, 4242, "Help", false},                                  // no such topic
    };
    // The calls reuse the help one after another without quitting, as a program's menu does. A
    // missing topic still opens it, keeping the number asked for under the title "Help".
    for (const Case &c : cases) {
        ASSERT_TRUE(WinHelp(nullptr, "C:\\HELP\\TEST.HLP", c.cmd, c.data));
        win16_test::HelpState s = win16_test::help();
        EXPECT_TRUE(s.open);
        EXPECT_EQ(s.search, c.search) << c.title;
        // While the search page is up no topic is shown, so context and title are not compared for
        // that case.
        if (!c.search) {
            EXPECT_EQ(s.context, c.context);
            EXPECT_EQ(s.title, c.title);
        }
    }
    WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_QUIT, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(win16_test::help().open);
}

TEST_F(Win16Qt, HelpReopensAfterQuit) {
    // The shell quits help and asks for a topic again, the event loop running in between or
    // not: each topic shows.
    sb.write("HELP\\TEST.HLP", "OVARINE HELP\n#1 One\nFirst.\n#2 Two\nSecond.\n");
    win16_test::Run run;
    for (bool idle : {false, true})
        for (long ctx : {1L, 2L, 1L, 2L}) {
            ASSERT_TRUE(WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_CONTEXT, ctx));
            QCoreApplication::processEvents();
            win16_test::HelpState s = win16_test::help();
            EXPECT_TRUE(s.open) << ctx << (idle ? " idle" : "");
            EXPECT_EQ(s.context, ctx);
            EXPECT_EQ(s.title, ctx == 1 ? "One" : "Two");
            WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_QUIT, 0);
            if (idle) QCoreApplication::processEvents();
            // help() must report the viewer closed right after HELP_QUIT, also in the round where
            // no events were processed since. The next WinHelp then has to open it again.
            EXPECT_FALSE(win16_test::help().open);
        }
    // The file is rewritten under the same name after a quit. A parsed copy kept from before would
    // still show the title "One".
    sb.write("HELP\\TEST.HLP", "OVARINE HELP\n#1 Changed\nThe file was edited.\n");
    WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_CONTEXT, 1);
    EXPECT_EQ(win16_test::help().title, "Changed") << "the file is read again after a quit";
}

TEST_F(Win16Qt, HelpFileOfTheDistributionHasItsIndex) {
    std::ifstream in(std::string(OVARINE_DIST) + "/OVARINE.HLP", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    win16qt::HelpFile f;
    std::string err;
    ASSERT_TRUE(win16qt::help_parse(ss.str(), f, err)) << err;
    ASSERT_NE(f.find(26000), nullptr);
    EXPECT_NE(f.find(f.contents), nullptr);
    // The index links every other topic, and only topics that exist.
    std::set<long> linked;
    for (const auto &[ctx, text] : win16qt::help_links(f.find(26000)->text)) {
        EXPECT_NE(f.find(ctx), nullptr) << ctx << " " << text;
        linked.insert(ctx);
    }
    for (const auto &t : f.topics) {
        // The index topic need not link to itself. The other topics must each be reachable from
        // it, which keeps a newly added topic from being forgotten.
        if (t.context == 26000) continue;
        EXPECT_TRUE(linked.count(t.context)) << t.context << " " << t.title << " not in the index";
    }
    // The contents list the subjects: every command's topic, each a link.
    EXPECT_EQ(f.index, 26000);
    std::set<long> subjects;
    for (const auto &[ctx, text] : win16qt::help_links(f.find(f.contents)->text)) {
        EXPECT_NE(f.find(ctx), nullptr) << ctx << " " << text;
        subjects.insert(ctx);
    }
    for (const auto &t : f.topics) {
        // Topics numbered below 1000 are the ones that the contents must list, apart from the
        // contents topic itself. Those from 1000 up are only required in the index.
        if (t.context < 1000 && t.context != f.contents) {
            EXPECT_TRUE(subjects.count(t.context)) << t.context << " " << t.title << " not in the contents";
        }
    }
    // MIME-Encode asks for the source, the destination, then subject, description and content type.
    const std::string &mime = f.find(3)->text;
    size_t at = 0;
    for (const char *q : {"file to encode", "file to", "subject", "description file", "content type"}) {
        // Each search starts one character behind the previous hit, so the questions must come in
        // this order. "file to" cannot match at the start of the "file to encode" just found and
        // needs a later place. After a miss the position stays, and the remaining texts are still
        // checked.
        size_t next = mime.find(q, at);
        EXPECT_NE(next, std::string::npos) << q << " missing or out of order";
        at = next == std::string::npos ? at : next + 1;
    }
    // The bare name is found (here in the dist folder) as WinHelp found it beside the program.
    win16_test::Run run;
    WinHelp(nullptr, "OVARINE.HLP", HELP_CONTEXT, 26000);
    EXPECT_EQ(win16_test::help().title, "Index");
    // Each title once in the search list.
    WinHelp(nullptr, "OVARINE.HLP", HELP_PARTIALKEY, (DWORD_PTR) "");
    auto *list = static_cast<QWidget *>(win16_test::help().window)->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    // A multiset keeps repeated titles, so a title listed twice shows as a count of 2. A plain set
    // would hide it.
    std::multiset<std::string> titles;
    for (int i = 0; i < list->count(); ++i) titles.insert(list->item(i)->text().toStdString());
    EXPECT_EQ(titles.count("Index"), 1u);
    for (const std::string &t : titles) EXPECT_EQ(titles.count(t), 1u) << t;
    WinHelp(nullptr, "OVARINE.HLP", HELP_CONTENTS, 0);
    win16_test::Opened picture{};
    picture.widget = win16_test::help().window;
    win16_test::save_picture(picture, "Win16Qt.HelpContents");
}

// Lines of a paragraph flow together (the viewer wraps them to its width); a link line stands on
// a line of its own and leads to its topic when clicked; Esc closes the viewer.
TEST_F(Win16Qt, HelpViewerFlowsParagraphsAndFollowsLinks) {
    sb.write(
        "HELP\\TEST.HLP",
        "OVARINE HELP\n#1 One\nA paragraph written\nover three lines\nof the file.\n\nSee also:\n>2 The second topic\n"
        ">3 The third\n#2 Two\nSecond.\n#3 Three\nThird.\n");
    win16_test::Run run;
    ASSERT_TRUE(WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_CONTEXT, 1));
    win16_test::HelpState s = win16_test::help();
    auto *viewer = static_cast<QWidget *>(s.window);
    ASSERT_NE(viewer, nullptr);
    auto *body = viewer->findChild<QTextBrowser *>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->document()->toPlainText().toStdString(),
              "A paragraph written over three lines of the file.\nSee also:\nThe second topic\nThe third");
    // The target number of a link line is not part of the visible text. It is reported separately,
    // in the order in which the lines stand in the file.
    EXPECT_EQ(s.links, (std::vector<std::pair<long, std::string>>{{2, "The second topic"}, {3, "The third"}}));
    win16_test::Opened picture{};
    picture.widget = viewer;
    win16_test::save_picture(picture, "Win16Qt.HelpViewer");
    // A click on the second link, where the viewer shows it.
    QTextCursor c = body->document()->find("The third");
    ASSERT_FALSE(c.isNull());
    QPoint at = body->viewport()->mapTo(viewer, body->cursorRect(c).center() - QPoint(10, 0));
    // Sent to the window and not to the text widget, so that Qt delivers it as a real click. For
    // that the point was mapped from the viewport to the viewer's coordinates.
    QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(win16_test::help().context, 3);
    EXPECT_EQ(win16_test::help().title, "Three");
    QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(win16_test::help().open);
}

// The viewer's buttons, as a user presses them.
QPushButton *help_button(const char *text) {
    // Looked up anew at each call, since the window may have closed or been replaced. The text has
    // to include the & of the shortcut. The answer is null without a viewer or a matching button.
    auto *viewer = static_cast<QWidget *>(win16_test::help().window);
    if (!viewer) return nullptr;
    for (QPushButton *b : viewer->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Back returns through the topics read, from a link, the Index button, the search page; the
// Index button shows the file's index topic.
TEST_F(Win16Qt, HelpViewerGoesBack) {
    sb.write("HELP\\TEST.HLP",
             "OVARINE HELP\n@contents 1\n@index 9\n#1 One\nSee:\n>2 The second\n#2 Two\nSecond.\n#9 Index\n>1 One\n>2 "
             "Two\n");
    win16_test::Run run;
    ASSERT_TRUE(WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_CONTEXT, 1));
    for (const char *b : {"&Contents", "&Index", "&Search", "&Back"}) ASSERT_NE(help_button(b), nullptr) << b;
    EXPECT_FALSE(help_button("&Back")->isEnabled()) << "nothing read before";
    auto *body = static_cast<QWidget *>(win16_test::help().window)->findChild<QTextBrowser *>();
    // Each step starts where the one before left off, so they cannot be reordered. The end shows
    // it: from topic 1, WinHelp leads to 2 and Contents to 1, leaving 1 and 2 to go back to. Back
    // shows 2 and stays enabled, because the first 1 is still there.
    struct Step {
        std::function<void()> act;
        long context;  // shown afterwards; 0 the search page
        bool back;     // Back can be pressed then
    } steps[] = {
        {[&] { emit body->anchorClicked(QUrl("2")); }, 2, true},
        {[] { help_button("&Back")->click(); }, 1, false},
        {[] { help_button("&Index")->click(); }, 9, true},
        {[] { help_button("&Search")->click(); }, 0, true},
        {[] { help_button("&Back")->click(); }, 9, true},
        {[] { help_button("&Back")->click(); }, 1, false},
        {[] { WinHelp(nullptr, "C:\\HELP\\TEST.HLP", HELP_CONTEXT, 2); }, 2, true},
        {[] { help_button("&Contents")->click(); }, 1, true},
        {[] { help_button("&Back")->click(); }, 2, true},
    };
    int n = 0;
    for (const Step &st : steps) {
        SCOPED_TRACE(++n);
        st.act();
        win16_test::HelpState s = win16_test::help();
        EXPECT_EQ(s.search, st.context == 0);
        if (st.context) {
            EXPECT_EQ(s.context, st.context);
        }
        EXPECT_EQ(help_button("&Back")->isEnabled(), st.back);
        if (n == 1) {
            win16_test::Opened picture{};
            picture.widget = s.window;
            win16_test::save_picture(picture, "Win16Qt.HelpViewerButtons");
        }
    }
    // A file without an index topic has no Index to show.
    sb.write("HELP\\NOINDEX.HLP", "OVARINE HELP\n#1 One\nFirst.\n");
    // The same viewer is given another file. Its history from TEST.HLP must not carry over, or
    // Back would lead to a topic that belongs to a different file.
    WinHelp(nullptr, "C:\\HELP\\NOINDEX.HLP", HELP_CONTEXT, 1);
    EXPECT_FALSE(help_button("&Index")->isEnabled());
    EXPECT_FALSE(help_button("&Back")->isEnabled()) << "another file starts afresh";
}

TEST_F(Win16Qt, HelpFormatErrors) {
    struct Case {
        const char *text;
        bool ok;
        size_t topics;
    } cases[] = {
        {"", false, 0},
        {"HELP\n#1 a\n", false, 0},
        {"OVARINE HELP\n#x no number\n", false, 0},
        {"OVARINE HELP\n", true, 0},
        {"OVARINE HELP\n#1 One\ntext\n\nmore\n#2 Two\n", true, 2},
    };
    // The first line must be the exact header, and a heading needs a number. The header alone is a
    // valid file without topics. After a failure the topic list is expected to be empty.
    for (const Case &c : cases) {
        win16qt::HelpFile f;
        std::string err;
        EXPECT_EQ(win16qt::help_parse(c.text, f, err), c.ok) << c.text;
        EXPECT_EQ(f.topics.size(), c.topics) << c.text;
    }
    win16qt::HelpFile f;
    std::string err;
    win16qt::help_parse("OVARINE HELP\n#1 One\ntext\n\nmore\n\n#2 Two\n", f, err);
    // A blank line inside a topic is kept, while the one before the next heading is dropped.
    EXPECT_EQ(f.topics[0].text, "text\n\nmore");
    // Without an @contents line the first topic serves as the contents.
    EXPECT_EQ(f.contents, 1);
}

}  // namespace
