// main() of a Win16 program on the Qt back end: the application object, then the program's own
// WinMain with the command line in DOS form.
#include "internal.h"

#include "dos/dos.h"

#include <QApplication>

#include <filesystem>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    win16qt::g_argv0 = argc > 0 ? argv[0] : "";
    // Arguments that name host files or folders become DOS paths; other words pass unchanged.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::error_code ec;
        if (a.find('/') != std::string::npos || std::filesystem::exists(a, ec)) a = host_to_dos(a);
        if (!line.empty()) line += ' ';
        line += a;
    }
    static char cmdline[1024];
    snprintf(cmdline, sizeof cmdline, "%s", line.c_str());
    return WinMain(GetModuleHandle(nullptr), nullptr, cmdline, SW_SHOWNORMAL);
}
