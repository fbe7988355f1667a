// Where a driver that runs a program in-process sees and steers the Qt back end: the test seam
// (library win16_testseam) sets these.  A program has none: both pointers stay null, and every
// window, box and file dialog waits for its user.
#pragma once

#include "win16/windows.h"

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace win16qt {

// A file dialog as the program asked for it.
struct FileAsk {
    bool save;
    HWND owner;
    std::string title;  // lpstrTitle, else "Open" or "Save As"
    DWORD flags;        // OFN_*
    std::vector<std::pair<std::string, std::string>> filters;
    int filter_index;     // from 1
    std::string initial;  // the name shown at opening
    QWidget *shown;       // the dialog on screen; null when widgets are not built
    int tries;            // answers taken so far: a refused name or a folder entered brings it back
};

struct Hooks {
    // False: boxes and file dialogs reach the driver without being built.
    bool (*widgets)();
    void (*idle)();              // the message loop has nothing left to do
    void (*top_window)(HWND h);  // a top-level window was created
    // A modal dialog is showing, initialised; the driver acts on it through the API and ends it.
    void (*dialog)(HWND dlg);
    // A box is showing (shown: its widget, null when none was built): the button to take, 0 for
    // the safe one.
    int (*box)(HWND owner, const char *text, const char *caption, UINT style, QWidget *shown);
    // The name chosen in a file dialog (DOS or host path); empty: Cancel, unless the driver
    // accepted the shown dialog through its widgets.
    std::string (*file)(const FileAsk &ask);
    bool (*starts_programs)();  // false: WinExec starts nothing and answers success
    void (*launched)(const std::string &cmdline, UINT show, UINT result);
};

extern const Hooks *g_hooks;

// The DDEML stand-in: failures a driver stages, and each execute string the server was sent.
enum class DdeFault { Initialize, Connect, DisconnectAfterExecute };

struct DdeHooks {
    bool (*fails)(DdeFault f);
    void (*executed)(const std::string &command, bool done);
};

extern const DdeHooks *g_dde_hooks;

}  // namespace win16qt
