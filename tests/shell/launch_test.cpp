// The File-menu conversions: what each writes into its command file, the start of its module,
// the counters, and the failures of the launch.
#include "shell_fixture.h"

#include "shell/launch.h"

#include "dos/dos.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace shelltest;
using win16_test::Kind;
namespace fs = std::filesystem;

namespace {

// A dialog of one command as the user met it.
struct Met {
    Kind kind;
    std::string title;  // file dialogs: the prompt; dialogs: the template name; boxes: the text
    // Boxes and template dialogs leave filter and flags at 0, because met() fills these two only
    // for file dialogs.
    int filter = 0;
    DWORD flags = 0;
};

}  // namespace

// Drives one menu command per run through command(), then lets a test read back what the user met
// and what was launched. Answers are queued before the run in files and texts, and the commands
// take them in the order in which they open their dialogs, so a wrong order in a queue shows up as
// a wrong command file.
class ShellLaunch : public ShellTest {
protected:
    // Answers: file dialogs take the next of `files`; dialogs 1200 and 1300 take the next of
    // `texts` (nullptr: the second button).
    std::deque<const char *> texts;

    // Runs command id after setup, with the module folder C:\OVARINE\.
    void command(
        int id, std::function<void()> setup = [] {}, std::function<void()> after = [] {}) {
        // File dialogs are offered to next_file first, and what it does not take falls through to
        // the template dialogs. Boxes get no answer here, so a box that appears is simply recorded
        // and found later through met().
        answer = [this](win16_test::Opened &o) {
            if (next_file(o)) return;
            if (o.kind == Kind::Dialog) {
                // An empty queue acts like a nullptr entry: the dialog is closed with IDCANCEL.
                // The pop has its own test because the queue may already be empty.
                const char *t = texts.empty() ? nullptr : texts.front();
                if (!texts.empty()) texts.pop_front();
                if (t) SetDlgItemText(o.hwnd, o.name == "1200" ? IDC_SUBJECT : IDC_CONTENT, t);
                win16_test::press(o.hwnd, t ? IDOK : IDCANCEL);
            }
        };
        // The three steps run in order inside the running shell: options, then the menu command,
        // then the checks in after. The checks therefore see the shell's globals before winmain
        // has returned.
        run_shell(
            {[setup] {
                 snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
                 // The options are cleared here so that a case names just those it turns on. A new
                 // option that changes a command line belongs in this list, or its start value
                 // would leak into the expected text.
                 for (int16_t *f : {&iQuickTermination, &iUnixLineTermination, &iConfirmOverwrites,
                                    &iOZTFullPathSpecification, &iOZTUseTables, &iMIMEIncludeSubject,
                                    &iMIMEIncludeDescription, &iMIMESetContentType, &iMIMEQF, &iSHIPFastMode, &iSHIPQF})
                     *f = 0;
                 lSegmentSize = 0;
                 // This has to follow the clearing above, which would otherwise wipe out the
                 // options the case has just set.
                 setup();
             },
             [id] { win16_test::command(static_cast<WORD>(id)); }, after},
            "", std::to_string(++runs));
    }

    // What the user met during the last run, in order.
    static std::vector<Met> met() {
        // The list is built from the harness's record of opened windows, so it covers dialogs that
        // were cancelled as well as those that were confirmed.
        std::vector<Met> out;
        for (const win16_test::Opened &o : win16_test::seen()) {
            if (o.kind == Kind::Box)
                out.push_back({o.kind, o.text});
            else if (o.kind == Kind::Dialog)
                out.push_back({o.kind, o.name});
            else
                out.push_back({o.kind, o.title, o.filter_index, o.style});
        }
        return out;
    }

    // Raised before each run and passed to run_shell as text, so repeated runs within one test get
    // "1", "2", "3" and so on. Code that calls run_shell directly must raise it too.
    int runs = 0;
};

// The command file is written in text mode: DOS line ends.
using ovtest::crlf;

// This turns options on and never off, so it relies on command() having cleared them first.
static void flags(std::initializer_list<int16_t *> on) {
    for (int16_t *f : on) *f = 1;
}

// Every command with its answers: the command file byte for byte and the start.
TEST_F(ShellLaunch, CommandFiles) {
    const char *const M = "C:\\OVARINE\\";
    // Each row gives the answers in the order the dialogs ask for them: source, destination, then
    // the description file where MIME wants one. The counter is held as a pointer to the global,
    // so it is read after the command has raised it.
    const struct Case {
        const char *name;
        int id;
        std::function<void()> setup;
        std::vector<std::string> files;
        std::vector<const char *> texts;
        std::string expected;  // after the module folder
        int32_t *counter;
    } cases[] = {
        {"uu-every-option",
         1,
         [] {
             flags({&iOZTFullPathSpecification, &iOZTUseTables, &iUnixLineTermination, &iConfirmOverwrites,
                    &iQuickTermination});
             // The size reaches ozt as a count of units and not as bytes. The rows agree with a
             // whole division by 62: 8192 gives 132, 1433600 gives 23122 and 61 gives 0. A size of
             // 0 in the option drops -s altogether, as does a negative one, while 61 still writes
             // -s0.
             lSegmentSize = 8192;
         },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"},
         {},
         "ozt.exe -f -t -u -c --quicktermination -s132 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-plain",
         1,
         [] {},
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"},
         {},
         "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-1.44MB",
         1,
         [] { lSegmentSize = 1433600; },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"},
         {},
         "ozt.exe -s23122 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-61-bytes",
         1,
         [] { lSegmentSize = 61; },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"},
         {},
         "ozt.exe -s0 C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uu-negative-size",
         1,
         [] { lSegmentSize = -5; },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"},
         {},
         "ozt.exe C:\\IN\\A.ZIP C:\\OUT\\A.OZT\n0",
         &lFilesUUEncoded},
        {"uudecode",
         2,
         [] {
             // Unix line ends are switched on although the decoder has no use for them: the
             // expected line carries -c and --quicktermination but no -u.
             flags({&iConfirmOverwrites, &iQuickTermination, &iUnixLineTermination});
         },
         {"C:\\IN\\A.UUE", "C:\\OUT\\A.GIF"},
         {},
         "ekh.exe -c --quicktermination C:\\IN\\A.UUE C:\\OUT\\A.GIF\n0",
         &lFilesUUDecoded},
        {"mime-no-subject",
         3,
         [] {
             // Two options open a dialog here, and both are cancelled by the nullptr entries. A
             // cancelled subject becomes <No Subject>, a cancelled content type leaves out -t, and
             // neither ends the command.
             flags({&iMIMEIncludeSubject, &iConfirmOverwrites, &iQuickTermination, &iMIMESetContentType});
         },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.M"},
         {nullptr, nullptr},
         "mime.exe\n-s <No Subject>\n-c\n--quicktermination\n-o C:\\OUT\\A.M\nC:\\IN\\A.ZIP\n0",
         &lFilesMIMEEncoded},
        {"mime-everything",
         3,
         [] {
             // With all three MIME questions answered, the description file is the third file
             // dialog, after source and destination. Each option stands on a line of its own, so
             // the subject may hold blanks, and its inner quotes are written unescaped between the
             // outer ones.
             flags({&iMIMEIncludeSubject, &iMIMEIncludeDescription, &iMIMESetContentType, &iUnixLineTermination});
             // MIME receives the segment size in bytes, as -m8192, unlike ozt and ship, which
             // receive a quotient.
             lSegmentSize = 8192;
         },
         {"C:\\IN\\A.GIF", "C:\\OUT\\A.M", "C:\\IN\\A.DSC"},
         {"Let's \"go\"", "image/gif"},
         "mime.exe\n-s \"Let's \"go\"\"\n-d C:\\IN\\A.DSC\n-t \"image/gif\"\n-u\n-m8192\n-o "
         "C:\\OUT\\A.M\nC:\\IN\\A.GIF\n0",
         &lFilesMIMEEncoded},
        {"mime-description-cancelled",
         3,
         [] {
             // Cancelling the description dialog drops -d and lets the command go on. The subject
             // option is off, so nothing is asked for it, yet the -s <No Subject> line is still
             // written.
             flags({&iMIMEIncludeDescription});
             lSegmentSize = 61;
         },
         {"C:\\IN\\A.GIF", "C:\\OUT\\A.M", ""},
         {},
         "mime.exe\n-s <No Subject>\n-m61\n-o C:\\OUT\\A.M\nC:\\IN\\A.GIF\n0",
         &lFilesMIMEEncoded},
        {"ship-8K",
         5,
         [] {
             // For ship the expected numbers agree with a whole division by 75: 8192 gives 109,
             // 1433600 gives 19114 and 61 gives 0.
             flags({&iSHIPFastMode, &iUnixLineTermination, &iConfirmOverwrites});
             lSegmentSize = 8192;
         },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.SHP"},
         {},
         "ship.exe -f -u -c -s109 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"ship-1.44MB",
         5,
         [] { lSegmentSize = 1433600; },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.SHP"},
         {},
         "ship.exe -s19114 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"ship-61-bytes",
         5,
         [] { lSegmentSize = 61; },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.SHP"},
         {},
         "ship.exe -s0 C:\\IN\\A.ZIP C:\\OUT\\A.SHP\n0",
         &lFilesSHIPEncoded},
        {"btoa-encode",
         7,
         [] {
             // The table option is on to show that it stays with ozt: the btoa line must not gain
             // a -t.
             flags({&iUnixLineTermination, &iConfirmOverwrites, &iQuickTermination, &iOZTUseTables});
         },
         {"C:\\IN\\A.ZIP", "C:\\OUT\\A.B2A"},
         {},
         "btoa.exe -u -c --quicktermination C:\\IN\\A.ZIP C:\\OUT\\A.B2A\n0",
         &lFilesBTOAEncoded},
        {"btoa-decode",
         8,
         [] { flags({&iConfirmOverwrites}); },
         {"C:\\IN\\A.B2A", "C:\\OUT\\A.ZIP"},
         {},
         "fenx.exe -c C:\\IN\\A.B2A C:\\OUT\\A.ZIP\n0",
         &lFilesBTOADecoded},
        {"binhex",
         63,
         [] { flags({&iQuickTermination}); },
         {"C:\\IN\\PIC.HQX", "C:\\OUT\\PIC.DAT"},
         {},
         "hoxl.exe --quicktermination -n C:\\OUT\\PIC C:\\IN\\PIC.HQX\n0",
         &lFilesHOXLDecoded},
        {"binhex-no-dot",
         63,
         [] {},
         {"C:\\IN\\PIC.HQX", "C:\\OUT\\PIC"},
         {},
         "hoxl.exe -n C:\\OUT\\PIC C:\\IN\\PIC.HQX\n0",
         &lFilesHOXLDecoded},
        // A '.' in a folder's name is no extension: the files stay in the folder chosen.
        {"binhex-dot-in-folder",
         63,
         [] {},
         {"C:\\IN\\PIC.HQX", "C:\\OUT.D\\PIC"},
         {},
         "hoxl.exe -n C:\\OUT.D\\PIC C:\\IN\\PIC.HQX\n0",
         &lFilesHOXLDecoded},
        {"binhex-dots-in-folder-and-name",
         63,
         [] {},
         {"C:\\IN\\PIC.HQX", "C:\\OUT.D\\PIC.TAR.GZ"},
         {},
         "hoxl.exe -n C:\\OUT.D\\PIC.TAR C:\\IN\\PIC.HQX\n0",
         &lFilesHOXLDecoded},
    };
    install_modules();
    for (const char *d : {"OUT", "OUT.D"}) fs::create_directories(sb.host(d));
    for (const char *f : {"A.ZIP", "A.UUE", "A.GIF", "A.DSC", "A.B2A", "PIC.HQX"})
        sb.write(std::string("IN\\") + f, "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters must be back at their start values before each case, since the checks
        // expect exactly 1 and not a running sum.
        restore_start_values();
        files.assign(c.files.begin(), c.files.end());
        texts.assign(c.texts.begin(), c.texts.end());
        // The case is captured by reference, which holds because command() finishes the whole run
        // before the loop moves to the next row.
        command(c.id, c.setup, [&c] {
            EXPECT_EQ(*c.counter, 1);
            EXPECT_EQ(lTotalConversions, 1);
        });
        // Answers left over mean the command opened fewer dialogs than the row allows for, an
        // error the command file alone might not reveal.
        EXPECT_TRUE(files.empty() && texts.empty()) << "answers left";
        // This is an assertion and not an expectation because the next line indexes the first
        // launch.
        ASSERT_EQ(win16_test::launches().size(), 1u);
        const win16_test::Launch &l = win16_test::launches()[0];
        // Searching with rfind from position 0 tests for a prefix. The rest of the temporary
        // file's name is left open because it can vary. Commands 1 to 8 use entries 0 to 7 of
        // kPrograms, and command 63 uses entry 8.
        EXPECT_EQ(l.cmdline.rfind(std::string(M) + kPrograms[c.id == 63 ? 8 : c.id - 1] + " C:\\TMP\\vrl", 0), 0u)
            << l.cmdline;
        EXPECT_EQ(l.show, static_cast<UINT>(iShowMode));
        EXPECT_EQ(command_file(), crlf(M + c.expected));
        for (const Met &m : met()) EXPECT_NE(m.kind, Kind::Box) << m.title;
    }
}

// Which dialogs each command asks, with their filters and flags; the source first.
TEST_F(ShellLaunch, DialogsAsked) {
    // A source must exist, which the two destination sets below do not demand. No set holds
    // OFN_OVERWRITEPROMPT, so the dialog itself does not ask about replacing a file; that question
    // goes to the module through -c.
    const DWORD open = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Encoders add OFN_NOTESTFILECREATE, which keeps the dialog from creating a trial file at the
    // destination. The decoders' set below lacks it.
    const DWORD enc = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOTESTFILECREATE;
    const DWORD dec = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    const struct {
        int id;
        const char *source;
        // This is the filter preselected for the source. The destination dialog starts at filter 1
        // for each command, whatever stands here.
        int filter;
        DWORD dest;
    } cases[] = {
        {1, "UUEncode File", 1, enc},       {2, "UUDecode File", 2, dec},    {3, "MIME-Encode File", 1, enc},
        {5, "SHIP-Encode File", 1, enc},    {7, "BTOA-Encode File", 1, enc}, {8, "BTOA-Decode File", 3, dec},
        {63, "BinHex-Decode File", 9, dec},
    };
    install_modules();
    sb.write("IN\\A", "x");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        restore_start_values();
        // Just the source exists on disk. The destination names a new file in an existing folder,
        // which OFN_PATHMUSTEXIST accepts.
        files = {"C:\\IN\\A", "C:\\IN\\B"};
        command(c.id);
        std::vector<Met> m = met();
        // Exactly two dialogs are expected because command() has cleared the options that would
        // add more. The assertion also guards the indexing below.
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[0].kind, Kind::OpenFile);
        EXPECT_EQ(m[0].title, c.source);
        EXPECT_EQ(m[0].filter, c.filter);
        EXPECT_EQ(m[0].flags, open);
        EXPECT_EQ(m[1].kind, Kind::SaveFile);
        EXPECT_EQ(m[1].title, "Select Destination");
        EXPECT_EQ(m[1].filter, 1);
        EXPECT_EQ(m[1].flags, c.dest);
    }
}

// A Cancel in any dialog that ends a command: nothing started, written or counted.
TEST_F(ShellLaunch, CancelEndsEveryCommand) {
    const struct {
        int id;
        int16_t *flag;  // an option that makes the command ask
        // MIME decoding counts a single dialog because it asks for no destination. SHIP decoding
        // with Quick Find on counts two, the source and the destination.
        int dialogs;    // file dialogs that end the command when cancelled
    } cases[] = {{1, nullptr, 2}, {2, nullptr, 2},  {3, nullptr, 2}, {4, nullptr, 1}, {4, &iMIMEQF, 1}, {5, nullptr, 2},
                 {6, nullptr, 1}, {6, &iSHIPQF, 2}, {7, nullptr, 2}, {8, nullptr, 2}, {63, nullptr, 2}};
    install_modules();
    // The name fits the PART0001 pattern that SHIP's Quick Find demands. Any other name would end
    // the command with a box instead of reaching the destination dialog.
    sb.write("IN\\PART0001", "x");
    for (const auto &c : cases) {
        for (int k = 0; k < c.dialogs; ++k) {
            SCOPED_TRACE(std::to_string(c.id) + " cancel at " + std::to_string(k));
            restore_start_values();
            files.clear();
            // The first k dialogs are answered and the queue then runs dry, which stands for
            // Cancel in dialog k. With k = 1, for example, the source is chosen and the
            // destination is cancelled.
            for (int i = 0; i < k; ++i) files.push_back("C:\\IN\\PART0001");
            if (c.id == 6 && !c.flag) files.push_back("");  // the asking ends with no file chosen
            // A copy of the pointer is taken so that the lambda can capture it by value. A null
            // pointer means the row needs no option.
            int16_t *flag = c.flag;
            command(c.id, [flag] {
                if (flag) *flag = 1;
            });
            EXPECT_TRUE(win16_test::launches().empty());
            EXPECT_EQ(lTotalConversions, 0);
            // The cancelled dialog is counted too and must be the last: k answered dialogs plus
            // one, with no further question and no box.
            EXPECT_EQ(static_cast<int>(met().size()), k + 1);
            EXPECT_TRUE(sb.list("TMP").empty());
        }
    }
}

// The start fails for a missing program: the counters still rise, then message 23019.
TEST_F(ShellLaunch, MissingProgram) {
    const struct {
        int id;
        const char *program;
        int32_t *counter;
        const char *text;
    } cases[] = {
        {1, "ozt.exe", &lFilesUUEncoded, "  OZT.EXE"},     {2, "ekh.exe", &lFilesUUDecoded, "  EKH.EXE"},
        {3, "mime.exe", &lFilesMIMEEncoded, "  MIME.EXE"}, {4, "parvel.exe", &lFilesMIMEDecoded, "  PARVEL.EXE"},
        {5, "ship.exe", &lFilesSHIPEncoded, "  SHIP.EXE"}, {6, "tavrix.exe", &lFilesSHIPDecoded, "  TAVRIX.EXE"},
        {7, "btoa.exe", &lFilesBTOAEncoded, "  BTOA.EXE"}, {8, "fenx.exe", &lFilesBTOADecoded, "  FENX.EXE"},
        {63, "hoxl.exe", &lFilesHOXLDecoded, "  HOXL.EXE"}};
    // The extension M matters for command 4: a MIME message ends its asking after one file, so the
    // second answer stays unused there. The other commands take it as an ordinary source.
    sb.write("IN.M", "x");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        // Both folders are rebuilt for each row. A program kept from the row before would let this
        // start succeed, and an old command file in TMP would spoil the count of one at the end.
        fs::remove_all(sb.host("OVARINE"));
        fs::remove_all(sb.tmp());
        fs::create_directories(sb.tmp());
        install_modules(c.program);
        restore_start_values();
        files = {"C:\\IN.M", "C:\\OUT"};
        // SHIP decoding asks for inputs until Cancel, so an empty answer has to stand between the
        // source and the destination.
        if (c.id == 6) files = {"C:\\IN.M", "", "C:\\OUT"};
        command(
            c.id, [] {},
            [&c] {
                EXPECT_EQ(*c.counter, 1);
                EXPECT_EQ(lTotalConversions, 1);
                char s[128];
                // One failed start is enough to be counted as a conversion, and for a count of 1
                // the sentence uses the singular.
                TotalSentence(s, sizeof s);
                EXPECT_STREQ(s, "There has been 1 conversion operation.");
            });
        ASSERT_EQ(win16_test::launches().size(), 1u);
        // By the Windows convention for starting programs, results up to 31 are error codes and
        // larger ones mean success.
        EXPECT_LE(win16_test::launches()[0].result, 31u);
        std::vector<Met> m = met();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back().kind, Kind::Box);
        // The box names the program in capitals, without its folder and after two blanks. It is
        // compared as the last window met, since file dialogs come before it.
        EXPECT_EQ(m.back().title,
                  std::string("There was an error while\nattempting to execute the\nclient application:\n") + c.text);
        EXPECT_EQ(sb.list("TMP").size(), 1u);  // the command file stays
    }
}

// The command file cannot be had (23021) or cannot be created (23020): nothing started or counted.
// LaunchModule is driven directly: a file dialog would move the current drive back to C.
TEST_F(ShellLaunch, CommandFileFailures) {
    install_modules();
    // An ordinary file serves as the folder of a drive, so nothing can be created below it.
    sb.write("NOTADIR", "a file where a drive folder should be");
    const struct {
        const char *name;
        std::function<void()> setup;
        const char *box;
    } cases[] = {
        {"no name",
         [this] {
             // TMP, the root and the current folder all on a drive whose folder is a file.
             std::string drives = std::string(getenv("OVARINE_DRIVES")) + ";E=" + sb.host("NOTADIR").string();
             setenv("OVARINE_DRIVES", drives.c_str(), 1);
             setenv("TMP", "E:\\", 1);
             dos_reset();
             // _chdrive counts from 1 for A, so 5 selects E. The current folder has to lie there
             // as well, or it would still offer a place for the temporary file.
             ASSERT_EQ(_chdrive(5), 0);
         },
         "The temporary file could not\nbe created."},
        {"not created", [] { setenv("TMP", "Z:\\PROC", 1); },
         "The temporary file could not\nbe accessed:\nZ:\\PROC\\vrl0.$$$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        run_shell({c.setup,
                   [] {
                       // LaunchModule takes its text from the global szCmdLine, which the menu
                       // commands normally fill. It is set by hand here because no command runs.
                       snprintf(szCmdLine, sizeof szCmdLine, "C:\\OVARINE\\ozt.exe C:\\A.ZIP C:\\A.OZT");
                       LaunchModule(ghWnd, MODULE_OZT);
                       // The counters stay at 0, unlike in the case of a program that cannot be
                       // started: counting comes after the command file has been written.
                       EXPECT_EQ(lFilesUUEncoded, 0);
                       EXPECT_EQ(lTotalConversions, 0);
                       // Drive 3 is C. The current drive outlasts the run, and without this the
                       // next row would begin on the unusable E.
                       _chdrive(3);
                   }},
                  "", std::to_string(++runs));
        EXPECT_TRUE(win16_test::launches().empty());
        std::vector<Met> m = met();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].title, c.box);
    }
}

// Quick Find series, the clipboard file and dropped files of the two multi-file decoders.
TEST_F(ShellLaunch, QuickFind) {
    const char *const quick_mime = "MIME-Decode File (Quick Find)";
    const char *const quick_ship = "SHIP-Decode File (Quick Find)";
    const struct Case {
        const char *name;
        int id;
        std::function<void()> setup;
        std::vector<std::string> files;
        std::vector<std::string> asked;  // file dialog titles, or "box:" and the end of its text
        std::string expected;            // command line after the module folder; "" no start
        // These are the values of iDoDrop and iDecodingFromClipboard after the command. A command
        // uses up the one source it takes, and the other stays at 1 for a later command.
        int16_t drop_after, clip_after;
    } cases[] = {
        {"mime-series-gap",
         4,
         [] { iMIMEQF = 1; },
         {"C:\\MAIL\\MSG.01"},
         {quick_mime},
         "parvel.exe C:\\MAIL\\MSG.01 C:\\MAIL\\MSG.02",
         0,
         0},
        {"mime-one-message",
         4,
         [] {
             iMIMEQF = 1;
             // A name ending in .M is a whole message and not part of a series, so Quick Find
             // passes just that file. The option also shows that -c comes before the file names.
             flags({&iConfirmOverwrites});
         },
         {"C:\\MAIL\\ONE.M"},
         {quick_mime},
         "parvel.exe -c C:\\MAIL\\ONE.M",
         0,
         0},
        {"mime-lower-case",
         4,
         [] { iMIMEQF = 1; },
         {"C:\\MAIL\\low.m"},
         {quick_mime},
         "parvel.exe C:\\MAIL\\low.m",
         0,
         0},
        {"mime-not-a-series",
         4,
         [] { iMIMEQF = 1; },
         {"C:\\MAIL\\NOTE.TXT"},
         {quick_mime, "box:implementation of MIME.  (IE:  *.01)"},
         "",
         0,
         0},
        {"mime-clipboard-before-drop",
         4,
         [] {
             // Both sources are pending, and MIME decoding takes the clipboard file first. The
             // drop is left standing, hence drop_after 1 and clip_after 0.
             iDecodingFromClipboard = 1;
             iDoDrop = 1;
             snprintf(szDragFile, sizeof szDragFile, "C:\\MAIL\\MSG.01");
         },
         {},
         {},
         "parvel.exe C:\\CLIP",
         1,
         0},
        {"mime-drop",
         4,
         [] {
             // Quick Find is off here, yet a dropped MSG.01 still brings in MSG.02: a dropped file
             // is expanded into its series whatever the option says.
             iDoDrop = 1;
             snprintf(szDragFile, sizeof szDragFile, "C:\\MAIL\\MSG.01");
         },
         {},
         {},
         "parvel.exe C:\\MAIL\\MSG.01 C:\\MAIL\\MSG.02",
         0,
         0},
        {"ship-series",
         6,
         [] { iSHIPQF = 1; },
         {"C:\\IN\\part0001", "C:\\OUT\\X"},
         {quick_ship, "Select Destination"},
         "tavrix.exe C:\\IN\\PART0001 C:\\IN\\PART0002 C:\\IN\\PART0003 C:\\OUT\\X",
         0,
         0},
        {"ship-not-a-series",
         6,
         [] { iSHIPQF = 1; },
         {"C:\\MAIL\\NOTE.TXT"},
         {quick_ship, "box:implementation of SHIP.  (IE: PART0001)"},
         "",
         0,
         0},
        {"ship-clipboard",
         6,
         [] { iDecodingFromClipboard = 1; },
         {"C:\\OUT\\X"},
         {"Select Destination"},
         "tavrix.exe C:\\CLIP C:\\OUT\\X",
         0,
         0},
        {"ship-drop-before-clipboard",
         6,
         [] {
             // SHIP decoding chooses the other way round from MIME: the drop is used and the
             // clipboard file stays pending. The mixed case of Part0001 also shows that names in a
             // SHIP series come out in capitals.
             iDecodingFromClipboard = 1;
             iDoDrop = 1;
             snprintf(szDragFile, sizeof szDragFile, "C:\\IN\\Part0001");
         },
         {"C:\\OUT\\X"},
         {"Select Destination"},
         "tavrix.exe C:\\IN\\PART0001 C:\\IN\\PART0002 C:\\IN\\PART0003 C:\\OUT\\X",
         0,
         1},
    };
    install_modules();
    // MSG.03 is left out on purpose. The series stops at the first gap, so MSG.04 must not appear
    // in any expected line.
    for (const char *f : {"MAIL\\MSG.01", "MAIL\\MSG.02", "MAIL\\MSG.04", "MAIL\\ONE.M", "MAIL\\low.m",
                          "MAIL\\NOTE.TXT", "IN\\part0001", "IN\\part0002", "IN\\part0003", "CLIP"})
        sb.write(f, "x");
    fs::create_directories(sb.host("OUT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        files.assign(c.files.begin(), c.files.end());
        command(c.id, c.setup, [&c] {
            EXPECT_EQ(iDoDrop, c.drop_after);
            EXPECT_EQ(iDecodingFromClipboard, c.clip_after);
            // A refused name or a cancelled question leaves the total at 0; a row with an expected
            // command line raises it to 1.
            EXPECT_EQ(lTotalConversions, c.expected.empty() ? 0 : 1);
        });
        std::vector<std::string> asked;
        // Boxes are reduced to their last line, which names the pattern expected. For a text
        // without a line break rfind gives npos, and adding 1 wraps to 0, so the whole text is
        // kept.
        for (const Met &m : met())
            asked.push_back(m.kind == Kind::Box ? "box:" + m.title.substr(m.title.rfind('\n') + 1) : m.title);
        EXPECT_EQ(asked, c.asked);
        if (c.expected.empty()) {
            EXPECT_TRUE(win16_test::launches().empty());
        } else {
            EXPECT_EQ(command_file(), crlf("C:\\OVARINE\\" + c.expected + "\n0"));
        }
    }
}

// Without Quick Find the inputs are asked one by one, numbered, until Cancel (or a MIME message).
TEST_F(ShellLaunch, FilesAskedOneByOne) {
    const struct Case {
        int id;
        std::vector<std::string> files;
        // The count includes the cancelled prompt and, for SHIP, the destination. A.M ends the
        // MIME asking at once, so its second answer is never used, while SHIP goes on after it:
        // two files, the Cancel and the destination make 4.
        int asked;  // file dialogs
        std::string expected;
    } cases[] = {
        {4, {"C:\\IN\\A.M", "C:\\IN\\B.TXT"}, 1, "parvel.exe C:\\IN\\A.M"},
        {4, {"C:\\IN\\B.TXT", "C:\\IN\\c.m"}, 2, "parvel.exe C:\\IN\\B.TXT C:\\IN\\c.m"},
        {4, {"C:\\IN\\B.TXT", ""}, 2, "parvel.exe C:\\IN\\B.TXT"},
        {6, {"C:\\IN\\A.M", "C:\\IN\\B.TXT", "", "C:\\OUT"}, 4, "tavrix.exe C:\\IN\\A.M C:\\IN\\B.TXT C:\\OUT"},
    };
    install_modules();
    for (const char *f : {"IN\\A.M", "IN\\B.TXT", "IN\\c.m"}) sb.write(f, "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        restore_start_values();
        files.assign(c.files.begin(), c.files.end());
        command(c.id);
        std::vector<Met> m = met();
        ASSERT_EQ(static_cast<int>(m.size()), c.asked);
        const char *kind = c.id == 4 ? "MIME" : "SHIP";
        // The destination dialog has another title and is left out for SHIP: 4 asked leaves 3
        // numbered prompts, the last being "#3", the one that was cancelled.
        int numbered = c.id == 4 ? c.asked : c.asked - 1;
        for (int i = 0; i < numbered; ++i) {
            EXPECT_EQ(m[i].title, std::string(kind) + "-Decode File (#" + std::to_string(i + 1) + "/Cancel = Done)");
            EXPECT_EQ(m[i].filter, 1);
        }
        EXPECT_EQ(command_file(), crlf("C:\\OVARINE\\" + c.expected + "\n0"));
    }
}

// A pending dropped file is the source of every command; a clipboard file only of the decoders
// that take one.
TEST_F(ShellLaunch, PendingSources) {
    const struct Case {
        int id;
        // A clipboard row stores no path, since the decoders are expected to find the file as
        // C:\CLIP by themselves.
        bool clip;  // else a drop
        std::string expected;
        int16_t clip_after;
    } cases[] = {
        {1, false, "ozt.exe C:\\IN\\D.ZIP C:\\OUT\\X", 0},
        {3, false, "mime.exe\n-s <No Subject>\n-o C:\\OUT\\X\nC:\\IN\\D.ZIP\n", 0},
        {5, false, "ship.exe C:\\IN\\D.ZIP C:\\OUT\\X", 0},
        {7, false, "btoa.exe C:\\IN\\D.ZIP C:\\OUT\\X", 0},
        {2, false, "ekh.exe C:\\IN\\D.ZIP C:\\OUT\\X", 0},
        {8, false, "fenx.exe C:\\IN\\D.ZIP C:\\OUT\\X", 0},
        {63, false, "hoxl.exe -n C:\\OUT\\X C:\\IN\\D.ZIP", 0},
        {2, true, "ekh.exe C:\\CLIP C:\\OUT\\X", 0},
        {8, true, "fenx.exe C:\\CLIP C:\\OUT\\X", 0},
        {63, true, "hoxl.exe -n C:\\OUT\\X C:\\CLIP", 0},
        {1, true, "ozt.exe C:\\IN\\D.ZIP C:\\OUT\\X", 1},  // an encoder asks and leaves the clipboard file pending
    };
    install_modules();
    sb.write("IN\\D.ZIP", "x");
    sb.write("CLIP", "x");
    fs::create_directories(sb.host("OUT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        restore_start_values();
        // Just the encoder row with a clipboard file opens a source dialog. The other rows take
        // the pending file and go straight to the destination.
        bool asks_source = c.clip && (c.id == 1);
        files = {"C:\\OUT\\X"};
        // The source has to stand before the destination, because the answers are taken from the
        // front.
        if (asks_source) files.push_front("C:\\IN\\D.ZIP");
        command(
            c.id,
            [&c] {
                if (c.clip) {
                    iDecodingFromClipboard = 1;
                } else {
                    iDoDrop = 1;
                    snprintf(szDragFile, sizeof szDragFile, "C:\\IN\\D.ZIP");
                }
            },
            [&c] {
                // The drop flag must be cleared once used, or the next command would silently
                // convert the same file again.
                EXPECT_EQ(iDoDrop, 0);
                EXPECT_EQ(iDecodingFromClipboard, c.clip_after);
            });
        EXPECT_EQ(met().size(), asks_source ? 2u : 1u);
        // The MIME row's text already ends in a line break, so just the closing 0 is added to it;
        // the others need the break as well.
        std::string want = c.expected + (c.id == 3 ? "0" : "\n0");
        EXPECT_EQ(command_file(), crlf("C:\\OVARINE\\" + want));
    }
}

// The rows fix how a name is found: a line that holds "begin" in either case gives its text from
// offset 9, in capitals and without its line end. The blank after "begin 644" therefore stays in
// front, and "Subject: Let's begin" yields "LET'S BEGIN", since "Subject: " is 9 characters long.
// A matching line that is too short ends the search, even if a better one follows.
TEST_F(ShellLaunch, GetBeginLine) {
    const std::string filler = "filler line\n";
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += filler;
    const struct Case {
        const char *name;
        std::string text;  // "": no file
        int found;
        const char *out;
    } cases[] = {
        {"third line", "From: a\n\nbegin 644 picture.gif\nM86)C\n", 1, " PICTURE.GIF"},
        {"mail subject", "Subject: Let's begin\nbegin 644 x\n", 1, "LET'S BEGIN"},
        {"dos line ends", "begin 600 a.zip\r\n", 1, " A.ZIP"},
        {"short line", "begin 64\nbegin 644 late.txt\n", 0, ""},
        {"line 51", fifty + "begin 644 last.txt\n", 1, " LAST.TXT"},
        {"line 52", fifty + filler + "begin 644 late.txt\n", 0, ""},
        {"long line pieces", std::string(505, 'x') + "abcdeBEGIN 644 piece.txt\n", 1, " PIECE.TXT"},
        {"none", "no such word\n", 0, ""},
        {"missing file", "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Subtracting the array's start from the row's address gives its index, so each row has a
        // file of its own, B0.TXT, B1.TXT and so on. No earlier text can then answer for the row
        // whose file does not exist.
        std::string name = std::string("B") + std::to_string(&c - cases) + ".TXT";
        if (!c.text.empty()) sb.write(name, c.text);
        char out[256] = "";
        EXPECT_EQ(GetBeginLine(("C:\\" + name).c_str(), out), c.found);
        // The out text is compared on success alone; for a failed search the rows make no
        // statement about the buffer.
        if (c.found) {
            EXPECT_STREQ(out, c.out);
        }
    }
}

// UUDecode proposes the name after "begin" in its destination dialog, only there.
TEST_F(ShellLaunch, UUDecodeProposesName) {
    install_modules();
    sb.write("IN\\P.UUE", "header\n\nbegin 644 picture.gif\n`\nend\n");
    sb.write("IN\\Q.UUE", "no header\n");
    fs::create_directories(sb.host("OUT"));
    const struct {
        const char *source;
        const char *dest;  // "" Cancel
        const char *initial;
    } cases[] = {
        // The dialog shows the proposal without the blank the begin line leaves before it.
        {"C:\\IN\\P.UUE", "C:\\OUT\\PICTURE.GIF", "PICTURE.GIF"},
        {"C:\\IN\\P.UUE", "", "PICTURE.GIF"},
        {"C:\\IN\\Q.UUE", "C:\\OUT\\Q", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.dest);
        restore_start_values();
        files = {c.source, c.dest};
        // iFoundName must be back at 0 after the command, also when the destination was cancelled.
        // Otherwise a later dialog of another command could show this proposal.
        command(
            2, [] {}, [] { EXPECT_EQ(iFoundName, 0); });
        // The proposal is checked on the save dialog, after the run. The source without a begin
        // line must leave it empty and not show the name found in the row before.
        std::vector<win16_test::Opened> saves = seen(Kind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].initial, c.initial);
        EXPECT_EQ(win16_test::launches().size(), c.dest[0] ? 1u : 0u);
    }
}

// The btoa encoder cannot segment: 23022 after the destination, and no segment size passed.
TEST_F(ShellLaunch, BTOAEncodeSegmentNotice) {
    install_modules();
    sb.write("IN\\A.ZIP", "x");
    fs::create_directories(sb.host("OUT"));
    files = {"C:\\IN\\A.ZIP", "C:\\OUT\\A.B2A"};
    command(7, [] { lSegmentSize = 8192; });
    std::vector<Met> m = met();
    // Source, destination and then the notice make three. The box informs and does not stop the
    // command: the module is still started and counted, with no size in its line.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].kind, Kind::Box);
    EXPECT_EQ(m[2].title.rfind("The BTOA/FENX Binary -> ASCII conversion\n", 0), 0u);
    EXPECT_EQ(command_file(), crlf("C:\\OVARINE\\btoa.exe C:\\IN\\A.ZIP C:\\OUT\\A.B2A\n0"));
    EXPECT_EQ(lFilesBTOAEncoded, 1);
}

// A command line that would pass 8191 characters is refused whole (23019), nothing written:
// decoding part of a series would pass for the whole.
TEST_F(ShellLaunch, OverlongCommandLine) {
    // 60 parts of about 200 characters each: well past the line's room.
    std::string folder = "MAIL";
    // The folder comes to 210 characters: 4 for MAIL, 10 times 8 for FOLDER0 to FOLDER9 and 14
    // times 9 for the rest. With drive and file name a path has 220, so 60 of them with their
    // blanks need 13260, while about 37 fit into 8191.
    for (int i = 0; i < 24; ++i) folder += "\\FOLDER" + std::to_string(i);
    install_modules();
    for (int n = 1; n <= 60; ++n) {
        char ext[8];
        snprintf(ext, sizeof ext, ".%02d", n);
        sb.write(folder + "\\MSG" + ext, "x");
    }
    const std::string first = "C:\\" + folder + "\\MSG.01";
    // Each single path must stay within ordinary limits, so that the refusal comes from the sum of
    // the names and not from one of them.
    ASSERT_LT(first.size(), 255u);
    const struct Case {
        const char *name;
        int id;
        bool quick;
        const char *text;
        // This is an upper bound on file dialogs and not an exact count. Quick Find asks once and
        // collects the series itself, while the numbered asking should stop near the 38th file,
        // well before the 60 answers run out.
        size_t most_asked;
    } cases[] = {
        {"mime-series", 4, true, "  PARVEL.EXE", 1},
        {"ship-one-by-one", 6, false, "  TAVRIX.EXE", 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        files.clear();
        // The same path is queued 60 times, which works because a file chosen twice is added
        // twice. The numbered asking could not fill the line otherwise.
        for (int i = 0; i < (c.quick ? 1 : 60); ++i) files.push_back(first);
        command(
            c.id,
            [&c] {
                if (c.quick) iMIMEQF = 1;
            },
            [] { EXPECT_EQ(lTotalConversions, 0); });
        EXPECT_TRUE(win16_test::launches().empty());
        EXPECT_TRUE(sb.list("TMP").empty());
        std::vector<Met> m = met();
        ASSERT_FALSE(m.empty());
        // The closing box is taken off the count, leaving the file dialogs.
        EXPECT_LE(m.size() - 1, c.most_asked);  // the asking stops once the line is full
        EXPECT_EQ(m.back().kind, Kind::Box);
        EXPECT_EQ(m.back().title.substr(m.back().title.rfind('\n') + 1), c.text);
        // The refusal must come before the destination is asked, so the user is not sent through
        // another dialog for a command that cannot run.
        for (const Met &x : m) EXPECT_NE(x.title, "Select Destination");
    }
}

// The real modules under the console host: UUEncode and UUDecode give the file back.
TEST_F(ShellLaunch, UURoundTripThroughModules) {
    // The modules and the console host are separate programs, so a build without them skips this
    // test instead of failing it.
    for (const char *p : {"ozt", "ekh", "ovcon"})
        if (!fs::exists(ovtest::bin_dir() / p)) GTEST_SKIP() << p << " not built";
    fs::create_directories(sb.host("OVARINE"));
    for (const char *p : {"ozt", "ekh"})
        fs::create_symlink(ovtest::bin_dir() / p, sb.host(std::string("OVARINE\\") + p));
    // Random bytes cover text and control values alike, so a conversion that alters line ends or
    // stops at a special byte would show in the comparison.
    const std::string data = ovtest::random_bytes(30000, 7);
    sb.write("IN\\DATA.BIN", data);
    fs::create_directories(sb.host("ENC"));
    fs::create_directories(sb.host("OUT"));
    // The encoder is given the destination DATA without an extension, and the decoder then reads
    // DATA.OZT, so the first module's output is expected under that name.
    files = {"C:\\IN\\DATA.BIN", "C:\\ENC\\DATA", "C:\\ENC\\DATA.OZT", "C:\\OUT\\DATA.BIN"};

    // Each module runs hidden with quick termination; its console host logs "ended" when done.
    auto launch = [this](int id, const std::string &log) {
        // The step runs long after launch has returned, so the number and the log name are
        // captured by value. The log variable is set just before the command, so the host started
        // by it inherits the right name.
        return [this, id, log] {
            setenv("OVCON_LOG", sb.host(log).c_str(), 1);
            win16_test::command(static_cast<WORD>(id));
        };
    };
    // The launch does not wait for the module, so this step polls its log for up to 300 times 100
    // ms, or 30 seconds. The word "ended" suffices whatever the result; whether the conversion
    // worked is judged by the decoded file.
    auto wait = [this](const std::string &log) {
        return [this, log] {
            for (int i = 0; i < 300; ++i) {
                if (sb.exists(log) && sb.read(log).find("ended") != std::string::npos) return;
                usleep(100000);
            }
            ADD_FAILURE() << "module did not end: " << (sb.exists(log) ? sb.read(log) : "no log");
        };
    };
    answer = [this](win16_test::Opened &o) { next_file(o); };
    run = std::make_unique<win16_test::Run>();
    // Programs are really started in this run, and the flag is set before winmain so that it
    // covers both launches.
    run->run_programs = true;
    run->hook = answer;
    // The order carries the test: the decoder's source is the encoder's output, so the first wait
    // must finish before UUDecode is commanded. The second wait keeps the shell running until the
    // decoded file is complete.
    run->steps = {[] {
                      snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
                      iQuickTermination = 1;
                      iConfirmOverwrites = 0;
                      lSegmentSize = 0;
                      iShowMode = SW_HIDE;
                  },
                  launch(IDM_UUENCODE, "ENC.LOG"), wait("ENC.LOG"), launch(IDM_UUDECODE, "DEC.LOG"), wait("DEC.LOG")};
    run->winmain("");
    // The variable belongs to the whole process, and a later test would otherwise start its
    // modules with a log name from this test's folder.
    unsetenv("OVCON_LOG");
    EXPECT_TRUE(win16_test::problems().empty());
    ASSERT_EQ(win16_test::launches().size(), 2u);
    for (const win16_test::Launch &l : win16_test::launches()) EXPECT_GT(l.result, 31u) << l.cmdline;
    EXPECT_EQ(lFilesUUEncoded, 1);
    EXPECT_EQ(lFilesUUDecoded, 1);
    ASSERT_TRUE(sb.exists("OUT\\DATA.BIN"));
    // The comparison is wrapped in EXPECT_TRUE so that a mismatch does not print 30000 bytes of
    // binary data.
    EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == data);
}
