// The DDEML client and the Program Manager stand-in: conversations, execute transactions, the
// desktop entries written for groups and items, and command strings that must not be carried out.
#include "tests/support/sandbox.h"
#include "win16/ddeml.h"
#include "win16/ddeseam.h"
#include "win16/testseam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Transaction types the callback received, in order. It is a global because a DDEML callback gets
// no pointer to the test, and the fixture clears it before each test.
std::vector<UINT> g_notices;

// Records the type and answers null, which hands no data back.
HDDEDATA CALLBACK Notice(UINT uType, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    g_notices.push_back(uType);
    return nullptr;
}

// A file that cannot be opened reads as an empty string, so a missing desktop entry shows up as a
// failed comparison.
std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class Dde : public ::testing::Test {
protected:
    // The stage flags and the execute log live outside the fixture, so they are reset before
    // DdeInitialize. EXPECT is used because gtest's fatal assertions cannot stand in a
    // constructor.
    Dde() {
        win16_test::dde_reset();
        g_notices.clear();
        EXPECT_EQ(DdeInitialize(&inst, Notice, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    // The second reset drops flags such as no_server that a test staged, so they do not reach the
    // next one.
    ~Dde() override {
        DdeUninitialize(inst);
        win16_test::dde_reset();
    }

    // Answers null when the connection is refused. The string handles are freed on both outcomes,
    // as the conversation does not need them once DdeConnect has returned.
    HCONV connect(const char *service = "PROGMAN", const char *topic = "PROGMAN") {
        HSZ s = DdeCreateStringHandle(inst, service, CP_WINANSI);
        HSZ t = DdeCreateStringHandle(inst, topic, CP_WINANSI);
        HCONV c = DdeConnect(inst, s, t, nullptr);
        DdeFreeStringHandle(inst, s);
        DdeFreeStringHandle(inst, t);
        return c;
    }
    // One execute through a data handle, as a client of the Program Manager sends it.
    bool execute(HCONV c, const std::string &cmd) {
        // The size counts the closing NUL, so even the empty command travels as one byte.
        HDDEDATA d = DdeCreateDataHandle(inst, reinterpret_cast<const BYTE *>(cmd.c_str()),
                                         static_cast<DWORD>(cmd.size() + 1), 0, nullptr, CF_TEXT, 0);
        DWORD result = 0;
        // The length 0xFFFFFFFF tells DDEML that the first argument is a data handle and not a
        // pointer to bytes. Success takes both a non-null return and DDE_FACK in the result.
        return DdeClientTransaction(reinterpret_cast<const BYTE *>(d), 0xFFFFFFFF, c, nullptr, 0, XTYP_EXECUTE, 1000,
                                    &result) != nullptr &&
               result == DDE_FACK;
    }
    // Needs XDG_DATA_HOME to be set, since a path cannot be made from a null pointer.
    fs::path menu() const { return fs::path(getenv("XDG_DATA_HOME")) / "applications" / "ovarine"; }

    // As a member it is built before the constructor's body runs DdeInitialize and is destroyed
    // after the destructor's body.
    ovtest::Sandbox sb;
    DWORD inst = 0;
};

TEST_F(Dde, OnlyTheProgramManagerAnswers) {
    EXPECT_NE(connect(), nullptr);
    // Service and topic match without regard to letter case.
    EXPECT_NE(connect("progman", "Progman"), nullptr);
    // One pair has the wrong topic and the other the wrong service, so both names must be
    // compared.
    for (auto [service, topic] : {std::pair{"PROGMAN", "GROUPS"}, std::pair{"WINWORD", "PROGMAN"}}) {
        EXPECT_EQ(connect(service, topic), nullptr) << service;
        EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_CONV_ESTABLISHED);
    }
    win16_test::dde_stage().no_server = true;
    EXPECT_EQ(connect(), nullptr);
    // A separate instance id keeps inst intact for the DdeUninitialize in the destructor.
    DWORD second = 0;
    win16_test::dde_stage().init_fails = true;
    EXPECT_NE(DdeInitialize(&second, Notice, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
}

TEST_F(Dde, GroupAndItemBecomeDesktopEntries) {
    sb.write("APPS\\OVARINE.EXE", "program");
    HCONV c = connect();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(execute(c, "[CreateGroup(Ovarine)]"));
    EXPECT_TRUE(execute(c, "[AddItem(C:\\APPS\\OVARINE.EXE,Ovarine)]"));
    // Several commands in one string; a quoted name with a comma; the name from the program.
    EXPECT_TRUE(execute(c, " [CreateGroup( \"Tools, Misc\" )]\r\n[AddItem(C:\\APPS\\OVARINE.EXE C:\\IN.TXT)] "));
    EXPECT_TRUE(DdeDisconnect(c));

    std::string host = sb.host("APPS\\OVARINE.EXE").string();
    std::string entry = slurp(menu() / "Ovarine" / "Ovarine.desktop");
    // A file opened with the item arrives as the program's command line, one file a start.
    EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=Ovarine\nExec=\"" + host +
                         "\" %f\nPath=" + fs::path(host).parent_path().string() + "\nTerminal=false\n");
    std::string tool = slurp(menu() / "Tools, Misc" / "OVARINE.desktop");
    EXPECT_NE(tool.find("Exec=\"" + host + "\" \"C:\\\\\\\\IN.TXT\" %f\n"), std::string::npos)
        << tool;  // escaped in Exec, then doubled in the file

    // Each group is a submenu of the desktop's menu: its directory entry and its menu file.
    fs::path data = getenv("XDG_DATA_HOME"), config = getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(slurp(data / "desktop-directories" / "ovarine-Tools, Misc.directory"),
              "[Desktop Entry]\nType=Directory\nName=Tools, Misc\n");
    std::string menu_file = slurp(config / "menus" / "applications-merged" / "ovarine-Ovarine.menu");
    for (const char *line : {"<Name>Ovarine</Name>", "<Directory>ovarine-Ovarine.directory</Directory>",
                             "<Filename>ovarine-Ovarine-Ovarine.desktop</Filename>"})
        EXPECT_NE(menu_file.find(line), std::string::npos) << line << "\n" << menu_file;

    std::vector<std::string> sent;
    for (const auto &e : win16_test::dde_executes()) sent.push_back(e.command);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "[AddItem(C:\\APPS\\OVARINE.EXE,Ovarine)]");
}

// Characters a shell or the desktop would read are quoted in Exec, not acted on.
TEST_F(Dde, ExecQuotesWhatALauncherWouldExpand) {
    sb.write("A$B\\P%1.EXE", "program");
    HCONV c = connect();
    ASSERT_TRUE(execute(c, "[CreateGroup(G)][AddItem(C:\\A$B\\P%1.EXE,`x`)]"));
    std::string host = sb.host("A$B\\P%1.EXE").string();
    std::string quoted;
    for (char ch : host) {
        if (ch == '$') quoted += "\\\\";  // \$ in the Exec line, its backslash doubled in the file
        if (ch == '%') quoted += '%';
        quoted += ch;
    }
    std::string entry = slurp(menu() / "G" / "`x`.desktop");
    EXPECT_NE(entry.find("Exec=\"" + quoted + "\" %f\n"), std::string::npos) << entry;
}

// An item and its group wear the icon of the program that adds them, written beside the entry.
TEST_F(Dde, ItemsWearTheProgramsIcon) {
    win16_test::Run run;  // the program's application
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(red)));
    sb.write("APPS\\OVARINE.EXE", "program");
    HCONV c = connect();
    ASSERT_TRUE(execute(c, "[CreateGroup(Ovarine)][AddItem(C:\\APPS\\OVARINE.EXE,Ovarine)]"));
    QApplication::setWindowIcon(QIcon());
    fs::path png = menu() / "Ovarine" / "Ovarine.png";
    EXPECT_NE(slurp(menu() / "Ovarine" / "Ovarine.desktop").find("\nIcon=" + png.string() + "\n"), std::string::npos);
    QImage got(QString::fromStdString(png.string()));
    EXPECT_EQ(got.size(), QSize(32, 32));
    EXPECT_EQ(got.pixelColor(5, 5), QColor(Qt::red));
    fs::path directory = fs::path(getenv("XDG_DATA_HOME")) / "desktop-directories" / "ovarine-Ovarine.directory";
    EXPECT_NE(slurp(directory).find("\nIcon="), std::string::npos) << slurp(directory);
}

TEST_F(Dde, CommandsThatAreNotCarriedOut) {
    const struct {
        const char *command;
    } kCases[] = {
        {""},
        {"CreateGroup(G)"},
        {"[CreateGroup(G)"},
        {"[CreateGroup(\"G)]"},
        {"[CreateGroup(G)]x"},
        {"[CreateGroup()]"},
        {"[DeleteEverything(G)]"},
        {"[ShowGroup(Nowhere,1)]"},
        {"[AddItem(C:\\P.EXE,P)]"},  // no group yet
        {"[CreateGroup(G)][AddItem()]"},
        {"[CreateGroup(G)][AddItem(Q:\\P.EXE,P)]"},  // no drive Q
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.command);
        HCONV h = connect();  // a new conversation has no current group
        EXPECT_FALSE(execute(h, c.command));
        // The refusal is an answer from the server, unlike the DMLERR_NO_CONV_ESTABLISHED of a
        // dead or missing conversation.
        EXPECT_EQ(DdeGetLastError(inst), DMLERR_NOTPROCESSED);
        DdeDisconnect(h);
    }
    // This holds for the strings whose CreateGroup is valid too: an execute counts as done just
    // when its whole string is carried out.
    for (const auto &e : win16_test::dde_executes()) EXPECT_FALSE(e.done) << e.command;
    EXPECT_FALSE(fs::exists(menu() / "G" / "P.desktop"));
}

// Names become one file-name component each: nothing is written outside the menu folder.
TEST_F(Dde, NamesStayInsideTheMenuFolder) {
    sb.write("P.EXE", "program");
    HCONV c = connect();
    // A slash and a leading dot each become an underscore: ../../escape gives _._.._escape, and
    // .hidden gives _hidden.
    ASSERT_TRUE(execute(c, "[CreateGroup(../../escape)][AddItem(C:\\P.EXE,../up)][AddItem(C:\\P.EXE,.hidden)]"));
    EXPECT_TRUE(fs::exists(menu() / "_._.._escape" / "_._up.desktop"));
    EXPECT_TRUE(fs::exists(menu() / "_._.._escape" / "_hidden.desktop"));
    // ShowGroup gets the raw name, so it must go through the same mapping as CreateGroup to find
    // the folder again.
    EXPECT_TRUE(execute(c, "[ShowGroup(../../escape,1)][AddItem(C:\\P.EXE,again)]"));
    EXPECT_TRUE(fs::exists(menu() / "_._.._escape" / "again.desktop"));
    // Two levels above the menu folder is where ../../escape would have landed had it been taken
    // as a path.
    EXPECT_FALSE(fs::exists(menu().parent_path().parent_path() / "escape"));
}

TEST_F(Dde, ServerDisconnectReachesTheCallback) {
    win16_test::dde_stage().disconnect_after = true;
    HCONV c = connect();
    // The execute is still acknowledged; the server leaves after it.
    EXPECT_TRUE(execute(c, "[CreateGroup(G)]"));
    EXPECT_EQ(g_notices, std::vector<UINT>{XTYP_DISCONNECT});
    EXPECT_FALSE(execute(c, "[CreateGroup(H)]"));
    EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_CONV_ESTABLISHED);
    // The refused second execute is not logged, as it had no conversation to travel on.
    EXPECT_EQ(win16_test::dde_executes().size(), 1u);
    EXPECT_FALSE(DdeDisconnect(c));
}

}  // namespace
