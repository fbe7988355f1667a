// Menu extensions and their scripts: EXTENSION lines of the options file adding File-menu
// items, and the script language run from them, with every question answered by the test.
#include "tests/shell/shell_fixture.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

// These three have the form that box() returns, mark, colon and text, so comparing with them
// checks the icon as well as the words.
const std::string kMalformed = "!:An invalid EXTENSION command format discovered in the initialization file.";
const std::string kMaximum = "!:The maximum number of extensions has been reached.";
const std::string kExecError = "i:There was an error while\nattempting to execute the\nclient application:\n";

// A box as the user meets it: its icon and buttons, then its text.
std::string box(const Opened &o) {
    // The button and icon bits share one style word, so each group is masked out before it is
    // compared. A yes/no box with a question icon and the text "Stop now?" becomes "yn?:Stop
    // now?"; a box with other buttons has no "yn".
    std::string kind = (o.style & MB_TYPEMASK) == MB_YESNO ? "yn" : "";
    switch (o.style & MB_ICONMASK) {
    case MB_ICONQUESTION: kind += "?"; break;
    case MB_ICONINFORMATION: kind += "i"; break;
    case MB_ICONEXCLAMATION: kind += "!"; break;
    // A box without one of the three icons still gets a mark, so it cannot be mistaken for one
    // that has an icon.
    default: kind += "-"; break;
    }
    return kind + ":" + o.text;
}

// Looked up anew at each call, by position: the File menu is the first in the menu bar.
HMENU file_menu() { return GetSubMenu(GetMenu(win16_test::main_window()), 0); }

}  // namespace

// The tests write an options file and scripts, queue the user's answers in replies, and run the
// shell. The handler set in the constructor answers each window from the front of replies and
// notes it in met, while starts() gives the programs started; the tests then compare both lists
// with what the script should have caused.
class ShellExtensions : public ShellTest {
protected:
    ShellExtensions() {
        // An empty file will do, as most tests look at the recorded command line and the answer to
        // the start and never at what the program does.
        program("BIN\\TOOL.EXE");
        sb.write("IN\\A.TXT", "text\r\n");
        fs::create_directories(sb.host("OUT"));
        answer = [this](Opened &o) {
            // When the replies have run out, a box gets OK, a file dialog is cancelled and dialog
            // 1800 is skipped, so an unexpected window cannot hold up the run; its entry in met
            // then fails the test.
            std::string reply = replies.empty() ? std::string("<none>") : replies.front();
            // Each window takes one reply, even a box that has just an OK button. That is why
            // cases with TELL list "ok" for it.
            if (!replies.empty()) replies.pop_front();
            if (o.kind == Kind::Box) {
                EXPECT_EQ(o.title, "Ovarine");
                met.push_back(box(o));
                // Any word other than "yes" and "no" presses OK.
                o.answer = reply == "yes" ? IDYES : reply == "no" ? IDNO : IDOK;
            } else if (o.kind == Kind::OpenFile || o.kind == Kind::SaveFile) {
                met.push_back((o.kind == Kind::OpenFile ? "open:" : "save:") + o.title);
                // Load Options is the shell's own file dialog. The filter and flag checks are for
                // the dialogs opened by a script's ASK INPUT FILE and ASK OUTPUT FILE.
                if (o.title != "Load Options") {
                    EXPECT_EQ(o.filter_index, 1);
                    EXPECT_EQ(o.style, o.kind == Kind::OpenFile ? DWORD(OFN_SET_SOURCE) : DWORD(OFN_SET_SCRIPT_OUTPUT));
                }
                o.file = reply == "<none>" ? "" : reply;
            } else if (o.name == "1800") {
                char question[256];
                GetDlgItemText(o.hwnd, IDC_INFORMATION_QUESTION, question, sizeof question);
                met.push_back(std::string("ask:") + question);
                // The leading "=" tells an answer from a skip, so even an empty answer can be
                // given with OK, as "=" alone. The sign itself is not typed.
                if (reply.rfind("=", 0) == 0) {
                    SetDlgItemText(o.hwnd, IDC_INFORMATION_ANSWER, reply.c_str() + 1);
                    win16_test::press(o.hwnd, IDOK);
                } else {
                    win16_test::press(o.hwnd, IDCANCEL);
                }
            } else {
                // Any other dialog is noted by its name and cancelled, so it appears in met as a
                // difference.
                met.push_back("dialog:" + o.name);
                win16_test::press(o.hwnd, IDCANCEL);
            }
        };
    }

    // An executable file below C:\ that WinExec accepts as a program.
    void program(const std::string &rel) {
        sb.write(rel, "");
        fs::permissions(sb.host(rel), fs::perms::owner_all, fs::perm_options::replace);
    }

    // The shell reads this file as it starts, so it has to be written before run_shell.
    void options(const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &l : lines) text += l + "\n";
        sb.write("WINDOWS\\OVARINE.INI", ovtest::crlf(text));
    }

    // The starts since `from`: command line, show mode and WinExec's answer.
    static std::vector<std::string> starts(size_t from = 0) {
        // The list of starts grows through a whole run. A test that checks several scripts notes
        // its length before each one and passes it as `from`. One entry reads "C:\\BIN\\TOOL.EXE
        // wc @1 =33".
        std::vector<std::string> out;
        const auto &l = win16_test::launches();
        for (size_t i = from; i < l.size(); ++i)
            out.push_back(l[i].cmdline + " @" + std::to_string(l[i].show) + " =" + std::to_string(l[i].result));
        return out;
    }

    // Answers in order: "yes"/"no"/"ok" for boxes, a path or "" (Cancel) for file dialogs,
    // "=text" (OK) or anything else (Skip) for dialog 1800.
    std::deque<std::string> replies;
    // What the user met, in order: "<icon>:<text>" boxes, "open:"/"save:" file dialogs with their
    // title, "ask:" dialog 1800 with its question.
    std::vector<std::string> met;
};

// The four key forms, blanks, a second comma, a malformed line, a long menu text; the separator
// comes once, also when Load Options adds the same extensions again.
TEST_F(ShellExtensions, MenuItemsFromOptionsFile) {
    // Ten lines hold the word EXTENSION and eight become menu items. The other two bring the
    // malformed message: the line with no comma, and the szServerPath line, whose value holds the
    // word. That path must still be taken as the option it is.
    options({
        "iAutoSaveOptions = NO",
        "EXTENSION = Word Count,C:\\S\\WC.SCR",
        "EXTENSION= Word Count,C:\\S\\WC.SCR",
        "EXTENSION =Word Count,C:\\S\\WC.SCR",
        "EXTENSION=Word Count,C:\\S\\WC.SCR",
        "EXTENSION = Pack,C:\\S\\A,B.SCR",
        "EXTENSION = Spaced Out,C:\\S\\MY SCRIPT.SCR",
        "EXTENSION = No comma here",
        "EXTENSION = A menu text far longer than its field,C:\\S\\LONG.SCR",
        "szServerPath = C:\\EXTENSION\\",
        "EXTENSION = Ghost,C:\\S\\NONE.SCR",
    });
    sb.write("S\\WC.SCR", ovtest::crlf("SET TEMPLATE C:\\BIN\\TOOL.EXE wc\nGO\n"));
    // The text ends at the first comma, and the second one belongs to the script's name.
    sb.write("S\\A,B.SCR", ovtest::crlf("SET TEMPLATE C:\\BIN\\TOOL.EXE ab\nGO\n"));
    // The options line says "MY SCRIPT.SCR"; the blank is dropped before the file is opened, so
    // the script is stored under the closed-up name. No file is written for Ghost's NONE.SCR.
    sb.write("S\\MYSCRIPT.SCR", ovtest::crlf("SET TEMPLATE C:\\BIN\\TOOL.EXE spaced\nGO\n"));
    sb.write("S\\LONG.SCR", ovtest::crlf("SET TEMPLATE C:\\BIN\\TOOL.EXE long\nGO\n"));
    const std::vector<std::string> texts = {"Word Count",
                                            "Word Count",
                                            "Word Count",
                                            "Word Count",
                                            "Pack",
                                            "Spaced Out",
                                            "A menu text far longer than its field",
                                            "Ghost"};
    int before = 0;
    // Checks that exactly `count` extensions exist: item k has the id IDM_EXTENSION + k and slot
    // k, and the next id and slot are free. It reads slot `count`, so it can be used up to 31.
    auto items = [&](int count) {
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            // Load Options appends the same eight again, so item 8 must show texts[0], item 9
            // texts[1] and so on.
            EXPECT_EQ(win16_test::menu_text(win16_test::main_window(), IDM_EXTENSION + k), texts[k % texts.size()]);
            EXPECT_EQ(MenuExtensions[k].iExtensionUsed, 1);
        }
        EXPECT_EQ(win16_test::menu_state(win16_test::main_window(), IDM_EXTENSION + count), -1);
        EXPECT_EQ(MenuExtensions[count].iExtensionUsed, 0);
    };
    run_shell({[&] {
                   // The options file has been read by the time the first step runs, so its
                   // messages are already in met.
                   EXPECT_EQ(met, (std::vector<std::string>{kMalformed, kMalformed}));
                   EXPECT_STREQ(gszServerPath, "C:\\EXTENSION\\");
                   items(8);
                   // The slot keeps the first 29 characters, while the menu itself, checked in
                   // items(), shows the whole text.
                   EXPECT_STREQ(MenuExtensions[6].szMenuEntryText, "A menu text far longer than i");
                   // Exit, the separator, then the extensions.
                   int n = GetMenuItemCount(file_menu());
                   // Counted from the end of the menu: eight extensions at n - 8 to n - 1, the
                   // separator at n - 9, Exit at n - 10.
                   EXPECT_EQ(GetMenuItemID(file_menu(), n - 10), UINT(IDM_EXIT));
                   // A separator has the id 0.
                   EXPECT_EQ(GetMenuItemID(file_menu(), n - 9), 0u);
                   EXPECT_EQ(GetMenuItemID(file_menu(), n - 8), UINT(IDM_EXTENSION));
                   before = n;
                   met.clear();
                   replies = {"C:\\WINDOWS\\OVARINE.INI"};
                   win16_test::command(IDM_LOADOPTIONS);
               },
               [&] {
                   EXPECT_EQ(met, (std::vector<std::string>{"open:Load Options", kMalformed, kMalformed}));
                   // Eight more, not nine: the separator is not added again.
                   EXPECT_EQ(GetMenuItemCount(file_menu()), before + 8);
                   items(16);
                   met.clear();
                   iHelpIsOn = 1;  // extensions run whatever the help mode
                   // Items 1 to 3 are left out because they name the same script as item 0.
                   for (int k : {0, 4, 5, 6, 7})
                       EXPECT_TRUE(win16_test::choose_menu(win16_test::main_window(), IDM_EXTENSION + k));
               },
               [&] {
                   // No message appears, not even for Ghost, whose script does not exist.
                   EXPECT_EQ(met, std::vector<std::string>{});
                   EXPECT_EQ(iHelpIsOn, 1);
                   EXPECT_FALSE(win16_test::help().open);
                   // Five items were chosen and four programs started, in the order chosen; Ghost
                   // starts nothing.
                   EXPECT_EQ(starts(), (std::vector<std::string>{
                                           "C:\\BIN\\TOOL.EXE wc @1 =33", "C:\\BIN\\TOOL.EXE ab @1 =33",
                                           "C:\\BIN\\TOOL.EXE spaced @1 =33", "C:\\BIN\\TOOL.EXE long @1 =33"}));
                   // The slot keeps the path it ran, blanks and line end gone.
                   EXPECT_STREQ(MenuExtensions[5].szScriptName, "C:\\S\\MYSCRIPT.SCR");
                   iHelpIsOn = 0;
               }});
}

// 32 slots: every EXTENSION line beyond them, at start-up or from Load Options, is refused.
TEST_F(ShellExtensions, ThirtyTwoAtMost) {
    std::vector<std::string> lines = {"iAutoSaveOptions = NO"};
    // X.SCR is never written: an item is added without its script being looked for.
    for (int k = 1; k <= 34; ++k) lines.push_back("EXTENSION = Item " + std::to_string(k) + ",C:\\S\\X.SCR");
    options(lines);
    int count = 0;
    run_shell({[&] {
                   // Items 33 and 34 find no slot, and each brings its own message.
                   EXPECT_EQ(met, std::vector<std::string>(2, kMaximum));
                   // Ids count from 0 and the texts from 1, so the last slot, 31, holds "Item 32".
                   EXPECT_EQ(win16_test::menu_text(win16_test::main_window(), IDM_EXTENSION + 31), "Item 32");
                   EXPECT_EQ(win16_test::menu_state(win16_test::main_window(), IDM_EXTENSION + 32), -1);
                   count = GetMenuItemCount(file_menu());
                   met.clear();
                   replies = {"C:\\WINDOWS\\OVARINE.INI"};
                   win16_test::command(IDM_LOADOPTIONS);
               },
               [&] {
                   std::vector<std::string> expected = {"open:Load Options"};
                   // The file dialog, then one refusal for each of the 34 lines, as the first
                   // reading left no slot free.
                   expected.resize(35, kMaximum);
                   EXPECT_EQ(met, expected);
                   EXPECT_EQ(GetMenuItemCount(file_menu()), count);
               }});
}

// Every command of the language, one script per case, all in one run of the shell.  Each case
// gives its answers and what the user must meet and what must start (command line, show mode,
// WinExec's answer).  The cases run in order: the display-mode case ends hidden, and the next
// case shows that the mode does not outlive its script.
TEST_F(ShellExtensions, ScriptCommands) {
    // Most cases begin with this line and add the program's arguments. Each answer replaces the
    // leftmost %RESPONSE still in the template: two placeholders and one answer "c" give "c
    // %RESPONSE", and an answer that finds no placeholder is dropped.
    const std::string T = "SET TEMPLATE C:\\BIN\\TOOL.EXE ";
    // 253 characters is the most that dialog 1800 keeps. In template-just-fits the program and its
    // blank take 16 characters, three such answers 759, the blanks between 3 and the last answer
    // 245, which makes 1023 in all; one more stops the script, and neither TELL nor GO after it
    // has any effect.
    const std::string big(253, 'x');
    const struct Case {
        const char *name;
        // Written with "\n" here and turned into CRLF lines when the script file is made.
        std::string script;
        std::vector<std::string> replies;
        std::vector<std::string> met;
        // After "@" stands the show mode, after "=" the answer of WinExec, where a value above 31
        // means that the program started. An empty list means the script must stop before GO, or
        // never reach one that counts.
        std::vector<std::string> starts;
    } cases[] = {
        {"input-file",
         T + "%RESPONSE\nASK INPUT FILE Which file?\nGO\n",
         {"C:\\IN\\A.TXT"},
         {"open:Which file?"},
         {"C:\\BIN\\TOOL.EXE C:\\IN\\A.TXT @1 =33"}},
        {"input-cancelled",
         T + "%RESPONSE\nASK INPUT FILE Which file?\nTELL after\nGO\n",
         {""},
         {"open:Which file?"},
         {}},
        {"output-file",
         T + "-o %RESPONSE\nASK OUTPUT FILE Where to?\nGO\n",
         {"C:\\OUT\\B.TXT"},
         {"save:Where to?"},
         {"C:\\BIN\\TOOL.EXE -o C:\\OUT\\B.TXT @1 =33"}},
        {"output-cancelled", T + "%RESPONSE\nASK OUTPUT FILE Where to?\nGO\n", {""}, {"save:Where to?"}, {}},
        {"yes-abort-yes", T + "[%RESPONSE]\nSET YES ABORT\nASK YN Stop now?\nGO\n", {"yes"}, {"yn?:Stop now?"}, {}},
        {"yes-abort-no",
         T + "[%RESPONSE]\nSET YES ABORT\nASK YN Stop now?\nGO\n",
         {"no"},
         {"yn?:Stop now?"},
         {"C:\\BIN\\TOOL.EXE [] @1 =33"}},
        {"no-abort-yes",
         T + "[%RESPONSE]\nSET NO ABORT\nSET YES -y\nASK YN Go on?\nGO\n",
         {"yes"},
         {"yn?:Go on?"},
         {"C:\\BIN\\TOOL.EXE [-y] @1 =33"}},
        {"no-abort-no", T + "[%RESPONSE]\nSET NO ABORT\nSET YES -y\nASK YN Go on?\nGO\n", {"no"}, {"yn?:Go on?"}, {}},
        {"no-text-cancel-word",
         T + "[%RESPONSE]\nSET NO CANCELOVARINESCRIPT\nASK YN Go on?\nGO\n",
         {"no"},
         {"yn?:Go on?"},
         {}},
        {"yes-and-no-texts",
         T + "%RESPONSE %RESPONSE\nSET YES -a\nSET NO -b\nASK YN A?\nASK YN B?\nGO\n",
         {"yes", "no"},
         {"yn?:A?", "yn?:B?"},
         {"C:\\BIN\\TOOL.EXE -a -b @1 =33"}},
        {"continue-no", T + "x\nASK CONTINUE Really?\nGO\n", {"no"}, {"yn?:Really?"}, {}},
        {"continue-yes",
         T + "%RESPONSE\nASK CONTINUE Really?\nGO\n",
         {"yes"},
         {"yn?:Really?"},
         {"C:\\BIN\\TOOL.EXE %RESPONSE @1 =33"}},
        {"tell", "  TELL  Hello\nTELL Please ASK YN now\n", {"ok", "yes"}, {"i:   Hello", "yn?:TELL Please now"}, {}},
        {"display-modes",
         T + "x\nSET DISPLAY MODE minimized\nGO\nSET DISPLAY MODE HIDDEN BACKGROUND\nGO\nSET DISPLAY MODE HIDDEN\n"
             "SET DISPLAY MODE FOREGROUND\nGO\nSET DISPLAY MODE Foregroung\nGO\nset display mode hidden\nGO\n"
             "SET DISPLAY MODE hidden\nGO\n",
         {},
         {},
         {"C:\\BIN\\TOOL.EXE x @7 =33", "C:\\BIN\\TOOL.EXE x @8 =33", "C:\\BIN\\TOOL.EXE x @0 =33",
          "C:\\BIN\\TOOL.EXE x @1 =33", "C:\\BIN\\TOOL.EXE x @1 =33", "C:\\BIN\\TOOL.EXE x @0 =33"}},
        {"mode-of-the-shell", T + "y\nGO\n", {}, {}, {"C:\\BIN\\TOOL.EXE y @1 =33"}},
        {"go-forms",
         T + "TELL z\n GO\n'GO\ngo\nGOODBYE\n'SET TEMPLATE C:\\BIN\\NONE.EXE\nGO\n",
         {},
         {},
         {"C:\\BIN\\TOOL.EXE TELL z @1 =33", "C:\\BIN\\TOOL.EXE TELL z @1 =33"}},
        {"information-skip-then-answer",
         T + "<%RESPONSE> <%RESPONSE>\nASK INFORMATION First?\nASK INFORMATION Second?\nGO\n",
         {"skip", "=two"},
         {"ask:First?", "ask:Second?"},
         {"C:\\BIN\\TOOL.EXE <> <two> @1 =33"}},
        {"answers-and-placeholders",
         T + "%RESPONSE\nASK INFORMATION A?\nASK INFORMATION B?\nGO\n" + T +
             "%RESPONSE %RESPONSE\nASK INFORMATION C?\nGO\n",
         {"=a", "=b", "=c"},
         {"ask:A?", "ask:B?", "ask:C?"},
         {"C:\\BIN\\TOOL.EXE a @1 =33", "C:\\BIN\\TOOL.EXE c %RESPONSE @1 =33"}},
        // A placeholder typed by the user is text; one that the script's own yes text brings is a
        // placeholder.
        {"answer-holds-placeholder",
         T + "%RESPONSE %RESPONSE\nASK INFORMATION Name?\nASK INPUT FILE File?\nGO\n",
         {"=a%RESPONSE", "C:\\IN\\A.TXT"},
         {"ask:Name?", "open:File?"},
         {"C:\\BIN\\TOOL.EXE a%RESPONSE C:\\IN\\A.TXT @1 =33"}},
        {"yes-text-brings-placeholder",
         T + "%RESPONSE\nSET YES -o %RESPONSE\nASK YN Write a file?\nASK OUTPUT FILE Where?\nGO\n",
         {"yes", "C:\\OUT\\B.TXT"},
         {"yn?:Write a file?", "save:Where?"},
         {"C:\\BIN\\TOOL.EXE -o C:\\OUT\\B.TXT @1 =33"}},
        // Shell syntax in an answer is only text: the words reach the script's program.
        {"shell-syntax-in-answer",
         T + "%RESPONSE\nASK INFORMATION Name?\nGO\n",
         {"=a;rm -rf /|cat $(id) `id` >y &&z"},
         {"ask:Name?"},
         {"C:\\BIN\\TOOL.EXE a;rm -rf /|cat $(id) `id` >y &&z @1 =33"}},
        {"program-missing",
         "SET TEMPLATE C:\\BIN\\NONE.EXE -q\nGO\nTELL after\nGO\n",
         {"ok", "ok", "ok"},
         {kExecError, "i:after", kExecError},
         {"C:\\BIN\\NONE.EXE -q @1 =2", "C:\\BIN\\NONE.EXE -q @1 =2"}},
        {"empty-template", "GO\n", {"ok"}, {kExecError}, {" @1 =2"}},
        {"no-go", T + "x\nTELL nothing starts\n", {"ok"}, {"i:nothing starts"}, {}},
        // The first keyword in the fixed order decides.
        {"keyword-order",
         T + "ASK YN %RESPONSE\nSET YES ASK CONTINUE x\nASK YN Q?\nGO\n",
         {"yes", "yes"},
         {"yn?:SET YES x", "yn?:Q?"},
         {"C:\\BIN\\TOOL.EXE ASK YN  @1 =33"}},
        // The template has room for 1023 characters: 245 more fit after three long answers, 246
        // stop the script rather than start the program on a cut name.
        {"template-full",
         T + "%RESPONSE %RESPONSE %RESPONSE %RESPONSE\nASK INFORMATION 1\nASK INFORMATION 2\nASK INFORMATION 3\n"
             "ASK INFORMATION 4\nTELL after\nGO\n",
         {"=" + big, "=" + big, "=" + big, "=" + std::string(246, 'y')},
         {"ask:1", "ask:2", "ask:3", "ask:4"},
         {}},
        {"template-just-fits",
         T + "%RESPONSE %RESPONSE %RESPONSE %RESPONSE\nASK INFORMATION 1\nASK INFORMATION 2\nASK INFORMATION 3\n"
             "ASK INFORMATION 4\nGO\n",
         {"=" + big, "=" + big, "=" + big, "=" + std::string(245, 'y')},
         {"ask:1", "ask:2", "ask:3", "ask:4"},
         {"C:\\BIN\\TOOL.EXE " + big + " " + big + " " + big + " " + std::string(245, 'y') + " @1 =33"}},
    };
    // Each case needs a menu extension of its own, and the shell has 32 slots. A longer table
    // would have its last cases refused at start-up.
    static_assert(std::size(cases) <= 32);

    std::vector<std::string> lines = {"iAutoSaveOptions = NO"};
    // The index ties everything together: case 3 is script S\3.SCR, the fourth EXTENSION line and
    // menu id IDM_EXTENSION + 3. This holds as long as every line here is accepted.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string name = "S\\" + std::to_string(i) + ".SCR";
        sb.write(name, ovtest::crlf(cases[i].script));
        lines.push_back(std::string("EXTENSION = ") + cases[i].name + ",C:\\" + name);
    }
    options(lines);

    std::vector<std::function<void()>> steps;
    // Shared by the two steps of a case: the first notes how many programs have started so far,
    // the second looks at the starts after that point.
    size_t from = 0;
    // Two steps for each case: one chooses the menu item, the next compares the results once the
    // script has run.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index is captured by value because the steps run after this loop has ended. The rest
        // is captured by reference and lives until run_shell returns.
        steps.push_back([&, i] {
            const Case &c = cases[i];
            // Set afresh for each case, so that replies left by a failed case do not answer the
            // windows of the next.
            replies.assign(c.replies.begin(), c.replies.end());
            met.clear();
            from = win16_test::launches().size();
            EXPECT_TRUE(win16_test::choose_menu(win16_test::main_window(), IDM_EXTENSION + static_cast<UINT>(i)));
        });
        steps.push_back([&, i] {
            const Case &c = cases[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(met, c.met);
            EXPECT_EQ(starts(from), c.starts);
            // A script that stopped too early may have met the right windows so far; replies still
            // waiting show it.
            EXPECT_TRUE(replies.empty()) << replies.size() << " answers left";
            // After each script the display mode must be back at the shell's own, which matters
            // most after display-modes, whose last setting is hidden.
            EXPECT_EQ(iMode, iShowMode);
        });
    }
    run_shell(steps);
}

// Dialog 1800: its controls, the question shown, the answer cut to 253 characters.
TEST_F(ShellExtensions, InformationDialog) {
    // With a single extension, its menu id is IDM_EXTENSION itself.
    options({"iAutoSaveOptions = NO", "EXTENSION = Ask,C:\\S\\ASK.SCR"});
    sb.write("S\\ASK.SCR",
             ovtest::crlf("SET TEMPLATE C:\\BIN\\TOOL.EXE %RESPONSE\nASK INFORMATION What is the name of the archive "
                          "that should be written?\nGO\n"));
    // 300 characters are typed, 47 more than are kept.
    replies = {"=" + std::string(300, 'n')};
    run_shell({[] { win16_test::command(IDM_EXTENSION); }});

    std::vector<Opened> dialogs = seen(Kind::Dialog);
    // Stops the test here if it fails, because the first dialog is read next.
    ASSERT_EQ(dialogs.size(), 1u);
    const Opened &d = dialogs[0];
    EXPECT_EQ(d.title, "Ovarine");
    // Class, id and text of each control, in the dialog's order, so that a moved, renamed or added
    // control shows as a difference.
    std::vector<std::string> controls;
    for (const win16_test::Control &c : d.controls)
        controls.push_back(c.cls + ":" + std::to_string(c.id) + ":" + c.text);
    EXPECT_EQ(controls, (std::vector<std::string>{
                            "EDIT:1802:What is the name of the archive that should be written?",
                            "EDIT:1801:",
                            "BUTTON:1:OK",
                            "BUTTON:2:Skip",
                        }));
    // The question is shown in an edit control. It must be read-only so that the user cannot
    // change it, and multiline so that a long question can take several lines.
    EXPECT_TRUE(d.controls[0].style & ES_READONLY);
    EXPECT_TRUE(d.controls[0].style & ES_MULTILINE);
    EXPECT_EQ(starts(), std::vector<std::string>{"C:\\BIN\\TOOL.EXE " + std::string(253, 'n') + " @1 =33"});
    // The shell's own copy of the answer has the same length limit as the command line.
    EXPECT_EQ(info, std::string(253, 'n'));
}

// GO for real: the program receives the answer's words as they were typed, and nothing of the
// shell syntax in them runs.
TEST_F(ShellExtensions, NoShellBetweenTemplateAndProgram) {
    if (!fs::exists(ovtest::bin_dir() / "ovcon")) GTEST_SKIP() << "no console host";
    const std::string args = sb.host("ARGS.TXT").string();
    const std::string pwned = sb.host("PWNED").string();
    sb.write("BIN\\ARGS.EXE", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + args + "'\n");
    fs::permissions(sb.host("BIN\\ARGS.EXE"), fs::perms::owner_all, fs::perm_options::replace);
    options({"iAutoSaveOptions = NO", "EXTENSION = Args,C:\\S\\ARGS.SCR"});
    sb.write("S\\ARGS.SCR", ovtest::crlf("SET DISPLAY MODE HIDDEN\nSET TEMPLATE C:\\BIN\\ARGS.EXE first "
                                         "%RESPONSE\nASK INFORMATION Name?\nGO\n"));
    // ${IFS} takes the place of the blanks inside the commands, so the answer has one real blank
    // and must arrive as two words. If any shell read the text, one of the three touch commands
    // would create the file PWNED.
    const std::string typed = "a;touch${IFS}" + pwned + " $(touch${IFS}" + pwned + ")|`touch${IFS}" + pwned + "`";
    replies = {"=" + typed};
    setenv("OVCON_LOG", sb.host("CON.LOG").c_str(), 1);
    run_shell({[this] {
                   // From here on a start really runs the program; otherwise starts are just
                   // recorded and answered.
                   run->run_programs = true;
                   win16_test::command(IDM_EXTENSION);
               },
               [this] {
                   // The program runs on its own, so this step waits until the console log says
                   // "ended", looking every 50 ms, 300 times at most, or about 15 seconds. Running
                   // out of time is not reported here: the checks below then find ARGS.TXT missing
                   // or incomplete.
                   for (int i = 0;
                        i < 300 && !(sb.exists("CON.LOG") && sb.read("CON.LOG").find("ended") != std::string::npos);
                        ++i)
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
               }});
    // The variable belongs to the whole process and would otherwise carry over to the tests that
    // follow.
    unsetenv("OVCON_LOG");
    ASSERT_EQ(win16_test::launches().size(), 1u);
    // WinExec answers 31 or less when a program could not be started.
    EXPECT_GT(win16_test::launches()[0].result, 31u);
    ASSERT_TRUE(sb.exists("ARGS.TXT")) << (sb.exists("CON.LOG") ? sb.read("CON.LOG") : "no console log");
    // "first" comes from the template and the other two words from the answer, split at its one
    // blank, with every ${IFS}, bracket and backquote unchanged.
    EXPECT_EQ(sb.read("ARGS.TXT"),
              "[first]\n[a;touch${IFS}" + pwned + "]\n[$(touch${IFS}" + pwned + ")|`touch${IFS}" + pwned + "`]\n");
    EXPECT_FALSE(fs::exists(pwned));
}
