// ekh as the shell runs it, and round trips through ozt.
#include "uu_test.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <ostream>
#include <vector>

using namespace uutest;
using ovtest::RunResult;
namespace fs = std::filesystem;

namespace {

// Every file below the sandbox root, to show that a run wrote nothing it should not.
std::set<std::string> all_files(const ovtest::Sandbox &sb) {
    std::set<std::string> names;
    for (auto &e : fs::recursive_directory_iterator(sb.root()))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), sb.root()).string());
    return names;
}

// A command file the shell never writes: the command line alone, without the final number, so
// that no output name is given and the begin line names the output.
RunResult run_ekh_without_output(const ovtest::Sandbox &sb, const std::string &input, const std::string &cwd) {
    sb.write("TMP\\vrl50.$$$", crlf(ovtest::module_path("ekh.exe") + " " + input + "\n"));
    return sb.run("ekh", {"C:\\TMP\\vrl50.$$$"}, "", cwd);
}

// ---- round trips ----

struct RoundTrip {
    const char *opts;
    size_t bytes;
};
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << '"' << c.opts << "\" " << c.bytes; }

class UuRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(UuRoundTrip, EkhGivesBackWhatOztWrote) {
    const RoundTrip &c = GetParam();
    UuSandbox sb;
    std::string data = ovtest::random_bytes(c.bytes, static_cast<unsigned>(c.bytes));
    sb.write("IN\\DATA.BIN", data);
    RunResult r = sb.run_module("ozt", ozt_line(c.opts, "C:\\IN\\DATA.BIN", "C:\\ENC\\DATA"));
    ASSERT_EQ(r.status, 0) << r.err;
    bool parts = std::string(c.opts).find("-s") != std::string::npos;
    std::string first = parts ? "C:\\ENC\\DATA.uaa" : "C:\\ENC\\DATA.ozt";
    r = sb.run_module("ekh", ekh_line("", first, "C:\\OUT\\DATA.BIN"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read("OUT\\DATA.BIN"), data);
}

INSTANTIATE_TEST_SUITE_P(UuCases, UuRoundTrip,
                         testing::Values(RoundTrip{"", 0}, RoundTrip{"", 1}, RoundTrip{"", 2}, RoundTrip{"", 44},
                                         RoundTrip{"-t", 45}, RoundTrip{"-u", 46}, RoundTrip{"-t -u", 100000},
                                         RoundTrip{"", 300000}, RoundTrip{"-s10", 5000}, RoundTrip{"-t -u -s7", 5000},
                                         RoundTrip{"-s0", 40 * 45}));

TEST(UuDecode, ConsoleLinesAcrossParts) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(300, 9));
    ASSERT_EQ(sb.run_module("ozt", ozt_line("-s10", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
    RunResult r = sb.run_module("ekh", ekh_line("-c --quicktermination", "C:\\ENC\\A.uaa", "C:\\OUT\\a.bin"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "* Overwrite Confirmation Enabled\n\n"
              "Writing:  C:\\OUT\\A.BIN\n"
              "Reading:  C:\\ENC\\A.UAA\n"
              "Reading:  C:\\ENC\\A.UAB\n");
    EXPECT_EQ(r.err, "[quit 0]\n");
    EXPECT_EQ(sb.read("OUT\\a.bin"), ovtest::random_bytes(300, 9));
    EXPECT_TRUE(sb.list("TMP").empty());
}

TEST(UuDecode, UsageAndFrameFailures) {
    UuSandbox sb;
    // A command file with nothing at all after the module path and no number.
    sb.write("TMP\\vrl7.$$$", ovtest::module_path("ekh.exe") + "\r\n");
    RunResult r = sb.run("ekh", {"C:\\TMP\\vrl7.$$$"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "Usage:  ekh [options] input [output]\n"
              "Options:  c        = Overwrite Confirmation\n\n");

    r = sb.run("ekh", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(box(
                  "EKH", "This is an Ovarine module.  It can\nonly be executed by the Ovarine\nshell (OVARINE.EXE).")),
              std::string::npos);

    r = sb.run("ekh", {"C:\\TMP\\none.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(box("EKH", "The temporary command file could\nnot be opened for processing.")),
              std::string::npos);

    r = sb.run_module("ekh", ekh_line("", "C:\\IN\\NONE.UUE", "C:\\OUT\\X"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(box("EKH", "Unable to open input file.")), std::string::npos);
}

// ---- what the decoder accepts beyond what the encoder writes ----

struct AcceptCase {
    const char *name;
    std::string text;   // the input file, LF line ends
    std::string bytes;  // the decoded file
};
void PrintTo(const AcceptCase &c, std::ostream *os) { *os << c.name; }

class UuDecodeAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(UuDecodeAccepts, Decodes) {
    UuSandbox sb;
    sb.write("IN\\A.UUE", GetParam().text);
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\A.UUE", "C:\\OUT\\A.BIN"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read("OUT\\A.BIN"), GetParam().bytes);
}

// The default alphabet moved up by one ("!" for 0 ... "`" for 63): "end" keeps no value.
std::string shifted_table() {
    std::string t = "table\n";
    for (int i = 0x21; i < 0x41; ++i) t += static_cast<char>(i);
    t += "\n";
    for (int i = 0x41; i < 0x61; ++i) t += static_cast<char>(i);
    return t + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    UuCases, UuDecodeAccepts,
    testing::Values(
        AcceptCase{"CrLfLines", crlf("begin 644 A\n#0V%Tz\n y\nend\n"), "Cat"},
        AcceptCase{"NoCheckCharacters", "begin 644 A\n#0V%T\n`\nend\n", "Cat"},
        AcceptCase{"TrailingBlanksLost", "begin 644 A\n#00\n \nend\n", std::string("A\0\0", 3)},
        AcceptCase{"GraveAndTilde", "begin 644 A\n#`~~~\nend\n", "\x03\xEF\xBE"},
        AcceptCase{"ShiftedTable", shifted_table() + "begin 644 A\n$1W&U\n!\nend\n", "Cat"},
        AcceptCase{
            "TableOverManyLines",
            "table\n" + shifted_table().substr(6, 10) + "\n" + shifted_table().substr(16) + "begin 644 A\n$1W&U\nend\n",
            "Cat"},
        // A line whose data holds characters without a value is text, not data: after a table
        // block the grave accent and the tilde have none, nor has a byte with the high bit set.
        AcceptCase{"UnmappedDataCharacters", table_block() + "begin 644 A\n#`~~~\n#0V%T\nend\n", "Cat"},
        AcceptCase{"HighBitDataCharacters", "begin 644 A\n#\xC1\xC1\xC1\xC1\n#0V%T\nend\n", "Cat"},
        // Everything from a line starting END up to the next line starting BEGIN is dropped.
        AcceptCase{"EndBeginSkip", "begin 644 A\n#0V%Tz\nEND of part\n#junk\nBEGIN next\n#0V%Ty\nend\n", "CatCat"},
        // A later part read on its own: the first line does not carry z, so nothing is checked.
        AcceptCase{"LaterPartAlone", "begin part b A.UAB\n#0V%Tq\n#0V%Tq\n x\nend\n", "CatCat"},
        // A long line is read in pieces; a piece without its line end loses its last character.
        AcceptCase{"LongLineInPieces", "begin 644 A\n#0V%T" + std::string(250, 'x') + "\nend\n", "Cat"},
        // With a table that gives "e" a value (here the xx alphabet) the end line is still the end.
        AcceptCase{"EndLineWhereETakesAValue",
                   "table\n+-0123456789ABCDEFGHIJKLMNOPQRST\nUVWXYZabcdefghijklmnopqrstuvwxyz\n"
                   "begin 644 A\n1Eq3o\n+\nend\n",
                   "Cat"},
        // Part files joined with the notes between them: a note whose characters are all in the
        // table still ends in a blank, which a line that lost its trailing blanks cannot.
        AcceptCase{"NotesBetweenJoinedParts",
                   "begin 644 A\n#0V%T\n\n_=_ \n_=_ Part 002 of 002 of file A\n_=_ \n-- \n\n#0V%T\n`\nend\n",
                   "CatCat"}),
    [](const testing::TestParamInfo<AcceptCase> &i) { return std::string(i.param.name); });

TEST(UuDecode, JoinedPartsInOneFile) {
    UuSandbox sb;
    std::string data = ovtest::random_bytes(2000, 11);
    sb.write("IN\\A.BIN", data);
    ASSERT_EQ(sb.run_module("ozt", ozt_line("-t -s10", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
    std::string joined;
    for (const std::string &name : sb.list("ENC")) joined += "From a posting\r\n" + sb.read("ENC\\" + name);
    sb.write("JOIN\\ALL.TXT", joined);
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\JOIN\\ALL.TXT", "C:\\OUT\\A.BIN"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read("OUT\\A.BIN"), data);
}

TEST(UuDecode, IncludeNameWithTwoExtensionsKeepsTheLast) {
    UuSandbox sb;
    sb.write("IN\\X.TAR.UAA", "begin 644 X.TAR\n#0V%Tz\ninclude x.tar.uab\n");
    sb.write("IN\\X.UAB", "begin part b x.tar.uab\n#0V%Ty\n x\nend\n");
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\X.TAR.UAA", "C:\\OUT\\X.TAR"));
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\X.UAB\n"), std::string::npos) << r.out;
    EXPECT_EQ(sb.read("OUT\\X.TAR"), "CatCat");
}

// ozt keeps the dots of its destination's name and of the input's folder in the names of its
// include lines; ekh finds the parts by those names.
TEST(UuDecode, SeriesWithDotsInItsNamesDecodes) {
    struct Case {
        const char *what;
        const char *opts;
        const char *input, *destination, *first_part;  // below C:
    } cases[] = {
        {"two dots in the destination", "-s10", "IN\\DATA.BIN", "ENC\\ARCHIVE.TAR.GZ", "ENC\\ARCHIVE.TAR.uaa"},
        {"a dotted folder, full paths", "-f -s10", "MY.DIR\\IN.BIN", "MY.DIR\\IN", "MY.DIR\\IN.uaa"},
        {"both, full paths", "-f -t -s12", "MY.DIR\\ARCHIVE.TAR.GZ", "MY.DIR\\ARCHIVE.TAR.GZ",
         "MY.DIR\\ARCHIVE.TAR.uaa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UuSandbox sb;
        std::string data = ovtest::random_bytes(1000, 13);
        sb.write(c.input, data);
        std::string in = std::string("C:\\") + c.input, dest = std::string("C:\\") + c.destination;
        ASSERT_EQ(sb.run_module("ozt", ozt_line(c.opts, in, dest)).status, 0);
        ASSERT_TRUE(sb.exists(c.first_part));
        RunResult r = sb.run_module("ekh", ekh_line("", std::string("C:\\") + c.first_part, "C:\\OUT\\R.BIN"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(sb.read("OUT\\R.BIN"), data);
    }
}

TEST(UuDecode, TwoFilesNamedByTheirBeginLines) {
    UuSandbox sb;
    sb.write("IN\\TWO.UUE", "begin 644 one.txt\n#0V%Tz\n y\nend\nbegin 644 two.txt\n\"1&\\ z\n y\nend\n");
    RunResult r = run_ekh_without_output(sb, "C:\\IN\\TWO.UUE", "OUT");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read("OUT\\one.txt"), "Cat");
    EXPECT_EQ(sb.read("OUT\\two.txt"), "Do");
}

struct SameOutputCase {
    const char *answers;
    std::string result;
};
void PrintTo(const SameOutputCase &c, std::ostream *os) { *os << c.answers; }

class UuDecodeSameOutput : public testing::TestWithParam<SameOutputCase> {};

// With an output name every encoded file goes to it; -c asks before the second replaces the first.
TEST_P(UuDecodeSameOutput, SecondReplacesFirst) {
    UuSandbox sb;
    sb.write("IN\\TWO.UUE", "begin 644 one.txt\n#0V%Tz\n y\nend\nbegin 644 two.txt\n\"1&\\ z\n y\nend\n");
    RunResult r = sb.run_module("ekh", ekh_line("-c", "C:\\IN\\TWO.UUE", "C:\\OUT\\R.BIN"), GetParam().answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("OUT\\R.BIN"), GetParam().result);
    EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"R.BIN"});
}

INSTANTIATE_TEST_SUITE_P(UuAnswers, UuDecodeSameOutput,
                         testing::Values(SameOutputCase{"yes", "Do"}, SameOutputCase{"no", "Cat"}));

// ---- names from the data stay in the current folder ----

struct SafeNameCase {
    const char *name;
    std::string begin_name;
    std::string written;  // below C:\OUT, the current folder; "" for none
    std::string message;
};
void PrintTo(const SafeNameCase &c, std::ostream *os) { *os << c.name; }

class UuDecodeSafeName : public testing::TestWithParam<SafeNameCase> {};

TEST_P(UuDecodeSafeName, KeepsOnlyTheFileNamePart) {
    const SafeNameCase &c = GetParam();
    UuSandbox sb;
    std::string name = c.begin_name;
    if (name.find("@ROOT@") != std::string::npos) name.replace(name.find("@ROOT@"), 6, "Z:" + sb.root().string());
    sb.write("IN\\A.UUE", "begin 644 " + name + "\n#0V%Tz\n y\nend\n");
    sb.write("OUT\\keep", "");
    std::set<std::string> before = all_files(sb);
    RunResult r = run_ekh_without_output(sb, "C:\\IN\\A.UUE", "OUT");
    EXPECT_EQ(r.status, c.message.empty() ? 0 : 1);
    for (char ch : r.out + r.err) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << int(ch);
    std::set<std::string> after = all_files(sb);
    std::set<std::string> expected = before;
    if (!c.written.empty()) expected.insert("c/OUT/" + c.written);
    EXPECT_EQ(after, expected);
    if (!c.written.empty()) {
        EXPECT_EQ(sb.read("OUT\\" + c.written), "Cat");
    }
    if (c.message.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(box("EKH", c.message)), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    UuCases, UuDecodeSafeName,
    testing::Values(
        SafeNameCase{"Plain", "pic.gif", "pic.gif", ""}, SafeNameCase{"WithBlanks", "my pic.gif", "my pic.gif", ""},
        SafeNameCase{"ParentFolders", "..\\..\\EVIL.TXT", "EVIL.TXT", ""},
        SafeNameCase{"OtherDrive", "C:\\WINDOWS\\EVIL.TXT", "EVIL.TXT", ""},
        SafeNameCase{"DriveOnly", "C:EVIL.TXT", "EVIL.TXT", ""},
        SafeNameCase{"HostPath", "@ROOT@/outside.txt", "outside.txt", ""},
        // Control characters never reach the folder or the console.
        SafeNameCase{"ControlCharacters", "a\x1b[2Jb\x07\tc\x7f.txt", "a[2Jbc.txt", ""},
        SafeNameCase{"OnlyControlCharacters", "\x1b\x07\x01", "", "There is no filename in the \"BEGIN\" line."},
        // "." names the folder itself, "..." is a name like any other in it.
        SafeNameCase{"Dot", ".", "", "There was a file opening\nerror."}, SafeNameCase{"ThreeDots", "...", "...", ""},
        SafeNameCase{"FolderOnly", "SUB\\", "", "There is no filename in the \"BEGIN\" line."},
        SafeNameCase{"DotDot", "..", "", "There was a file opening\nerror."},
        // Longer than the 127 characters of the output name: refused, not cut.
        SafeNameCase{"TooLong", std::string(200, 'N'), "", "There was a file opening\nerror."}),
    [](const testing::TestParamInfo<SafeNameCase> &i) { return std::string(i.param.name); });

// A link planted in the folder under the name of the begin line is replaced, never followed.
TEST(UuDecode, NameThatIsALinkIsReplaced) {
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file");
        UuSandbox sb;
        sb.write("IN\\A.UUE", "begin 644 pic.gif\n#0V%Tz\n y\nend\n");
        if (!dangling) sb.write("VICTIM\\pic.gif", "victim's");
        fs::create_directories(sb.host("VICTIM"));
        fs::create_symlink("../VICTIM/pic.gif", sb.host("OUT/pic.gif"));
        RunResult r = run_ekh_without_output(sb, "C:\\IN\\A.UUE", "OUT");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(fs::is_symlink(sb.host("OUT/pic.gif")));
        EXPECT_EQ(sb.read("OUT\\pic.gif"), "Cat");
        EXPECT_EQ(sb.list("VICTIM"), dangling ? std::vector<std::string>{} : std::vector<std::string>{"pic.gif"});
        if (!dangling) {
            EXPECT_EQ(sb.read("VICTIM\\pic.gif"), "victim's");
        }
    }
}

// A part file's name comes from the data as well: its "Reading:" line drops control characters.
TEST(UuDecode, PartNameShownWithoutControlCharacters) {
    UuSandbox sb;
    sb.write("IN\\A.UUE", "begin 644 A\n#0V%Tz\ninclude P\x1b[31mB.UAB\n");
    sb.write("IN\\P\x1b[31mB.UAB", "begin part b P\n#0V%Ty\n x\nend\n");
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\A.UUE", "C:\\OUT\\R.BIN"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\P[31MB.UAB\n"), std::string::npos) << r.out;
    EXPECT_EQ(sb.read("OUT\\R.BIN"), "CatCat");
}

// ---- malformed input ----

struct BadCase {
    const char *name;
    std::string text;                              // C:\IN\BAD.UUE, LF line ends
    std::string message;                           // the box shown
    std::string output;                            // what C:\OUT\R.BIN holds afterwards; "-" when it is not created
    std::string extra_name = "", extra_text = "";  // a second file in C:\IN
};
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class UuBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(UuBadInput, ShowsTheMessageAndWritesOnlyTheOutput) {
    const BadCase &c = GetParam();
    UuSandbox sb;
    sb.write("IN\\BAD.UUE", c.text);
    if (!c.extra_name.empty()) sb.write("IN\\" + c.extra_name, c.extra_text);
    sb.write("OUT\\keep", "");
    std::set<std::string> before = all_files(sb);
    RunResult r = sb.run_module("ekh", ekh_line("--quicktermination", "C:\\IN\\BAD.UUE", "C:\\OUT\\R.BIN"));
    // A file cut short by a failure is still placed with what was decoded: the box says so.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(box("EKH", c.message)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[quit 0]\n"), std::string::npos);
    std::set<std::string> expected = before;
    if (c.output != "-") expected.insert("c/OUT/R.BIN");
    EXPECT_EQ(all_files(sb), expected);
    if (c.output != "-") {
        EXPECT_EQ(sb.read("OUT\\R.BIN"), c.output);
    }
}

const std::string kCat = "begin 644 A\n#0V%Tz\n";

INSTANTIATE_TEST_SUITE_P(
    UuCases, UuBadInput,
    testing::Values(
        BadCase{"NoBeginLine", "hello\nworld\n",
                "The data file is missing or\nthere is no \"BEGIN\" line\nin the data file.", "-"},
        BadCase{"EmptyFile", "", "The data file is missing or\nthere is no \"BEGIN\" line\nin the data file.", "-"},
        BadCase{"NoFileName", "begin 644\n#0V%Tz\nend\n", "There is no filename in the \"BEGIN\" line.", "-"},
        BadCase{"BadPrefix", kCat + "hello\n", "Bad prefix.", "Cat"},
        BadCase{"HighBitPrefix", kCat + "\xCD\x30\x56\n", "Bad prefix.", "Cat"},
        BadCase{"WrongCheckCharacter", kCat + "#0V%Tx\n y\nend\n", "The sequence is corrupt.", "Cat"},
        BadCase{"DataCutOff", kCat + "#0V%Ty\n", "End of file encountered before end of encoded data.", "CatCat"},
        BadCase{"CutAfterBegin", kCat + "END\nBEGIN\n", "End of file encountered immediately after \"BEGIN\".", "Cat"},
        // Read as twenty pieces of at most 255 characters, each a line of 45 bytes.
        BadCase{"ThousandsOfCharacters", "begin 644 A\n" + std::string(5000, 'M') + "\n",
                "End of file encountered before end of encoded data.",
                [] {
                    std::string s;
                    for (int i = 0; i < 20 * 15; ++i) s += "\xB6\xDB\x6D";
                    return s;
                }()},
        BadCase{"DuplicateTableCharacter",
                "table\n !\"#$%&'()*+,-./0123456789:;<=>?\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^A\n" + kCat,
                "Duplicate character found in translation table.", "-"},
        BadCase{"TableCutByBegin", "table\n !\"#$%&'()*+,-./0123456789:;<=>?\n" + kCat,
                "The translation table is\nincomplete.", "-"},
        BadCase{"TableCutByEnd", "table\n !\"#$\n", "End of file encountered in\ntranslation table.", "-"},
        BadCase{"IncludeWithoutName", kCat + "include\n", "No include filename specified in the data file.", "Cat"},
        BadCase{"IncludeOfMissingFile", kCat + "include NONE.UAB\n", "There is no data in the\nfile.", "Cat"},
        BadCase{"IncludeOfDevice", kCat + "include Z:\\dev\\zero\n", "There was a file opening\nerror.", "Cat"},
        BadCase{"PartLetterMismatch", kCat + "include P.UAB\n", "There is a part suffix mismatch.", "Cat", "P.UAB",
                "begin part c P.UAB\n#0V%Ty\n x\nend\n"},
        BadCase{"PartWithoutLetter", kCat + "include P.UAB\n", "Missing part name in included file.", "Cat", "P.UAB",
                "begin part\n"},
        BadCase{"IncludeOfItself", kCat + "include BAD.UUE\n",
                "The data file includes a part file\nthat was read before.", "Cat"},
        // Read again, the input would start over at its first begin line, for ever.
        BadCase{"IncludeRestartsTheInput", "begin 644 b\n#0V%T\nbad\nbegin 644 b\ninclude BAD.UUE\n",
                "The data file includes a part file\nthat was read before.", ""}),
    [](const testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

// Include lines that lead back to a file already read, with the part letters in step so that
// nothing else stops them: one box, and the run ends with what was decoded on the way.
TEST(UuDecode, IncludeChainThatComesBackEndsTheRun) {
    const char kBack[] = "The data file includes a part file\nthat was read before.";
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;  // IN\name, content; the first is the input
        size_t bytes;                                            // decoded before the chain came back
    };
    std::vector<std::pair<std::string, std::string>> circle{{"BAD.UUE", "begin 644 A\n#0V%T\ninclude PB\n"}};
    for (int k = 0; k < 26; ++k) {
        char letter = static_cast<char>('a' + k), next = static_cast<char>('A' + (k + 1) % 26);
        circle.push_back({std::string("P") + static_cast<char>(toupper(letter)),
                          std::string("begin part ") + letter + " P\n#0V%T\ninclude P" + next + "\n"});
    }
    const Case cases[] = {
        // The input itself, whose first begin line passes for part b: read again and again, it
        // showed one "Bad prefix." box a round.  The second file replaced the first, and was cut off.
        {"itself", {{"BAD.UUE", "begin 644 b\n#0V%T\nbad\nbegin 644 b\ninclude BAD.UUE\n"}}, 0},
        {"a to b to a",
         {{"BAD.UUE", "begin 644 A\n#0V%T\ninclude PB\n"},
          {"PB", "begin part b P\n#0V%T\ninclude PC\n"},
          {"PC", "begin part c P\n#0V%T\ninclude PB\n"}},
         9},
        {"a circle of 26 parts", circle, 3 * 27},
        {"the input again through another name",
         {{"BAD.UUE", "begin 644 A\n#0V%T\ninclude PB\n"}, {"PB", "begin part b P\n#0V%T\ninclude c:\\in\\bad.uue\n"}},
         6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UuSandbox sb;
        for (const auto &[name, content] : c.files) sb.write("IN\\" + name, content);
        RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\" + c.files[0].first, "C:\\OUT\\R.BIN"));
        EXPECT_EQ(r.status, 1);
        size_t at = r.err.find(box("EKH", kBack));
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Ovarine [EKH]", at + 1), std::string::npos) << "one message for the chain:\n" << r.err;
        EXPECT_EQ(sb.read("OUT\\R.BIN").size(), c.bytes);
    }
}

}  // namespace
