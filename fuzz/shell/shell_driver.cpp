#include "shell_fuzz.h"

#include "fuzz/support/globals.h"
#include "shell/shell.h"

#include "dos/dos.h"

#include <QCoreApplication>
#include <QEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

// What the system's libraries keep for good: fontconfig's configuration, taken once when the
// first dialog lays out its text.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerRunDriver(int *argc, char ***argv, int (*callback)(const uint8_t *, size_t));

void (*shell_fuzz_dialog)(win16_test::Opened &o);

namespace {

std::string root;
std::deque<int> answers;
std::deque<std::string> files, texts;
std::vector<std::string> default_files;
int file_items;  // items of the File menu after the start

void on_opened(win16_test::Opened &o) {
    switch (o.kind) {
    case win16_test::Kind::Box:
        o.answer = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.pop_front();
        break;
    case win16_test::Kind::OpenFile:
    case win16_test::Kind::SaveFile:
        o.file = files.empty() ? "" : files.front();
        if (!files.empty()) files.pop_front();
        break;
    case win16_test::Kind::Dialog:
        if (shell_fuzz_dialog) shell_fuzz_dialog(o);
        break;
    }
}

int one_input(const uint8_t *data, size_t size) {
    FuzzInput in = parse_fuzz_input(data, size);
    restore_globals();
    answers.clear();
    for (int id : answer_ids(in.answers)) answers.push_back(id);
    files.clear();
    // A host path would reach outside the private drive.
    for (const std::string &f : in.files.empty() ? default_files : in.files)
        if (f.empty() || f[0] != '/') files.push_back(f);
    texts.assign(in.texts.begin(), in.texts.end());
    make_entries(root, in.entries);
    dos_reset();
    if (_chdrive(3) != 0 || dos_chdir("C:\\") != 0) abort();

    shell_fuzz_one(in);

    // The items an input's EXTENSION lines added to the File menu go.
    HMENU file = GetSubMenu(GetMenu(ghWnd), 0);
    if (GetMenuItemCount(file) > file_items) {
        while (GetMenuItemCount(file) > file_items) DeleteMenu(file, static_cast<UINT>(file_items), MF_BYPOSITION);
        DrawMenuBar(ghWnd);
    }
    win16_test::forget();
    // Without a turn of the event loop between inputs the events posted meanwhile (the menus and
    // dialogs deleted later among them) would pile up.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    empty_folder(root);
    dos_reset();  // what the layer kept of the input's folders goes with them
    return 0;
}

int fuzz_argc;
char **fuzz_argv;

void start_fuzzing() {
    shell_fuzz_init();
    file_items = GetMenuItemCount(GetSubMenu(GetMenu(ghWnd), 0));
    save_globals();
    // libFuzzer ends the process with exit() when its run is over: nothing more is torn down
    // then but the target's own folders.
    atexit([] {
        fflush(stdout);
        fflush(stderr);
        remove_private_folders();
        _exit(0);
    });
    LLVMFuzzerRunDriver(&fuzz_argc, &fuzz_argv, one_input);
}

}  // namespace

__attribute__((weak)) void shell_fuzz_init() {}

void shell_fuzz_default_files(const std::vector<std::string> &names) { default_files = names; }

bool shell_fuzz_text(std::string &text) {
    if (texts.empty()) {
        text.clear();
        return false;
    }
    text = texts.front();
    texts.pop_front();
    return true;
}

void shell_fuzz_file(const char *name, const std::string &data) {
    std::string host;
    if (!dos_to_host(name, host)) abort();
    FILE *f = fopen(host.c_str(), "wb");
    if (!f) {
        // The input's own files made a folder of that name: the shell meets the folder there.
        struct stat st;
        if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        abort();
    }
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

int main(int argc, char **argv) {
    fuzz_argc = argc;
    fuzz_argv = argv;
    std::string base = private_folder("shell");
    root = base + "/c";
    full_disk_init(base + "/full");  // before Qt starts any thread
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false", 1);
    setenv("OVARINE_DRIVES", ("C=" + root).c_str(), 1);
    setenv("TMP", "C:\\", 1);
    for (const char *v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(v, base.c_str(), 1);
    if (mkdir(root.c_str(), 0700) != 0 || chdir(root.c_str()) != 0) abort();
    dos_reset();
    win16_test::Run run;
    run.hook = on_opened;
    run.widgets = false;
    run.steps = {start_fuzzing};
    return run.winmain("", SW_HIDE);  // no window to paint after every dialog
}
