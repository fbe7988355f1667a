// Menu-extension scripts as a File-menu extension runs them: every command, the boxes, file
// dialogs and the information dialog answered from the input.  GO starts nothing: the seam
// records the command line.
#include "shell_fuzz.h"

#include "shell/shell.h"

namespace {
void information_dialog(win16_test::Opened &o) {
    if (o.name != "1800") return;
    std::string text;
    if (!shell_fuzz_text(text)) {
        win16_test::press(o.hwnd, IDCANCEL);
        return;
    }
    SetDlgItemText(o.hwnd, IDC_INFORMATION_ANSWER, text.c_str());
    win16_test::press(o.hwnd, IDOK);
}
}  // namespace

void shell_fuzz_one(const FuzzInput &in) {
    shell_fuzz_file("C:\\SCRIPT.OVS", in.runs[0]);
    shell_fuzz_dialog = information_dialog;
    char name[] = "C:\\SCRIPT.OVS";
    HandleExtension(ghWnd, name);
}
