// The conversion wizard: its steps as the user answers them, the command files of both
// branches, the detection of the encoding, the ship part move, and real runs of the modules.
#include "tests/shell/shell_fixture.h"

#include "shell/launch.h"
#include "shell/wizard/wizard.h"

#include "dos/dos.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

// Ends in a backslash because program names are joined straight onto it: kModules + "ozt.exe ..."
// gives C:\OVARINE\ozt.exe. wizard() and RoundTripThroughModules copy it into gszServerPath, so
// expected command files and the shell's folder change together.
const char kModules[] = "C:\\OVARINE\\";
// Just the opening words of the box. The hook in wizard() compares from the first character and
// ignores what follows, so the rest of the message may change without touching the scripts.
const char kMoveText[] = "When the conversion operation is complete, press the \"OK\" button";
const char kUnknownText[] =
    "The conversion wizard was unable to determine how the selected plain-text file was encoded.";
// Shared start of the MIME and the ship refusal. DecodeRefusals tells the two apart by searching
// the later text for the example name each one gives.
const char kQuickFind[] =
    "To use the Quick Find feature of Ovarine,\nyou must select a file that conforms to the\nnaming";

// One window the user meets and what the user does in it.
struct Act {
    // Must equal the kind of the window that opens. It also decides which of the fields below
    // matter: a box uses button alone as its answer, a file dialog uses file alone.
    Kind kind;
    // Compared as a prefix of what the window shows. For dialogs wizard() also compares the whole
    // string before it types or clicks anything.
    std::string name;         // dialogs: template number; boxes: start of the text; file dialogs: title
    // For a message box this is the value the box returns. File dialogs leave it at 0 and it is
    // not read for them.
    int button = 0;           // dialogs: the button pressed last
    // Pressed after the edits in typed are filled and before button, in the order given.
    std::vector<int> clicks;  // controls clicked first
    std::vector<std::pair<int, std::string>> typed;  // edits filled first
    std::string file;                                // file dialogs: the answer ("" Cancel)
    // Runs before anything is typed or clicked, so it sees the values the shell itself put into
    // the window.
    std::function<void(const Opened &)> check;       // looks at the window as it opened
    // Runs after typed and clicks and directly before button. EmptyFieldsRefused uses it to press
    // Next once with an empty field and then fill that field for the second press.
    std::function<void(HWND)> before;                // anything else, before the button
};

// The id becomes text because opened dialogs report their template number as a string. With the
// last two arguments left out, the step is answered exactly as the shell shows it, which is how
// the tests prove that earlier answers were kept.
Act step(int id, int button, std::vector<int> clicks = {}, std::vector<std::pair<int, std::string>> typed = {}) {
    return {Kind::Dialog, std::to_string(id), button, std::move(clicks), std::move(typed), "", nullptr, nullptr};
}
// Answers with OK. Text is matched from its start, so pass enough words to tell one message from
// another.
Act box(const std::string &text) { return {Kind::Box, text, IDOK, {}, {}, "", nullptr, nullptr}; }
// An empty path stands for Cancel in the file dialog.
Act file(Kind kind, const std::string &title, const std::string &path) {
    return {kind, title, 0, {}, {}, path, nullptr, nullptr};
}

// The usual answers of each step.
Act first(bool encode) {
    // Clicks the radio button even where it is already selected, so the script does not depend on
    // the default. Tests of the default itself use step() without clicks.
    return step(IDD_WIZ_ENCODEORDECODE, IDC_WIZ_NEXT, {encode ? IDC_WIZ_ENCODE : IDC_WIZ_DECODE});
}
Act method(int button) { return step(IDD_WIZ_METHOD, IDC_WIZ_NEXT, {button}); }
// Both edits are overwritten, also with "". That matters for the subject: an emptied field gives
// -s <No Subject> without quotes, while the untouched default text is sent quoted, as the Browse
// test expects.
Act mimeopts(const std::string &subject, const std::string &description) {
    return step(IDD_WIZ_MIMEOPTIONS, IDC_WIZ_NEXT, {},
                {{IDC_WIZ_SUBJECT, subject}, {IDC_WIZ_DESCRIPTION, description}});
}
Act segments(int button) { return step(IDD_WIZ_SEGMENTATION, IDC_WIZ_NEXT, {button}); }
Act source(const std::string &path) {
    return step(IDD_WIZ_FILETOENCODE, IDC_WIZ_NEXT, {}, {{IDC_WIZ_FILETOENCODE, path}});
}
Act destination(const std::string &path) {
    return step(IDD_WIZ_DESTINATION, IDC_WIZ_NEXT, {}, {{IDC_WIZ_DESTFILE, path}});
}
Act dsource(const std::string &path) {
    return step(IDD_WIZ_DECODESOURCE, IDC_WIZ_NEXT, {}, {{IDC_WIZ_DECODEFILE, path}});
}
Act ddestination(const std::string &path) {
    return step(IDD_WIZ_DECODEDESTINATION, IDC_WIZ_NEXT, {}, {{IDC_WIZ_DESTFILE, path}});
}
// Works on a copy and returns it, so the entry passed in keeps its own check. A check set earlier
// on that entry is replaced, not chained.
Act with(Act a, std::function<void(const Opened &)> check) {
    a.check = std::move(check);
    return a;
}

// The pointer leads into o.controls and is good only while that Opened lives. Null means the
// dialog has no control with this id, which callers have to test before they dereference it.
const win16_test::Control *control(const Opened &o, int id) {
    for (const win16_test::Control &c : o.controls)
        if (c.id == id) return &c;
    return nullptr;
}
std::string text_of(const Opened &o, int id) {
    const win16_test::Control *c = control(o, id);
    return c ? c->text : "<none>";
}
// An absent control counts as unchecked. EXPECT_TRUE therefore also proves that the control
// exists, whereas EXPECT_FALSE would not.
bool is_checked(const Opened &o, int id) {
    const win16_test::Control *c = control(o, id);
    return c && c->checked;
}

// Wording for failure messages. The default branch takes the save dialog, the one kind in use here
// that has no case of its own.
std::string describe(const Opened &o) {
    switch (o.kind) {
    case Kind::Dialog: return "dialog " + o.name;
    case Kind::Box: return "box " + o.text;
    case Kind::OpenFile: return "open " + o.title;
    default: return "save " + o.title;
    }
}

}  // namespace

// Plays a scripted user against the shell. wizard() loads acts, the hook takes one entry from the
// front for each window that opens, and whatever is left when the run ends is reported as a
// failure. So a script checks the order and the number of windows as well as their contents.
class ShellWizard : public ShellTest {
protected:
    // Answers still to be given. A member, because the hook stored in answer reads it while
    // run_shell drives the shell, long after the script argument was copied.
    std::deque<Act> acts;
    // Counts the wizard() calls of one test. The number goes to run_shell as the run's name, so
    // several runs in the same test stay distinct.
    int runs = 0;

    // Runs command 62 with the script; the options start off, the module folder is C:\OVARINE
    // and the shell's own segment size is 8192.
    void wizard(
        std::vector<Act> script, std::function<void()> setup = [] {}, std::function<void()> after = [] {}) {
        // Replaces anything a failed earlier run left behind, so one failure does not shift the
        // answers of the next script.
        acts.assign(script.begin(), script.end());
        answer = [this](Opened &o) {
            // More windows than answers. A dialog is cancelled so that the run can come to an end
            // after the failure is noted; other windows keep the answer they arrived with.
            if (acts.empty()) {
                ADD_FAILURE() << "not expected: " << describe(o);
                if (o.kind == Kind::Dialog) win16_test::press(o.hwnd, IDC_WIZ_CANCEL);
                return;
            }
            // The entry is copied and removed before any button is pressed. A press can open the
            // next window and enter this hook again, as the refused Next in EmptyFieldsRefused
            // does, and that inner call must find its own entry at the front.
            Act a = acts.front();
            acts.pop_front();
            std::string name = o.kind == Kind::Dialog ? o.name : o.kind == Kind::Box ? o.text : o.title;
            // EXPECT and not ASSERT here and below: the window still has to be answered after a
            // mismatch, or the shell would go on waiting in it.
            EXPECT_EQ(o.kind, a.kind) << describe(o);
            // rfind with position 0 can match only at the start, so this is a prefix test: 0 when
            // the name begins with a.name, npos otherwise.
            EXPECT_EQ(name.rfind(a.name, 0), 0u) << describe(o) << " instead of " << a.name;
            if (a.check) a.check(o);
            if (o.kind == Kind::Box) {
                o.answer = a.button;
            } else if (o.kind == Kind::Dialog) {
                // Here the whole number counts: the prefix test above would let "120" pass for
                // "12". The scripted ids belong to another step, so nothing is typed and the
                // wizard is cancelled; the answers left over then show up as a failure at the end.
                if (o.kind == a.kind && name != a.name) {  // a different step: leave it
                    win16_test::press(o.hwnd, IDC_WIZ_CANCEL);
                    return;
                }
                // Edits first, then clicks, then the extra action, and last the button, since that
                // press may close the dialog and make its handle useless.
                for (const auto &[id, text] : a.typed) SetDlgItemText(o.hwnd, id, text.c_str());
                for (int id : a.clicks) win16_test::press(o.hwnd, id);
                if (a.before) a.before(o.hwnd);
                win16_test::press(o.hwnd, a.button);
            } else {
                o.file = a.file;
            }
        };
        // Three steps inside the running shell: prepare, run the wizard command, look at the
        // result. The checks in after thus see the shell's variables before it closes.
        run_shell(
            {[setup] {
                 // Has to happen after start-up, which sets gszServerPath from the current folder
                 // and would overwrite an earlier value.
                 snprintf(gszServerPath, sizeof gszServerPath, "%s", kModules);
                 // With the switches at 0 the expected command lines hold just what a case's setup
                 // turns on. Options added to the shell that add a switch belong in this list.
                 for (int16_t *f : {&iQuickTermination, &iUnixLineTermination, &iConfirmOverwrites,
                                    &iOZTFullPathSpecification, &iOZTUseTables, &iMIMEIncludeSubject,
                                    &iMIMEIncludeDescription, &iMIMESetContentType, &iMIMEQF, &iSHIPFastMode, &iSHIPQF})
                     *f = 0;
                 // A value that none of the wizard's segment choices produces, so a test can see
                 // both that it is not used for the wizard's run and that it is back afterwards.
                 lSegmentSize = 8192;
                 // After the resets, so that a test's own values win.
                 setup();
             },
             [] { win16_test::command(IDM_WIZARD); }, after},
            "", std::to_string(++runs));
        // The message is built only when the check fails, that is when acts is not empty, so
        // front() is valid there.
        EXPECT_TRUE(acts.empty()) << acts.size() << " answers left, first " << acts.front().name;
    }

    // The module programs in C:\OVARINE (WinExec looks for them; the seam starts nothing).
    void install() {
        // Enough for tests that look at the start and its command file. Tests that run real
        // modules link the programs in themselves and do not call this.
        fs::create_directories(sb.host("OVARINE"));
        for (const char *p : {"ozt.exe", "ekh.exe", "mime.exe", "parvel.exe", "ship.exe", "tavrix.exe", "btoa.exe",
                              "fenx.exe", "hoxl.exe"}) {
            sb.write(std::string("OVARINE\\") + p, "");
            // The files are empty but must look like programs, so they get the execute bit. It has
            // to follow the write, because the file must exist before its permissions can be set.
            fs::permissions(sb.host(std::string("OVARINE\\") + p), fs::perms::owner_all, fs::perm_options::replace);
        }
    }

    // The command file named by the last start, as bytes.
    std::string command_file() {
        // Uses the most recent start, so after several runs it speaks for the last one.
        const auto &l = win16_test::launches();
        if (l.empty()) return "<no start>";
        // The file name is what follows the last space. With no space at all rfind gives npos, and
        // npos + 1 wraps to 0, which keeps the whole line.
        std::string name = l.back().cmdline.substr(l.back().cmdline.rfind(' ') + 1);
        EXPECT_EQ(name.rfind("C:\\TMP\\", 0), 0u) << name;
        return sb.read(name.substr(3));
    }

    void flags(std::initializer_list<int16_t *> on) {
        for (int16_t *f : on) *f = 1;
    }
};

// The shape that detection accepts as ship: "$ f" lines around a data line of 79 characters. The
// ship-normal case in Detection, with a bare "$" and 75 characters, comes out as unknown, so keep
// these lengths when editing.
static std::string fast_ship_text() { return "$ f\nship DATA.BIN\n" + std::string(79, 'a') + "\n$ f\nend\n"; }

// Every method of both branches with its answers: the command file byte for byte, the counter,
// and the shell's segment size as it was.
TEST_F(ShellWizard, CommandFiles) {
    const std::string mimeDialog = std::to_string(IDD_CONTENT);
    // One row per run. A script lists exactly the windows that should appear, so leaving out a
    // step is itself a check: BTOA has no segmentation step, MIME decoding asks for no
    // destination, and ship encoding adds the waiting box at the end.
    const struct Case {
        const char *name;
        // Runs in the shell after wizard() has cleared the options, so a row names only the
        // options it wants on.
        std::function<void()> setup;
        std::vector<Act> script;
        // The switch order is part of the expectation. The sizes line up across methods by whole
        // division: 46080, 131072 and 524288 for mime.exe give 743, 2114 and 8456 when divided by
        // 62, the ozt.exe numbers, and 614, 1747 and 6990 when divided by 75, the ship.exe
        // numbers.
        std::string expected;  // after the module folder
        // The counter this run must raise to 1. It also marks the one row group, uudecoding, that
        // is expected to clear iFoundName.
        int32_t *counter;
    } cases[] = {
        {"uu-small-every-option",
         [] {
             // Sets all the switches ozt.exe can get here at once, which pins their order: -f -t
             // -u -c --quicktermination and then -s.
             for (int16_t *f : {&iOZTFullPathSpecification, &iOZTUseTables, &iUnixLineTermination, &iConfirmOverwrites,
                                &iQuickTermination})
                 *f = 1;
         },
         {first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_SMALL), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.OZT")},
         "ozt.exe -f -t -u -c --quicktermination -s743 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-medium",
         [] {},
         {first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_MEDIUM), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.OZT")},
         "ozt.exe -s2114 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-large",
         [] {},
         {first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_LARGE), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.OZT")},
         "ozt.exe -s8456 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-no-segmentation-though-the-shell-segments",
         [] {},
         {first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_NOSEGMENTATION), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.OZT")},
         "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"ship-small-fast",
         [] { iSHIPFastMode = iConfirmOverwrites = 1; },
         {first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_SMALL), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.SHP"), box(kMoveText)},
         "ship.exe -f -c -s614 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"ship-medium",
         [] { iUnixLineTermination = 1; },
         {first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_MEDIUM), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.SHP"), box(kMoveText)},
         "ship.exe -u -s1747 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"ship-large",
         [] {},
         {first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_LARGE), source("C:\\IN\\A.ZIP"),
          destination("C:\\OUT\\A.SHP"), box(kMoveText)},
         "ship.exe -s6990 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"mime-medium-everything",
         [] {
             // mime.exe receives one argument per line, unlike the other encoders, so the position
             // of each switch shows up as a line of its own in the expected text.
             for (int16_t *f : {&iConfirmOverwrites, &iQuickTermination, &iMIMESetContentType, &iUnixLineTermination})
                 *f = 1;
         },
         {first(true), method(IDC_WIZ_MIMEENCODE), mimeopts("Holiday \"pictures\"", "C:\\IN\\A.DSC"),
          segments(IDC_WIZ_MEDIUM), source("C:\\IN\\A.GIF"), destination("C:\\OUT\\A.M"),
          step(IDD_CONTENT, IDOK, {}, {{IDC_CONTENT, "image/gif"}})},
         "mime.exe\n-s \"Holiday \"pictures\"\"\n-d C:\\IN\\A.DSC\n-c\n--quicktermination\n-t "
         "\"image/gif\"\n-u\n-m131072\n"
         "-o C:\\OUT\\A.M\nC:\\IN\\A.GIF\n0",
         &lFilesMIMEEncoded},
        {"mime-empty-subject-small",
         [] { iMIMEIncludeSubject = iMIMEIncludeDescription = 1; },
         {first(true), method(IDC_WIZ_MIMEENCODE), mimeopts("", ""), segments(IDC_WIZ_SMALL), source("C:\\IN\\A.GIF"),
          destination("C:\\OUT\\A.M")},
         "mime.exe\n-s <No Subject>\n-m46080\n-o C:\\OUT\\A.M\nC:\\IN\\A.GIF\n0",
         &lFilesMIMEEncoded},
        {"mime-long-subject-large",
         [] {},
         {first(true), method(IDC_WIZ_MIMEENCODE), mimeopts(std::string(300, 's'), ""), segments(IDC_WIZ_LARGE),
          source("C:\\IN\\A.GIF"), destination("C:\\OUT\\A.M")},
         "mime.exe\n-s \"" + std::string(255, 's') + "\"\n-m524288\n-o C:\\OUT\\A.M\nC:\\IN\\A.GIF\n0",
         &lFilesMIMEEncoded},
        {"btoa-no-segmentation-step",
         [] { iUnixLineTermination = iConfirmOverwrites = 1; },
         {first(true), method(IDC_WIZ_BTOAENCODE), source("C:\\IN\\A.ZIP"), destination("C:\\OUT\\A.B2A")},
         "btoa.exe -u -c C:\\IN\\A.ZIP C:\\OUT\\A.B2A\n0",
         &lFilesBTOAEncoded},

        {"decode-uu-by-content",
         [] { iConfirmOverwrites = iQuickTermination = 1; },
         {first(false), dsource("C:\\IN\\MAIL.TXT"), ddestination("C:\\OUT\\A.GIF")},
         "ekh.exe -c --quicktermination C:\\IN\\MAIL.TXT C:\\OUT\\A.GIF\n0",
         &lFilesUUDecoded},
        {"decode-mime-series",
         [] { iQuickTermination = 1; },
         {first(false), dsource("C:\\IN\\MSG.01")},
         "parvel.exe --quicktermination C:\\IN\\MSG.01 C:\\IN\\MSG.02 C:\\IN\\MSG.03 C:\\IN\\MSG.04\n0",
         &lFilesMIMEDecoded},
        {"decode-mime-message",
         [] {},
         {first(false), dsource("C:\\IN\\A.M")},
         "parvel.exe C:\\IN\\A.M\n0",
         &lFilesMIMEDecoded},
        {"decode-btoa",
         [] { iConfirmOverwrites = 1; },
         {first(false), dsource("C:\\IN\\A.B2A"), ddestination("C:\\OUT\\A.ZIP")},
         "fenx.exe -c C:\\IN\\A.B2A C:\\OUT\\A.ZIP\n0",
         &lFilesBTOADecoded},
        {"decode-ship-series",
         [] {},
         {first(false), dsource("C:\\IN\\part0001"), ddestination("C:\\OUT\\A.ZIP")},
         "tavrix.exe C:\\IN\\PART0001 C:\\IN\\PART0002 C:\\IN\\PART0003 C:\\OUT\\A.ZIP\n0",
         &lFilesSHIPDecoded},
        {"decode-binhex",
         [] { iConfirmOverwrites = iQuickTermination = 1; },
         {first(false), dsource("C:\\IN\\PIC.HQX"), ddestination("C:\\OUT\\PICTURE.DAT")},
         "hoxl.exe -c -n C:\\OUT\\PICTURE C:\\IN\\PIC.HQX \n0",
         &lFilesHOXLDecoded},
        {"decode-binhex-dot-in-folder",
         [] {},
         {first(false), dsource("C:\\IN\\PIC.HQX"), ddestination("C:\\OUT\\V1.2\\PICTURE")},
         "hoxl.exe -n C:\\OUT\\V1.2\\PICTURE C:\\IN\\PIC.HQX \n0",
         &lFilesHOXLDecoded},
        // The notice as macutils binhex words it, in a file whose name tells nothing.
        {"decode-binhex-by-content",
         [] {},
         {first(false), dsource("C:\\IN\\MACFILE.TXT"), ddestination("C:\\OUT\\PICTURE.DAT")},
         "hoxl.exe -n C:\\OUT\\PICTURE C:\\IN\\MACFILE.TXT \n0",
         &lFilesHOXLDecoded},
    };
    install();
    // The dot in V1.2 belongs to the folder. hoxl.exe gets its name without extension, so
    // PICTURE.DAT becomes PICTURE, but C:\OUT\V1.2\PICTURE must not be cut at the folder's dot.
    fs::create_directories(sb.host("OUT/V1.2"));
    // The .TXT name gives no hint, so the content has to decide. A begin line alone is not enough;
    // the full data line after it, M and 60 characters, is needed for it to count as uuencoded.
    sb.write("IN\\MAIL.TXT", "From: a\n\nbegin 644 a.gif\nM" + std::string(60, 'A') + "\n`\nend\n");
    sb.write("IN\\MACFILE.TXT", "(This file must be converted; you knew that already.)\n\n:!d0\"9!\"849K86eC88`#3\n");
    // A series ends at its first missing number.
    for (const char *f : {"MSG.01", "MSG.02", "MSG.03", "MSG.04", "MSG.06", "A.M", "A.B2A", "PIC.HQX", "part0001",
                          "PART0002", "Part0003", "PART0005"})
        sb.write(std::string("IN\\") + f, "x\n");
    // Files 05 of MSG and 0004 of PART are absent, so the command lines stop at MSG.04 and
    // PART0003 although MSG.06 and PART0005 exist. The mixed case of the part names on disk must
    // not matter, and the command line shows them in upper case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        // Set to 1 after the reset so that clearing can be seen: the run must leave 0 for
        // uudecoding and leave the 1 alone for the other methods.
        iFoundName = 1;
        wizard(c.script, c.setup, [&c] {
            // The rows share these global counters, and a value of exactly 1 relies on
            // restore_start_values() at the top of the loop.
            EXPECT_EQ(*c.counter, 1);
            EXPECT_EQ(lTotalConversions, 1);
            // The wizard's own segment choice must not stay behind in the shell's setting,
            // whichever method and size were used.
            EXPECT_EQ(lSegmentSize, 8192);
            EXPECT_EQ(iFoundName, c.counter == &lFilesUUDecoded ? 0 : 1);
        });
        // ASSERT, because command_file() would otherwise read the file of a wrong start or find
        // none.
        ASSERT_EQ(win16_test::launches().size(), 1u);
        // The expected text is written with plain newlines and converted here; the file itself has
        // CR LF line ends and finishes with a 0 that no line end follows.
        EXPECT_EQ(command_file(), ovtest::crlf(kModules + c.expected));
    }
}

// What each step shows at the first start, and where Back leads; answers are kept on the way.
TEST_F(ShellWizard, StepsBackAndForth) {
    install();
    // Builds a check that the given buttons are selected and the given edits hold the given text.
    // The lists are captured by value, since the check runs from the script long after the
    // arguments are gone.
    auto shows = [](std::vector<int> on, std::vector<std::pair<int, std::string>> texts = {}) {
        return [on, texts](const Opened &o) {
            EXPECT_EQ(o.title, "Conversion Wizard");
            for (int id : on) EXPECT_TRUE(is_checked(o, id)) << o.name << " " << id;
            for (const auto &[id, t] : texts) EXPECT_EQ(text_of(o, id), t) << o.name << " " << id;
        };
    };
    // Read the script as a walk: forward to the source step, back to the start, forward again with
    // another method, back once more, and on with ship. The with() entries check that each step
    // reopens with the last answer given in it.
    wizard(
        {with(step(IDD_WIZ_ENCODEORDECODE, IDC_WIZ_NEXT),
              [](const Opened &o) {
                  EXPECT_TRUE(is_checked(o, IDC_WIZ_ENCODE));
                  // ASSERT leaves just this lambda when Back does not exist, which keeps the next
                  // line from using a null pointer; the run itself goes on.
                  ASSERT_NE(control(o, IDC_WIZ_BACK), nullptr);
                  // No step lies before the first one, so Back must be disabled there.
                  EXPECT_FALSE(control(o, IDC_WIZ_BACK)->enabled);
                  EXPECT_EQ(text_of(o, IDC_WIZ_NEXT), "Next >");
              }),
         with(method(IDC_WIZ_MIMEENCODE), shows({IDC_WIZ_UUENCODE})),
         with(mimeopts("Subject", "C:\\IN\\A.DSC"),
              shows({}, {{IDC_WIZ_SUBJECT, "<No Subject>"}, {IDC_WIZ_DESCRIPTION, ""}})),
         with(segments(IDC_WIZ_MEDIUM), shows({IDC_WIZ_NOSEGMENTATION})),
         step(IDD_WIZ_FILETOENCODE, IDC_WIZ_BACK, {}, {{IDC_WIZ_FILETOENCODE, "C:\\IN\\A.GIF"}}),
         with(step(IDD_WIZ_SEGMENTATION, IDC_WIZ_BACK), shows({IDC_WIZ_MEDIUM})),
         with(step(IDD_WIZ_MIMEOPTIONS, IDC_WIZ_BACK), shows({}, {{IDC_WIZ_SUBJECT, "Subject"}})),
         with(step(IDD_WIZ_METHOD, IDC_WIZ_BACK), shows({IDC_WIZ_MIMEENCODE})),
         with(step(IDD_WIZ_ENCODEORDECODE, IDC_WIZ_NEXT), shows({IDC_WIZ_ENCODE})),
         with(method(IDC_WIZ_BTOAENCODE), shows({IDC_WIZ_MIMEENCODE})),
         with(step(IDD_WIZ_FILETOENCODE, IDC_WIZ_BACK), shows({}, {{IDC_WIZ_FILETOENCODE, "C:\\IN\\A.GIF"}})),
         method(IDC_WIZ_SHIPENCODE),
         with(step(IDD_WIZ_SEGMENTATION, IDC_WIZ_NEXT, {IDC_WIZ_NOSEGMENTATION}), shows({IDC_WIZ_MEDIUM})),
         step(IDD_WIZ_FILETOENCODE, IDC_WIZ_NEXT),
         with(step(IDD_WIZ_DESTINATION, IDC_WIZ_BACK, {}, {{IDC_WIZ_DESTFILE, ""}}),
              [](const Opened &o) { EXPECT_EQ(text_of(o, IDC_WIZ_NEXT), "Finish"); }),
         step(IDD_WIZ_FILETOENCODE, IDC_WIZ_NEXT),
         with(step(IDD_WIZ_DESTINATION, IDC_WIZ_CANCEL), shows({}, {{IDC_WIZ_DESTFILE, ""}}))},
        [] {},
        [] {
            // The walk ends in the destination step after ship was the last method pressed, so 4
            // has to be that method. The run was cancelled, yet the answers of the steps passed
            // earlier stay readable in these variables.
            EXPECT_EQ(iwConversionMethod, 4);
            // Stands for the last choice in the segmentation step, no segmentation, after medium
            // had been chosen earlier in the walk.
            EXPECT_EQ(iwSegmentationEnabled, 2);
            EXPECT_EQ(iwSegmentSize, -1);  // a size chosen earlier is forgotten
            // Typed in the MIME options step, left again with Back, and kept although the later
            // methods do not use a subject.
            EXPECT_STREQ(szwMimeSubject, "Subject");
        });
    EXPECT_TRUE(win16_test::launches().empty());

    // Decode: Back from the source step starts again with decode selected.
    wizard({first(false), step(IDD_WIZ_DECODESOURCE, IDC_WIZ_BACK, {}, {{IDC_WIZ_DECODEFILE, "C:\\IN\\X"}}),
            with(step(IDD_WIZ_ENCODEORDECODE, IDC_WIZ_NEXT), shows({IDC_WIZ_DECODE})),
            with(step(IDD_WIZ_DECODESOURCE, IDC_WIZ_CANCEL), shows({}, {{IDC_WIZ_DECODEFILE, "C:\\IN\\X"}}))});
    EXPECT_TRUE(win16_test::launches().empty());

    // A new run starts from the start values again.
    wizard({with(first(true), shows({IDC_WIZ_ENCODE})), with(method(IDC_WIZ_MIMEENCODE), shows({IDC_WIZ_UUENCODE})),
            with(step(IDD_WIZ_MIMEOPTIONS, IDC_WIZ_CANCEL), shows({}, {{IDC_WIZ_SUBJECT, "<No Subject>"}}))});
}

// Cancel in every step of both branches ends the run: nothing written, started or counted, and
// what was typed into the cancelled step is not kept.
TEST_F(ShellWizard, CancelInEveryStep) {
    install();
    sb.write("IN\\A.OZT", "x\n");
    // One path for each branch, together showing all eight steps, with the first step met in both.
    // The name A.OZT tells the decode branch its method, so no warning box comes between its
    // steps.
    const std::vector<std::vector<Act>> paths = {
        {first(true), method(IDC_WIZ_MIMEENCODE), mimeopts("S", ""), segments(IDC_WIZ_SMALL), source("C:\\IN\\A"),
         destination("C:\\OUT\\B")},
        {first(false), dsource("C:\\IN\\A.OZT"), ddestination("C:\\OUT\\B")},
    };
    for (const std::vector<Act> &path : paths) {
        // Cancels at step k after answering the k steps before it, which gives six runs for the
        // first path and three for the second.
        for (size_t k = 0; k < path.size(); ++k) {
            SCOPED_TRACE(path[k].name);
            restore_start_values();
            std::vector<Act> script(path.begin(), path.begin() + static_cast<long>(k));
            // A copy, because the same path is used again with a larger k and must keep its own
            // buttons and texts.
            Act cancel = path[k];
            // Only the last press changes. The step's radio button is still clicked first, so
            // Cancel is tested on a dialog in which something was already chosen.
            cancel.button = IDC_WIZ_CANCEL;
            // A text that occurs nowhere else, so finding it in one of the shell's buffers proves
            // that the cancelled step stored its input. Steps before it keep their real answers.
            for (auto &t : cancel.typed) t.second = "C:\\TYPED";
            script.push_back(cancel);
            wizard(
                script, [] {},
                [] {
                    EXPECT_EQ(lTotalConversions, 0);
                    EXPECT_EQ(lSegmentSize, 8192);
                    // The buffers behind the edits of both branches. They are read in the running
                    // shell, before another reset can hide a stored value.
                    for (const char *s : {szwFileToConvert, szwOutput, szwMimeSubject, szwMimeDescriptionFile})
                        EXPECT_STRNE(s, "C:\\TYPED");
                });
            EXPECT_TRUE(win16_test::launches().empty());
            EXPECT_TRUE(seen(Kind::Box).empty());
        }
    }
}

// Next with an empty file field warns and keeps the step open.
TEST_F(ShellWizard, EmptyFieldsRefused) {
    install();
    sb.write("IN\\A.OZT", "x\n");
    // Turns a normal step into one that is tried empty first. The step must have at least one
    // entry in typed, and just the first is used; it is the field expected to cause the refusal.
    auto refused = [](Act a) {
        const int edit = a.typed[0].first;
        const std::string value = a.typed[0].second;
        // Keeps the hook from filling the field before the first Next. The value is put in by
        // before instead, once the warning has been answered.
        a.typed.clear();
        a.before = [edit, value](HWND h) {
            win16_test::press(h, IDC_WIZ_NEXT);  // refused: the warning opens, the step stays
            SetDlgItemText(h, edit, value.c_str());
        };
        // The second Next is the step's own button, which the hook presses after before returns;
        // this time the field is filled and the wizard moves on.
        return a;
    };
    // box() matches only the start of the text, so the whole message is compared again here.
    auto warn = [](const char *text) {
        return with(box(text), [text](const Opened &o) {
            EXPECT_EQ(o.text, text);
            EXPECT_EQ(o.title, "Ovarine");
            // 0xF0 masks the icon bits of a message box style, leaving the button bits out of the
            // comparison.
            EXPECT_EQ(o.style & 0xF0u, static_cast<DWORD>(MB_ICONEXCLAMATION));
            EXPECT_NE(o.hwnd, win16_test::main_window());  // owned by the step
        });
    };
    // Each warning stands after the step that causes it: that step's entry is already taken when
    // its first Next opens the box, so the warning is the next one in line.
    wizard({first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_NOSEGMENTATION), refused(source("C:\\IN\\A")),
            warn("You must select a file to encode."), refused(destination("C:\\OUT\\B")),
            warn("You must supply a destination name.")});
    EXPECT_EQ(command_file(), ovtest::crlf(std::string(kModules) + "ozt.exe C:\\IN\\A C:\\OUT\\B\n0"));
    wizard({first(false), refused(dsource("C:\\IN\\A.OZT")), warn("You must select a file to decode."),
            refused(ddestination("C:\\OUT\\B")), warn("You must supply a destination name.")});
    EXPECT_EQ(command_file(), ovtest::crlf(std::string(kModules) + "ekh.exe C:\\IN\\A.OZT C:\\OUT\\B\n0"));
}

// Browse in each step with a file name: its file dialog, and the chosen name shown when the step
// opens again; a cancelled Browse keeps what was typed.
TEST_F(ShellWizard, Browse) {
    install();
    fs::create_directories(sb.host("OUT"));
    for (const char *f : {"A.DSC", "A.ZIP", "A.OZT"}) sb.write(std::string("IN\\") + f, "x\n");
    // Shared by the three open dialogs. The save dialogs pass their own flags, and these differ:
    // the encode destination has OFN_NOTESTFILECREATE and the decode destination does not.
    const DWORD open = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Gives the three windows of one Browse: the step with something typed, the file dialog, and
    // the same step opened again. An empty chosen means the file dialog is cancelled.
    auto browse = [](int dialog, int edit, Kind kind, const char *title, DWORD flags, const std::string &chosen,
                     const std::string &typed) {
        Act b = step(dialog, IDC_WIZ_BROWSE, {}, {{edit, typed}});
        Act f = with(file(kind, title, chosen), [flags](const Opened &o) {
            EXPECT_EQ(o.style, flags);
            EXPECT_EQ(o.filter_index, 1);
        });
        // Nothing is typed the second time, so Next takes over what the step shows and the final
        // command file proves that this value was really kept.
        Act again = with(step(dialog, IDC_WIZ_NEXT), [edit, chosen, typed](const Opened &o) {
            // Chosen name if there is one, otherwise the typed text. In the source step below the
            // dialog is cancelled and C:\IN\A.ZIP must still be there.
            EXPECT_EQ(text_of(o, edit), chosen.empty() ? typed : chosen);
        });
        return std::vector<Act>{b, f, again};
    };
    std::vector<Act> script = {first(true), method(IDC_WIZ_MIMEENCODE)};
    // The pieces are joined in the order of the wizard's steps. The segmentation step has no file
    // name and so no Browse, and sits between them as a single entry.
    for (auto part : {browse(IDD_WIZ_MIMEOPTIONS, IDC_WIZ_DESCRIPTION, Kind::OpenFile, "Description File", open,
                             "C:\\IN\\A.DSC", "typed"),
                      std::vector<Act>{segments(IDC_WIZ_NOSEGMENTATION)},
                      browse(IDD_WIZ_FILETOENCODE, IDC_WIZ_FILETOENCODE, Kind::OpenFile, "File To Convert", open, "",
                             "C:\\IN\\A.ZIP"),
                      browse(IDD_WIZ_DESTINATION, IDC_WIZ_DESTFILE, Kind::SaveFile, "New Plain-Text File",
                             OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOTESTFILECREATE, "C:\\OUT\\NEW.M", "x")})
        script.insert(script.end(), part.begin(), part.end());
    wizard(script);
    // The subject field was not touched, so its default text is sent as a quoted subject. The
    // description is the chosen A.DSC and not the word typed before it.
    EXPECT_EQ(command_file(),
              ovtest::crlf(std::string(kModules) +
                           "mime.exe\n-s \"<No Subject>\"\n-d C:\\IN\\A.DSC\n-o C:\\OUT\\NEW.M\nC:\\IN\\A.ZIP\n0"));

    script = {first(false)};
    for (auto part : {browse(IDD_WIZ_DECODESOURCE, IDC_WIZ_DECODEFILE, Kind::OpenFile, "File To Convert", open,
                             "C:\\IN\\A.OZT", ""),
                      browse(IDD_WIZ_DECODEDESTINATION, IDC_WIZ_DESTFILE, Kind::SaveFile, "New File",
                             OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, "C:\\OUT\\A.BIN", "")})
        script.insert(script.end(), part.begin(), part.end());
    wizard(script);
    EXPECT_EQ(command_file(), ovtest::crlf(std::string(kModules) + "ekh.exe C:\\IN\\A.OZT C:\\OUT\\A.BIN\n0"));
}

// The encoding from the name (every group tested, the last match wins), else from the first lines.
TEST_F(ShellWizard, Detection) {
    // DetectEncoding is called directly, without a shell run before it, so the DOS layer is
    // brought to a fresh state first.
    dos_reset();
    // These files are not created, so a method can come only from the name. The whole path is
    // searched: C:\IN.MBX\A counts as MIME for its folder. For C:\IN.MBX\A.B2A both MIME and BTOA
    // match and the later test, BTOA, wins; in the same way A.OZT.01 is MIME and A.UAA.HQX is
    // BinHex.
    const struct {
        const char *name;
        int16_t type;
    } names[] = {
        {"C:\\IN\\A.OZT", ENC_UU},
        {"c:\\in\\a.uaa", ENC_UU},
        {"C:\\IN\\A.M", ENC_MIME},
        {"C:\\IN\\A.MIME", ENC_MIME},
        {"C:\\IN\\MSG.01", ENC_MIME},
        {"C:\\IN.MBX\\A", ENC_MIME},
        {"C:\\IN\\A.B2A", ENC_BTOA},
        {"C:\\IN\\A.btoa", ENC_BTOA},
        {"C:\\IN\\A.SHP", ENC_SHIP},
        {"C:\\IN\\part0001", ENC_SHIP},
        {"C:\\IN\\X.SHIP", ENC_SHIP},
        {"C:\\IN\\A.HQX", ENC_BINHEX},
        {"C:\\IN\\A.hcx", ENC_BINHEX},
        {"C:\\IN\\A.HEX", ENC_BINHEX},
        {"C:\\IN\\A.UAA.HQX", ENC_BINHEX},
        {"C:\\IN.MBX\\A.B2A", ENC_BTOA},
        {"C:\\IN\\A.OZT.01", ENC_MIME},
        {"C:\\CLIP", ENC_UNKNOWN},
        {"C:\\IN\\NOTHING.TXT", ENC_UNKNOWN},
    };
    for (const auto &n : names) EXPECT_EQ(DetectEncoding(n.name), n.type) << n.name;

    // A full uuencoded line: M stands for 45 bytes, which take 60 characters. The
    // begin-without-data case shows that a begin line followed by something else is not enough.
    const std::string uuLine = "M" + std::string(60, '!') + "\n";
    const std::string filler = "just a line of mail\n";
    std::string many;
    for (int i = 0; i < 50; ++i) many += filler;
    // The letter case matters in a particular way: Content-Type, content-type and CONTENT-TYPE are
    // found, Content-type is not. The two long-line cases show reading in pieces of 127
    // characters: after 127 x the marker starts the second piece whole, after 120 it is split into
    // "Content" and "-Type: a" and missed.
    const struct {
        const char *name;
        std::string text;
        int16_t type;
    } contents[] = {
        {"uu", "From: a\n\nbegin 644 x.gif\n" + uuLine + "end\n", ENC_UU},
        {"uu-capital", "BEGIN 644 X\n" + uuLine, ENC_UU},
        {"uu-dos-lines", ovtest::crlf("Begin 644 x\n" + uuLine), ENC_UU},
        {"begin-without-data", "begin 644 x\nno data here\n", ENC_UNKNOWN},
        {"begin-then-content-type", "let us begin now\nContent-Type: text/plain\n", ENC_MIME},
        {"mime", "From: a\nMIME-Version: 1.0\ncontent-type: image/gif\n", ENC_MIME},
        {"mime-capitals", "CONTENT-TYPE: TEXT/PLAIN\n", ENC_MIME},
        {"mime-other-case", "Content-type: text/plain\n", ENC_UNKNOWN},
        {"btoa", "xbtoa Begin\n", ENC_BTOA},
        {"btoa-capitals", "XBTOA BEGIN\n", ENC_BTOA},
        {"binhex", "(This file must be converted with BinHex 4.0)\n:xyz\n", ENC_BINHEX},
        {"binhex-lower", "(converted with binhex 4.0)\n", ENC_UNKNOWN},
        {"ship-fast", fast_ship_text(), ENC_SHIP},
        {"ship-fast-dos-lines", ovtest::crlf(fast_ship_text()), ENC_SHIP},
        {"ship-normal", "$\nship DATA.BIN\n" + std::string(75, 'a') + "\n$\nend\n", ENC_UNKNOWN},
        {"ship-line-not-retested", "ship x\nContent-Type: text/plain\n", ENC_UNKNOWN},
        {"marker-in-line-51", many + "xbtoa Begin\n", ENC_BTOA},
        {"marker-in-line-52", many + filler + "xbtoa Begin\n", ENC_UNKNOWN},
        {"long-line-in-pieces", std::string(127, 'x') + "Content-Type: a\n", ENC_MIME},
        {"long-line-marker-cut", std::string(120, 'x') + "Content-Type: a\n", ENC_UNKNOWN},
        {"plain", "hello\nworld\n", ENC_UNKNOWN},
        {"empty", "", ENC_UNKNOWN},
    };
    for (const auto &c : contents) {
        // The .TXT ending keeps the name from deciding, so the result comes from the text alone.
        std::string rel = std::string("IN\\") + c.name + ".TXT";
        sb.write(rel, c.text);
        EXPECT_EQ(DetectEncoding(("C:\\" + rel).c_str()), c.type) << c.name;
    }
}

// What the decode branch does when it cannot go on: an unknown encoding asks the destination
// and starts nothing (Back leads to the source step again), a source that cannot be read only the
// latter; names outside the series naming of
// MIME and ship get message 23023.
TEST_F(ShellWizard, DecodeRefusals) {
    install();
    sb.write("IN\\PLAIN.TXT", "hello\n");
    // MIME by its content, but the name does not end in a number such as .01, so no series can be
    // built from it.
    sb.write("IN\\NOTE.TXT", "Content-Type: text/plain\n");
    sb.write("IN\\SHIPPED.TXT", fast_ship_text());
    sb.write("IN\\A.OZT", "x\n");
    // Unlike the warnings for empty fields, these boxes are owned by the main window, and carry
    // the stop icon.
    auto stop = [](const Opened &o) {
        EXPECT_EQ(o.title, "Ovarine");
        EXPECT_EQ(o.style & 0xF0u, static_cast<DWORD>(MB_ICONSTOP));
        EXPECT_EQ(o.hwnd, win16_test::main_window());
    };
    // The wizard still asks for the destination after the message, so the script needs that step
    // although nothing is started at the end.
    wizard({first(false), dsource("C:\\IN\\PLAIN.TXT"), with(box(kUnknownText), stop), ddestination("C:\\OUT\\X")});
    EXPECT_TRUE(win16_test::launches().empty());

    // After Back the source step shows the file that was refused. Choosing A.OZT instead must
    // replace the unknown method, and the destination typed before going back is offered again.
    wizard({first(false), dsource("C:\\IN\\PLAIN.TXT"), box(kUnknownText),
            step(IDD_WIZ_DECODEDESTINATION, IDC_WIZ_BACK, {}, {{IDC_WIZ_DESTFILE, "C:\\OUT\\X"}}),
            with(dsource("C:\\IN\\A.OZT"),
                 [](const Opened &o) { EXPECT_EQ(text_of(o, IDC_WIZ_DECODEFILE), "C:\\IN\\PLAIN.TXT"); }),
            with(ddestination("C:\\OUT\\Y"),
                 [](const Opened &o) { EXPECT_EQ(text_of(o, IDC_WIZ_DESTFILE), "C:\\OUT\\X"); })});
    EXPECT_EQ(command_file(), ovtest::crlf(std::string(kModules) + "ekh.exe C:\\IN\\A.OZT C:\\OUT\\Y\n0"));

    // A source that cannot be opened: no box, the destination step, nothing started.
    wizard({first(false), dsource("C:\\IN\\MISSING.TXT"), ddestination("C:\\OUT\\X")});
    EXPECT_TRUE(win16_test::launches().empty());

    // For MIME the refusal follows the source step directly, as this branch has no destination
    // step. For ship, below, the destination is asked first and the refusal comes after it.
    wizard({first(false), dsource("C:\\IN\\NOTE.TXT"), with(box(kQuickFind), [](const Opened &o) {
                EXPECT_NE(o.text.find("MIME.  (IE:  *.01)"), std::string::npos);
            })});
    EXPECT_TRUE(win16_test::launches().empty());
    wizard({first(false), dsource("C:\\IN\\SHIPPED.TXT"), ddestination("C:\\OUT\\X"),
            with(box(kQuickFind),
                 [](const Opened &o) { EXPECT_NE(o.text.find("SHIP.  (IE: PART0001)"), std::string::npos); })});
    EXPECT_TRUE(win16_test::launches().empty());
}

// A waiting clipboard capture: the wizard starts in the decode branch on C:\CLIP and takes it.
TEST_F(ShellWizard, ClipboardFile) {
    install();
    // The scripts start after the first step, since the wizard skips it here. The MIME row has no
    // answers at all: the method is found and started without a single window.
    const struct {
        const char *name;
        std::string text;
        std::vector<Act> script;
        std::string expected;  // "": nothing started
    } cases[] = {
        {"mime", "Content-Type: text/plain\n", {}, "parvel.exe C:\\CLIP\n0"},
        {"uu",
         "begin 644 a\nM" + std::string(60, 'A') + "\n",
         {ddestination("C:\\OUT\\A")},
         "ekh.exe C:\\CLIP C:\\OUT\\A\n0"},
        {"ship", fast_ship_text(), {ddestination("C:\\OUT\\A")}, "tavrix.exe C:\\CLIP C:\\OUT\\A\n0"},
        {"btoa", "xbtoa Begin\n", {ddestination("C:\\OUT\\A")}, "fenx.exe C:\\CLIP C:\\OUT\\A\n0"},
        {"back-twice-ends-the-run",
         "xbtoa Begin\n",
         {step(IDD_WIZ_DECODEDESTINATION, IDC_WIZ_BACK),
          with(step(IDD_WIZ_DECODESOURCE, IDC_WIZ_BACK),
               [](const Opened &o) { EXPECT_EQ(text_of(o, IDC_WIZ_DECODEFILE), "C:\\CLIP"); })},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        // The name CLIP says nothing about a method, so the text decides. MIME and ship text is
        // accepted here under this name, although DecodeRefusals shows a named file outside the
        // series naming being refused.
        sb.write("CLIP", c.text);
        // The flag is set in the running shell, just before the wizard command. It must be 0
        // afterwards, also when the run is ended with Back, or the next wizard run would take the
        // capture again.
        wizard(
            c.script, [] { iDecodingFromClipboard = 1; }, [] { EXPECT_EQ(iDecodingFromClipboard, 0); });
        if (c.expected.empty())
            EXPECT_TRUE(win16_test::launches().empty());
        else
            EXPECT_EQ(command_file(), ovtest::crlf(kModules + c.expected));
        // Looks at all dialogs of the run, so the choice between encode and decode must not appear
        // even after Back.
        for (const Opened &o : seen(Kind::Dialog)) EXPECT_NE(o.name, std::to_string(IDD_WIZ_ENCODEORDECODE));
    }
}

// Back from the destination shows the source step with the clipboard file, which then goes on
// as a file chosen there.
TEST_F(ShellWizard, ClipboardFileChosenAgain) {
    install();
    sb.write("CLIP", "begin 644 a\nM" + std::string(60, 'A') + "\n");
    // The first entry is the destination step, as the capture already answers the two steps before
    // it. Typing C:\CLIP in the source step then takes the path of an ordinary file.
    wizard({step(IDD_WIZ_DECODEDESTINATION, IDC_WIZ_BACK), dsource("C:\\CLIP"), ddestination("C:\\OUT\\A")},
           [] { iDecodingFromClipboard = 1; });
    EXPECT_EQ(command_file(), ovtest::crlf(std::string(kModules) + "ekh.exe C:\\CLIP C:\\OUT\\A\n0"));
}

// sfrmove: the file goes to the new name whole, replacing what was there; a missing source
// moves nothing; two names of one entry only change the name's case.
TEST_F(ShellWizard, MoveOneFile) {
    dos_reset();
    // Fixed length and seed give the same bytes on each run; the size makes a move that stops
    // after its first buffer visible.
    const std::string data = ovtest::random_bytes(10000, 3);  // several transfer buffers
    fs::create_directories(sb.host("OUT"));
    sb.write("ENC\\part0001", data);
    sb.write("OUT\\PART0001", "old");
    // The target already holds a shorter file. Its old content must be gone completely, which the
    // comparison of all bytes below shows.
    EXPECT_EQ(sfrmove("C:\\ENC\\part0001", "C:\\OUT\\PART0001", nullptr), 0);
    EXPECT_FALSE(sb.exists("ENC\\part0001"));
    // Compared inside EXPECT_TRUE so that a failure does not print ten thousand bytes of binary
    // data.
    EXPECT_TRUE(sb.read("OUT\\PART0001") == data);

    // The target is not created when the source cannot be opened, so no empty file is left behind.
    EXPECT_EQ(sfrmove("C:\\ENC\\part0009", "C:\\OUT\\PART0009", nullptr), -1);
    EXPECT_FALSE(sb.exists("OUT\\PART0009"));
    // The source may be removed only once the target has been written; with no folder to write to,
    // it has to survive.
    EXPECT_EQ(sfrmove("C:\\OUT\\PART0001", "C:\\NOFOLDER\\PART0001", nullptr), -1);
    EXPECT_TRUE(sb.read("OUT\\PART0001") == data);  // the source stays

    // Both names mean the same DOS file, so copying and then deleting the source would lose the
    // data. The listing checks the letter case of the entry, the read checks that the content is
    // still there.
    sb.write("OUT\\part0002", data);
    EXPECT_EQ(sfrmove("C:\\OUT\\part0002", "C:\\OUT\\PART0002", nullptr), 0);
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"PART0001", "PART0002"}));
    EXPECT_TRUE(sb.read("OUT\\PART0002") == data);
}

// The ship run: after the information box, the encoder's parts in the destination folder get
// their upper-case names; a doubled backslash in the destination names the same folder, and an
// upper-case part beside a lower-case one is replaced by it.
TEST_F(ShellWizard, ShipPartsMoved) {
    install();
    // In memory the second name has two backslashes between folder and file. The parts' folder is
    // taken from this name, so both forms must lead to OUT.
    for (const char *dest : {"C:\\OUT\\A.SHP", "C:\\OUT\\\\A.SHP"}) {
        SCOPED_TRACE(dest);
        restore_start_values();
        // The first round left upper-case parts here, which would hide a move that did nothing in
        // the second.
        fs::remove_all(sb.host("OUT"));
        // install() gives programs that are not run, so the parts are laid out beforehand in the
        // lower-case form the encoder uses.
        for (int i = 1; i <= 3; ++i) sb.write("OUT\\part000" + std::to_string(i), "part " + std::to_string(i));
        // Number 4 is absent, so the move ends after part 3 and this file must keep its lower-case
        // name.
        sb.write("OUT\\part0005", "not in the series");
        sb.write("OUT\\PART0002", "an earlier run");
        // The parts are written while the box is open: the encoder ends before the user presses OK.
        Act ok = with(box(kMoveText), [this](const Opened &o) {
            // Checked as the box opens: the encoder has been started once and the parts still have
            // their old names, so the move waits for OK.
            EXPECT_EQ(o.style & 0xF0u, static_cast<DWORD>(MB_ICONINFORMATION));
            EXPECT_EQ(o.title, "Ovarine");
            EXPECT_EQ(win16_test::launches().size(), 1u);
            EXPECT_TRUE(sb.exists("OUT\\part0001"));
        });
        wizard({first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_SMALL), source("C:\\IN\\A.ZIP"),
                destination(dest), ok});
        // Exactly one entry for number 2 may remain. The content check after it shows that it is
        // the new part and not the one from the earlier run.
        EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"PART0001", "PART0002", "PART0003", "part0005"}));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(sb.read("OUT\\PART000" + std::to_string(i)), "part " + std::to_string(i));
    }
}

// The box that waits for the ship encoder opens when the encoder's console is up, and stays above
// it: a console window coming up after it must not hide the box the shell waits on.
TEST_F(ShellWizard, MoveBoxStandsAboveTheConsoleStartedWithIt) {
    for (const char *p : {"ship", "ovcon"})
        if (!fs::exists(ovtest::bin_dir() / p)) GTEST_SKIP() << p << " not built";
    fs::create_directories(sb.host("OVARINE"));
    // A link to the real program in place of install()'s empty file, because this test needs a
    // console that really opens.
    fs::create_symlink(ovtest::bin_dir() / "ship", sb.host("OVARINE\\ship"));
    sb.write("IN\\DATA.BIN", ovtest::random_bytes(20000, 5));
    fs::create_directories(sb.host("ENC"));
    // Set in this process so that the programs it starts inherit it. It stays in force until it is
    // removed, so the unsetenv after the run keeps later tests from writing to this log.
    setenv("OVCON_LOG", sb.host("SHIP.LOG").c_str(), 1);
    // Looks every tenth of a second, 300 times, so it gives up after about 30 seconds and returns
    // false rather than hanging the test.
    auto ended = [this] {
        for (int i = 0; i < 300; ++i) {
            if (sb.exists("SHIP.LOG") && sb.read("SHIP.LOG").find("closed") != std::string::npos) return true;
            usleep(100000);
        }
        return false;
    };
    Act ok = with(box(kMoveText), [&](const Opened &o) {
        std::string log = sb.exists("SHIP.LOG") ? sb.read("SHIP.LOG") : "";
        // The log is read the moment the box opens, so the line must already be there: the console
        // came up first and the box after it.
        EXPECT_NE(log.find("shown foreground\n"), std::string::npos) << log;
        auto *w = static_cast<QWidget *>(o.widget);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // The wait belongs inside the box. The parts are moved as soon as it is answered, and
        // parts the encoder has not finished by then would be missed.
        EXPECT_TRUE(ended()) << "the user presses OK when the encoder is done";
    });
    wizard({first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_SMALL), source("C:\\IN\\DATA.BIN"),
            destination("C:\\ENC\\DATA.SHP"), ok},
           [this] {
               // Has to be set before the wizard command, and here it is: setup runs as the step
               // in front of it, when the run object exists.
               run->run_programs = true;
               iShowMode = SW_SHOWNORMAL;
               iQuickTermination = 1;
           });
    unsetenv("OVCON_LOG");
    // The upper-case name proves that the move took place after the box, since the encoder writes
    // the parts in lower case.
    EXPECT_TRUE(sb.exists("ENC\\PART0001"));
}

// Every step has the width of the others, so Back, Next and Cancel stay where they were from one
// step to the next.
TEST_F(ShellWizard, StepsShareOneSizeAndButtonRow) {
    install();
    std::map<std::string, std::vector<QRect>> places;  // step: the dialog, then its three buttons
    auto note = [&](const Opened &o) {
        std::vector<QRect> &p = places[o.name];
        // The second run opens the first step again; its places are kept from the first meeting
        // and not appended twice, which would break the comparison of equal-length lists.
        if (!p.empty()) return;  // the first step, met again
        // Placed at the origin so that only the width and height of the dialog are compared, not
        // where it stands.
        p.push_back(QRect(QPoint(), static_cast<QWidget *>(o.widget)->size()));
        for (int id : {IDC_WIZ_BACK, IDC_WIZ_NEXT, IDC_WIZ_CANCEL}) {
            RECT r;
            GetWindowRect(GetDlgItem(o.hwnd, id), &r);
            // Built from two corners, which QRect counts as inside, so its width is one larger
            // than the window's. That does no harm, as the rectangles are only compared with each
            // other.
            p.push_back(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
        }
    };
    wizard({with(first(true), note), with(method(IDC_WIZ_MIMEENCODE), note), with(mimeopts("S", ""), note),
            with(segments(IDC_WIZ_NOSEGMENTATION), note), with(source("C:\\IN\\A.ZIP"), note),
            with(destination("C:\\OUT\\A.M"), note)});
    sb.write("IN\\MAIL.TXT", "begin 644 a.gif\nM" + std::string(60, 'A') + "\n`\nend\n");
    wizard({with(first(false), note), with(dsource("C:\\IN\\MAIL.TXT"), note),
            with(ddestination("C:\\OUT\\A.GIF"), note)});
    // Six steps from encoding and two more from decoding, whose first step is already known.
    // Without this count a step that was not recorded would go unnoticed.
    ASSERT_EQ(places.size(), 8u);
    for (const auto &[name, p] : places) EXPECT_EQ(p, places.begin()->second) << name;
}

// The wizard with the real modules: uuencode and ship (segmented, the parts moved after the
// encoder ended), and the decode branch finding the method and giving the file back.
TEST_F(ShellWizard, RoundTripThroughModules) {
    // The console program is tested for as well, although only the four modules are linked into
    // the module folder below.
    for (const char *p : {"ozt", "ekh", "ship", "tavrix", "ovcon"})
        if (!fs::exists(ovtest::bin_dir() / p)) GTEST_SKIP() << p << " not built";
    fs::create_directories(sb.host("OVARINE"));
    for (const char *p : {"ozt", "ekh", "ship", "tavrix"})
        fs::create_symlink(ovtest::bin_dir() / p, sb.host(std::string("OVARINE\\") + p));
    const std::string data = ovtest::random_bytes(120000, 11);
    sb.write("IN\\DATA.BIN", data);
    fs::create_directories(sb.host("ENC"));
    fs::create_directories(sb.host("OUT"));

    // Same limit of about 30 seconds as above, but here a timeout is reported as a failure and the
    // run goes on, so the shell can still close.
    auto wait = [this](const std::string &log) {
        for (int i = 0; i < 300; ++i) {
            if (sb.exists(log) && sb.read(log).find("ended") != std::string::npos) return;
            usleep(100000);
        }
        ADD_FAILURE() << "module did not end: " << (sb.exists(log) ? sb.read(log) : "no log");
    };
    // Runs one script with real programs and waits for them. It builds its own run in place of
    // wizard() because the box may be answered only when the encoder is done. Its hook uses typed,
    // clicks and button; names, check and before are not looked at, so it suits only plain scripts
    // without file dialogs.
    auto go = [&](std::vector<Act> script, const std::string &log) {
        acts.assign(script.begin(), script.end());
        std::deque<Act> *pending = &acts;
        run = std::make_unique<win16_test::Run>();
        run->run_programs = true;
        run->hook = [pending, &wait, log](Opened &o) {
            // ASSERT returns from the hook here, leaving an unexpected window without an answer
            // from the script.
            ASSERT_FALSE(pending->empty()) << describe(o);
            Act a = pending->front();
            pending->pop_front();
            if (o.kind == Kind::Box) {
                // Ship's parts are moved when the box closes, so OK has to wait until the encoder
                // has written the last one.
                wait(log);  // the user presses OK when the encoder is done
                o.answer = IDOK;
                return;
            }
            for (const auto &[id, text] : a.typed) SetDlgItemText(o.hwnd, id, text.c_str());
            for (int id : a.clicks) win16_test::press(o.hwnd, id);
            win16_test::press(o.hwnd, a.button);
        };
        // The last step waits for the module once more. Without it the run could end, and the test
        // read the output, while the program is still writing; for ship the log already says
        // "ended" and it returns at once.
        run->steps = {[this, log] {
                          // Each call needs a log name of its own. With a reused one the wait
                          // would find "ended" from the earlier module and return too soon.
                          setenv("OVCON_LOG", sb.host(log).c_str(), 1);
                          snprintf(gszServerPath, sizeof gszServerPath, "%s", kModules);
                          iQuickTermination = 1;
                          // Off, so that a module does not stop to ask about an existing file
                          // while nobody is there to answer.
                          iConfirmOverwrites = 0;
                          iShowMode = SW_HIDE;
                      },
                      [] { win16_test::command(IDM_WIZARD); }, [&wait, log] { wait(log); }};
        run->winmain("");
        unsetenv("OVCON_LOG");
        EXPECT_TRUE(win16_test::problems().empty());
        EXPECT_TRUE(acts.empty());
        ASSERT_EQ(win16_test::launches().size(), 1u);
        // WinExec reports success with a value above 31; 31 and below are error codes.
        EXPECT_GT(win16_test::launches()[0].result, 31u);
    };

    go({first(true), method(IDC_WIZ_UUENCODE), segments(IDC_WIZ_NOSEGMENTATION), source("C:\\IN\\DATA.BIN"),
        destination("C:\\ENC\\DATA.OZT")},
       "UUENC.LOG");
    // The method is found from the name A given by the encode run: .OZT stands for uuencoding, so
    // no box appears and the script has just three steps.
    go({first(false), dsource("C:\\ENC\\DATA.OZT"), ddestination("C:\\OUT\\UU.BIN")}, "UUDEC.LOG");
    ASSERT_TRUE(sb.exists("OUT\\UU.BIN"));
    // As in MoveOneFile, compared inside EXPECT_TRUE so that a mismatch does not print 120000
    // random bytes.
    EXPECT_TRUE(sb.read("OUT\\UU.BIN") == data);

    // The small size is chosen to get several parts, so that both the move and the joining of the
    // series are put to the test.
    go({first(true), method(IDC_WIZ_SHIPENCODE), segments(IDC_WIZ_SMALL), source("C:\\IN\\DATA.BIN"),
        destination("C:\\ENC\\DATA.SHP"), box(kMoveText)},
       "SHIPENC.LOG");
    std::vector<std::string> parts;
    // Accepts both spellings on purpose. A part that was not renamed is then collected too and
    // fails the upper-case check, where a search for PART alone would overlook it.
    for (const std::string &n : sb.list("ENC"))
        if (n.rfind("PART", 0) == 0 || n.rfind("part", 0) == 0) parts.push_back(n);
    // Also guards the loop below, which would pass without checking anything on an empty list.
    EXPECT_GE(parts.size(), 3u);
    for (const std::string &n : parts) EXPECT_EQ(n.rfind("PART", 0), 0u) << n;
    // Names the first part alone; the decode branch has to find the others by number and hand them
    // to tavrix.exe in order, or the bytes will not match.
    go({first(false), dsource("C:\\ENC\\PART0001"), ddestination("C:\\OUT\\SHIP.BIN")}, "SHIPDEC.LOG");
    ASSERT_TRUE(sb.exists("OUT\\SHIP.BIN"));
    EXPECT_TRUE(sb.read("OUT\\SHIP.BIN") == data);
}
