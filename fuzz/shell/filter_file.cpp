// Filter files (.FLT) in the filter editor: loaded (the Load Filter button), saved again (Save
// Filter) and taken with OK, which makes the segment filter's option lines.  The file dialogs
// take the input's names, by default C:\IN.FLT (the input's text) and C:\OUT.FLT.  The editor
// is made once and kept, hidden, for every input: building its widgets would take longer than
// everything else.
#include "shell_fuzz.h"

#include "shell/launch.h"
#include "shell/shell.h"

#include <cstring>

namespace {
HWND editor;
}

void shell_fuzz_init() {
    editor = CreateDialog(ghInstance, MAKEINTRESOURCE(IDD_FILTER), ghWnd, FILTERDODLGPROC);
    if (!editor) __builtin_trap();
    ShowWindow(editor, SW_HIDE);
}

void shell_fuzz_one(const FuzzInput &in) {
    shell_fuzz_file("C:\\IN.FLT", in.runs[0]);
    shell_fuzz_default_files({"C:\\IN.FLT", "C:\\OUT.FLT"});
    SendMessage(editor, WM_INITDIALOG, 0, 0);  // the fields empty, as the editor opens
    for (int button : {int(IDC_LOADFILTER), int(IDC_SAVEFILTER), int(IDOK)}) SendMessage(editor, WM_COMMAND, button, 0);
    if (strlen(szCmdLine) >= sizeof szCmdLine) __builtin_trap();
}
