/*
 * Runs the shell inside the test process and keeps one test from leaking into the next. The
 * shell's globals are copied during static initialisation, before any test body, and written back
 * by restore_start_values, which the fixture's constructor calls. A test queues steps and answers;
 * run_shell then drives WinMain, and its hook pictures each opened window before the test answers
 * it. The free functions at the end read menus and the record of windows, and fill a small disk.
 */
#include "shell_fixture.h"

#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace shelltest {

namespace fs = std::filesystem;

const char *const kPrograms[10] = {"ozt.exe",    "ekh.exe",  "mime.exe", "parvel.exe", "ship.exe",
                                   "tavrix.exe", "btoa.exe", "fenx.exe", "hoxl.exe",   "filter.exe"};

namespace {

struct StartValues {
    int16_t flags[14];
    int16_t iShowMode, iSizeIdentifier, iUserDefined, iOptionsChanged, iHelpIsOn, iFoundName;
    int16_t iDoDrop, iDecodingFromClipboard;
    int32_t lSegmentSize, glNewSize;
    int32_t counters[13];
};

// Entry i belongs to flags[i] in StartValues. A new flag needs the size 14 raised here, in the
// struct and in both copy loops; a raised size without a pointer leaves a null entry that the
// loops dereference.
int16_t *const kFlags[14] = {&iAutoSaveOptions,
                             &iQuickTermination,
                             &iUnixLineTermination,
                             &iConfirmOverwrites,
                             &iOZTFullPathSpecification,
                             &iOZTUseTables,
                             &iMIMEIncludeSubject,
                             &iMIMEIncludeDescription,
                             &iMIMESetContentType,
                             &iMIMEQF,
                             &iAutoWizard,
                             &iSHIPFastMode,
                             &iSHIPQF,
                             &iShowMode};
int32_t *const kCounters[13] = {&lTotalConversions, &lActionsInProgress, &lFilesUUEncoded,   &lFilesSHIPEncoded,
                                &lFilesBTOAEncoded, &lFilesMIMEEncoded,  &lFilesSplit,       &lFilesHOXLDecoded,
                                &lFilesUUDecoded,   &lFilesSHIPDecoded,  &lFilesBTOADecoded, &lFilesMIMEDecoded,
                                &lFilesJoined};

// The shell's globals are constant-initialised, so they hold their start values here.
const StartValues kStart = [] {
    StartValues v{};
    for (int i = 0; i < 14; ++i) v.flags[i] = *kFlags[i];
    v.iSizeIdentifier = iSizeIdentifier;
    v.iUserDefined = iUserDefined;
    v.iOptionsChanged = iOptionsChanged;
    v.iHelpIsOn = iHelpIsOn;
    v.iFoundName = iFoundName;
    v.iDoDrop = iDoDrop;
    v.iDecodingFromClipboard = iDecodingFromClipboard;
    v.lSegmentSize = lSegmentSize;
    v.glNewSize = glNewSize;
    for (int i = 0; i < 13; ++i) v.counters[i] = *kCounters[i];
    return v;
}();

}  // namespace

void restore_start_values() {
    for (int i = 0; i < 14; ++i) *kFlags[i] = kStart.flags[i];
    iSizeIdentifier = kStart.iSizeIdentifier;
    iUserDefined = kStart.iUserDefined;
    iOptionsChanged = kStart.iOptionsChanged;
    iHelpIsOn = kStart.iHelpIsOn;
    iFoundName = kStart.iFoundName;
    iDoDrop = kStart.iDoDrop;
    iDecodingFromClipboard = kStart.iDecodingFromClipboard;
    lSegmentSize = kStart.lSegmentSize;
    glNewSize = kStart.glNewSize;
    for (int i = 0; i < 13; ++i) *kCounters[i] = kStart.counters[i];
    // Emptied outright rather than restored, since kStart holds no copy of it.
    NameInDest[0] = '\0';
}

std::string test_name() {
    // Null outside a running test, so this must be called from a test or its fixture.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have '/' in their names, which would act as a folder separator in a
    // picture's path: "Sizes/Shell.Run/3" becomes "Sizes-Shell.Run-3".
    for (char &c : name)
        if (c == '/') c = '-';
    return name;
}

ShellTest::ShellTest() { restore_start_values(); }

// Ends the run while the sandbox, `answer` and `files` still exist, because the run's hook points
// back into this object.
ShellTest::~ShellTest() { run.reset(); }

int ShellTest::run_shell(std::vector<std::function<void()>> steps, const char *cmdline, const std::string &label) {
    // The old run has to go first: assignment alone would build the new one while the old one is
    // still alive.
    run.reset();
    run = std::make_unique<win16_test::Run>();
    pictures = 0;
    std::string base = test_name() + (label.empty() ? "" : "-" + label);
    // The base name is captured by value, as the hook outlives this call inside `run`.
    run->hook = [this, base](win16_test::Opened &o) {
        std::string what = o.kind == win16_test::Kind::Dialog ? "dialog-" + o.name
                           : o.kind == win16_test::Kind::Box  ? std::string("box")
                                                              : std::string("file");
        // Pictured before `answer` sees it. With label "2", the first file dialog of a test gives
        // "<Suite>.<Test>-2-1-file".
        win16_test::save_picture(o, base + "-" + std::to_string(++pictures) + "-" + what);
        if (answer) answer(o);
    };
    steps.push_back([base] { win16_test::save_picture(win16_test::main_window(), base + "-main"); });
    run->steps = std::move(steps);
    int rc = run->winmain(cmdline);
    // front() is evaluated only when the check fails, so an empty list is never read.
    EXPECT_TRUE(win16_test::problems().empty()) << win16_test::problems().front();
    return rc;
}

bool ShellTest::next_file(win16_test::Opened &o) {
    if (o.kind != win16_test::Kind::OpenFile && o.kind != win16_test::Kind::SaveFile) return false;
    // With no answers left, o.file stays as it came and the result is still true, so the caller
    // treats the dialog as handled.
    if (!files.empty()) o.file = files.front(), files.pop_front();
    return true;
}

void ShellTest::install_modules(const char *skip) {
    fs::create_directories(sb.host("OVARINE"));
    for (const char *p : kPrograms) {
        if (skip && strcmp(p, skip) == 0) continue;
        sb.write(std::string("OVARINE\\") + p, "");
        // Replaces the whole mode, leaving read, write and execute for the owner alone.
        fs::permissions(sb.host(std::string("OVARINE\\") + p), fs::perms::owner_all, fs::perm_options::replace);
    }
}

std::string ShellTest::command_file() {
    const auto &l = win16_test::launches();
    if (l.empty()) return "<no start>";
    std::string line = l.back().cmdline;
    // Takes what follows the last blank; without a blank, rfind gives npos, npos + 1 wraps to 0
    // and the whole line is the name.
    std::string name = line.substr(line.rfind(' ') + 1);
    EXPECT_EQ(name.rfind("C:\\TMP\\", 0), 0u) << name;
    // Sandbox paths are relative to drive C, so the leading "C:\" is cut off.
    return sb.read(name.substr(3));
}

bool checked(UINT id) {
    int state = win16_test::menu_state(win16_test::main_window(), id);
    // The sign is tested first because a negative value such as -1 has the MF_CHECKED bit set too.
    return state >= 0 && (state & MF_CHECKED);
}

std::vector<int> marks(int first, int last) {
    std::vector<int> out;
    for (int id = first; id <= last; ++id)
        if (checked(static_cast<UINT>(id))) out.push_back(id);
    return out;
}

std::vector<win16_test::Opened> seen(win16_test::Kind kind) {
    std::vector<win16_test::Opened> out;
    for (const win16_test::Opened &o : win16_test::seen())
        if (o.kind == kind) out.push_back(o);
    return out;
}

void fill_up(const fs::path &dir, size_t room) {
    int fd = open((dir / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // ASSERT leaves this function only; the calling test carries on unless it checks for a fatal
    // failure.
    ASSERT_GE(fd, 0) << dir;
    static const char block[4096] = {};
    off_t size = 0;
    // Writes until the disk refuses more, adding up short writes as well, so dir has to be on a
    // small file system.
    for (ssize_t w; (w = write(fd, block, sizeof block)) > 0;) size += w;
    // Cutting the tail gives the space back: 1048576 bytes written and room 10000 leave a file of
    // 1038576. If room is at least the size, the file shrinks to 0.
    EXPECT_EQ(ftruncate(fd, size > static_cast<off_t>(room) ? size - static_cast<off_t>(room) : 0), 0);
    close(fd);
}

}  // namespace shelltest
