// The segment filter run on command files as Apply Filter writes them: where the data starts and
// ends, the instance counts, empty-line markers, several inputs, and the frame around the run.
#include "filter_test.h"
#include "tests/support/output_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filtertest;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

// Runs the filter module in a fresh sandbox and compares its exit status, console text and output
// bytes with what is expected. A Case row goes through FilterModule: its inputs become files, its
// fields become a command file through command_text, and run_filter starts the module on it. The
// FilterFrame tests build their own sandboxes and check what surrounds the copying: banner and
// echo lines, the overwrite question, limits, and files that cannot be opened. Message boxes and
// the quit message are expected in r.err, the progress lines in r.out.
struct Case {
    const char *name;
    Fields fields;
    std::vector<std::string> inputs;  // contents of C:\IN1.TXT, C:\IN2.TXT ...
    std::string expected;             // output, LF form
    // Also settles the expected exit status: above 0 the run must end with 1, otherwise with 0.
    int no_start_boxes;               // how often the start marker was missed
    // Adds a "-w" line to the command file. End-marker lines passed over before the wanted
    // instance are then kept: "a, end, b, end" with end instance 2 gives "a, end, b" instead of
    // "a, b".
    bool write_nonhits;
};

// Has to stay above kCases, which reads it while being initialised; objects in one source file are
// built in the order they are defined.
const std::string long_line(126, 'x');  // exactly one piece

// Empty fields are not passed on empty: command_text turns an empty marker into <!EMPTYLINE> and
// an empty instance into "0". Instances 0 and 1 therefore expect the same result, the first match.
// With start instance 3, "S1 1 S2 2 S3 3 E 4" gives only "3", as the marker lines themselves are
// left out. After the end marker a later start line in the same input does not resume the copying.
const Case kCases[] = {
    {"StartInstanceZeroTakesTheFirst",
     {"BEGIN", "END", "d", "0", "0"},
     {"a\nBEGIN\nx1\nBEGIN\nx2\nEND\ny\n"},
     "x1\nBEGIN\nx2\n",
     0,
     false},
    {"StartInstanceOneTakesTheFirst",
     {"BEGIN", "END", "d", "1", "0"},
     {"a\nBEGIN\nx1\nBEGIN\nx2\nEND\ny\n"},
     "x1\nBEGIN\nx2\n",
     0,
     false},
    {"StartInstanceThree", {"S", "E", "d", "3", "0"}, {"S1\n1\nS2\n2\nS3\n3\nE\n4\n"}, "3\n", 0, false},
    {"MarkerFoundInsideALine", {"cut", "tuc", "d", "", ""}, {"-- cut here --\nz\n== tuc ==\n"}, "z\n", 0, false},
    {"MarkersAreCaseSensitive", {"begin", "END", "d", "", ""}, {"BEGIN\nbegin\nq\nend\nEND\n"}, "q\nend\n", 0, false},
    {"EndInstanceTwoDropsTheFirstEndLine", {"S", "end", "d", "0", "2"}, {"S\na\nend\nb\nend\nc\n"}, "a\nb\n", 0, false},
    {"EndInstanceTwoWritesNonHits", {"S", "end", "d", "0", "2"}, {"S\na\nend\nb\nend\nc\n"}, "a\nend\nb\n", 0, true},
    {"DataLineWithTheEndMarkerGoesOn",
     {"S", "end", "d", "", ""},
     {"S\nMabcendxyz\nx\nhere end\nz\n"},
     "Mabcendxyz\nx\n",
     0,
     false},
    {"EmptyLineEndsTheData", {"S", "", "d", "", "0"}, {"S\na\nb\n\nc\n"}, "a\nb\n", 0, false},
    {"EmptyLineEndInstanceOne", {"S", "", "d", "", "1"}, {"S\na\n\nb\n\nc\n"}, "a\n", 0, false},
    {"EmptyLineStartAfterHeaders",
     {"", "ZZZ", "d", "1", ""},
     {"From: a\nTo: b\n\nbody\nmore\n"},
     "body\nmore\n",
     0,
     false},
    {"EmptyLineMarkerInsideText", {"x<!EMPTYLINE>", "", "d", "", ""}, {"h\n\na\n\nb\n"}, "a\n", 0, false},
    {"NoEndMarkerCopiesToTheEnd", {"S", "E", "d", "", ""}, {"S\na\nb"}, "a\nb", 0, false},
    {"StartInTheLastLine", {"S", "E", "d", "", ""}, {"a\nS\n"}, "", 0, false},
    {"StartMissingGivesOneBox", {"S", "E", "d", "", ""}, {"a\nb\nc\n"}, "", 1, false},
    {"StartInstanceNotReached", {"S", "E", "d", "3", ""}, {"S\na\nS\nb\n"}, "", 1, false},
    {"TwoInputsOneAfterTheOther",
     {"S", "E", "d", "", ""},
     {"S\np1a\np1b\nE\n", "x\nS\np2\nE\nS\nno\n"},
     "p1a\np1b\np2\n",
     0,
     false},
    {"InputWithoutStartAddsNothing", {"S", "E", "d", "", ""}, {"nothing\n", "S\nyes\nE\n"}, "yes\n", 1, false},
    {"CrLfInputCopiedAsRead", {"S", "E", "d", "", ""}, {"S\r\na\r\n\r\nb\r\nE\r\n"}, "a\n\nb\n", 0, false},
    {"LongLinesCopiedWhole",
     {"S", "E", "d", "", ""},
     {"S\n" + std::string(300, 'q') + "\nE\n"},
     std::string(300, 'q') + "\n",
     0,
     false},
    // The line end left over after a full 126-character piece is no empty line.
    {"FullPieceIsNotFollowedByAnEmptyLine",
     {"S", "", "d", "", ""},
     {"S\n" + long_line + "\nmore\n\nafter\n"},
     long_line + "\nmore\n",
     0,
     false},
    {"FullPieceBeforeTheBodyStart",
     {"", "E", "d", "", ""},
     {"H: " + long_line.substr(3) + "\n\nbody\nE\n"},
     "body\n",
     0,
     false},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class FilterModule : public testing::TestWithParam<Case> {};

TEST_P(FilterModule, CopiesTheDataBetweenTheMarkers) {
    const Case &c = GetParam();
    Sandbox sb;
    std::vector<std::string> names;
    // File numbers start at 1, so inputs[0] becomes IN1.TXT. The order of names is the order of
    // the command lines, and so of the data in the output.
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        std::string rel = "IN" + std::to_string(i + 1) + ".TXT";
        sb.write(rel, c.inputs[i]);
        names.push_back("C:\\" + rel);
    }
    std::vector<std::string> extra;
    if (c.write_nonhits) extra.push_back("-w");
    RunResult r = run_filter(sb, command_text(c.fields, names, "C:\\OUT.UUE", false, false, extra));
    // An input that held no start line is a failure the run ends with, the others' lines kept.
    EXPECT_EQ(r.status, c.no_start_boxes > 0 ? 1 : 0);
    // The output must exist even when nothing was copied, as in StartMissingGivesOneBox, where it
    // is an empty file. The assertion stops here, so a missing file is not read below.
    ASSERT_TRUE(sb.exists("OUT.UUE")) << r.err;
    // The comparison is on CR LF bytes, though most inputs use bare LF: the module's output has
    // DOS line ends either way. A last line without a line end stays without one, "a\nb" giving
    // "a\r\nb".
    EXPECT_EQ(sb.read("OUT.UUE"), crlf(c.expected));
    EXPECT_EQ(count(r.err, box(kNoStart)), static_cast<size_t>(c.no_start_boxes)) << r.err;
    // Counts the caption alone, so a box with any other text makes the number too high and fails
    // the case.
    EXPECT_EQ(count(r.err, "Ovarine [FILTER]"), static_cast<size_t>(c.no_start_boxes)) << r.err;
    // The line end in the searched text keeps a name from matching as the beginning of a longer
    // one. An input without a start line must be announced too.
    for (const auto &n : names) EXPECT_NE(r.out.find("Reading:  " + n + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(sb.list("TMP").empty()) << "command file left behind";
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FilterModule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

Fields simple() { return {"S", "E", "Simple", "0", "0"}; }

TEST(FilterFrame, ConsoleLinesInOrder) {
    Sandbox sb;
    sb.write("A.TXT", "S\nx\nE\n");
    sb.write("B.TXT", "S\ny\nE\n");
    // Confirmation is on, but OUT.UUE does not exist yet, so no question is expected and r.err
    // holds the quit message alone.
    RunResult r = run_filter(sb, command_text(simple(), {"C:\\A.TXT", "C:\\B.TXT"}, "C:\\OUT.UUE", true, true));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "* Overwrite Confirmation Enabled\n* Quick Termination Enabled\n* Applying Filter:  Simple\n\n"
              "Writing:  C:\\OUT.UUE\nReading:  C:\\A.TXT\nReading:  C:\\B.TXT\n");
    EXPECT_EQ(r.err, "[quit 0]\n");
    EXPECT_EQ(sb.read("OUT.UUE"), crlf("x\ny\n"));
}

TEST(FilterFrame, EchoWithoutOptionsAndWithEmptyDescription) {
    Sandbox sb;
    sb.write("A.TXT", "S\nx\nE\n");
    Fields f = simple();
    f.description = "";
    RunResult r = run_filter(sb, command_text(f, {"C:\\A.TXT"}, "C:\\OUT.UUE"));
    // An empty description still gives a "-d " line, so the echo appears with nothing after its
    // two spaces.
    EXPECT_EQ(r.out, "Ovarine 7.5 (PC)\n\n* Applying Filter:  \n\nWriting:  C:\\OUT.UUE\nReading:  C:\\A.TXT\n");
    EXPECT_EQ(r.err, "");
    // Without a "-d" line there is no description to echo.
    RunResult r2 = run_filter(sb, "-s S\n-e E\n-cs 0\n-ce 0\nC:\\A.TXT\n-o C:\\OUT.UUE");
    // Only the echo line goes; the blank line after it stays, which makes three line ends in a
    // row. OUT.UUE is left from the first run and is replaced, as there is no "-c".
    EXPECT_EQ(r2.out, "Ovarine 7.5 (PC)\n\n\nWriting:  C:\\OUT.UUE\nReading:  C:\\A.TXT\n");
}

// Option words count where a line begins: a name holding "-s" further on is a file to scan.
TEST(FilterFrame, OptionWordInsideANameIsAName) {
    Sandbox sb;
    sb.write("A.TXT", "S\nx\nE\n");
    sb.write("my-src\\B.TXT", "S\ny\nE\n");
    RunResult r = run_filter(sb, command_text(simple(), {"C:\\A.TXT", "C:\\my-src\\B.TXT"}, "C:\\OUT.UUE"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Reading:  C:\\my-src\\B.TXT\n"), std::string::npos) << r.out;
    // The "y" shows that the second name was opened as an input, and both lines together that "S"
    // was still the start marker.
    EXPECT_EQ(sb.read("OUT.UUE"), crlf("x\ny\n"));
}

TEST(FilterFrame, NoCommandFile) {
    Sandbox sb;
    RunResult r = sb.run("filter", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Ovarine [FILTER]: This is an Ovarine module."), std::string::npos) << r.err;

    // With an argument the module does start, so the banner comes before the box and the status is
    // 1, unlike the notice above, which ends with 0.
    r = sb.run("filter", {"C:\\TMP\\vrl9.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Ovarine 7.5 (PC)\n\n");
    // box() stops after the opening bracket, so a test that compares the whole text adds the
    // button, "ok]", and the line end itself.
    EXPECT_EQ(r.err, box("The temporary command file could\nnot be opened for processing.") + "ok]\n");
}

TEST(FilterFrame, ThirtyTwoInputsAndNoMore) {
    for (bool quick : {false, true}) {
        Sandbox sb;
        std::vector<std::string> names;
        std::string expected;
        for (int i = 1; i <= 33; ++i) {
            std::string rel = "P" + std::to_string(i) + ".TXT";
            sb.write(rel, "S\nline " + std::to_string(i) + "\nE\n");
            names.push_back("C:\\" + rel);
            // The files run to 33 but the expected text stops at 32, for the second run below,
            // which leaves out the last name.
            if (i <= 32) expected += "line " + std::to_string(i) + "\n";
        }
        RunResult r = run_filter(sb, command_text(simple(), names, "C:\\OUT.UUE", false, quick));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, box("There are too many input files.") + "ok]\n" + (quick ? "[quit 0]\n" : ""));
        // The refusal comes before the output is created: one name too many means no output at
        // all, not the first 32 inputs.
        EXPECT_FALSE(sb.exists("OUT.UUE"));
        EXPECT_EQ(r.out.find("Writing:"), std::string::npos);
        EXPECT_TRUE(sb.list("TMP").empty()) << "command file left behind";

        // Drops P33.TXT, which leaves exactly the 32 names that are accepted.
        names.pop_back();
        r = run_filter(sb, command_text(simple(), names, "C:\\OUT.UUE", false, quick));
        EXPECT_EQ(r.err, quick ? "[quit 0]\n" : "");
        EXPECT_EQ(sb.read("OUT.UUE"), crlf(expected));
    }
}

TEST(FilterFrame, OverwriteQuestion) {
    // The second row checks that the quit message comes even when the user declines. The last has
    // no answer to give because no question may be asked.
    struct {
        bool confirm, quick;
        const char *answer;
        bool overwritten;
    } cases[] = {
        {true, false, "no", false},
        {true, true, "no", false},
        {true, false, "yes", true},
        {false, false, "", true},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        sb.write("A.TXT", "S\nnew\nE\n");
        sb.write("OUT.UUE", "old\r\n");
        RunResult r =
            run_filter(sb, command_text(simple(), {"C:\\A.TXT"}, "C:\\OUT.UUE", c.confirm, c.quick), c.answer);
        // Declining the overwrite is a normal end, status 0, with the old bytes kept and no
        // "Writing:" line.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(sb.read("OUT.UUE"), c.overwritten ? "new\r\n" : "old\r\n") << c.answer;
        EXPECT_EQ(count(r.err, "Ovarine [FILTER]: An existing file will be overwritten"), c.confirm ? 1u : 0u);
        EXPECT_EQ(count(r.err, "[quit 0]"), c.quick ? 1u : 0u);
        EXPECT_EQ(r.out.find("Writing:") != std::string::npos, c.overwritten);
    }
}

// An output that cannot be made or put under its name: the box, status 1, the older file as it
// was and nothing new; with quick termination the quit message follows.
TEST(FilterFrame, OutputCannotBeCreated) {
    for (bool quick : {false, true}) {
        for (const ovtest::Unwritable &u : ovtest::kUnwritable) {
            SCOPED_TRACE(std::string(u.what) + (quick ? ", quick" : ""));
            Sandbox sb;
            sb.write("A.TXT", "S\nx\nE\n");
            ovtest::prepare_unwritable(sb, {"R.UUE"});
            const std::string out = std::string("C:\\OUT\\") + u.folder + "\\R.UUE";
            RunResult r;
            // The 2 is the command-file form that run_filter also uses. A false result skips the
            // rest of the whole test, not just this folder, because GTEST_SKIP returns from the
            // test body.
            if (!ovtest::run_unwritable(sb, u, "filter", command_text(simple(), {"C:\\A.TXT"}, out, false, quick), 2,
                                        r))
                GTEST_SKIP() << "no read-only folder here";
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find("Writing:  " + out + "\n"), std::string::npos);
            // The output is opened before the first input, so a failure at opening leaves no
            // "Reading:" line, while a later failure comes after at least one.
            EXPECT_EQ(r.out.find("Reading:") == std::string::npos, u.at_open);
            // Only the later failure names the file in its box; the one at opening has a fixed
            // text.
            const std::string message =
                u.at_open
                    ? box("The output file could not\nbe opened.")
                    : box("There was an error while\nattempting to read or write to\nthe following file:\n" + out);
            EXPECT_EQ(r.err, message + "ok]\n" + (quick ? "[quit 0]\n" : ""));
            ovtest::expect_unwritable_untouched(sb, {"R.UUE"});
        }
    }
}

// A.TXT is deliberately not written. Its "Reading:" line is still expected, since the name is
// announced before the opening fails, and B.TXT is then copied as usual. The status stays 1
// although the later input succeeds.
TEST(FilterFrame, MissingInputIsSkipped) {
    Sandbox sb;
    sb.write("B.TXT", "S\nb\nE\n");
    RunResult r = run_filter(sb, command_text(simple(), {"C:\\A.TXT", "C:\\B.TXT"}, "C:\\OUT.UUE"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, box("The input file could not\nbe opened.") + "ok]\n");
    EXPECT_NE(r.out.find("Reading:  C:\\A.TXT\nReading:  C:\\B.TXT\n"), std::string::npos);
    EXPECT_EQ(sb.read("OUT.UUE"), crlf("b\n"));
}

}  // namespace
