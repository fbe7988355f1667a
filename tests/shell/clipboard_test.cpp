// Decode From Clipboard, files dropped on the main window, the drop dialog and the file named on
// the shell's command line.
#include "shell_fixture.h"

#include "dos/dos.h"

#include <deque>
#include <filesystem>
#include <string>

using namespace shelltest;
using win16_test::Kind;
namespace fs = std::filesystem;

namespace {

const char kPrepared[] =
    "The contents of the clipboard have been prepared for decoding.  To begin the decoding process, select the "
    "appropriate decoding option from the \"File\" menu.";
const char kNoData[] = "There is no data in the clipboard suitable for decoding.";
const char kNotCreated[] = "The temporary clipboard storage file could not be created.";
const char kOneFile[] = "Sorry, only one file at a time\nmay be dropped on Ovarine.";

void empty_clipboard() {
    OpenClipboard(win16_test::main_window());
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace

class ShellDrop : public ShellTest {
protected:
    ShellDrop() {
        install_modules();
        fs::create_directories(sb.host("OUT"));
        sb.write("IN\\A.ZIP", "zip");
    }

    // The drop dialog takes `choice` (-1: none) and then `button`; the Help button first when
    // `help` is set.  File dialogs take the next of `files`; every other dialog is cancelled.
    int choice = -1;
    int button = IDOK;
    bool help = false;

    void answers() {
        answer = [this](win16_test::Opened &o) {
            if (next_file(o)) return;
            if (o.kind == Kind::Dialog && o.name == "1600") {
                if (help) win16_test::press(o.hwnd, IDC_HELP);
                if (choice >= 0) win16_test::select(o.hwnd, IDC_DROPLIST, choice);
                win16_test::press(o.hwnd, button);
            } else if (o.kind == Kind::Dialog) {
                win16_test::press(o.hwnd, IDCANCEL);
            }
        };
    }

    // Runs the steps with the module folder C:\OVARINE\ and every option that adds a dialog off.
    void shell(std::vector<std::function<void()>> steps, const char *cmdline = "") {
        answers();
        steps.insert(steps.begin(), [] {
            snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
            for (int16_t *f : {&iMIMEIncludeSubject, &iMIMEIncludeDescription, &iMIMESetContentType, &iMIMEQF, &iSHIPQF,
                               &iConfirmOverwrites, &iQuickTermination, &iAutoWizard, &iOZTUseTables,
                               &iOZTFullPathSpecification, &iSHIPFastMode, &iUnixLineTermination})
                *f = 0;
        });
        run_shell(steps, cmdline, std::to_string(++runs));
    }
    // With a command-line file the drop dialog opens before any step runs: the module folder
    // comes from the options file.
    void shell_with_cmdline(const char *cmdline) {
        sb.write("WINDOWS\\OVARINE.INI", "szServerPath = C:\\OVARINE\\\n");
        answers();
        run_shell({}, cmdline, std::to_string(++runs));
    }

    static void drop(std::vector<std::string> names) { win16_test::drop(win16_test::main_window(), names); }

    // What the user met: dialogs by name, file dialogs by title, boxes by text.
    static std::vector<std::string> met() {
        std::vector<std::string> out;
        for (const win16_test::Opened &o : win16_test::seen())
            out.push_back(o.kind == Kind::Dialog ? "dialog:" + o.name
                          : o.kind == Kind::Box  ? o.text
                                                 : "file:" + o.title);
        return out;
    }

    // First line of the command file of start i, after the module folder.
    std::string started(size_t i = 0) {
        const auto &l = win16_test::launches();
        if (l.size() <= i) return "<no start>";
        std::string name = l[i].cmdline.substr(l[i].cmdline.rfind(' ') + 1);
        std::string text = sb.read(name.substr(3));
        std::string first = text.substr(0, text.find('\r'));
        return first.rfind("C:\\OVARINE\\", 0) == 0 ? first.substr(11) : first;
    }

    int runs = 0;
};

// Each entry of the drop dialog runs its command with the dropped file as source.
TEST_F(ShellDrop, EachChoiceRunsItsCommand) {
    sb.write("IN\\MSG.M", "m");
    sb.write("IN\\PART0001", "p");
    sb.write("IN\\PART0002", "p");
    const struct Case {
        int choice;
        const char *dropped;
        std::vector<std::string> met;  // after the drop dialog
        const char *started;           // nullptr: nothing started
    } cases[] = {
        {0, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\X"},
        {1, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "ekh.exe C:\\IN\\A.ZIP C:\\OUT\\X"},
        {2, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "mime.exe"},
        {3, "C:\\IN\\MSG.M", {}, "parvel.exe C:\\IN\\MSG.M"},  // Quick Find although it is off
        {4, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "ship.exe C:\\IN\\A.ZIP C:\\OUT\\X"},
        {5, "C:\\IN\\PART0001", {"file:Select Destination"}, "tavrix.exe C:\\IN\\PART0001 C:\\IN\\PART0002 C:\\OUT\\X"},
        {6, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "btoa.exe C:\\IN\\A.ZIP C:\\OUT\\X"},
        {7, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "fenx.exe C:\\IN\\A.ZIP C:\\OUT\\X"},
        {8, "C:\\IN\\A.ZIP", {"file:Select Destination"}, "hoxl.exe -n C:\\OUT\\X C:\\IN\\A.ZIP"},
        {9, "C:\\IN\\A.ZIP", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        restore_start_values();
        choice = c.choice;
        files = {"C:\\OUT\\X"};
        if (c.started && c.met.empty()) files.clear();
        shell({[&c] { drop({c.dropped}); }, [] { EXPECT_EQ(iDoDrop, 0); }});
        std::vector<std::string> m = met();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0], "dialog:1600");
        if (!c.started) {
            // Apply Filter asks for its own files; nothing of the drop stays pending.
            EXPECT_TRUE(win16_test::launches().empty());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>(m.begin() + 1, m.end()), c.met);
        ASSERT_EQ(win16_test::launches().size(), 1u);
        EXPECT_EQ(started(), c.started);
    }
}

// The dialog as the user sees it: the ten entries in order, the path in the read-only field.
TEST_F(ShellDrop, DialogShowsFileAndEntries) {
    button = IDCANCEL;
    shell({[] { drop({"C:\\IN\\A.ZIP"}); }});
    std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    const win16_test::Opened &o = dialogs[0];
    EXPECT_EQ(o.title, "Ovarine");
    std::vector<std::string> entries;
    for (const DropOperation &op : DropOperations) entries.push_back(op.text);
    EXPECT_EQ(entries, (std::vector<std::string>{"UUEncode", "UUDecode", "MIME-Encode", "MIME-Decode", "SHIP-Encode",
                                                 "SHIP-Decode", "BTOA-Encode", "BTOA-Decode", "BinHex-Decode",
                                                 "Apply A Filter To"}));
    bool list = false, field = false;
    for (const win16_test::Control &c : o.controls) {
        if (c.id == IDC_DROPLIST) {
            list = true;
            EXPECT_EQ(c.items, entries);
            EXPECT_EQ(c.selected, -1);
            EXPECT_EQ(c.style & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
        } else if (c.id == IDC_DROPFILE) {
            field = true;
            EXPECT_EQ(c.text, "C:\\IN\\A.ZIP");
            EXPECT_TRUE(c.style & ES_READONLY);
            EXPECT_TRUE(c.style & ES_AUTOHSCROLL);
        }
    }
    EXPECT_TRUE(list && field);
    EXPECT_EQ(iEntrySelected, -1);
}

// Cancel, or OK without a choice, runs nothing and leaves nothing pending.
TEST_F(ShellDrop, CancelOrNoChoice) {
    const struct { int choice, button; } cases[] = {{-1, IDOK}, {-1, IDCANCEL}, {0, IDCANCEL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.choice) + "/" + std::to_string(c.button));
        restore_start_values();
        choice = c.choice;
        button = c.button;
        shell({[] { drop({"C:\\IN\\A.ZIP"}); }, [] { EXPECT_EQ(iDoDrop, 0); }});
        EXPECT_EQ(met(), std::vector<std::string>{"dialog:1600"});
        EXPECT_TRUE(win16_test::launches().empty());
    }
}

// Help shows the dialog's topic and leaves the main window's help mode as it was.
TEST_F(ShellDrop, HelpButton) {
    for (int16_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        restore_start_values();
        help = true;
        button = IDCANCEL;
        shell({[mode] {
                   iHelpIsOn = mode;
                   drop({"C:\\IN\\A.ZIP"});
               },
               [mode] {
                   EXPECT_EQ(win16_test::help().context, 1600);
                   EXPECT_EQ(iHelpIsOn, mode);
                   iHelpIsOn = 0;
               }});
    }
}

TEST_F(ShellDrop, TwoFilesAtOnce) {
    sb.write("IN\\B.ZIP", "zip");
    shell({[] { drop({"C:\\IN\\A.ZIP", "C:\\IN\\B.ZIP"}); }, [] { EXPECT_EQ(iDoDrop, 0); }});
    EXPECT_EQ(met(), std::vector<std::string>{kOneFile});
    std::vector<win16_test::Opened> boxes = seen(Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Ovarine");
    EXPECT_TRUE(boxes[0].style & MB_ICONEXCLAMATION);
}

// In help mode the chosen command still acts on the dropped file.
TEST_F(ShellDrop, HelpModeStillDecodes) {
    choice = 1;
    files = {"C:\\OUT\\X"};
    shell({[] {
               iHelpIsOn = 1;
               drop({"C:\\IN\\A.ZIP"});
           },
           [] {
               EXPECT_FALSE(win16_test::help().open);
               iHelpIsOn = 0;
           }});
    EXPECT_EQ(started(), "ekh.exe C:\\IN\\A.ZIP C:\\OUT\\X");
}

// A command that takes no source leaves no drop behind for the next one.
TEST_F(ShellDrop, NothingPendingAfterTheCommand) {
    for (int pick : {9, 3}) {  // Apply Filter; MIME-Decode while a clipboard file waits
        SCOPED_TRACE(pick);
        restore_start_values();
        sb.write("CLIP", "x");
        choice = pick;
        files = {"C:\\IN\\A.ZIP", "C:\\OUT\\X"};
        shell({[pick] {
                   if (pick == 3) iDecodingFromClipboard = 1;
                   drop({"C:\\IN\\A.ZIP"});
               },
               [] {
                   EXPECT_EQ(iDoDrop, 0);
                   win16_test::command(IDM_UUENCODE);
               }});
        std::vector<std::string> m = met();
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[m.size() - 2], "file:UUEncode File");
        EXPECT_EQ(started(win16_test::launches().size() - 1), "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\X");
    }
}

// A file whose folder and name hold blanks arrives as its short alias, which travels through the
// command line as one word and names the same file.
TEST_F(ShellDrop, PathWithBlanks) {
    sb.write("My Files\\a b.zip", "zip");
    std::string host = sb.host("My Files\\a b.zip").string();
    choice = 0;
    files = {"C:\\OUT\\X"};
    shell({[host] { drop({host}); }});
    std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    std::string shown;
    for (const win16_test::Control &c : dialogs[0].controls)
        if (c.id == IDC_DROPFILE) shown = c.text;
    EXPECT_EQ(shown.find(' '), std::string::npos) << shown;
    EXPECT_EQ(started(), "ozt.exe " + shown + " C:\\OUT\\X");
    std::string resolved;
    ASSERT_TRUE(dos_to_host(shown.c_str(), resolved));
    EXPECT_EQ(fs::path(resolved), fs::path(host));
}

// A file named on the command line opens the drop dialog before the message loop runs.
TEST_F(ShellDrop, CommandLineFile) {
    const struct {
        const char *cmdline;
        int choice;
        std::vector<std::string> met;
        size_t starts;
    } cases[] = {
        {"C:\\IN\\A.ZIP", 0, {"dialog:1600", "file:Select Destination"}, 1},
        {"C:\\IN\\A.ZIP", -1, {"dialog:1600"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        restore_start_values();
        choice = c.choice;
        files = {"C:\\OUT\\X"};
        if (!c.starts) files.clear();
        shell_with_cmdline(c.cmdline);
        EXPECT_EQ(met(), c.met);
        EXPECT_EQ(win16_test::launches().size(), c.starts);
        if (c.starts) {
            std::string line = started();
            EXPECT_EQ(line.rfind("ozt.exe ", 0), 0u) << line;
            const std::string tail = " C:\\IN\\A.ZIP C:\\OUT\\X";
            EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        }
        EXPECT_EQ(iDoDrop, 0);
    }
}

// A name longer than the drop buffer is refused rather than cut to another file's name.
TEST_F(ShellDrop, OverlongNames) {
    std::string longname = "C:\\" + std::string(300, 'A');
    shell_with_cmdline(longname.c_str());
    std::vector<std::string> m = met();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].rfind("The source file could not be\nopened:\n", 0), 0u);

    restore_start_values();
    shell({[longname] { drop({longname}); }, [] { EXPECT_EQ(iDoDrop, 0); }});
    m = met();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].rfind("The source file could not be\nopened:\n", 0), 0u);
}

class ShellClipboard : public ShellDrop {};

// The clipboard file holds the clipboard's text byte for byte, with CR LF line ends.
TEST_F(ShellClipboard, WritesClipFile) {
    const struct {
        std::string text;
        std::string file;
    } cases[] = {
        {"begin 644 a.zip\nM86)C\nend\n", "begin 644 a.zip\r\nM86)C\r\nend\r\n"},
        {"already\r\nDOS\r\n", "already\r\nDOS\r\n"},
        {"no line end", "no line end"},
        {"x", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        restore_start_values();
        sb.write("CLIP", "an older, longer clipboard file");
        shell({[&c] {
                   win16_test::set_clipboard_text(c.text);
                   win16_test::command(IDM_CLIPBOARD);
               },
               [] { EXPECT_EQ(iDecodingFromClipboard, 1); }});
        EXPECT_EQ(sb.read("CLIP"), c.file);
        EXPECT_EQ(met(), std::vector<std::string>{kPrepared});
        EXPECT_TRUE(seen(Kind::Box)[0].style & MB_ICONINFORMATION);
    }
}

// The failures leave the pending flag as it was, whatever it was.
TEST_F(ShellClipboard, Failures) {
    const struct {
        const char *name;
        std::function<void()> setup, undo;
        std::vector<std::string> met;
    } cases[] = {
        {"no-text", [] { empty_clipboard(); }, [] {}, {kNoData}},
        {"clip-is-a-folder", [] { win16_test::set_clipboard_text("text"); }, [] {}, {kNotCreated}},
        {"clipboard-busy",
         [] {
             win16_test::set_clipboard_text("text");
             OpenClipboard(win16_test::main_window());
         },
         [] { CloseClipboard(); },
         {}},
    };
    for (const auto &c : cases) {
        for (int16_t before : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(before));
            restore_start_values();
            fs::remove_all(sb.host("CLIP"));
            if (std::string(c.name) == "clip-is-a-folder") fs::create_directories(sb.host("CLIP"));
            shell({[&c, before] {
                iDecodingFromClipboard = before;
                c.setup();
                DoCommand(win16_test::main_window(), IDM_CLIPBOARD);
                c.undo();
                EXPECT_EQ(iDecodingFromClipboard, before);
            }});
            EXPECT_EQ(met(), c.met);
            for (const win16_test::Opened &o : seen(Kind::Box)) EXPECT_TRUE(o.style & MB_ICONSTOP);
        }
    }
}

// With Clipboard AutoWizard on, the wizard is posted to start after the command, with no box.
TEST_F(ShellClipboard, AutoWizardPostsTheWizard) {
    shell({[] {
        iAutoWizard = 1;
        win16_test::set_clipboard_text("text\n");
        DoCommand(win16_test::main_window(), IDM_CLIPBOARD);
        MSG msg;
        // Taken off the queue: the wizard itself is not this test's business.
        ASSERT_TRUE(PeekMessage(&msg, win16_test::main_window(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(IDM_WIZARD));
        EXPECT_EQ(iDecodingFromClipboard, 1);
    }});
    EXPECT_TRUE(seen(Kind::Box).empty());
    EXPECT_EQ(sb.read("CLIP"), "text\r\n");
}

// The clipboard file waits through an encoder for the next decoder; a second capture rewrites it.
TEST_F(ShellClipboard, PendingUntilADecoder) {
    files = {"C:\\IN\\A.ZIP", "C:\\OUT\\A.UUE", "C:\\OUT\\Y"};
    shell({[] {
               win16_test::set_clipboard_text("first\n");
               win16_test::command(IDM_CLIPBOARD);
           },
           [] {
               win16_test::set_clipboard_text("second\n");
               win16_test::command(IDM_CLIPBOARD);
           },
           [] { win16_test::command(IDM_UUENCODE); },
           [] {
               EXPECT_EQ(iDecodingFromClipboard, 1);
               win16_test::command(IDM_BTOADECODE);
           },
           [] { EXPECT_EQ(iDecodingFromClipboard, 0); }});
    EXPECT_EQ(met(), (std::vector<std::string>{kPrepared, kPrepared, "file:UUEncode File", "file:Select Destination",
                                               "file:Select Destination"}));
    EXPECT_EQ(sb.read("CLIP"), "second\r\n");
    EXPECT_EQ(started(0), "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\A.UUE");
    EXPECT_EQ(started(1), "fenx.exe C:\\CLIP C:\\OUT\\Y");
}
