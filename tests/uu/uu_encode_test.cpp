// ozt as the shell runs it: command file in, console lines, boxes, exit status and output files.
#include "uu_test.h"

#include <cstdlib>
#include <sstream>
#include <ostream>
#include <vector>

using namespace uutest;
using ovtest::RunResult;

namespace {

// Splits on LF and drops it; a final LF adds no empty line at the end. A CR would stay on each
// line and become its back(), so the tests that read lines through here run ozt with -u.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
}

struct FormatCase {
    // Also the suffix of the generated test name, so it has to be unique in the suite and hold
    // only letters, digits and underscores.
    const char *name;
    const char *opts;
    std::string input;
    std::string expected;  // LF form; CR LF is expected without -u
};
// GoogleTest finds this by argument lookup and shows the name in its messages; without it a case
// would be dumped as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class UuEncodeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(UuEncodeFormat, WritesTheFormat) {
    const FormatCase &c = GetParam();
    UuSandbox sb;
    sb.write("IN\\A.BIN", c.input);
    // A bystander file: the listing at the end shows both that one file was added and that this
    // one was left in place.
    sb.write("OUT\\keep", "");
    RunResult r = sb.run_module("ozt", ozt_line(c.opts, "C:\\IN\\A.BIN", "C:\\OUT\\A.TXT"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The same option string that drives ozt picks the line ends to expect, so a case states its
    // text once, in LF form.
    bool unix_ends = std::string(c.opts).find("-u") != std::string::npos;
    EXPECT_EQ(sb.read("OUT\\A.ozt"), unix_ends ? c.expected : crlf(c.expected));
    // The destination's own extension is dropped: only the .ozt file is written.
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"A.ozt", "keep"}));
}

// 45 bytes fill one data line. Its first character is 32 plus the byte count: 32 + 45 = 77, "M".
const std::string k45(45, 'A');
// Everything of a full line of "A" but its check character, which the cases append. "AAA" is 41 41
// 41 in hex, cut into six-bit values 16, 20, 5, 1; adding 32 to each gives "04%!". Fifteen such
// groups cover the 45 bytes in 60 characters.
const std::string kFull45 = "M" + [] {
    std::string s;
    for (int i = 0; i < 15; ++i) s += "04%!";  // "AAA"
    return s;
}();

// The check character follows each data line and the zero-length line, starting at z and stepping
// back: z, y, x. Six-bit zero is written as a blank, so the zero-length line is a blank plus its
// check character. "Cat" becomes "#0V%Tz": "#" is 32 + 3, then 16, 54, 5, 52 plus 32, then z. In
// FortySix the single byte left over is padded with zeros to a whole group: 16, 16, 0, 0, giving
// "!00  y".
INSTANTIATE_TEST_SUITE_P(
    UuCases, UuEncodeFormat,
    testing::Values(FormatCase{"Empty", "", "", "begin 644 A.BIN\n z\nend\n"},
                    FormatCase{"EmptyWithTable", "-t", "", table_block() + "begin 644 A.BIN\n z\nend\n"},
                    FormatCase{"ThreeBytesUnix", "-u", "Cat", "begin 644 A.BIN\n#0V%Tz\n y\nend\n"},
                    FormatCase{"ZerosAreBlanks", "-u", std::string(45, '\0'),
                               "begin 644 A.BIN\nM" + std::string(60, ' ') + "z\n y\nend\n"},
                    FormatCase{"FortyFive", "", k45, "begin 644 A.BIN\n" + kFull45 + "z\n y\nend\n"},
                    FormatCase{"FortySix", "-t -u", k45 + "A",
                               table_block() + "begin 644 A.BIN\n" + kFull45 + "z\n!00  y\n x\nend\n"},
                    FormatCase{"FullPath", "-f -u", "Cat", "begin 644 C:\\IN\\A.BIN\n#0V%Tz\n y\nend\n"}),
    [](const testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

TEST(UuEncode, CheckCharactersCycleThroughTheAlphabet) {
    UuSandbox sb;
    // 26 full lines and one of a single byte: 27 data lines, one more than the alphabet has
    // letters, so the check character has to wrap.
    sb.write("IN\\A.BIN", ovtest::random_bytes(26 * 45 + 1, 3));
    RunResult r = sb.run_module("ozt", ozt_line("-u", "C:\\IN\\A.BIN", "C:\\OUT\\A"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = lines_of(sb.read("OUT\\A.ozt"));
    // The begin line, 27 data lines, the zero-length line and the end line.
    ASSERT_EQ(l.size(), 1u + 27 + 1 + 1);
    // l[0] is the begin line, so the line with check character k is l[1 + k]. The range takes in
    // the zero-length line, k = 27.
    for (int k = 0; k < 28; ++k) EXPECT_EQ(l[1 + k].back(), check_char(k)) << "line " << k;
    EXPECT_EQ(l[27], std::string("!") + l[27].substr(1, 4) + "z");  // the 27th line carries z again
}

TEST(UuEncode, ConsoleLinesWithEveryOption) {
    UuSandbox sb;
    sb.write("IN\\A.ZIP", "x");
    sb.write("OUT\\keep", "");
    RunResult r =
        sb.run_module("ozt", ozt_line("-f -t -u -c --quicktermination -s132", "C:\\IN\\A.ZIP", "C:\\OUT\\A.OZT"));
    EXPECT_EQ(r.status, 0);
    // The options are listed in ozt's own order, not in that of the command line. With -s the .OZT
    // of the destination gives way to .UAA, shown in capitals here although the file on disk is
    // A.uaa.
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "* File Segmentation Enabled (132 Lines/Segment)\n"
              "* UNIX Line Termination Mode Enabled\n"
              "* Overwrite Confirmation Enabled\n"
              "* Full Path Specification Enabled\n"
              "* Table Generation Enabled\n\n"
              "Reading:  C:\\IN\\A.ZIP\n"
              "Writing:  C:\\OUT\\A.UAA\n");
    // An exact match, so it also shows that -c asks nothing when no file of that name exists.
    EXPECT_EQ(r.err, "[quit 0]\n");
    EXPECT_TRUE(sb.exists("OUT\\A.uaa"));
    EXPECT_TRUE(sb.list("TMP").empty()) << "the command file is deleted";
}

TEST(UuEncode, NamesMissingAndFrameFailures) {
    UuSandbox sb;
    // Only the module path: the final number is the input, and no output is named.
    RunResult r = sb.run_module("ozt", ovtest::module_path("ozt.exe"));
    // Showing the usage text counts as a normal end, not as a failure.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "Usage:  ozt [options] input output\n"
              "Options:  f        = Full Path Specification\n"
              "          u        = UNIX Line Termination Mode\n"
              "          c        = Overwrite Confirmation\n"
              "          t        = Enable Table Generation\n"
              "          s<lines> = Segmentation\n\n");

    // Passes the command file's path directly through run(), as no such file has been written in
    // this sandbox.
    r = sb.run("ozt", {"C:\\TMP\\vrl99.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(box("OZT", "The temporary command file could\nnot be opened for processing.")),
              std::string::npos);

    r = sb.run_module("ozt", ozt_line("--quicktermination", "C:\\IN\\NONE.BIN", "C:\\OUT\\A"));
    EXPECT_EQ(r.status, 1);
    // box() stops short of the closing "ok]", so a comparison of the whole stream adds it. The
    // quit line still says 0 although the exit status is 1.
    EXPECT_EQ(r.err, box("OZT", "There was a file opening\nerror.") + "ok]\n[quit 0]\n");
    EXPECT_FALSE(sb.exists("OUT\\A.ozt"));
}

// The absolute output path has room for 79 characters: a longer one is refused, not cut.
TEST(UuEncode, OutputPathTooLong) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", "Cat");
    // "C:\OUT\" is 7 characters, the folder 70 and "\A" 2: 79 as typed, and 83 once .ozt is added.
    std::string folder = "OUT\\" + std::string(70, 'D');
    // The folder has to exist, or the open error would come from its absence and say nothing about
    // the length.
    std::filesystem::create_directories(sb.host(folder));
    RunResult r = sb.run_module("ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\" + folder + "\\A"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, box("OZT", "There was a file opening\nerror.") + "ok]\n");
    EXPECT_TRUE(sb.list(folder).empty());
}

TEST(UuEncode, InputAloneWritesToTheFinalNumber) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", "Cat");
    // With one name given, the final number takes the place of the output name: 0 becomes 0.ozt, a
    // relative name and so created in the current folder, WORK.
    RunResult r = sb.run_module("ozt", ovtest::module_path("ozt.exe") + " C:\\IN\\A.BIN", "", 0, "WORK");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(sb.exists("WORK\\0.ozt"));
}

struct OverwriteCase {
    // Fed to ozt as the reply to its question.
    const char *answers;
    bool overwritten;
};
void PrintTo(const OverwriteCase &c, std::ostream *os) { *os << c.answers; }

class UuEncodeOverwrite : public testing::TestWithParam<OverwriteCase> {};

TEST_P(UuEncodeOverwrite, AsksBeforeReplacing) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", "Cat");
    sb.write("OUT\\A.ozt", "old");
    RunResult r = sb.run_module("ozt", ozt_line("-u -c", "C:\\IN\\A.BIN", "C:\\OUT\\A.OZT"), GetParam().answers);
    // Declining is a valid end of the run: status 0 for both answers.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(box(
                  "OZT", "An existing file will be overwritten if\nyou continue.  Should the file be\noverwritten?")),
              std::string::npos);
    // After "no" the old bytes must be intact, so the file may not be opened for writing before
    // the answer is in.
    EXPECT_EQ(sb.read("OUT\\A.ozt"), GetParam().overwritten ? "begin 644 A.BIN\n#0V%Tz\n y\nend\n" : "old");
}

INSTANTIATE_TEST_SUITE_P(UuAnswers, UuEncodeOverwrite,
                         testing::Values(OverwriteCase{"yes", true}, OverwriteCase{"no", false}));

// ---- segmentation ----

struct SegmentCase {
    const char *name;
    const char *opts;
    size_t bytes;
    // One inner vector for each part file, in order. "Z" stands for the zero-length line; all
    // other strings are compared literally.
    std::vector<std::vector<std::string>> parts;  // expected lines; "D" stands for any data line
};
void PrintTo(const SegmentCase &c, std::ostream *os) { *os << c.name; }

class UuEncodeSegments : public testing::TestWithParam<SegmentCase> {};

// Names, line counts and fixed lines are compared exactly. The data is random, so a data line is
// judged by its check character alone.
TEST_P(UuEncodeSegments, SplitsIntoPartFiles) {
    const SegmentCase &c = GetParam();
    UuSandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(c.bytes, 7));
    RunResult r = sb.run_module("ozt", ozt_line(c.opts, "C:\\IN\\A.BIN", "C:\\OUT\\A.OZT"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = sb.list("OUT");
    // Compared by position below: names[p] has to be part p, which rests on list() returning the
    // names in order.
    ASSERT_EQ(names.size(), c.parts.size());
    std::string progress;
    // Declared outside the loop over the parts because the check characters do not restart at z in
    // a new part.
    int checked = 0;
    for (size_t p = 0; p < c.parts.size(); ++p) {
        // Only the last letter moves, which suits cases of up to 26 parts.
        std::string ext = std::string("ua") + static_cast<char>('a' + p);
        ASSERT_EQ(names[p], "A." + ext);
        std::vector<std::string> got = lines_of(sb.read("OUT\\A." + ext));
        ASSERT_EQ(got.size(), c.parts[p].size()) << names[p];
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string &want = c.parts[p][i];
            if (want == "D" || want == "Z") {
                // Data lines and the zero-length line: the check characters run on across parts.
                EXPECT_EQ(got[i].back(), check_char(checked++)) << names[p] << " line " << i;
                if (want == "Z") {
                    // A length character and a check character. The shortest line with data has
                    // six: length, one group of four, check.
                    EXPECT_EQ(got[i].size(), 2u);
                }
            } else {
                EXPECT_EQ(got[i], want) << names[p] << " line " << i;
            }
        }
        std::string upper = "A.UA" + std::string(1, static_cast<char>('A' + p));
        progress += "Writing:  C:\\OUT\\" + upper + "\n";
    }
    // Searched for as one block: the Writing lines must follow the Reading line directly, in part
    // order, with nothing between them.
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\A.BIN\n" + progress), std::string::npos) << r.out;
}

// The block is "table" and two rows of 32 characters, each ended by LF. The first row starts at 5
// + 1 = 6, the second at 6 + 32 + 1 = 39.
const std::string T0 = "table", T1 = table_block().substr(6, 32), T2 = table_block().substr(39, 32);

// With -s10 a part takes five data lines whether or not -t is given; the table's three lines,
// begin and include make up the other five. The zero-length line counts towards the five, the end
// line does not. Ten data lines thus fill two parts and push the zero-length line into a third,
// while four data lines and the zero-length line fill one part and leave end for the next. In
// NoNumber, 50 bytes are two data lines (45 + 5), so with the zero-length line and end there are
// four parts.
INSTANTIATE_TEST_SUITE_P(UuCases, UuEncodeSegments,
                         testing::Values(
                             // Ten lines a segment: five data lines each, the zero-length line in a part of its own.
                             SegmentCase{"TenLines",
                                         "-u -s10",
                                         10 * 45,
                                         {{"begin 644 A.BIN", "D", "D", "D", "D", "D", "include A.uab"},
                                          {"begin part b A.uab", "D", "D", "D", "D", "D", "include A.uac"},
                                          {"begin part c A.uac", "Z", "end"}}},
                             // With the table block a full part holds exactly ten lines.
                             SegmentCase{"TenLinesWithTable",
                                         "-t -u -s10",
                                         6 * 45,
                                         {{T0, T1, T2, "begin 644 A.BIN", "D", "D", "D", "D", "D", "include A.uab"},
                                          {T0, T1, T2, "begin part b A.uab", "D", "Z", "end"}}},
                             // The limit reached exactly by the zero-length line: the last part holds begin and end.
                             SegmentCase{"BreakAfterZeroLine",
                                         "-u -s10",
                                         4 * 45,
                                         {{"begin 644 A.BIN", "D", "D", "D", "D", "Z", "include A.uab"},
                                          {"begin part b A.uab", "end"}}},
                             // "-s" without a number: a limit of 0, one data line a part.
                             SegmentCase{"NoNumber",
                                         "-u -s",
                                         50,
                                         {{"begin 644 A.BIN", "D", "include A.uab"},
                                          {"begin part b A.uab", "D", "include A.uac"},
                                          {"begin part c A.uac", "Z", "include A.uad"},
                                          {"begin part d A.uad", "end"}}}),
                         [](const testing::TestParamInfo<SegmentCase> &i) { return std::string(i.param.name); });

TEST(UuEncode, FullPathIncludeNamesPointIntoTheInputFolder) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(100, 1));
    // The input is typed in small letters, yet the expected lines show the path in capitals with
    // only the part extension small. The include lines name the input's folder, IN, although the
    // parts are written to OUT.
    RunResult r = sb.run_module("ozt", ozt_line("-f -u -s0", "C:\\in\\a.bin", "C:\\OUT\\A.OZT"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> p1 = lines_of(sb.read("OUT\\A.uaa"));
    std::vector<std::string> p2 = lines_of(sb.read("OUT\\A.uab"));
    // front() and back() on an empty vector are undefined, so the test stops here if either part
    // could not be read.
    ASSERT_FALSE(p1.empty() || p2.empty());
    EXPECT_EQ(p1.front(), "begin 644 C:\\IN\\A.BIN");
    EXPECT_EQ(p1.back(), "include C:\\IN\\A.uab");
    EXPECT_EQ(p2.front(), "begin part b C:\\IN\\A.uab");
}

TEST(UuEncode, PartLettersWrapAfterZ) {
    UuSandbox sb;
    // 27 data lines at one a part reach past .uaz, the 26th part: the last letter returns to a and
    // the one before it moves on, giving .uba. The begin line shows only the last letter, so the
    // 27th part calls itself "part a" again.
    sb.write("IN\\A.BIN", ovtest::random_bytes(27 * 45, 2));
    RunResult r = sb.run_module("ozt", ozt_line("-u -s0", "C:\\IN\\A.BIN", "C:\\OUT\\A"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(sb.read("OUT\\A.uaz")).back(), "include A.uba");
    EXPECT_EQ(lines_of(sb.read("OUT\\A.uba")).front(), "begin part a A.uba");
    EXPECT_EQ(lines_of(sb.read("OUT\\A.ubb")).front(), "begin part b A.ubb");
}

// 676 part names exist (.uaa to .uzz); a run that needs more is refused before it writes.
struct PartLimitCase {
    // 674 data lines, the zero-length line and the end line take 674 + 1 + 1 = 676 parts, just
    // enough; 675 would take 677.
    size_t lines;  // data lines; with -s0 every line and the final break open a part
    bool refused;
};
void PrintTo(const PartLimitCase &c, std::ostream *os) { *os << c.lines << " lines"; }

class UuEncodePartLimit : public testing::TestWithParam<PartLimitCase> {};

TEST_P(UuEncodePartLimit, RefusesMoreThan676Parts) {
    UuSandbox sb;
    // Whole lines of 45 bytes, so the count of data lines is exactly the one the case names.
    sb.write("IN\\A.BIN", ovtest::random_bytes(GetParam().lines * 45, 4));
    RunResult r = sb.run_module("ozt", ozt_line("-u -s0", "C:\\IN\\A.BIN", "C:\\OUT\\A"));
    EXPECT_EQ(r.status, GetParam().refused ? 1 : 0);
    std::vector<std::string> names = sb.list("OUT");
    if (GetParam().refused) {
        EXPECT_NE(r.err.find(box("OZT", "The file needs more than 676\nsegments.  Choose a larger\nsegment size.")),
                  std::string::npos);
        // An empty folder shows that the refusal came before any part was placed.
        EXPECT_TRUE(names.empty());
    } else {
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(names.size(), 676u);
        EXPECT_EQ(names.back(), "A.uzz");
        // The last name of the series holds the true end of the file, not another include line.
        EXPECT_EQ(lines_of(sb.read("OUT\\A.uzz")).back(), "end");
    }
}

INSTANTIATE_TEST_SUITE_P(UuCases, UuEncodePartLimit,
                         testing::Values(PartLimitCase{674, false}, PartLimitCase{675, true}));

// An input larger than the size it shows at the start (a file of /proc shows none; a file that
// grows while it is read does the same) runs into the part limit while encoding: refused as at
// the start, and the series made so far is dropped, leaving an older one of its names whole.
TEST(UuEncode, PartLimitReachedWhileEncodingPlacesNothing) {
    UuSandbox sb;
    // Older files under the first and the last name of the series: placing either new part would
    // change their contents, and any part between them would show up in the listing.
    sb.write("OUT\\A.uaa", "old first part");
    sb.write("OUT\\A.uzz", "old last part");
    // ozt's own environment, as /proc/self/environ shows it to ozt, is what it encodes.
    setenv("OVTEST_FILLER", std::string(700 * 45, 'q').c_str(), 1);
    RunResult r = sb.run_module("ozt", ozt_line("-u -s0", "Z:\\proc\\self\\environ", "C:\\OUT\\A"));
    // Removed at once, so that programs started by later tests do not inherit it.
    unsetenv("OVTEST_FILLER");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(box("OZT", "The file needs more than 676\nsegments.  Choose a larger\nsegment size.")),
              std::string::npos);
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"A.uaa", "A.uzz"}));
    EXPECT_EQ(sb.read("OUT\\A.uaa"), "old first part");
    EXPECT_EQ(sb.read("OUT\\A.uzz"), "old last part");
}

TEST(UuEncode, PartOverwriteQuestionComesAfterTheIncludeLine) {
    UuSandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(10 * 45, 5));
    sb.write("OUT\\A.uab", "old");
    // Ten data lines make parts .uaa, .uab and .uac. Only .uab exists beforehand, so the single
    // "no" answers the question about the second part.
    RunResult r = sb.run_module("ozt", ozt_line("-u -c -s10", "C:\\IN\\A.BIN", "C:\\OUT\\A"), "no");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(box(
                  "OZT", "An existing file will be overwritten if\nyou continue.  Should the file be\noverwritten?")),
              std::string::npos);
    // The first part is kept, complete with its include line, even though the part that line names
    // was refused.
    EXPECT_EQ(lines_of(sb.read("OUT\\A.uaa")).back(), "include A.uab");
    EXPECT_EQ(sb.read("OUT\\A.uab"), "old");
    // A refusal ends the whole run instead of skipping one part: the third is not written.
    EXPECT_FALSE(sb.exists("OUT\\A.uac"));
}

}  // namespace
