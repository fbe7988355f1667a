// Test seam of the Qt back end (library win16_testseam): tests drive a Win16 program in-process
// under QT_QPA_PLATFORM=offscreen.
//
//   win16_test::Run run;                       // fresh layer state, QApplication if none
//   run.hook = [](win16_test::Opened &o) {     // sees every dialog, box and file dialog
//       if (o.kind == win16_test::Kind::Dialog && o.name == "1100") {
//           SetDlgItemText(o.hwnd, 1101, "65536");
//           win16_test::press(o.hwnd, IDOK);     // the button's click, as a user gives it
//       } else if (o.kind == win16_test::Kind::Box) {
//           o.answer = IDYES;
//       } else if (o.kind == win16_test::Kind::OpenFile) {
//           o.file = "C:\\IN\\A.ZIP";            // a DOS path, or a host path starting with '/'
//       }
//   };
//   run.steps = {[] { win16_test::command(25); },
//                [] { win16_test::save_picture(win16_test::main_window(), "after-size"); }};
//   int rc = run.winmain("");                  // calls WinMain; steps run when the loop is idle
//
// Steps run one at a time whenever the program's message loop has nothing left to do; after the
// last step the seam sends WM_CLOSE to the main window, and if the program still runs when the
// loop is idle again it posts the quit message and notes a problem.  A dialog the hook leaves
// open is cancelled (IDCANCEL) and noted; with no hook every box takes its safe answer and every
// dialog and file dialog is cancelled.  WinExec records each start (launches()) and, unless
// run_programs is set, starts nothing and answers 33.
#pragma once

#include "win16/commdlg.h"
#include "win16/windows.h"

#include <functional>
#include <string>
#include <vector>

namespace win16_test {

enum class Kind { Dialog, Box, OpenFile, SaveFile };

struct Control {
    int id;
    std::string cls;   // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX"
    std::string text;  // current text (a list's selected text)
    DWORD style;
    bool enabled;
    bool checked;                    // buttons
    std::vector<std::string> items;  // lists
    int selected;                    // lists: selected index or -1
};

struct Opened {
    Kind kind;
    HWND hwnd;                      // Dialog: the dialog, acted on through the ordinary API; else the owner
    std::string name;               // Dialog: the template name ("1100", "MAINMENU" style text names as given)
    std::string title;              // caption; file dialogs: lpstrTitle
    std::string text;               // Box: the text
    DWORD style;                    // Box: MB_* style; Dialog: template style; files: OFN_* flags
    std::vector<Control> controls;  // Dialog, read when it opened
    // File dialogs: the filter pairs, the index (from 1) and the name shown at opening.
    std::vector<std::pair<std::string, std::string>> filters;
    int filter_index = 0;
    std::string initial;
    // Answers.  Box: the button id (0: the safe default).  Files: the chosen path; empty = Cancel,
    // unless the hook accepted the dialog through its widget (a name typed, Open pressed).
    int answer = 0;
    std::string file;
    void *widget = nullptr;  // the Qt widget, for save_picture
};

using Hook = std::function<void(Opened &)>;

struct Launch {
    std::string cmdline;
    UINT show;
    UINT result;
};

struct Run {
    Run();
    ~Run();
    Hook hook;
    std::vector<std::function<void()>> steps;
    bool run_programs = false;  // WinExec really starts programs under ovcon
    // False: boxes and file dialogs go to the hook without being built (nothing to picture), as
    // a long run that answers them all wants (the fuzz targets).
    bool widgets = true;
    // Calls the program's WinMain with this command line (DOS form) and answers its result.
    int winmain(const char *cmdline = "", int nCmdShow = SW_SHOWNORMAL);
};

// Everything the seam noticed that a test should not have left to it (unanswered dialogs,
// a program that did not end); empty in a clean run.
const std::vector<std::string> &problems();
// Every Opened seen, in order (answers filled in).
const std::vector<Opened> &seen();
const std::vector<Launch> &launches();
// Forgets the problems, openings and launches noticed so far: a run that drives the program for
// a long time (the fuzz targets) keeps only what its latest step did.
void forget();

HWND main_window();                          // the first top-level window the program created
void command(WORD id, HWND hwnd = nullptr);  // posts WM_COMMAND id to the window (main window)
// Chooses a menu item of the window's menu bar as a user does (queued WM_COMMAND); false when
// the item does not exist or is greyed.
bool choose_menu(HWND hwnd, UINT id);
// A key press (VK_ code) on the window, with modifiers, through Qt's key events, delivered as the
// window system does: to an open menu, else to the window's focus widget.
void key(HWND hwnd, int vk, bool ctrl = false, bool shift = false, bool alt = false);
// Opens the popup of the window's menu bar title `index` (0 the first), as a click on the title
// does; false when none opened.
bool open_menu(HWND hwnd, int index);
// Files (DOS or host paths) dropped on the window, through the drop path (WM_DROPFILES).
void drop(HWND hwnd, const std::vector<std::string> &files);
// Clicks the dialog's button (or any control) with this id, as a user does.
void press(HWND hDlg, int id);
// Chooses list entry `index` of a list or combo box, with its notifications (CBN_SELENDOK ...).
void select(HWND hDlg, int id, int index);
// Sets the clipboard's text (host line ends as given).
void set_clipboard_text(const std::string &text);
std::string clipboard_text();
// Menu item state of the window's menu: MF_CHECKED / MF_GRAYED bits, or -1 when absent.
int menu_state(HWND hwnd, UINT id);
std::string menu_text(HWND hwnd, UINT id);
// Saves a picture of the window or opened dialog as <screens>/<name>.png (screens: the build
// folder's screens/, or OVARINE_SCREENS); answers the file written, empty on failure.
std::string save_picture(HWND hwnd, const std::string &name);
std::string save_picture(const Opened &o, const std::string &name);
// What the help viewer shows: file ("" when closed), the topic's context and title.
struct HelpState {
    bool open;
    std::string file;
    long context;
    std::string title;
    bool search;                                      // the search page is showing
    std::vector<std::pair<long, std::string>> links;  // of the topic shown: context and text
    void *window;  // the viewer's QWidget, to act on as a user does and for save_picture
};
HelpState help();
// The cursor set last (compare with LoadCursor results).
HCURSOR cursor();

}  // namespace win16_test
