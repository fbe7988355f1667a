// Installer mode: the shell started as C:\DIST\install.exe beside a distribution, the folder
// asked in dialog 1500, the files moved under their final names, the Program Manager commands
// and the first options file.
#include "tests/shell/shell_fixture.h"

#include "frame/modtable.h"
#include "tests/support/faults.h"
#include "win16/ddeseam.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

// A file's name in DIST and the name it must carry in the folder chosen. The tests create the
// `from` names, let the installer run and look for the `to` names.
struct Move {
    const char *from, *to;
};
// In the order the installer moves them: the system's files, the console host, the shell.
const Move kFiles[26] = {
    {"fenx.ex_", "fenx.exe"},         {"btoa.ex_", "btoa.exe"},         {"mime.ex_", "mime.exe"},
    {"parvel.ex_", "parvel.exe"},     {"ship.ex_", "ship.exe"},         {"tavrix.ex_", "tavrix.exe"},
    {"ozt.ex_", "ozt.exe"},           {"hoxl.ex_", "hoxl.exe"},         {"ekh.ex_", "ekh.exe"},
    {"filter.ex_", "filter.exe"},     {"ovarine.hl_", "ovarine.hlp"},   {"cuthere.fl_", "cuthere.flt"},
    {"cutlines.fl_", "cutlines.flt"}, {"dashes.fl_", "dashes.flt"},     {"equals.fl_", "equals.flt"},
    {"forward.fl_", "forward.flt"},   {"listfoot.fl_", "listfoot.flt"}, {"mailbody.fl_", "mailbody.flt"},
    {"mimeuu.fl_", "mimeuu.flt"},     {"sections.fl_", "sections.flt"}, {"sigdash.fl_", "sigdash.flt"},
    {"textpara.fl_", "textpara.flt"}, {"ovarine.txt", "ovarine.txt"},   {"readme.txt", "readme.txt"},
    {"ovcon.ex_", "ovcon.exe"},       {"install.exe", "ovarine.exe"},
};

const char kQuestion[] = "Do you want to create a\nprogram group for\nOvarine?";
const char kComplete[] = "The Ovarine installation is\ncomplete!  You may now use\nOvarine.";
const char kSameFolder[] = "Ovarine cannot be installed in\nthe same directory as the\ninstallation program.";
// After a failed move this box follows the one that names the cause.
const char kCannotContinue[] =
    "The installation cannot continue.\nPlease remove all installed files\nin the destination folder, correct\nthe "
    "problem, and try again.\nIf the problem persists, please\ncontact your supplier.";
const char kNotFull[] = "Please type the full name of the\nfolder, beginning with its drive,\nsuch as C:\\OVARINE.";
const char kGroupCommand[] = "[CreateGroup(Ovarine)]";
const char kNoComma[] =
    "The folder name cannot hold a comma\nor a closing parenthesis.  Please\nchoose another folder.";

// Each file holds its own distribution name, so a file moved to the wrong target shows up as wrong
// content. The end of file character 0x1A and the byte 0xFF at the end would expose a copy that
// treats the files as text.
std::string content(const char *name) { return std::string("contents of ") + name + "\r\n\x1a\xff"; }

class ShellInstall : public ShellTest {
protected:
    // The program path is what makes the shell start as the installer. It and the DDE record live
    // outside the fixture, so the destructor puts both back for the next test.
    ShellInstall() {
        win16_test::dde_reset();
        write_distribution();
        win16_test::set_program_path((sb.c() / "DIST" / "install.exe").string());
    }
    // The distribution beside the installer, in C:\DIST.
    void write_distribution() {
        // A finished installation takes these files out of DIST, so a test that installs several
        // times calls this again before each run.
        for (const Move &m : kFiles) {
            sb.write(std::string("DIST\\") + m.from, content(m.from));
            // The distribution's programs are runnable files, as scripts/dist.sh copies them.
            std::string from = m.from;
            // Matches the packed programs and install.exe itself, but not names such as
            // ovarine.hl_. The bit is added to the permissions already there; the first test
            // checks it again after the move.
            if (from.size() > 4 && (from.ends_with(".ex_") || from.ends_with(".exe")))
                fs::permissions(sb.host("DIST\\" + from), fs::perms::owner_exec, fs::perm_options::add);
        }
    }
    ~ShellInstall() override {
        win16_test::set_program_path("");
        win16_test::dde_reset();
    }

    // Types each folder in turn into dialog 1500 ("" cancels) and answers the group question.
    void install(std::deque<std::string> folders, int group = IDYES) {
        // The handler keeps its own copy of the queue and shortens it with each dialog, hence
        // `mutable`. It stays in `answer` until the next install() replaces it.
        answer = [this, folders, group](Opened &o) mutable {
            if (o.kind == Kind::Dialog && o.name == "1500") {
                // Read before the new text is set, so `shown` gets the folder the dialog proposed
                // and not the one typed here.
                for (const auto &c : o.controls)
                    if (c.id == IDC_INSTALL_PATH) shown.push_back(c.text);
                // An exhausted queue counts as "", which cancels. A refused folder that opens the
                // dialog again therefore cannot keep the test going for ever.
                std::string f = folders.empty() ? "" : folders.front();
                if (!folders.empty()) folders.pop_front();
                if (f.empty()) {
                    win16_test::press(o.hwnd, IDCANCEL);
                } else {
                    SetDlgItemText(o.hwnd, IDC_INSTALL_PATH, f.c_str());
                    win16_test::press(o.hwnd, IDOK);
                }
            } else if (o.kind == Kind::Box) {
                // Every box is noted, but only the group question gets `group`; the others keep
                // the answer they came with.
                boxes.push_back(o.text);
                if (o.text == kQuestion) o.answer = group;
            }
        };
        // No steps are needed: the installation runs from the start of the shell, driven by the
        // answers above.
        run_shell({});
    }

    // A missing file reads as "", so a test can check with one comparison that no options were
    // written.
    std::string options() const { return sb.exists("WINDOWS\\OVARINE.INI") ? sb.read("WINDOWS\\OVARINE.INI") : ""; }
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        // The mark on a refused command makes a comparison with the plain text fail, so such a
        // comparison also proves that the command was accepted.
        for (const auto &e : win16_test::dde_executes()) out.push_back(e.command + (e.done ? "" : " (refused)"));
        return out;
    }

    // Grows over all install() calls of a test; a test that loops clears it before each case.
    std::vector<std::string> boxes;
    std::vector<std::string> shown;  // the folder field as each dialog opened
};

TEST_F(ShellInstall, MovesRenamesMakesTheGroupAndWritesOptions) {
    install({"C:\\OVARINE"});
    for (const Move &m : kFiles) {
        EXPECT_FALSE(sb.exists(std::string("DIST\\") + m.from)) << m.from;
        // Stops the test at a missing target, before its content is read.
        ASSERT_TRUE(sb.exists(std::string("OVARINE\\") + m.to)) << m.to;
        EXPECT_EQ(sb.read(std::string("OVARINE\\") + m.to), content(m.from)) << m.to;
    }
    EXPECT_EQ(sb.list("OVARINE").size(), 26u);  // the folder probe is gone
    struct stat st {};
    // ozt.ex_ was given the execute bit and ovarine.hl_ was not. Checking one of each tells a bit
    // that follows the kind of file from one set on everything.
    ASSERT_EQ(stat(sb.host("OVARINE\\ozt.exe").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "a moved program runs";
    ASSERT_EQ(stat(sb.host("OVARINE\\ovarine.hlp").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IXUSR) << "only programs run";

    // The group has to exist before an item can go into it, so the order counts. The item's path
    // is in capitals, while the file itself is looked for as ovarine.exe.
    EXPECT_EQ(commands(), (std::vector<std::string>{kGroupCommand, "[AddItem(C:\\OVARINE\\OVARINE.EXE,Ovarine)]"}));
    // The desktop entry: the shell with a file opened with it as its command line, the shell's
    // picture as its icon; the group a submenu of its own.
    auto slurp = [](const fs::path &p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    // Both XDG variables used here have to be set, as the paths are built directly from them.
    fs::path data = getenv("XDG_DATA_HOME"), group = data / "applications/ovarine/Ovarine";
    std::string desktop = slurp(group / "Ovarine.desktop");
    fs::path icon = group / "Ovarine.png";
    // Compared as a whole, so an added or reordered key fails. The program's path is quoted
    // because it may hold blanks, and %f stands for the one file opened with it.
    EXPECT_EQ(desktop, "[Desktop Entry]\nType=Application\nName=Ovarine\nIcon=" + icon.string() + "\nExec=\"" +
                           sb.host("OVARINE\\ovarine.exe").string() + "\" %f\nPath=" + sb.host("OVARINE").string() +
                           "\nTerminal=false\n");
    QImage picture(QString::fromStdString(icon.string()));
    EXPECT_EQ(picture.size(), QSize(32, 32));
    // Both pictures are brought to one pixel format first, since QImage counts images of different
    // formats as unequal.
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_ARGB32) ==
                QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32))
        << "the shell's own icon";
    std::string directory = slurp(data / "desktop-directories/ovarine-Ovarine.directory");
    // A search from position 0 for a match at 0 means "begins with"; the icon's path after it is
    // left open.
    EXPECT_EQ(directory.rfind("[Desktop Entry]\nType=Directory\nName=Ovarine\nIcon=", 0), 0u) << directory;
    std::string menu = slurp(fs::path(getenv("XDG_CONFIG_HOME")) / "menus/applications-merged/ovarine-Ovarine.menu");
    // A menu names an entry by its path below applications with the slashes turned into hyphens:
    // ovarine/Ovarine/Ovarine.desktop becomes ovarine-Ovarine-Ovarine.desktop.
    EXPECT_NE(menu.find("<Filename>ovarine-Ovarine-Ovarine.desktop</Filename>"), std::string::npos) << menu;

    EXPECT_NE(options().find("szServerPath = C:\\OVARINE\\\r\n"), std::string::npos) << options();
    EXPECT_NE(options().find("iAutoSaveOptions = YES\r\n"), std::string::npos);
    EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, kComplete}));
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\OVARINE"}));
    // The installer ends without leaving a main window behind.
    EXPECT_FALSE(IsWindow(win16_test::main_window()));
}

// The folder typed, the folder the installer uses; no group, so no command is sent.
TEST_F(ShellInstall, FolderTextBecomesTheModuleFolder) {
    // `folder` is the text expected in the options file, in capitals and with one backslash at its
    // end; `rel` is where the files lie below C:\. They differ for MY PROGS: the files are under
    // the long name, the options hold MYPROG~1.
    const struct {
        const char *typed, *folder, *rel;
    } kCases[] = {
        {"C:\\OVARINE\\", "C:\\OVARINE\\", "OVARINE"},
        {"c:\\tools\\ovarine", "C:\\TOOLS\\OVARINE\\", "TOOLS\\OVARINE"},
        {"C:\\\\APPS\\\\OV", "C:\\APPS\\OV\\", "APPS\\OV"},
        {"C:", "C:\\", ""},
        // A blank cannot travel in a command line or the options file: the folder's short alias.
        {"C:\\MY PROGS\\OVARINE", "C:\\MYPROG~1\\OVARINE\\", "MY PROGS\\OVARINE"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        write_distribution();
        install({c.typed}, IDNO);
        // For "C:" `rel` is empty and no backslash may precede the name, so the file is sought as
        // readme.txt; otherwise as, say, OVARINE\readme.txt.
        EXPECT_EQ(sb.read(std::string(c.rel) + (c.rel[0] ? "\\" : "") + "readme.txt"), content("readme.txt"));
        EXPECT_NE(options().find(std::string("szServerPath = ") + c.folder + "\r\n"), std::string::npos) << options();
        EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, kComplete}));
        EXPECT_TRUE(commands().empty());
    }
}

// The installer's own folder spelled another way is the same folder: moving ovarine.txt onto
// itself would empty it.
TEST_F(ShellInstall, RefusedFoldersAskAgainAndCancelMovesNothing) {
    // Four spellings of the installer's folder, two texts without a drive, and two names with
    // characters that separate or end the arguments of a command such as [AddItem(path,name)]. The
    // blank is " " because "" would cancel.
    install({"C:\\DIST", "c:\\dist\\", "C:\\DIST\\.", "C:\\TMP\\..\\DIST", "OVARINE", " ", "C:\\A,B", "C:\\A)B"});
    EXPECT_EQ(boxes, (std::vector<std::string>{kSameFolder, kSameFolder, kSameFolder, kSameFolder, kNotFull, kNotFull,
                                               kNoComma, kNoComma}));
    // Eight refusals and the dialog that is cancelled make nine openings, each proposing the
    // default folder again.
    EXPECT_EQ(shown, std::vector<std::string>(9, "C:\\OVARINE")) << "each dialog starts afresh";
    EXPECT_FALSE(sb.exists("A,B"));
    // The count rules out extra files, such as a leftover probe; the loop below checks that the 26
    // are unchanged.
    EXPECT_EQ(sb.list("DIST").size(), 26u);
    for (const Move &m : kFiles) EXPECT_EQ(sb.read(std::string("DIST\\") + m.from), content(m.from)) << m.from;
    EXPECT_FALSE(sb.exists("OVARINE"));
    EXPECT_EQ(options(), "");
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(IsWindow(win16_test::main_window()));
}

// Centred on the screen like every shell dialog, its buttons on the screen.
TEST_F(ShellInstall, PictureOfTheDialog) {
    RECT at{}, screen{};
    // Replaces the usual answers. The position is taken before the button is pressed, while the
    // dialog still exists.
    answer = [&](Opened &o) {
        GetWindowRect(o.hwnd, &at);
        GetWindowRect(GetDesktopWindow(), &screen);
        win16_test::press(o.hwnd, IDCANCEL);
    };
    run_shell({});
    EXPECT_GE(at.left, 0);
    EXPECT_GE(at.top, 0);
    EXPECT_LE(at.right, screen.right);
    EXPECT_LE(at.bottom, screen.bottom);
    // The middle of the dialog may lie up to 20 pixels from the middle of the screen in each
    // direction.
    EXPECT_NEAR((at.left + at.right) / 2, screen.right / 2, 20);
    EXPECT_NEAR((at.top + at.bottom) / 2, screen.bottom / 2, 20);
    ASSERT_EQ(seen(Kind::Dialog).size(), 1u);
    EXPECT_EQ(seen(Kind::Dialog)[0].title, "Ovarine Installation");
    fs::path png =
        fs::path(getenv("OVARINE_SCREENS") ? getenv("OVARINE_SCREENS") : "") / (test_name() + "-1-dialog-1500.png");
    // The picture is looked for only when a folder for pictures is set; without the variable `png`
    // is just a relative name and is not used.
    if (getenv("OVARINE_SCREENS")) {
        EXPECT_TRUE(fs::exists(png)) << png;
    }
}

// A move that fails ends the installation: the files before it are in place, the rest stay.
TEST_F(ShellInstall, FailedMoveStopsTheInstallation) {
    const struct {
        const char *name;
        const char *folder;
        std::string block;  // a file where the installer needs a folder
        const char *missing;
        const char *full;  // a target on a full drive, there from an earlier installation
        // How many entries at the front of kFiles were moved before the failure. tavrix.ex_ has
        // index 5, so the five before it are in place.
        size_t moved;
        std::string message;
    } kCases[] = {
        {"missing sixth file", "C:\\OVARINE", "", "tavrix.ex_", nullptr, 5,
         "Install Error!  The source file could\nnot be opened:\nC:\\DIST\\tavrix.ex_"},
        {"folder cannot be made", "C:\\BLOCK\\SUB", "BLOCK", nullptr, nullptr, 0,
         "Install Error!  The destination file could\nnot be opened:\nC:\\BLOCK\\SUB\\fenx.exe"},
        {"full drive", "C:\\FULL", "", nullptr, "fenx.exe", 0, "Install Error!  The destination drive may\nbe full."},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ovtest::SmallDisk> disk;
        if (c.full) {
            // Skipping three characters drops the drive: C:\FULL becomes FULL. The disk belongs to
            // this pass of the loop and is released at its end.
            disk = std::make_unique<ovtest::SmallDisk>(sb.host(c.folder + 3), 64 * 1024);
            // Only this case is passed over where no small disk can be mounted; the others still
            // count.
            if (!disk->ok()) continue;
        }
        boxes.clear();
        write_distribution();
        if (!c.block.empty()) sb.write(c.block, "a file");
        // Has to follow write_distribution(), which would put the file back.
        if (c.missing) fs::remove(sb.host(std::string("DIST\\") + c.missing));
        const std::string earlier = "an earlier fenx";
        if (c.full) {
            sb.write(std::string(c.folder + 3) + "\\" + c.full, earlier);
            // The earlier file is written first, while there is still room for it; then the rest
            // of the disk is filled.
            fill_up(sb.host(c.folder + 3));
        }
        install({c.folder});
        // The exact list also shows that the group question is never asked after a failed move.
        EXPECT_EQ(boxes, (std::vector<std::string>{c.message, kCannotContinue}));
        std::string rel = std::string(c.folder + 3);
        for (size_t i = 0; i < 26; ++i) {
            bool moved = i < c.moved;
            // The test itself removed this source, so neither its absence from DIST nor its target
            // says anything about the installer.
            if (c.missing && std::string(kFiles[i].from) == c.missing) continue;
            EXPECT_EQ(sb.exists(std::string("DIST\\") + kFiles[i].from), !moved) << kFiles[i].from;
            // This target was there before the run, so its existence proves nothing; its content
            // must be the earlier one.
            if (c.full && std::string(kFiles[i].to) == c.full) {
                EXPECT_EQ(sb.read(rel + "\\" + kFiles[i].to), earlier);  // whole, as it was
                continue;
            }
            EXPECT_EQ(sb.exists(rel + "\\" + kFiles[i].to), moved) << kFiles[i].to;
        }
        if (c.full) {
            // Nothing but the filler and the old file may remain, so a partly written or temporary
            // copy would fail here.
            EXPECT_EQ(sb.list(rel), (std::vector<std::string>{"FILLER", c.full}));
        }
        EXPECT_EQ(options(), "");
        EXPECT_TRUE(commands().empty());
    }
}

// The Program Manager's part can fail; the installation still completes.
TEST_F(ShellInstall, GroupFailuresAreWarnings) {
    const struct {
        const char *name;
        win16_test::DdeStage stage;
        const char *warning;
        // The commands that got through before the failure. With the connection lost after the
        // group command, the item command is not sent.
        std::vector<std::string> sent;
    } kCases[] = {
        {"no DDE",
         {true, false, false},
         "The program manager group for Ovarine\ncannot be created due to an unexpected\nerror.  You will be required "
         "to "
         "create\nit manually.",
         {}},
        {"no Program Manager",
         {false, true, false},
         "There was an error while\nattempting to create the\nOvarine program group.",
         {}},
        {"disconnected", {false, false, true}, "The server forced a premature disconnection!", {kGroupCommand}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        win16_test::dde_reset();
        // Set after the reset, so that the failure staged here is the one in force during the run.
        win16_test::dde_stage() = c.stage;
        write_distribution();
        install({"C:\\OVARINE"});
        // The warning stands between the question and the final message, and kCannotContinue does
        // not appear.
        EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, c.warning, kComplete}));
        EXPECT_EQ(commands(), c.sent);
        EXPECT_NE(options().find("szServerPath = C:\\OVARINE\\\r\n"), std::string::npos);
    }
}

// scripts/dist.sh packs what the build made: every program of the module table as it was built,
// and just the files the installer moves, none missing, none left behind.
TEST_F(ShellInstall, TheDistributionHoldsTheModuleTableAndWhatIsMoved) {
    fs::remove_all(sb.host("DIST"));
    std::string made;
    // The script's output is kept in `made` and shown if it ends with an error.
    ASSERT_EQ(ovtest::run_host(std::string(OVARINE_SOURCE "/scripts/dist.sh '") + OVARINE_BUILD + "' '" +
                                   sb.host("DIST").string() + "'",
                               {}, &made),
              0)
        << made;
    auto slurp = [](const fs::path &p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    for (int i = 0; i < MODULE_COUNT; ++i) {
        std::string program = module_table[i].program;  // "ozt.exe"
        // Cuts the four characters of ".exe": "ozt.exe" gives "ozt", the name in the build folder,
        // and "ozt.ex_", the packed name.
        std::string built = program.substr(0, program.size() - 4), packed = built + ".ex_";
        ASSERT_TRUE(sb.exists("DIST\\" + packed)) << packed;
        EXPECT_TRUE(slurp(sb.host("DIST\\" + packed)) == slurp(ovtest::bin_dir() / built)) << packed;
    }
    std::vector<std::string> moved;
    for (const Move &m : kFiles) moved.push_back(m.from);
    // kFiles is in moving order, so its names are sorted before they are compared with the
    // folder's list.
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(sb.list("DIST"), moved);

    install({"C:\\OVARINE"}, IDNO);
    EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, kComplete}));
    // Even install.exe is gone, as it is moved last and becomes ovarine.exe.
    EXPECT_EQ(sb.list("DIST"), std::vector<std::string>{});
    // Ties the two tables together: each program the module table names must be among the targets
    // of the moves.
    for (int i = 0; i < MODULE_COUNT; ++i)
        EXPECT_TRUE(sb.exists(std::string("OVARINE\\") + module_table[i].program)) << module_table[i].program;
}

}  // namespace
