// The filter editor (dialog 1400), its filter files, and Apply Filter: the option lines, the
// .FLT form, the command file of the segment filter, and a real run of the filter and the
// uudecoder on mail parts.
#include "shell_fixture.h"

#include "tests/support/faults.h"
#include "shell/launch.h"

#include <QLineEdit>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

// The dialog's five edits, in the order of the filter file.
struct Fields {
    std::string description, start, end, start_instance, end_instance;
    bool operator==(const Fields &) const = default;
};

void PrintTo(const Fields &f, std::ostream *os) {
    *os << "{" << f.description << "|" << f.start << "|" << f.end << "|" << f.start_instance << "|" << f.end_instance
        << "}";
}

const int kFieldIds[5] = {IDC_FILTER_DESCRIPTION, IDC_FILTER_START, IDC_FILTER_END, IDC_FILTER_START_INSTANCE,
                          IDC_FILTER_END_INSTANCE};

void type(HWND hDlg, const Fields &f) {
    const std::string *v[5] = {&f.description, &f.start, &f.end, &f.start_instance, &f.end_instance};
    for (int i = 0; i < 5; ++i) SetDlgItemText(hDlg, kFieldIds[i], v[i]->c_str());
}

Fields shown(HWND hDlg) {
    char buf[5][512];
    for (int i = 0; i < 5; ++i) GetDlgItemText(hDlg, kFieldIds[i], buf[i], sizeof buf[i]);
    return {buf[0], buf[1], buf[2], buf[3], buf[4]};
}

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

const char kNotFilter[] = "The file specified is not an\nOvarine filter file:\n";
const char kCannotOpen[] = "The filter file specified\ncould not be opened:\n";
const char kExecError[] = "There was an error while\nattempting to execute the\nclient application:\n  FILTER.EXE";

// What the user met, in the order the seam noted them (a dialog when the hook is done with it, so
// after the file dialogs and boxes opened from it): file dialogs as "open:" / "save:" with title, filter and flags,
// boxes as "box:" and text, dialogs as "dialog:" and name.
std::vector<std::string> met() {
    std::vector<std::string> out;
    for (const Opened &o : win16_test::seen()) {
        switch (o.kind) {
        case Kind::Dialog: out.push_back("dialog:" + o.name); break;
        case Kind::Box: out.push_back("box:" + o.text); break;
        default: {
            char flags[16];
            snprintf(flags, sizeof flags, "%#lx", static_cast<unsigned long>(o.style));
            out.push_back(std::string(o.kind == Kind::OpenFile ? "open:" : "save:") + o.title + "|" +
                          std::to_string(o.filter_index) + "|" + flags);
        }
        }
    }
    return out;
}

std::string segment_dialog(int n) { return "open:Select Segment (#" + std::to_string(n) + "/Cancel = Done)|1|0x1804"; }
const char kDestDialog[] = "save:Select Destination|1|0x804";
const char kLoadDialog[] = "open:Load Filter|8|0x1804";
const char kSaveDialog[] = "save:Save Filter|8|0x804";

}  // namespace

class ShellFilter : public ShellTest {
protected:
    ShellFilter() {
        // Every opening of dialog 1400 takes the next editor (none left: Cancel); every file
        // dialog the next of `files`; boxes their safe answer.
        answer = [this](Opened &o) {
            if (next_file(o)) return;
            if (o.kind == Kind::Dialog && o.name == "1400") {
                if (editors.empty()) {
                    win16_test::press(o.hwnd, IDCANCEL);
                    return;
                }
                auto edit = editors.front();
                editors.pop_front();
                edit(o);
            }
        };
    }

    std::deque<std::function<void(Opened &)>> editors;

    // Dialog 1400 run as its caller runs it; answers its result.
    static int show() {
        ResetPositionalStructures(ghWnd);
        return DialogBox(ghInstance, MAKEINTRESOURCE(IDD_FILTER), ghWnd, FILTERDODLGPROC);
    }

    // One opening of dialog 1400: the fields typed, the button pressed, the dialog closed with
    // `close`; answers what the fields showed after the button.
    Fields after_button(const Fields &typed, int button, int close) {
        Fields after;
        editors.push_back([&](Opened &o) {
            type(o.hwnd, typed);
            win16_test::press(o.hwnd, button);
            after = shown(o.hwnd);
            win16_test::press(o.hwnd, close);
        });
        run_shell({[close] { EXPECT_EQ(show(), close == IDOK ? 1 : 0); }}, "", std::to_string(++runs));
        return after;
    }

    // A file that exists but cannot be opened for reading, even by root: a link to a write-only
    // kernel setting.  Fails the test when the host has none.
    void unreadable_file(const std::string &rel) {
        const fs::path target = "/proc/sys/vm/drop_caches";
        ASSERT_TRUE(fs::exists(target) && !std::ifstream(target).good()) << target << " is readable here";
        fs::create_directories(sb.host(rel).parent_path());
        fs::create_symlink(target, sb.host(rel));
    }

    // Apply Filter with the module folder C:\OVARINE\ and the two flags it looks at.
    void apply(
        int16_t confirm, int16_t quick, std::function<void()> after = [] {}) {
        run_shell({[confirm, quick] {
                       snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
                       iConfirmOverwrites = confirm;
                       iQuickTermination = quick;
                       win16_test::command(IDM_APPLYFILTER);
                   },
                   after},
                  "", std::to_string(++runs));
    }

    int runs = 0;
};

// OK hands the fields on as the five option lines; Cancel leaves szCmdLine alone.
TEST_F(ShellFilter, OptionLines) {
    const std::string long_marker(80, 'm'), long_description(200, 'd');
    const struct Case {
        const char *name;
        Fields typed;
        bool ok;
        std::string lines;
    } cases[] = {
        {"all-empty", {}, true, "-s <!EMPTYLINE>\n-e <!EMPTYLINE>\n-d \n-cs 0\n-ce 0"},
        {"typed",
         {"Mail with cut lines", "cut here", "--- end", "2", "3"},
         true,
         "-s cut here\n-e --- end\n-d Mail with cut lines\n-cs 2\n-ce 3"},
        {"empty-line-typed",
         {"x", "<!EMPTYLINE>", "<!EMPTYLINE>", "1", ""},
         true,
         "-s <!EMPTYLINE>\n-e <!EMPTYLINE>\n-d x\n-cs 1\n-ce 0"},
        {"instance-as-typed", {"", "a", "b", "two", " 7"}, true, "-s a\n-e b\n-d \n-cs two\n-ce  7"},
        {"cut-to-limits",
         {long_description, long_marker, long_marker, long_marker, long_marker},
         true,
         "-s " + std::string(59, 'm') + "\n-e " + std::string(59, 'm') + "\n-d " + std::string(123, 'd') + "\n-cs " +
             std::string(59, 'm') + "\n-ce " + std::string(59, 'm')},
        {"cancel", {"x", "a", "b", "1", "1"}, false, "untouched"},
    };
    std::vector<std::function<void()>> steps;
    for (const Case &c : cases) {
        editors.push_back([&c](Opened &o) {
            type(o.hwnd, c.typed);
            win16_test::press(o.hwnd, c.ok ? IDOK : IDCANCEL);
        });
        steps.push_back([&c] {
            SCOPED_TRACE(c.name);
            snprintf(szCmdLine, sizeof szCmdLine, "untouched");
            EXPECT_EQ(show(), c.ok ? 1 : 0);
            EXPECT_EQ(std::string(szCmdLine), c.lines);
        });
    }
    run_shell(steps);
    EXPECT_TRUE(editors.empty());
}

// Every opening starts with five empty fields, whatever the last one held; Help shows topic 1400
// and leaves help mode and the dialog as they were.
TEST_F(ShellFilter, OpensEmptyHelpStays) {
    std::vector<Fields> at_open;
    auto record = [&](Opened &o) { at_open.push_back(shown(o.hwnd)); };
    editors.push_back([&](Opened &o) {
        record(o);
        type(o.hwnd, {"d", "s", "e", "1", "2"});
        win16_test::press(o.hwnd, IDOK);
    });
    editors.push_back([&](Opened &o) {
        record(o);
        type(o.hwnd, {"d", "s", "e", "1", "2"});
        win16_test::press(o.hwnd, IDC_HELP);
        win16_test::HelpState h = win16_test::help();
        EXPECT_TRUE(h.open);
        EXPECT_EQ(h.context, 1400);
        EXPECT_EQ(iHelpIsOn, 1);
        EXPECT_TRUE(IsWindow(o.hwnd));
        EXPECT_EQ(shown(o.hwnd), (Fields{"d", "s", "e", "1", "2"}));
        win16_test::press(o.hwnd, IDCANCEL);
    });
    run_shell({[] { EXPECT_EQ(show(), 1); },
               [] {
                   iHelpIsOn = 1;
                   EXPECT_EQ(show(), 0);
                   iHelpIsOn = 0;
               }});
    ASSERT_EQ(at_open.size(), 2u);
    for (const Fields &f : at_open) EXPECT_EQ(f, Fields{});
    std::vector<Opened> dialogs = seen(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "Ovarine");
    std::vector<std::string> buttons;
    for (const win16_test::Control &c : dialogs[0].controls)
        if (c.cls == "BUTTON") buttons.push_back(std::to_string(c.id) + ":" + c.text);
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"1107:Load Filter", "1108:Save Filter", "1:OK", "2:Cancel", "1102:Help"}));
}

// What Save Filter writes, and what Load Filter shows of it again.
TEST_F(ShellFilter, SaveThenLoad) {
    const std::string d123(123, 'd');
    const struct Case {
        const char *name;
        Fields typed;
        std::string file;  // after the header line, LF for CR LF
        Fields loaded;
    } cases[] = {
        {"empty", {}, "\n<!EMPTYLINE>\n<!EMPTYLINE>\n0\n0\n", {"", "", "", "0", "0"}},
        {"typed",
         {"News parts", "BEGIN --- CUT HERE", "END --- CUT HERE", "2", "1"},
         "News parts\nBEGIN --- CUT HERE\nEND --- CUT HERE\n2\n1\n",
         {"News parts", "BEGIN --- CUT HERE", "END --- CUT HERE", "2", "1"}},
        {"empty-line-typed",
         {"e", "<!EMPTYLINE>", "x<!EMPTYLINE>", "0", "0"},
         "e\n<!EMPTYLINE>\nx<!EMPTYLINE>\n0\n0\n",
         {"e", "", "x", "0", "0"}},
        {"longest-description",
         {d123 + "cut", "s", "e", "1", "1"},
         d123 + "\ns\ne\n1\n1\n",
         {d123, "s", "e", "1", "1"}},
    };
    fs::create_directories(sb.host("FLT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        Fields loaded;
        std::string after_save;
        files = {"C:\\FLT\\MINE.FLT", "C:\\FLT\\MINE.FLT"};
        editors.push_back([&](Opened &o) {
            type(o.hwnd, c.typed);
            win16_test::press(o.hwnd, IDC_SAVEFILTER);
            after_save = szCmdLine;
            Fields kept = c.typed;  // the description field takes no more than its line carries
            if (kept.description.size() > d123.size()) kept.description.resize(d123.size());
            EXPECT_EQ(shown(o.hwnd), kept);  // the dialog stays as it was
            win16_test::press(o.hwnd, IDCANCEL);
        });
        editors.push_back([&](Opened &o) {
            win16_test::press(o.hwnd, IDC_LOADFILTER);
            loaded = shown(o.hwnd);
            win16_test::press(o.hwnd, IDCANCEL);
        });
        run_shell({[] { show(); }, [] { show(); }}, "", std::to_string(++runs));
        EXPECT_EQ(sb.read("FLT\\MINE.FLT"), ovtest::crlf("[Ovarine Filter]\n" + c.file));
        EXPECT_EQ(after_save, c.file);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(met(), (std::vector<std::string>{kSaveDialog, "dialog:1400", kLoadDialog, "dialog:1400"}));
    }
}

// Load Filter on files of every shape: the fields it fills, or the message and untouched fields.
TEST_F(ShellFilter, LoadFilter) {
    const Fields before{"before", "b-start", "b-end", "7", "8"};
    const std::string d200(200, 'd');
    const struct Case {
        const char *name;
        std::string file;  // the chosen file: "C:\F.FLT" with this content, or a path of its own
        std::string content;
        Fields loaded;
        std::string box;  // "" none
    } cases[] = {
        {"crlf", "", "[Ovarine Filter]\r\nDesc\r\nstart\r\nend\r\n3\r\n4\r\n", {"Desc", "start", "end", "3", "4"}, ""},
        {"lf-only", "", "[Ovarine Filter]\nDesc\n<!EMPTYLINE>\nend\n3\n4\n", {"Desc", "", "end", "3", "4"}, ""},
        {"header-after-text",
         "",
         "; my own [Ovarine Filter] file\r\nD\r\ns\r\ne\r\n0\r\n0\r\n",
         {"D", "s", "e", "0", "0"},
         ""},
        {"header-cut-off", "", std::string(130, ' ') + "[Ovarine Filter]\r\nD\r\ns\r\ne\r\n0\r\n0\r\n", before,
         kNotFilter + std::string("C:\\F.FLT")},
        {"not-a-filter", "", "[Options]\r\nD\r\ns\r\ne\r\n0\r\n0\r\n", before, kNotFilter + std::string("C:\\F.FLT")},
        {"empty-file", "", "", before, kNotFilter + std::string("C:\\F.FLT")},
        // The file ends early: each field after the end gets the text of the one before.
        {"ends-after-start", "", "[Ovarine Filter]\r\nD\r\nst<!EMPTYLINE>\r\n", {"D", "st", "st", "st", "st"}, ""},
        {"header-only",
         "",
         "[Ovarine Filter]\r\n",
         {"[Ovarine Filter]", "[Ovarine Filter]", "[Ovarine Filter]", "[Ovarine Filter]", "[Ovarine Filter]"},
         ""},
        // A line longer than 126 characters is cut, and its rest does not become the next field;
        // the description field holds what its command-file line can carry.
        {"long-description",
         "",
         "[Ovarine Filter]\r\n" + d200 + "\r\ns\r\ne\r\n1\r\n2\r\n",
         {std::string(123, 'd'), "s", "e", "1", "2"},
         ""},
        {"shipped", FILTER_FILES "/mimeuu.flt", "", {"MIME part sent as x-uuencode", "x-uuencode", "", "0", "2"}, ""},
        {"cannot-open", "C:\\F\\NOREAD.FLT", "", before, kCannotOpen + std::string("C:\\F\\NOREAD.FLT")},
        {"cancelled", "cancel", "", before, ""},
    };
    unreadable_file("F\\NOREAD.FLT");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        std::string choice = c.file;
        if (choice.empty()) {
            sb.write("F.FLT", c.content);
            choice = "C:\\F.FLT";
        } else if (choice == "cancel") {
            choice = "";
        }
        files = {choice};
        EXPECT_EQ(after_button(before, IDC_LOADFILTER, IDCANCEL), c.loaded);
        std::vector<std::string> want = {kLoadDialog};
        if (!c.box.empty()) want.push_back("box:" + c.box);
        want.push_back("dialog:1400");
        EXPECT_EQ(met(), want);
    }
}

// A loaded description longer than its field shows from its start, where the user reads it.
TEST_F(ShellFilter, LoadedDescriptionShowsItsStart) {
    const std::string desc = "Cut here lines of a mail program, with the words before and after the encoded data";
    sb.write("F.FLT", "[Ovarine Filter]\r\n" + desc + "\r\ncut here\r\ncut here\r\n1\r\n2\r\n");
    files = {"C:\\F.FLT"};
    editors.push_back([&](Opened &o) {
        win16_test::press(o.hwnd, IDC_LOADFILTER);
        QLineEdit *field = nullptr;
        for (QLineEdit *e : static_cast<QWidget *>(o.widget)->findChildren<QLineEdit *>())
            if (e->text().toStdString() == desc) field = e;
        ASSERT_NE(field, nullptr);
        EXPECT_LT(field->width(), field->fontMetrics().horizontalAdvance(field->text())) << "the text is longer";
        EXPECT_EQ(field->cursorPosition(), 0);
        win16_test::save_picture(o, "ShellFilter.LoadedDescription");
        win16_test::press(o.hwnd, IDCANCEL);
    });
    run_shell({[] { show(); }});
}

// A filter file that cannot be created: message 23009 with its name; one on a full disk: 23015,
// and the filter file that was there keeps its bytes; the dialog as it was.
TEST_F(ShellFilter, SaveFailsAndCancels) {
    const Fields typed{"d", "s", "e", "1", "2"};
    // A folder where no file can be made: the dialog takes the name, creating the file fails.
    ovtest::SmallDisk disk(sb.host("FULL"), 64 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "no small disk can be mounted here";
    const std::string old = "[Ovarine Filter]\r\nold\r\ns\r\ne\r\n0\r\n0\r\n";
    sb.write("FULL\\MINE.FLT", old);
    fill_up(sb.host("FULL"));
    const struct {
        const char *choice, *box;
    } cases[] = {{"Z:\\proc\\MINE.FLT", kCannotOpen},
                 {"C:\\FULL\\MINE.FLT", "There was an error while\nwriting to the output\nfile:\n"},
                 {"", ""}};
    for (const auto &c : cases) {
        const char *choice = c.choice;
        SCOPED_TRACE(choice);
        files = {choice};
        EXPECT_EQ(after_button(typed, IDC_SAVEFILTER, IDOK), typed);
        std::vector<std::string> want = {kSaveDialog};
        if (*choice) want.push_back("box:" + std::string(c.box) + choice);
        want.push_back("dialog:1400");
        EXPECT_EQ(met(), want);
        EXPECT_EQ(std::string(szCmdLine), "-s s\n-e e\n-d d\n-cs 1\n-ce 2");
    }
    EXPECT_EQ(sb.read("FULL\\MINE.FLT"), old);
    EXPECT_EQ(sb.list("FULL"), (std::vector<std::string>{"FILLER", "MINE.FLT"}));
}

// Apply Filter: the dialogs it asks and its command file, byte for byte.
TEST_F(ShellFilter, ApplyFilterCommandFile) {
    const Fields cut{"Cut lines", "cut here", "cut here", "", "2"};
    const std::string lines = "-s cut here\n-e cut here\n-d Cut lines\n-cs 0\n-ce 2";
    const struct Case {
        const char *name;
        Fields typed;
        int16_t confirm, quick;
        std::vector<std::string> files;
        std::string text;  // the command file, LF for CR LF; "" nothing started
        std::vector<std::string> asked;
    } cases[] = {
        {"three-segments",
         cut,
         1,
         1,
         {"C:\\MAIL\\P1.TXT", "C:\\MAIL\\P2.TXT", "C:\\MAIL\\P3.TXT", "", "C:\\OUT\\DATA.UUE"},
         lines +
             "\n-c\n--quicktermination\nC:\\MAIL\\P1.TXT\nC:\\MAIL\\P2.TXT\nC:\\MAIL\\P3.TXT\n-o C:\\OUT\\DATA.UUE\n",
         {"dialog:1400", segment_dialog(1), segment_dialog(2), segment_dialog(3), segment_dialog(4), kDestDialog}},
        {"quick-only",
         cut,
         0,
         1,
         {"C:\\MAIL\\P1.TXT", "", "C:\\OUT\\DATA.UUE"},
         lines + "\n--quicktermination\nC:\\MAIL\\P1.TXT\n-o C:\\OUT\\DATA.UUE\n",
         {"dialog:1400", segment_dialog(1), segment_dialog(2), kDestDialog}},
        {"empty-fields",
         {},
         1,
         0,
         {"C:\\MAIL\\P2.TXT", "", "C:\\OUT\\DATA.UUE"},
         "-s <!EMPTYLINE>\n-e <!EMPTYLINE>\n-d \n-cs 0\n-ce 0\n-c\nC:\\MAIL\\P2.TXT\n-o C:\\OUT\\DATA.UUE\n",
         {"dialog:1400", segment_dialog(1), segment_dialog(2), kDestDialog}},
        {"no-segment", cut, 0, 0, {"", "C:\\OUT\\DATA.UUE"}, "", {"dialog:1400", segment_dialog(1), kDestDialog}},
        {"destination-cancelled",
         cut,
         0,
         0,
         {"C:\\MAIL\\P1.TXT", "", ""},
         "",
         {"dialog:1400", segment_dialog(1), segment_dialog(2), kDestDialog}},
        {"dialog-cancelled", cut, 0, 0, {}, "", {"dialog:1400"}},
    };
    install_modules();
    for (const char *f : {"MAIL\\P1.TXT", "MAIL\\P2.TXT", "MAIL\\P3.TXT"}) sb.write(f, "x");
    fs::create_directories(sb.host("OUT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        fs::remove_all(sb.tmp());
        fs::create_directories(sb.tmp());
        files.assign(c.files.begin(), c.files.end());
        bool ok = c.name != std::string("dialog-cancelled");
        editors.push_back([&](Opened &o) {
            type(o.hwnd, c.typed);
            win16_test::press(o.hwnd, ok ? IDOK : IDCANCEL);
        });
        apply(c.confirm, c.quick, [] {
            // No counter and no sentence of the status display changes.
            EXPECT_EQ(lTotalConversions, 0);
        });
        EXPECT_TRUE(files.empty()) << "answers left";
        EXPECT_EQ(met(), c.asked);
        if (c.text.empty()) {
            EXPECT_TRUE(win16_test::launches().empty());
            EXPECT_TRUE(sb.list("TMP").empty());
            continue;
        }
        ASSERT_EQ(win16_test::launches().size(), 1u);
        const win16_test::Launch &l = win16_test::launches()[0];
        EXPECT_EQ(l.cmdline.rfind("C:\\OVARINE\\filter.exe C:\\TMP\\vrl", 0), 0u) << l.cmdline;
        EXPECT_EQ(l.show, static_cast<UINT>(iShowMode));
        EXPECT_EQ(command_file(), ovtest::crlf(c.text));
    }
}

// In help mode the command shows its topic; a pending dropped file is not its source and stays.
TEST_F(ShellFilter, ApplyFilterHelpModeAndDrop) {
    install_modules();
    sb.write("IN.TXT", "x");
    run_shell({[] {
                   iHelpIsOn = 1;
                   iDoDrop = 1;
                   snprintf(szDragFile, sizeof szDragFile, "C:\\IN.TXT");
                   win16_test::command(IDM_APPLYFILTER);
               },
               [] {
                   EXPECT_EQ(win16_test::help().context, IDM_APPLYFILTER);
                   EXPECT_EQ(iHelpIsOn, 0);
               }},
              "", "help");
    EXPECT_EQ(met(), std::vector<std::string>{});

    editors.push_back([](Opened &o) { win16_test::press(o.hwnd, IDOK); });
    files = {"", ""};
    apply(0, 0, [] { EXPECT_EQ(iDoDrop, 1); });
    EXPECT_EQ(met(), (std::vector<std::string>{"dialog:1400", segment_dialog(1), kDestDialog}));
    EXPECT_TRUE(win16_test::launches().empty());
}

// More segments than the command line holds: nothing is started rather than a line cut short.
TEST_F(ShellFilter, ApplyFilterLineFull) {
    install_modules();
    // 250 characters a name: the 33rd does not fit beside the option lines.
    const std::string dir(120, 'D'), name(126, 'F');
    sb.write(dir + "\\" + name, "x");
    const std::string path = "C:\\" + dir + "\\" + name;
    ASSERT_EQ(path.size(), 250u);
    files.assign(40, path);
    editors.push_back([](Opened &o) { win16_test::press(o.hwnd, IDOK); });
    apply(1, 1);
    std::vector<std::string> asked = met();
    ASSERT_EQ(asked.size(), 35u);
    EXPECT_EQ(asked[33], segment_dialog(33));
    EXPECT_EQ(asked.back(), "box:" + std::string(kExecError));
    EXPECT_TRUE(win16_test::launches().empty());
    EXPECT_TRUE(sb.list("TMP").empty());
}

// End to end: the shipped cut-here filter loaded in the dialog, Apply Filter on three news parts
// run by the real segment filter under the console host, then UUDecode of its output by the real
// uudecoder; the file that comes out is the one that was posted.
TEST_F(ShellFilter, ApplyFilterThenUUDecode) {
    for (const char *p : {"filter", "ekh", "ovcon"})
        if (!fs::exists(ovtest::bin_dir() / p)) GTEST_SKIP() << p << " not built";
    fs::create_directories(sb.host("OVARINE"));
    for (const char *p : {"filter", "ekh"}) fs::copy_file(ovtest::bin_dir() / p, sb.host(std::string("OVARINE\\") + p));
    fs::create_directories(sb.host("OUT"));
    std::vector<std::string> parts;
    for (int i = 1; i <= 3; ++i) {
        std::string s = "cuthere-" + std::to_string(i) + ".txt";
        sb.write("NEWS\\" + s, slurp(fs::path(FILTER_SAMPLES) / s));
        parts.push_back("C:\\NEWS\\" + s);
    }
    const std::string payload = slurp(fs::path(FILTER_SAMPLES) / "payload.bin");

    // Waits for a file a module writes: present and no longer growing.
    auto settled = [this](const std::string &rel) {
        std::string last = "<none>";
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!sb.exists(rel)) continue;
            std::string now = sb.read(rel);
            if (!now.empty() && now == last) return true;
            last = now;
        }
        return false;
    };

    auto really = [this](std::vector<std::function<void()>> steps, const char *label) {
        run_shell({[this, steps] {
                      run->run_programs = true;
                      snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
                      iQuickTermination = 1;  // the console windows close when the modules end
                      iConfirmOverwrites = 0;
                      for (const auto &s : steps) s();
                  }},
                  "", label);
    };

    files = {FILTER_FILES "/cuthere.flt", parts[0], parts[1], parts[2], "", "C:\\OUT\\DATA.UUE"};
    editors.push_back([](Opened &o) {
        win16_test::press(o.hwnd, IDC_LOADFILTER);
        win16_test::save_picture(o, test_name() + "-loaded-dialog-1400");
        win16_test::press(o.hwnd, IDOK);
    });
    really({[] { win16_test::command(IDM_APPLYFILTER); }}, "filter");
    ASSERT_EQ(win16_test::launches().size(), 1u);
    EXPECT_GT(win16_test::launches()[0].result, 31u);
    ASSERT_TRUE(settled("OUT\\DATA.UUE")) << "the segment filter wrote nothing";
    std::string uue = sb.read("OUT\\DATA.UUE");
    EXPECT_EQ(uue.find("CUT HERE"), std::string::npos) << uue;
    EXPECT_EQ(uue.rfind("begin 644 data.bin\r\n", 0), 0u) << uue;

    files = {"C:\\OUT\\DATA.UUE", "C:\\OUT\\DATA.BIN"};
    really({[] { win16_test::command(IDM_UUDECODE); }}, "ekh");
    ASSERT_EQ(win16_test::launches().size(), 1u);
    ASSERT_TRUE(settled("OUT\\DATA.BIN")) << "the uudecoder wrote nothing";
    EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == payload) << "the decoded file differs";
    if (ovtest::have_program("uudecode")) {
        EXPECT_EQ(ovtest::run_host("uudecode -o gnu.bin OUT/DATA.UUE", sb.c()), 0);
        EXPECT_TRUE(sb.read("gnu.bin") == payload) << "GNU uudecode gave other bytes";
    }
}
