// Menu commands, accelerators and help mode of the main window.
#include "shell_fixture.h"

#include <memory>
#include <string>

using namespace shelltest;
using win16_test::Kind;

// Drives the shell's main window through its menu ids, accelerator keys and help mode, and checks
// the option globals, the menu marks and the help viewer. Each test builds a list of steps and
// hands it to run_shell: one step issues a command or key, and the following step looks at what it
// did. DoCommand is called directly where a start state is wanted, such as a known segment size.
// The steps of a run share the shell's globals, so many of them clear iOptionsChanged or iHelpIsOn
// for the step that follows. Dialogs opened on the way are handled by the answer callback, which
// is set before run_shell, and are examined afterwards through seen().
class ShellCommands : public ShellTest {};

// Id 25 is missing from the table because it opens a dialog and has a test of its own. It still
// lies inside the range given to marks(), so a preset that left the user-defined item marked would
// fail here.
TEST_F(ShellCommands, PresetSizesMarkOneItem) {
    const struct {
        int id;
        int32_t bytes;
    } cases[] = {{12, 8192},   {13, 16384},  {14, 24576},  {15, 32768},   {16, 40960},  {17, 49152},   {18, 65536},
                 {19, 131072}, {20, 262144}, {21, 524288}, {22, 1048576}, {23, 716800}, {24, 1433600}, {26, 0}};
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        steps.push_back(
            [c] { EXPECT_TRUE(win16_test::choose_menu(win16_test::main_window(), static_cast<UINT>(c.id))); });
        // The check is a step of its own, after the one that chooses the item. Comparing the whole
        // range with a one-element list also catches a mark left by the previous case: after 13,
        // both 12 and 14 must be clear.
        steps.push_back([c] {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(lSegmentSize, c.bytes);
            EXPECT_EQ(iSizeIdentifier, c.id);
            EXPECT_EQ(iUserDefined, 0);
            EXPECT_EQ(iOptionsChanged, 1);
            EXPECT_EQ(marks(12, 26), std::vector<int>{c.id});
            iOptionsChanged = 0;  // each case shows its own change
        });
    }
    run_shell(steps);
}

// F1, Ctrl+F2 to Ctrl+F7, Ctrl+U and Ctrl+N are bound; Ctrl+F1 and Ctrl+F8 are not.
TEST_F(ShellCommands, Accelerators) {
    // A row with 65536 and mark 18 is a key that must do nothing, since 64K is in force before
    // each key. No bound key in the table selects 64K, so "no effect" can't be mistaken for a hit.
    const struct {
        int vk;
        bool ctrl;
        int32_t bytes;  // size in force afterwards (start: 64K chosen first)
        int mark;
    } cases[] = {
        {VK_F2, true, 8192, 12},   {VK_F1, true, 65536, 18}, {VK_F7, true, 49152, 17}, {VK_F3, true, 16384, 13},
        {VK_F4, true, 24576, 14},  {VK_F5, true, 32768, 15}, {VK_F6, true, 40960, 16}, {VK_F8, true, 65536, 18},
        {VK_F11, true, 65536, 18}, {'N', true, 0, 26},
    };
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        // Chosen again before each key. Without it, an unbound key would show the size left by the
        // row before: Ctrl+F1 comes after Ctrl+F2 and would find 8192.
        steps.push_back([] { DoCommand(win16_test::main_window(), IDM_SIZE64K); });
        steps.push_back([c] { win16_test::key(win16_test::main_window(), c.vk, c.ctrl); });
        steps.push_back([c] {
            SCOPED_TRACE(c.vk);
            EXPECT_EQ(lSegmentSize, c.bytes);
            EXPECT_EQ(marks(12, 26), std::vector<int>{c.mark});
        });
    }
    // Ctrl+U opens the size dialog. Cancelling it lets the run go on to the plain F1 step.
    answer = [](win16_test::Opened &o) { win16_test::press(o.hwnd, IDCANCEL); };
    steps.push_back([] { win16_test::key(win16_test::main_window(), 'U', true); });
    steps.push_back([] { win16_test::key(win16_test::main_window(), VK_F1); });
    // Plain F1 opens the help viewer directly and must not switch on help mode, which belongs to
    // Shift+F1.
    steps.push_back([] {
        EXPECT_TRUE(win16_test::help().open);
        EXPECT_EQ(iHelpIsOn, 0);
    });
    run_shell(steps);
    std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
    // The count covers the whole run, so it also shows that none of the earlier keys opened a
    // dialog.
    ASSERT_EQ(dialogs.size(), 1u);  // Ctrl+U: the user-defined size
    EXPECT_EQ(dialogs[0].name, "1100");
}

TEST_F(ShellCommands, UserDefinedSize) {
    // The number is read up to the first character that doesn't fit, and text without a number
    // counts as 0: "  -20x" gives -20 and "abc" gives 0. In the long entry the first 19 characters
    // are all zeros, so 1234 is cut off and the size is 0. OK counts as a change even when the
    // result is 0.
    const struct {
        const char *typed;  // nullptr: Cancel
        int32_t size;
        bool changed;
    } cases[] = {
        {"65536", 65536, true}, {"100", 100, true},
        {"", 0, true},          {"abc", 0, true},
        {"  -20x", -20, true},  {"00000000000000000001234", 0, true},  // only 19 characters are read
        {nullptr, 8192, false},
    };
    // Each case starts a shell of its own, and this counter gives each run_shell call a different
    // last argument.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "Cancel");
        restore_start_values();
        // Captures c by reference, which holds because the run using this callback ends inside the
        // same pass of the loop. The next pass installs a new one.
        answer = [&](win16_test::Opened &o) {
            if (o.kind != Kind::Dialog) return;
            if (c.typed) {
                SetDlgItemText(o.hwnd, IDC_SIZE, c.typed);
                win16_test::press(o.hwnd, IDOK);
            } else {
                win16_test::press(o.hwnd, IDCANCEL);
            }
        };
        // Starts from 8K, so Cancel has a recognisable size and mark to fall back to: 8192 and
        // item 12.
        run_shell({[] { DoCommand(win16_test::main_window(), IDM_SIZE8K); },
                   [] {
                       // The 8K command has just set this flag. Cleared here, it reports the
                       // dialog's effect alone.
                       iOptionsChanged = 0;
                       win16_test::command(IDM_USERDEFINED);
                   },
                   [&] {
                       EXPECT_EQ(lSegmentSize, c.size);
                       EXPECT_EQ(iOptionsChanged, c.changed ? 1 : 0);
                       EXPECT_EQ(iUserDefined, c.changed ? 1 : 0);
                       // The identifier keeps the last preset even after a size is typed in. It is
                       // iUserDefined that tells the two states apart: with it set the mark moves
                       // to 25, without it the mark stays on 12.
                       EXPECT_EQ(iSizeIdentifier, 12);
                       EXPECT_EQ(marks(12, 26), std::vector<int>{c.changed ? 25 : 12});
                       // Cleared in the last step, so the shell closes with no option change
                       // recorded.
                       iAutoSaveOptions = 0;
                       iOptionsChanged = 0;
                   }},
                  "", std::to_string(++n));
        std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Ovarine");
        EXPECT_EQ(dialogs[0].controls.size(), 8u);
    }
}

TEST_F(ShellCommands, ShowModesMarkOneOfFour) {
    // Foreground (37, mode 1) is the mode at start, so it comes after three others, where choosing
    // it is a real change. Item 36 is repeated to show that a mode can be chosen again after
    // another has replaced it.
    const struct {
        int id;
        int16_t mode;
    } cases[] = {{34, 0}, {35, 7}, {36, 8}, {37, 1}, {36, 8}};
    std::vector<std::function<void()>> steps;
    // Switches Quick Termination off first. Its mark must then stay off through all the show-mode
    // commands, which may touch items 34 to 37 and nothing else.
    steps.push_back([] { DoCommand(win16_test::main_window(), IDM_QUICKTERMINATION); });
    for (const auto &c : cases) {
        steps.push_back([c] { win16_test::command(static_cast<WORD>(c.id)); });
        steps.push_back([c] {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(iShowMode, c.mode);
            EXPECT_EQ(marks(34, 37), std::vector<int>{c.id});
            EXPECT_FALSE(checked(56));  // Quick Termination keeps its own mark
        });
    }
    run_shell(steps);
}

TEST_F(ShellCommands, TogglesFlipFlagAndMark) {
    const struct {
        int id;
        int16_t *flag;
    } cases[] = {
        {38, &iOZTFullPathSpecification},
        {59, &iOZTUseTables},
        {41, &iSHIPFastMode},
        {44, &iMIMEIncludeSubject},
        {45, &iMIMEIncludeDescription},
        {46, &iMIMESetContentType},
        {57, &iMIMEQF},
        {58, &iSHIPQF},
        {56, &iQuickTermination},
        {40, &iUnixLineTermination},
        {39, &iConfirmOverwrites},
        {55, &iAutoSaveOptions},
        {54, &iAutoWizard},
    };
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        // Two rounds test both directions, whichever value a flag starts with: a flag at 1 goes to
        // 0 and back to 1.
        for (int round = 0; round < 2; ++round) {
            // Shared by the two steps below, because the value has to be read while the shell
            // runs. A copy captured here would hold the value from before the run, when no toggle
            // had happened yet.
            auto before = std::make_shared<int16_t>();
            steps.push_back([c, before] {
                iOptionsChanged = 0;
                *before = *c.flag;
                EXPECT_EQ(checked(static_cast<UINT>(c.id)), *c.flag == 1);
                win16_test::command(static_cast<WORD>(c.id));
            });
            steps.push_back([c, before] {
                SCOPED_TRACE(c.id);
                // Holds for flags that are exactly 0 or 1, as the mark test below also requires.
                EXPECT_EQ(*c.flag, 1 - *before);
                EXPECT_EQ(checked(static_cast<UINT>(c.id)), *c.flag == 1);
                EXPECT_EQ(iOptionsChanged, 1);
            });
        }
    }
    // Two rounds bring every flag back.
    int16_t start[13];
    // Read before the shell starts, so the last step also proves that start-up leaves these flags
    // alone. The 13 here, in the array size and in the final loop is the number of entries in
    // cases, and has to follow it when a toggle is added.
    for (size_t i = 0; i < 13; ++i) start[i] = *cases[i].flag;
    steps.push_back([&] {
        for (size_t i = 0; i < 13; ++i) EXPECT_EQ(*cases[i].flag, start[i]) << cases[i].id;
        iOptionsChanged = 0;
    });
    run_shell(steps);
}

// The File, Segmentation, Maintenance, Options and Help items with their texts.
TEST_F(ShellCommands, MenuTexts) {
    // The texts are compared whole, with the & of the access key and the tab before the shortcut,
    // so an edit to the menu resource needs the same edit here. Items are looked up by id, since
    // 57 and 58 carry the same text.
    const struct {
        int id;
        const char *text;
    } cases[] = {
        {1, "&UUEncode File..."},
        {2, "UU&Decode File..."},
        {3, "&MIME-Encode File..."},
        {4, "M&IME-Decode File..."},
        {5, "S&HIP-Encode File..."},
        {6, "SHI&P-Decode File..."},
        {7, "&BTOA-Encode File..."},
        {8, "BTO&A-Decode File..."},
        {63, "BinHex-Decode File..."},
        {61, "Decode From &Clipboard..."},
        {62, "Conversion &Wizard..."},
        {11, "E&xit"},
        {12, "8K\tCtrl+F1"},
        {17, "48K\tCtrl+F6"},
        {18, "64K\tCtrl+F7"},
        {22, "1024K\tCtrl+F11"},
        {23, "720K"},
        {24, "1.44MB"},
        {25, "&User Defined...\tCtrl+U"},
        {26, "&No Segmentation\tCtrl+N"},
        {9, "Split &File..."},
        {10, "&Join File..."},
        {60, "Apply Filte&r..."},
        {38, "&Full Path Specification"},
        {59, "&Generate Table"},
        {41, "&Fast Mode"},
        {44, "Su&bject"},
        {45, "&Descritpion"},
        {46, "&Specify Content-Type"},
        {57, "&Quick Find"},
        {58, "&Quick Find"},
        {34, "&Hidden"},
        {35, "&Minimized"},
        {36, "&Background Window"},
        {37, "&Foreground Window"},
        {56, "&Quick Termination"},
        {40, "UNI&X Line Termination"},
        {39, "&Overwrite Confirmation"},
        {55, "AutoSa&ve Options"},
        {54, "Clipboard Auto&Wizard"},
        {64, "&Save Options"},
        {27, "Save Options &As..."},
        {28, "&Load Options..."},
        {29, "&Contents\tF1"},
        {30, "&Search..."},
        {31, "&Index"},
        {32, "&Using Help"},
    };
    run_shell({[&] {
        for (const auto &c : cases)
            EXPECT_EQ(win16_test::menu_text(win16_test::main_window(), static_cast<UINT>(c.id)), c.text) << c.id;
        // No item has id 33, and CommandWithoutEntry relies on that.
        EXPECT_EQ(win16_test::menu_state(win16_test::main_window(), 33), -1);
    }});
    // The marks the menu resource carries before any options are applied.
    HMENU menu = LoadMenu(ghInstance, "MAINMENU");
    // This is a fresh copy loaded from the resource, so nothing the running window did to its own
    // menu shows in it.
    ASSERT_NE(menu, nullptr);
    std::vector<int> resource_marks;
    // GetMenuState returns -1 for an id that isn't in the menu. That value has all bits set,
    // MF_CHECKED among them, so it must be ruled out first or absent ids such as 33 would be
    // listed as marked.
    for (int id = 1; id <= 64; ++id)
        if (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) != UINT(-1) &&
            (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED))
            resource_marks.push_back(id);
    EXPECT_EQ(resource_marks, (std::vector<int>{26, 37, 39, 41, 44, 45, 54, 55, 56, 57, 58}));
    // The menu was never attached to a window, so no window destroys it and the test has to.
    DestroyMenu(menu);
}

// Help mode: Shift+F1 on, Esc off; the help cursor while on; in help mode a command shows its
// topic and does not act.
TEST_F(ShellCommands, HelpModeKeysAndCursor) {
    run_shell({[] { win16_test::key(win16_test::main_window(), VK_F1, false, true); },
               [] {
                   EXPECT_EQ(iHelpIsOn, 1);
                   EXPECT_EQ(win16_test::cursor(), ghHelpCursor);
                   EXPECT_FALSE(win16_test::help().open);  // Shift+F1 is not the F1 accelerator
                   // Windows sends this message when the mouse moves over a window, and default
                   // handling would put the class cursor back. The help cursor has to survive it.
                   SendMessage(win16_test::main_window(), WM_SETCURSOR, 0, 0);
                   EXPECT_EQ(win16_test::cursor(), ghHelpCursor);
               },
               [] { win16_test::key(win16_test::main_window(), VK_ESCAPE); },
               [] {
                   EXPECT_EQ(iHelpIsOn, 0);
                   EXPECT_EQ(win16_test::cursor(), LoadCursor(nullptr, IDC_ARROW));
               }});
}

// A menu opened and left with Esc (its popup, then the menu bar) gives the keys back to the
// window: the next Esc leaves help mode, and the next command acts.
TEST_F(ShellCommands, EscLeavesHelpModeAfterAMenu) {
    // Filled in by the first step, because the main window doesn't exist until run_shell is under
    // way. The steps therefore capture it by reference.
    HWND h = nullptr;
    answer = [](win16_test::Opened &) {};
    run_shell({[&] {
                   h = win16_test::main_window();
                   win16_test::key(h, VK_F1, false, true);
               },
               [&] { EXPECT_TRUE(win16_test::open_menu(h, 0)); },
               [&] { win16_test::key(h, VK_ESCAPE); },  // closes the popup
               [&] { win16_test::key(h, VK_ESCAPE); },  // leaves the menu bar
               [&] {
                   // The two Esc keys before this went to the menu and must not have ended help
                   // mode. The third one reaches the window and does.
                   EXPECT_EQ(iHelpIsOn, 1);
                   win16_test::key(h, VK_ESCAPE);
               },
               [&] {
                   EXPECT_EQ(iHelpIsOn, 0);
                   win16_test::command(IDM_UUENCODE);
               }});
    ASSERT_EQ(seen(Kind::OpenFile).size(), 1u) << "the command did not act";
    EXPECT_EQ(seen(Kind::OpenFile)[0].title, "UUEncode File");
    EXPECT_FALSE(win16_test::help().open);
}

TEST_F(ShellCommands, HelpModeShowsTopics) {
    // Most ids show the topic of the same number. The preset sizes share topic 12, and both Quick
    // Find items, 57 and 58, share 57.
    const struct {
        int id;
        long context;  // -1: no topic, help mode stays on
    } cases[] = {
        {1, 1},   {2, 2},   {8, 8},   {63, 63}, {9, 9},   {10, 10}, {60, 60}, {11, 11}, {12, 12},
        {18, 12}, {24, 12}, {26, 12}, {25, 25}, {27, 27}, {28, 28}, {64, 64}, {29, 29}, {30, 30},
        {31, 31}, {32, 32}, {34, 34}, {37, 37}, {38, 38}, {39, 39}, {40, 40}, {41, 41}, {44, 44},
        {46, 46}, {54, 54}, {55, 55}, {56, 56}, {57, 57}, {58, 57}, {59, 59}, {61, -1}, {62, -1},
    };
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        steps.push_back([c] {
            // Puts the viewer on the index first, so the topic of the case before can't pass for
            // this one's. For the -1 rows, a context still at the index proves that no topic was
            // shown.
            WinHelp(win16_test::main_window(), "OVARINE.HLP", HELP_CONTEXT, HELP_INDEX_CONTEXT);
            // Set again for each case, since showing a topic switches help mode off.
            iHelpIsOn = 1;
            win16_test::command(static_cast<WORD>(c.id));
        });
        steps.push_back([c] {
            SCOPED_TRACE(c.id);
            EXPECT_TRUE(win16_test::help().open);
            if (c.context < 0) {
                EXPECT_EQ(iHelpIsOn, 1);
                EXPECT_EQ(win16_test::help().context, HELP_INDEX_CONTEXT);
            } else {
                EXPECT_EQ(iHelpIsOn, 0);
                EXPECT_EQ(win16_test::help().context, c.context);
                EXPECT_FALSE(win16_test::help().title.empty());  // the help file has the topic
            }
            // Nothing acted: sizes, show mode and flags as at start, no dialog, window open.
            EXPECT_EQ(lSegmentSize, 0);
            EXPECT_EQ(iShowMode, 1);
            EXPECT_EQ(iSHIPQF, 1);
            EXPECT_EQ(iConfirmOverwrites, 1);
            EXPECT_EQ(iOptionsChanged, 0);
            EXPECT_TRUE(IsWindow(win16_test::main_window()));
        });
    }
    // Decode From Clipboard and the wizard act in help mode too: the wizard's steps are cancelled.
    answer = [](win16_test::Opened &o) {
        // Matches by title, so a dialog from a command that should only have shown its topic isn't
        // cancelled here. It would also fail the title check after the run.
        if (o.kind == Kind::Dialog && o.title == "Conversion Wizard") win16_test::press(o.hwnd, 1104);
    };
    run_shell(steps);
    for (const win16_test::Opened &o : seen(Kind::Dialog)) EXPECT_EQ(o.title, "Conversion Wizard") << o.name;
    EXPECT_TRUE(seen(Kind::SaveFile).empty());
    EXPECT_TRUE(seen(Kind::OpenFile).empty());
    // Save Options (64) was among the commands, so a missing options file shows that it gave help
    // and didn't save.
    EXPECT_FALSE(sb.exists("WINDOWS\\OVARINE.INI"));
}

// An id without an entry: in help mode the box 23025 and help mode off; otherwise the contents.
TEST_F(ShellCommands, CommandWithoutEntry) {
    // The same kind of id takes two paths: in help mode it ends in a message box with the viewer
    // left closed, and outside help mode it opens the viewer. The second command is sent after the
    // first has been checked, so the viewer's state belongs to one command at a time.
    run_shell({[] {
                   iHelpIsOn = 1;
                   win16_test::command(33);
               },
               [] {
                   EXPECT_EQ(iHelpIsOn, 0);
                   EXPECT_FALSE(win16_test::help().open);
                   win16_test::command(42);
               },
               [] {
                   EXPECT_TRUE(win16_test::help().open);
                   EXPECT_EQ(iHelpIsOn, 0);
               }});
    std::vector<win16_test::Opened> boxes = seen(Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is no help available\nfor this unimplemented feature.");
}

// The Help menu out of help mode.
TEST_F(ShellCommands, HelpMenu) {
    // Each step checks the command before it and then sends the next, so the order matters:
    // Contents comes after Search to show that it takes the viewer out of search.
    run_shell({[] { win16_test::command(IDM_HELPINDEX); },
               [] {
                   EXPECT_TRUE(win16_test::help().open);
                   EXPECT_EQ(win16_test::help().context, 26000);
                   win16_test::command(IDM_HELPSEARCH);
               },
               [] {
                   EXPECT_TRUE(win16_test::help().search);
                   win16_test::command(IDM_HELPCONTENTS);
               },
               [] {
                   EXPECT_TRUE(win16_test::help().open);
                   EXPECT_FALSE(win16_test::help().search);
                   win16_test::command(IDM_HELPUSING);
               },
               [] { EXPECT_TRUE(win16_test::help().open); }});
    EXPECT_FALSE(win16_test::help().open);  // closing the shell quits the help viewer
}

// The wizard command leaves the segment size as it was.
TEST_F(ShellCommands, WizardKeepsSegmentSize) {
    answer = [](win16_test::Opened &o) {
        if (o.kind == Kind::Dialog) win16_test::press(o.hwnd, 1104);  // the wizard's Cancel
    };
    // 32K differs from the start value 0, so a wizard that reset the size would be noticed.
    run_shell({[] { DoCommand(win16_test::main_window(), IDM_SIZE32K); },
               [] {
                   // The wizard runs in help mode too and must leave it on, as the next step
                   // checks.
                   iHelpIsOn = 1;
                   win16_test::command(IDM_WIZARD);
               },
               [] {
                   EXPECT_EQ(lSegmentSize, 32768);
                   EXPECT_EQ(iHelpIsOn, 1);
                   iHelpIsOn = 0;
                   iAutoSaveOptions = 0;
                   iOptionsChanged = 0;
               }});
}

// The help file has a topic for every context the shell asks for.
TEST_F(ShellCommands, HelpFileHasEveryContext) {
    std::vector<long> contexts;
    // Ends at 12 because the preset sizes after it share that topic. Ids 25 and up follow in the
    // next lists.
    for (long c = 1; c <= 12; ++c) contexts.push_back(c);
    for (long c : {25, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41, 44, 45, 46}) contexts.push_back(c);
    for (long c : {54, 55, 56, 57, 59, 60, 61, 62, 63, 64}) contexts.push_back(c);  // 58 asks for 57
    // Contexts that aren't menu ids: 1100 and 1600 are also the names of the size and drop
    // dialogs, and 26000 is the one the Index command opens.
    for (long c : {1100, 1200, 1300, 1400, 1600, 26000}) contexts.push_back(c);
    run_shell({[&] {
        for (long c : contexts) {
            WinHelp(win16_test::main_window(), "OVARINE.HLP", HELP_CONTEXT, static_cast<DWORD_PTR>(c));
            win16_test::HelpState h = win16_test::help();
            EXPECT_EQ(h.context, c);
            EXPECT_NE(h.title, "Help") << c;  // the viewer's title for a missing topic
            EXPECT_FALSE(h.title.empty()) << c;
        }
        // Goes through the shell's own help call, where the loop above asks the viewer directly.
        ShowHelp(win16_test::main_window(), HELP_CONTENTS, 0);
        EXPECT_EQ(win16_test::help().title, "Contents");
    }});
}

// A file dropped and waiting makes the module commands, Split and Join act in help mode; the
// other commands still show their topics.
TEST_F(ShellCommands, PendingDropActsInHelpMode) {
    // The rows that don't act must have a topic equal to their id, because the check compares the
    // context with c.id. A preset such as 18, which shows topic 12, wouldn't fit.
    const struct {
        int id;
        bool acts;
    } cases[] = {{1, true}, {63, true}, {9, true}, {10, true}, {60, false}, {12, false}, {11, false}};
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        steps.push_back([c] {
            WinHelp(win16_test::main_window(), "OVARINE.HLP", HELP_CONTEXT, HELP_INDEX_CONTEXT);
            iHelpIsOn = 1;
            // Set by hand in each case, with no file dropped, because a command can clear it and
            // the next case needs it again.
            iDoDrop = 1;
            win16_test::command(static_cast<WORD>(c.id));
        });
        steps.push_back([c] {
            SCOPED_TRACE(c.id);
            // A command that acts leaves help mode on and the viewer at the index. One that shows
            // its topic switches help mode off and moves the viewer: 9 leaves the index in place,
            // 60 moves it to 60.
            EXPECT_EQ(iHelpIsOn, c.acts ? 1 : 0);
            EXPECT_EQ(win16_test::help().context, c.acts ? long(HELP_INDEX_CONTEXT) : long(c.id));
            EXPECT_TRUE(IsWindow(win16_test::main_window()));
        });
    }
    // Ends the run with no drop pending and help mode off, since the last case leaves iDoDrop to
    // whatever its command did with it.
    steps.push_back([] {
        iDoDrop = 0;
        iHelpIsOn = 0;
    });
    run_shell(steps);
}
