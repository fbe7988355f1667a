// The options file: what is written, how lines are read, the marks after a load, and the
// commands that save and load it.
#include "shell_fixture.h"

#include "tests/support/faults.h"

#include <cstring>
#include <memory>
#include <string>

using namespace shelltest;
using win16_test::Kind;

namespace {

// Hands one line to ParseString through gszBuffer, the global buffer the parser reads from, so
// single lines can be tried without a file or a running shell. The "%s" keeps percent signs in the
// line as text, and snprintf cuts and terminates at the buffer's size.
void parse(const char *line) {
    snprintf(gszBuffer, sizeof gszBuffer, "%s", line);
    ParseString();
}

// Compared as a whole with the saved file, so the order of the keys, each blank and the CR LF line
// ends count. The size is stored as a menu id, not in bytes: 26 is the no-segmentation item, the
// same 26 that leads kFreshMarks.
const char kFreshFile[] =
    "[Ovarine]\r\n"
    "[iVersionMajor=6]\r\n"
    "[iVersionMinor=4]\r\n"
    "[iRevision=0]\r\n"
    "[This file should not be altered manually.]\r\n"
    "[Format:  typeVariableName <space> = <space> <value>]\r\n"
    "[<value> = YES, NO, NUMERIC, PATHNAME -- NO ABBREVIATIONS.]\r\n"
    "iAutoSaveOptions = YES\r\n"
    "iQuickTermination = YES\r\n"
    "szServerPath = C:\\\r\n"
    "lPresetSegmentSize = 26\r\n"
    "iShowMode = 1\r\n"
    "iUnixLineTermination = NO\r\n"
    "iConfirmOverwrites = YES\r\n"
    "iOZTFullPathSpecification = NO\r\n"
    "iOZTUseTables = YES\r\n"
    "iMIMEIncludeSubject = YES\r\n"
    "iMIMEIncludeDescription = NO\r\n"
    "iMIMESetContentType = NO\r\n"
    "iMIMEQuickFind = YES\r\n"
    "iAutoWizardOnClip = YES\r\n"
    "iSHIPFastMode = YES\r\n"
    "iSHIPQuickFind = YES\r\n";

// Marks of the Segmentation and Options items a fresh start shows.
const std::vector<int> kFreshMarks = {26, 37, 39, 41, 44, 54, 55, 56, 57, 58, 59};

// Both ends of a range belong to it: 26 can only come from the first call, and 59 is the last of
// the second. The lower range goes first so that the ids rise, as the expected lists do; vectors
// compare by position.
std::vector<int> option_marks() {
    std::vector<int> all = marks(12, 26);
    for (int id : marks(34, 59)) all.push_back(id);
    return all;
}

}  // namespace

class ShellOptions : public ShellTest {};

// A fresh start is no segmentation throughout: the menu, the size in force and the file Save
// Options writes agree, and a second start from that file keeps it so.
TEST_F(ShellOptions, FreshStartAndItsFirstFileAgree) {
    // No options file is written beforehand, so these are the built-in start values. They are
    // checked before the save command gets a chance to touch anything.
    run_shell({[] {
                   EXPECT_EQ(lSegmentSize, 0);
                   EXPECT_EQ(option_marks(), kFreshMarks);
                   EXPECT_EQ(iOptionsChanged, 0);
               },
               [] { win16_test::command(IDM_SAVEOPTIONS); }});
    EXPECT_EQ(sb.read("WINDOWS\\OVARINE.INI"), kFreshFile);

    // The option variables are globals of the test process and outlive run_shell. Without this,
    // values left in memory by the first run could pass for values read from the file.
    restore_start_values();
    run_shell({[] {
                  EXPECT_EQ(lSegmentSize, 0);
                  EXPECT_EQ(iSizeIdentifier, IDM_NOSEGMENTATION);
                  EXPECT_EQ(option_marks(), kFreshMarks);
              }},
              "", "second");
    EXPECT_EQ(sb.read("WINDOWS\\OVARINE.INI"), kFreshFile);  // unchanged options: not written on close
}

// Every option set away from its start value, saved with Save Options As, scrambled, loaded
// back: values and marks as they were saved.
TEST_F(ShellOptions, SaveAsThenLoadRestoresEveryOption) {
    // One round trip per case. The commands set a show mode first and then a size; the last three
    // fields are what must hold after the load.
    struct Case {
        const char *name;
        std::vector<int> commands;  // applied after the toggles
        const char *dialog_size;    // text typed into dialog 1100 when command 25 is among them
        int32_t size;
        int16_t identifier, user_defined;
    };
    // The sizes are bytes: 1048576 is 1024 * 1024, while the preset called 720K means 716800,
    // which is 700 * 1024. The identifier 12 in the first case is a leftover of the scramble: an
    // lSegmentSize line leaves iSizeIdentifier alone, so it still holds what IDM_SIZE8K put there.
    // The preset cases never open dialog 1100 and need no text for it.
    const Case cases[] = {
        {"user-defined", {IDM_MINIMIZED, IDM_USERDEFINED}, "100", 100, 12, 1},
        {"preset", {IDM_HIDDEN, IDM_SIZE720K}, nullptr, 716800, 23, 0},
        {"background", {IDM_BACKGROUND, IDM_SIZE1024K}, nullptr, 1048576, 22, 0},
    };
    // Each id flips one flag. The order matches the flags array below, so a failure at "flag 9" is
    // item 56, iQuickTermination.
    const int toggles[] = {38, 39, 40, 41, 44, 45, 46, 54, 55, 56, 57, 58, 59};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A toggle flips whatever it finds, so each case must begin from the start values to end
        // with every option away from them.
        restore_start_values();
        // The steps capture these locals by reference: one step fills them and a later one
        // compares. That holds because run_shell runs the steps before this iteration ends.
        std::vector<std::function<void()>> steps;
        std::vector<int> saved_marks;
        int16_t saved_show = 0;
        int16_t saved_flags[13];
        // Pointers, so that the same list reads the flags once before the save and again after the
        // load.
        int16_t *flags[13] = {&iOZTFullPathSpecification,
                              &iConfirmOverwrites,
                              &iUnixLineTermination,
                              &iSHIPFastMode,
                              &iMIMEIncludeSubject,
                              &iMIMEIncludeDescription,
                              &iMIMESetContentType,
                              &iAutoWizard,
                              &iAutoSaveOptions,
                              &iQuickTermination,
                              &iMIMEQF,
                              &iSHIPQF,
                              &iOZTUseTables};
        // Both file dialogs get the same name, so the load reads what the save has just written.
        // The later cases save over the SAVED.INI of the case before.
        answer = [&](win16_test::Opened &o) {
            if (o.kind == Kind::Dialog && o.name == "1100") {
                SetDlgItemText(o.hwnd, IDC_SIZE, c.dialog_size);
                win16_test::press(o.hwnd, IDOK);
            } else if (o.kind == Kind::SaveFile || o.kind == Kind::OpenFile) {
                o.file = "C:\\SAVED.INI";
            } else if (o.kind == Kind::Box) {
                o.answer = IDYES;
            }
        };
        // The id is captured by value, since the loop variable is gone by the time the step runs.
        for (int id : toggles) steps.push_back([id] { win16_test::command(static_cast<WORD>(id)); });
        for (int id : c.commands) steps.push_back([id] { win16_test::command(static_cast<WORD>(id)); });
        // The snapshot has to be taken after all commands and before the save, so that it
        // describes exactly what goes into the file.
        steps.push_back([&] {
            saved_marks = option_marks();
            saved_show = iShowMode;
            for (int i = 0; i < 13; ++i) saved_flags[i] = *flags[i];
            EXPECT_EQ(lSegmentSize, c.size);
            win16_test::command(IDM_SAVEOPTIONSAS);
        });
        // The commands before the save had marked the options as changed; a completed Save Options
        // As takes that mark away.
        steps.push_back([&] {
            EXPECT_EQ(iOptionsChanged, 0);
            // Scramble: every toggle back, another size and show mode.
            for (int id : toggles) DoCommand(win16_test::main_window(), id);
            DoCommand(win16_test::main_window(), IDM_FOREGROUND);
            DoCommand(win16_test::main_window(), IDM_SIZE8K);
            // Guards the test itself: if the scramble left the marks as they were, a load that did
            // nothing would pass the next step.
            EXPECT_NE(option_marks(), saved_marks);
            win16_test::command(IDM_LOADOPTIONS);
        });
        // The load sets values and menu marks together and does not count as a change, so
        // iOptionsChanged stays 0.
        steps.push_back([&] {
            EXPECT_EQ(option_marks(), saved_marks);
            EXPECT_EQ(iShowMode, saved_show);
            for (int i = 0; i < 13; ++i) EXPECT_EQ(*flags[i], saved_flags[i]) << "flag " << i;
            EXPECT_EQ(lSegmentSize, c.size);
            EXPECT_EQ(iSizeIdentifier, c.identifier);
            EXPECT_EQ(iUserDefined, c.user_defined);
            EXPECT_EQ(iOptionsChanged, 0);
        });
        run_shell(steps, "", c.name);
        // The size goes under one of two keys. The search cannot confuse them: in
        // lPresetSegmentSize the letter before "SegmentSize" is t, so "lSegmentSize = " is not
        // part of it.
        std::string text = sb.read("SAVED.INI");
        EXPECT_NE(text.find(c.user_defined ? "lSegmentSize = " : "lPresetSegmentSize = "), std::string::npos);
    }
}

// Reading single lines: the key's place, the value's spelling, the number reader.
TEST_F(ShellOptions, LinesAreReadBySubstring) {
    // In each case `before` differs from `after`, so a line that is not recognised fails the test.
    struct Case {
        const char *line;
        int16_t *flag;
        int16_t before, after;
    };
    // Only the capital YES turns a flag on, wherever it stands after the key: "yes" gives 0, and
    // "NO YES" gives 1. A number without digits is 0, and 65543 keeps its low 16 bits, 65543 -
    // 65536 = 7.
    const Case cases[] = {
        {"iConfirmOverwrites = yes\n", &iConfirmOverwrites, 1, 0},
        {"iConfirmOverwrites = NO YES\n", &iConfirmOverwrites, 0, 1},
        {"iConfirmOverwrites = NO\n", &iConfirmOverwrites, 1, 0},
        {"[iConfirmOverwrites = YES]\n", &iConfirmOverwrites, 0, 1},  // brackets are no protection here
        {"iSHIPQuickFind = NO\n", &iSHIPQF, 1, 0},
        {"iMIMEQuickFind = NO\n", &iMIMEQF, 1, 0},
        {"iAutoWizardOnClip = NO\n", &iAutoWizard, 1, 0},
        {"iQuickTermination = NO\n", &iQuickTermination, 1, 0},
        {"iShowMode = 8\n", &iShowMode, 1, 8},
        {"iShowMode = junk\n", &iShowMode, 1, 0},
        {"iShowMode = 65543\n", &iShowMode, 1, 7},  // kept in 16 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        *c.flag = c.before;
        parse(c.line);
        EXPECT_EQ(*c.flag, c.after);
    }
}

TEST_F(ShellOptions, ServerPathIsTheThirdWord) {
    struct Case {
        const char *line;
        const char *path;
    };
    // The words are split at blanks. "C:\MY DIR\" therefore ends at "C:\MY", and without blanks
    // round the equals sign the whole line is one word. With no third word the old path stays.
    const Case cases[] = {
        {"szServerPath = C:\\OVARINE\\\n", "C:\\OVARINE\\"},
        {"szServerPath = C:\\MY DIR\\\n", "C:\\MY"},
        {"szServerPath=C:\\OTHER\\\n", "C:\\START\\"},
        {"szServerPath =\n", "C:\\START\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A known path first, so that the lines which must leave it alone can be told from those
        // that set it.
        snprintf(gszServerPath, sizeof gszServerPath, "C:\\START\\");
        parse(c.line);
        EXPECT_STREQ(gszServerPath, c.path);
    }
}

TEST_F(ShellOptions, SegmentSizeKeys) {
    struct Case {
        std::vector<const char *> lines;
        int32_t size;
        int16_t identifier, user_defined;
    };
    // The two keys touch different variables. A preset line sets the identifier, looks up the size
    // (13 gives 16384, 18 gives 65536) and clears iUserDefined; an id without a size, such as 25
    // or 99, is kept and gives 0. An lSegmentSize line sets size and iUserDefined only, so the
    // identifier stays at the start value 26 or at what an earlier preset line chose.
    const Case cases[] = {
        {{"lSegmentSize = 100\n"}, 100, 26, 1},
        {{"lPresetSegmentSize = 18\n"}, 65536, 18, 0},
        {{"lPresetSegmentSize = 24\n"}, 1433600, 24, 0},
        {{"lPresetSegmentSize = 26\n"}, 0, 26, 0},
        {{"lPresetSegmentSize = 25\n"}, 0, 25, 0},
        {{"lPresetSegmentSize = 99\n"}, 0, 99, 0},
        {{"lSegmentSize = 100\n", "lPresetSegmentSize = 13\n"}, 16384, 13, 0},  // the later line wins
        {{"lPresetSegmentSize = 13\n", "lSegmentSize = 100\n"}, 100, 13, 1},
        {{"lSegmentSize = -5\n"}, 5, 26, 1},  // the sign is not a digit
        {{"lSegmentSize = x\n"}, 0, 26, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        // The identifier expected after a lone lSegmentSize line is the start value, so nothing
        // may remain from the case before.
        restore_start_values();
        for (const char *line : c.lines) parse(line);
        EXPECT_EQ(lSegmentSize, c.size);
        EXPECT_EQ(iSizeIdentifier, c.identifier);
        EXPECT_EQ(iUserDefined, c.user_defined);
    }
}

// A file's marks after Load Options, for the edge values of the keys.
TEST_F(ShellOptions, MarksAfterLoad) {
    struct Case {
        const char *text;
        std::vector<int> marks;
    };
    // Keys missing from a file keep their start values. An id that no item carries, 99, leaves no
    // size marked; a user-defined size marks 25 whatever the identifier says. Show mode 0 marks 34
    // in place of 37, and mode 5 marks none of the modes.
    const Case cases[] = {
        {"iQuickTermination = NO\n", {26, 37, 39, 41, 44, 54, 55, 57, 58, 59}},
        {"lPresetSegmentSize = 99\n", {37, 39, 41, 44, 54, 55, 56, 57, 58, 59}},
        {"lPresetSegmentSize = 25\n", {25, 37, 39, 41, 44, 54, 55, 56, 57, 58, 59}},
        {"lSegmentSize = 100\niShowMode = 0\n", {25, 34, 39, 41, 44, 54, 55, 56, 57, 58, 59}},
        {"iShowMode = 5\n", {26, 39, 41, 44, 54, 55, 56, 57, 58, 59}},
    };
    // The number gives each case a file and a run name of its own.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        restore_start_values();
        std::string name = "CASE" + std::to_string(++n) + ".INI";
        sb.write(name, c.text);
        answer = [&](win16_test::Opened &o) {
            if (o.kind == Kind::OpenFile) o.file = "C:\\" + name;
        };
        // The load is given in one step and its marks are read in the next.
        run_shell({[] { win16_test::command(IDM_LOADOPTIONS); },
                   [&] {
                       EXPECT_EQ(option_marks(), c.marks);
                       EXPECT_EQ(iOptionsChanged, 0);
                   }},
                  "", std::to_string(n));
    }
}

TEST_F(ShellOptions, StandardFileName) {
    // A backslash is added only where the directory does not end in one, so the root "C:\" does
    // not get two.
    const struct {
        const char *windows, *path;
    } cases[] = {
        {"C:\\", "C:\\OVARINE.INI"}, {"C:\\WINDOWS", "C:\\WINDOWS\\OVARINE.INI"}, {"D:\\WIN", "D:\\WIN\\OVARINE.INI"}};
    for (const auto &c : cases) {
        char path[256];
        OptionsPathIn(c.windows, path);
        EXPECT_STREQ(path, c.path);
    }
}

// A line longer than the reader takes arrives as pieces, each read as a line of its own.
TEST_F(ShellOptions, LongLineArrivesInPieces) {
    // The key starts after 254 characters. The four blanks give the cut some room: a piece that
    // ends within them leaves key and value whole in the next one, where a cut inside the key
    // would lose the setting. Its start value is YES, so 0 proves that the line was read.
    std::string text = std::string(250, 'x') + "    iQuickTermination = NO\n";
    sb.write("WINDOWS\\OVARINE.INI", text);
    run_shell({[] { EXPECT_EQ(iQuickTermination, 0); }});
}

// The standard file holds its settings at start; Save Options writes it; Load Options with
// Cancel changes nothing.
TEST_F(ShellOptions, StandardFileAndCancelledDialogs) {
    sb.write("WINDOWS\\OVARINE.INI", "iShowMode = 8\nszServerPath = C:\\MODS\\\nlPresetSegmentSize = 15\n");
    answer = [](win16_test::Opened &o) { o.file.clear(); };  // Cancel every file dialog
    run_shell({[] {
                   EXPECT_EQ(iShowMode, 8);
                   EXPECT_STREQ(gszServerPath, "C:\\MODS\\");
                   EXPECT_EQ(lSegmentSize, 32768);
                   EXPECT_TRUE(checked(36));
                   EXPECT_TRUE(checked(15));
                   DoCommand(win16_test::main_window(), IDM_SIZE8K);
               },
               [] { win16_test::command(IDM_LOADOPTIONS); }, [] { win16_test::command(IDM_SAVEOPTIONSAS); },
               [] {
                   EXPECT_EQ(lSegmentSize, 8192);
                   EXPECT_EQ(iOptionsChanged, 1);  // both dialogs cancelled
                   iAutoSaveOptions = 0;           // keep the close from saving
                   iOptionsChanged = 0;
               }});
    std::vector<win16_test::Opened> dialogs = seen(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Load Options");
    EXPECT_EQ(dialogs[0].style, DWORD(0x1804));
    EXPECT_EQ(dialogs[0].filter_index, 6);
    dialogs = seen(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Save Options As");
    EXPECT_EQ(dialogs[0].style, DWORD(0x0804));
    EXPECT_EQ(dialogs[0].filter_index, 6);
    EXPECT_EQ(sb.read("WINDOWS\\OVARINE.INI"), "iShowMode = 8\nszServerPath = C:\\MODS\\\nlPresetSegmentSize = 15\n");
}

// A file that cannot be created, or a disk that fills while it is written: message 23010 with its
// name; the options count as saved.  The options file that was there keeps its bytes.
TEST_F(ShellOptions, SaveFailureIsReported) {
    const std::string old = "iUnixLineTermination = NO\n";
    for (bool full_disk : {false, true}) {
        SCOPED_TRACE(full_disk ? "full disk" : "cannot be created");
        std::filesystem::path ini = sb.host("WINDOWS\\OVARINE.INI");
        std::filesystem::remove_all(ini);
        std::unique_ptr<ovtest::SmallDisk> disk;
        if (full_disk) {
            disk = std::make_unique<ovtest::SmallDisk>(sb.host("WINDOWS"), 64 * 1024);
            if (!disk->ok()) GTEST_SKIP() << "no small disk can be mounted here";
            sb.write("WINDOWS\\OVARINE.INI", old);
            fill_up(sb.host("WINDOWS"));
        } else {
            std::filesystem::create_directories(ini);
        }
        run_shell({[] { DoCommand(win16_test::main_window(), IDM_UNIXLINES); },
                   [] { win16_test::command(IDM_SAVEOPTIONS); }, [] { EXPECT_EQ(iOptionsChanged, 0); }});
        std::vector<win16_test::Opened> boxes = seen(Kind::Box);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "There was an error while\nattempting to save the\noptions file:\nC:\\WINDOWS\\OVARINE.INI");
        EXPECT_EQ(boxes[0].title, "Ovarine");
        EXPECT_EQ(boxes[0].style, DWORD(MB_ICONINFORMATION));
        if (full_disk) {
            EXPECT_EQ(sb.read("WINDOWS\\OVARINE.INI"), old);
            EXPECT_EQ(sb.list("WINDOWS"), (std::vector<std::string>{"FILLER", "OVARINE.INI"}));
        }
    }
}
