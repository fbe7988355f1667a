// The shell as users meet it, with the real module programs under the console host: every method
// encodes a file and decodes it back byte for byte, from the file dialogs or from the clipboard.
// The source lies in "My Files" and the results in other folders with blanks, all chosen as host
// paths the way the file dialog hands them over, so every name reaches the modules as its DOS
// short alias.
#include "shell_fixture.h"

#include <unistd.h>

#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace shelltest;
using win16_test::Kind;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// One thing the user does: a command and the files its dialogs take, in order (names below C:\,
// chosen as host paths).  Decode From Clipboard first puts the text of `clip` on the clipboard.
struct Act {
    WORD id;
    std::vector<std::string> files;
    const char *clip = nullptr;
};

// Commands that start a module; the rest run inside the shell.
bool starts_module(WORD id) { return (id >= IDM_UUENCODE && id <= IDM_BTOADECODE) || id == IDM_BINHEXDECODE; }

const char *program_of(WORD id) {
    switch (id) {
    case IDM_UUENCODE: return "ozt";
    case IDM_UUDECODE: return "ekh";
    case IDM_MIMEENCODE: return "mime";
    case IDM_MIMEDECODE: return "parvel";
    case IDM_SHIPENCODE: return "ship";
    case IDM_SHIPDECODE: return "tavrix";
    case IDM_BTOAENCODE: return "btoa";
    case IDM_BTOADECODE: return "fenx";
    case IDM_BINHEXDECODE: return "hoxl";
    }
    return nullptr;
}

const char kSource[] = "My Files\\DATA.BIN";
const char kHqx[] = "My Files\\DATA.HQX";
const char kBtoaNotice[] = "The BTOA/FENX Binary -> ASCII conversion\n";
const char kPrepared[] = "The contents of the clipboard have been prepared for decoding.";

struct Trip {
    const char *name;
    int32_t segment;            // lSegmentSize
    std::vector<int16_t *> on;  // options turned on (all others off but quick termination)
    bool binhex;                // the source is macutils binhex's text of the data (and a resource fork)
    std::vector<Act> acts;
    const char *proof;               // a file that shows the encoding went as meant ("" none)
    std::vector<std::string> boxes;  // the shell's boxes, by the start of their texts
    const char *out;                 // where the data comes back
};
void PrintTo(const Trip &t, std::ostream *os) { *os << t.name; }

const Trip kTrips[] = {
    {"UU",
     0,
     {},
     false,
     {{IDM_UUENCODE, {kSource, "Enc Files\\DATA.OZT"}}, {IDM_UUDECODE, {"Enc Files\\DATA.OZT", "Out Files\\DATA.BIN"}}},
     "Enc Files\\DATA.OZT",
     {},
     "Out Files\\DATA.BIN"},
    // 2000 bytes a segment: 32 lines a part, four parts; the uudecoder follows the include lines.
    {"UUSegmented",
     2000,
     {},
     false,
     {{IDM_UUENCODE, {kSource, "Enc Files\\DATA.OZT"}}, {IDM_UUDECODE, {"Enc Files\\DATA.UAA", "Out Files\\DATA.BIN"}}},
     "Enc Files\\DATA.UAD",
     {},
     "Out Files\\DATA.BIN"},
    // One message: choosing a .M name ends the asking at once.
    {"MIME",
     0,
     {},
     false,
     {{IDM_MIMEENCODE, {kSource, "Enc Files\\DATA.M"}}, {IDM_MIMEDECODE, {"Enc Files\\DATA.M"}}},
     "Enc Files\\DATA.M",
     {},
     "Enc Files\\DATA.BIN"},
    // A series of partial messages, found from its first file by Quick Find.
    {"MIMESeriesQuickFind",
     2000,
     {&iMIMEQF},
     false,
     {{IDM_MIMEENCODE, {kSource, "Enc Files\\DATA.M"}}, {IDM_MIMEDECODE, {"Enc Files\\DATA.01"}}},
     "Enc Files\\DATA.03",
     {},
     "Enc Files\\DATA.BIN"},
    {"SHIPQuickFind",
     2000,
     {&iSHIPQF},
     false,
     {{IDM_SHIPENCODE, {kSource, "Enc Files\\DATA.SHP"}},
      {IDM_SHIPDECODE, {"Enc Files\\part0001", "Out Files\\DATA.BIN"}}},
     "Enc Files\\part0004",
     {},
     "Out Files\\DATA.BIN"},
    {"BTOA",
     0,
     {},
     false,
     {{IDM_BTOAENCODE, {kSource, "Enc Files\\DATA.B2A"}},
      {IDM_BTOADECODE, {"Enc Files\\DATA.B2A", "Out Files\\DATA.BIN"}}},
     "Enc Files\\DATA.B2A",
     {},
     "Out Files\\DATA.BIN"},
    // The btoa encoder cannot segment (the notice says so): its text is split by the shell, joined
    // back from its second segment, and decoded.
    {"BTOASplitJoin",
     4096,
     {},
     false,
     {{IDM_BTOAENCODE, {kSource, "Enc Files\\DATA.B2A"}},
      {IDM_SPLIT, {"Enc Files\\DATA.B2A"}},
      {IDM_JOIN, {"Enc Files\\DATA.2", "Sent Files\\JOINED.B2A"}},
      {IDM_BTOADECODE, {"Sent Files\\JOINED.B2A", "Out Files\\DATA.BIN"}}},
     "Enc Files\\DATA.2",
     {kBtoaNotice},
     "Out Files\\DATA.BIN"},
    // Every option that changes the encoded text (full path, table block, fast mode, Unix line
    // ends), with overwrite confirmation on and nothing to overwrite.  With the full path the
    // include lines name the input's folder, so the parts are written beside the input.
    {"UUEveryOption",
     2000,
     {&iOZTFullPathSpecification, &iOZTUseTables, &iUnixLineTermination, &iConfirmOverwrites},
     false,
     {{IDM_UUENCODE, {kSource, "My Files\\DATA.OZT"}}, {IDM_UUDECODE, {"My Files\\DATA.UAA", "Out Files\\DATA.BIN"}}},
     "My Files\\DATA.UAE",
     {},
     "Out Files\\DATA.BIN"},
    {"MIMEUnixSeries",
     2000,
     {&iMIMEQF, &iUnixLineTermination, &iConfirmOverwrites},
     false,
     {{IDM_MIMEENCODE, {kSource, "Enc Files\\DATA.M"}}, {IDM_MIMEDECODE, {"Enc Files\\DATA.01"}}},
     "Enc Files\\DATA.03",
     {},
     "Enc Files\\DATA.BIN"},
    {"SHIPFastUnix",
     2000,
     {&iSHIPQF, &iSHIPFastMode, &iUnixLineTermination, &iConfirmOverwrites},
     false,
     {{IDM_SHIPENCODE, {kSource, "Enc Files\\DATA.SHP"}},
      {IDM_SHIPDECODE, {"Enc Files\\part0001", "Out Files\\DATA.BIN"}}},
     "Enc Files\\part0004",
     {},
     "Out Files\\DATA.BIN"},
    {"BTOAUnix",
     0,
     {&iUnixLineTermination, &iConfirmOverwrites},
     false,
     {{IDM_BTOAENCODE, {kSource, "Enc Files\\DATA.B2A"}},
      {IDM_BTOADECODE, {"Enc Files\\DATA.B2A", "Out Files\\DATA.BIN"}}},
     "Enc Files\\DATA.B2A",
     {},
     "Out Files\\DATA.BIN"},
    // The destination is cut at its last '.': the forks land in DATA.data and DATA.rsrc.
    {"BinHex", 0, {}, true, {{IDM_BINHEXDECODE, {kHqx, "Out Files\\DATA.BIN"}}}, "", {}, "Out Files\\DATA.data"},

    // Decode From Clipboard with the encoded text, then the decoder, which asks no source.
    {"UUFromClipboard",
     0,
     {},
     false,
     {{IDM_UUENCODE, {kSource, "Enc Files\\DATA.OZT"}},
      {IDM_CLIPBOARD, {}, "Enc Files\\DATA.OZT"},
      {IDM_UUDECODE, {"Out Files\\DATA.BIN"}}},
     "",
     {kPrepared},
     "Out Files\\DATA.BIN"},
    // The clipboard file is the one message; the decoder writes into the current folder, the one
    // of the last file dialog.
    {"MIMEFromClipboard",
     0,
     {},
     false,
     {{IDM_MIMEENCODE, {kSource, "Enc Files\\DATA.M"}}, {IDM_CLIPBOARD, {}, "Enc Files\\DATA.M"}, {IDM_MIMEDECODE, {}}},
     "",
     {kPrepared},
     "Enc Files\\DATA.BIN"},
    {"SHIPFromClipboard",
     0,
     {},
     false,
     {{IDM_SHIPENCODE, {kSource, "Enc Files\\DATA.SHP"}},
      {IDM_CLIPBOARD, {}, "Enc Files\\part0001"},
      {IDM_SHIPDECODE, {"Out Files\\DATA.BIN"}}},
     "",
     {kPrepared},
     "Out Files\\DATA.BIN"},
    {"BTOAFromClipboard",
     0,
     {},
     false,
     {{IDM_BTOAENCODE, {kSource, "Enc Files\\DATA.B2A"}},
      {IDM_CLIPBOARD, {}, "Enc Files\\DATA.B2A"},
      {IDM_BTOADECODE, {"Out Files\\DATA.BIN"}}},
     "",
     {kPrepared},
     "Out Files\\DATA.BIN"},
    {"BinHexFromClipboard",
     0,
     {},
     true,
     {{IDM_CLIPBOARD, {}, kHqx}, {IDM_BINHEXDECODE, {"Out Files\\DATA.BIN"}}},
     "",
     {kPrepared},
     "Out Files\\DATA.data"},
};

// A MacBinary-style header for macutils binhex: the name, type and creator, the fork lengths.
std::string mac_info(size_t dlen, size_t rlen) {
    std::string info(128, '\0');
    const std::string name = "DATA.BIN";
    info[1] = static_cast<char>(name.size());
    info.replace(2, name.size(), name);
    info.replace(65, 8, "BINAOVTS");
    for (int i = 0; i < 4; ++i) {
        info[83 + i] = static_cast<char>(dlen >> (24 - 8 * i));
        info[87 + i] = static_cast<char>(rlen >> (24 - 8 * i));
    }
    return info;
}

// Every file below the folder, for the message of a failure.
std::string tree(const fs::path &root) {
    std::string out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out += "  " + e.path().lexically_relative(root).string() + "\n";
    return out;
}

// The host file the user picks in the dialog for a name: the entry of its folder that matches
// ignoring case (the modules choose the case of what they write), else the name as given (a new
// file to save).
std::string pick(const fs::path &wanted) {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(wanted.parent_path(), ec))
        if (strcasecmp(e.path().filename().c_str(), wanted.filename().c_str()) == 0) return e.path().string();
    return wanted.string();
}

}  // namespace

class ShellEndToEnd : public ShellTest, public ::testing::WithParamInterface<Trip> {
protected:
    int logs = 0;
    std::string logged;  // what the console hosts logged, one run after the other

    // The module programs of the trip in C:\OVARINE; false when one is not built.
    bool install(const Trip &t, std::string &missing) {
        std::vector<std::string> need{"ovcon"};
        for (const Act &a : t.acts)
            if (starts_module(a.id)) need.push_back(program_of(a.id));
        fs::create_directories(sb.host("OVARINE"));
        for (const std::string &p : need) {
            if (!fs::exists(ovtest::bin_dir() / p)) {
                missing = p;
                return false;
            }
            fs::path link = sb.host("OVARINE\\" + p);
            if (p != "ovcon" && !fs::exists(link)) fs::create_symlink(ovtest::bin_dir() / p, link);
        }
        return true;
    }

    // The steps of one act: the command, and for a module the wait until its console host saw it
    // end, then what the host logged of it.
    void add_steps(const Act &a, std::vector<std::function<void()>> &steps) {
        std::string log = "LOG" + std::to_string(++logs);
        steps.push_back([this, &a, log] {
            files.assign(a.files.begin(), a.files.end());
            if (a.clip) win16_test::set_clipboard_text(slurp(pick(sb.host(a.clip))));
            setenv("OVCON_LOG", sb.host(log).c_str(), 1);
            win16_test::command(a.id);
        });
        if (!starts_module(a.id)) {
            steps.push_back([this, &a] { EXPECT_TRUE(files.empty()) << "command " << a.id << " left answers"; });
            return;
        }
        steps.push_back([this, &a, log] {
            EXPECT_TRUE(files.empty()) << "command " << a.id << " left answers";
            std::string text;
            for (int i = 0; i < 200; ++i) {
                text = sb.exists(log) ? sb.read(log) : "";
                if (text.find("\nended ") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            logged += text;
            SCOPED_TRACE(std::string(program_of(a.id)) + " logged:\n" + text);
            EXPECT_NE(text.find("\nended 0\n"), std::string::npos) << "did not end well";
            EXPECT_EQ(text.find("\nbox "), std::string::npos) << "showed a box";
        });
    }
};

TEST_P(ShellEndToEnd, GivesTheFileBack) {
    const Trip &t = GetParam();
    std::string missing;
    if (!install(t, missing)) GTEST_SKIP() << missing << " not built";
    if (t.binhex && !ovtest::have_program("binhex")) GTEST_SKIP() << "macutils binhex is not installed";

    const std::string data = ovtest::random_bytes(5000, 11);
    const std::string rsrc = "resource fork";
    for (const char *d : {"Enc Files", "Sent Files", "Out Files"}) fs::create_directories(sb.host(d));
    if (t.binhex) {
        sb.write("My Files\\t.info", mac_info(data.size(), rsrc.size()));
        sb.write("My Files\\t.data", data);
        sb.write("My Files\\t.rsrc", rsrc);
        ASSERT_EQ(ovtest::run_host("binhex t.info > DATA.HQX", sb.host("My Files")), 0);
    } else {
        sb.write(kSource, data);
    }

    // Every file dialog takes a host path, as the user's choice comes back from the dialog.
    answer = [this](win16_test::Opened &o) {
        if (!files.empty() && next_file(o)) o.file = pick(sb.host(o.file));
    };
    std::vector<std::function<void()>> steps{[this, &t] {
        run->run_programs = true;
        snprintf(gszServerPath, sizeof gszServerPath, "C:\\OVARINE\\");
        for (int16_t *f : {&iConfirmOverwrites, &iUnixLineTermination, &iOZTFullPathSpecification, &iOZTUseTables,
                           &iMIMEIncludeSubject, &iMIMEIncludeDescription, &iMIMESetContentType, &iSHIPFastMode,
                           &iAutoWizard, &iMIMEQF, &iSHIPQF})
            *f = 0;
        for (int16_t *f : t.on) *f = 1;
        iQuickTermination = 1;
        iShowMode = SW_HIDE;
        lSegmentSize = t.segment;
        setenv("OVCON_AUTOANSWER", "", 1);  // a module's box takes its safe answer, never waits
    }};
    for (const Act &a : t.acts) add_steps(a, steps);
    run_shell(steps);
    unsetenv("OVCON_LOG");
    unsetenv("OVCON_AUTOANSWER");

    std::vector<std::string> boxes;
    for (const win16_test::Opened &o : seen(Kind::Box)) boxes.push_back(o.text);
    ASSERT_EQ(boxes.size(), t.boxes.size()) << (boxes.empty() ? "" : boxes[0]);
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(t.boxes[i], 0), 0u) << boxes[i];
    for (const win16_test::Launch &l : win16_test::launches()) EXPECT_GT(l.result, 31u) << l.cmdline;
    // The names reached the modules as short aliases (a blank would split a name in the command
    // file): what they printed of their files holds no long folder name.
    EXPECT_EQ(logged.find(" Files"), std::string::npos) << logged;
    if (*t.proof) {
        EXPECT_TRUE(fs::exists(pick(sb.host(t.proof)))) << t.proof << " missing; there are:\n" << tree(sb.c());
    }
    ASSERT_TRUE(fs::exists(pick(sb.host(t.out)))) << t.out << " missing; there are:\n" << tree(sb.c());
    EXPECT_TRUE(slurp(pick(sb.host(t.out))) == data) << t.out << " differs";
    if (t.binhex) {
        EXPECT_EQ(sb.read("Out Files\\DATA.rsrc"), rsrc);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ShellEndToEnd, ::testing::ValuesIn(kTrips),
                         [](const ::testing::TestParamInfo<Trip> &i) { return std::string(i.param.name); });
