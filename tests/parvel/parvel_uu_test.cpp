// Uuencoded postings in plain mail and news: where the data begin, the parts kept between runs,
// their decoding, descriptions, and MIME found inside a plain body.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parvel_uu_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::Sandbox;
using Files = std::map<std::string, std::string>;

namespace {

// Feeds plain mail and news messages with uuencoded data to parvel and compares the files left on
// disk with what the bodies should yield. A subject, a posting line or x- lines name a file and a
// part; an unfinished series waits under TMP/parts, and its completion puts the decoded file, with
// its description if there is one, into OUT. Table rows get a Sandbox of their own, because
// leftover parts would join the next row's series. run_each gives each message a separate run,
// while a parvel call with several paths covers them in one.
const std::string kData = ovtest::random_bytes(1000, 5);  // 22 full lines and a short one

// One message, one run: the files in C:\OUT and in the parts directories afterwards.
struct OneCase {
    const char *what;
    std::string message;
    Files out;         // C:\OUT (text files with CRs dropped; binary files exact)
    Files parts;       // C:\TMP\parts
    std::string said;  // a text expected on the console, or ""
    int status = 0;    // of the run
};

void check(const OneCase &c) {
    Sandbox sb;
    sb.write("IN/m0", c.message);
    auto r = parvel(sb, "C:\\IN\\m0");
    EXPECT_EQ(r.status, c.status) << c.what;
    std::string said = r.out + r.err;
    Files out;
    for (const auto &f : tree(sb, "OUT")) out[f.first] = f.second;
    // Binary outputs compare exact.
    for (auto &f : out)
        if (c.out.count(f.first) && c.out.at(f.first) != f.second) f.second = sb.read("OUT/" + f.first);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(tree(sb, "TMP/parts"), c.parts) << c.what;
    if (!c.said.empty()) {
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << "\n" << said;
    }
    EXPECT_EQ(said.find("tempdesc"), std::string::npos) << c.what;
}

TEST(ParvelUu, SingleMessage) {
    const std::string lines = uulines(kData);
    const std::vector<OneCase> cases = {
        {"one message, no posting information",
         mail("my file", "Hello.\n" + uufile("foo.zip", kData) + "bye\n"),
         {{"foo.zip", kData}},
         {},
         "Writing:  foo.zip (application/octet-stream)"},
        {"no subject at all", mail("", uufile("foo.zip", kData)), {{"foo.zip", kData}}, {}, ""},
        {"truncated: no end line, kept silently",
         mail("", "begin 644 foo.zip\n" + lines),
         {},
         {{"unknown/1", "begin 644 foo.zip\n" + lines}},
         "does not contain encoded data"},
        {"end and a blank: the part waits",
         mail("", "begin 644 foo.zip\n" + lines + "`\nend \n"),
         {},
         {{"unknown/1", "begin 644 foo.zip\n" + lines + "`\nend \n"}},
         ""},
        {"check characters are ignored",
         mail("", "begin 644 c.bin\n" + uulines(kData, "z") + "`y\nend\n"),
         {{"c.bin", kData}},
         {},
         ""},
        // A zero line lost on the way, or its blank: the short last line before the end still counts.
        {"zero line missing", mail("", "begin 644 s.bin\n" + lines + "end\n"), {{"s.bin", kData}}, {}, ""},
        {"zero line empty", mail("", "begin 644 s.bin\n" + lines + "\nend\n"), {{"s.bin", kData}}, {}, ""},
        {"text before the end is no data line",
         mail("", "begin 644 s.bin\n" + lines.substr(0, 62 * 22) + "Some text\nend\n"),
         {{"s.bin", kData.substr(0, 990)}},
         {},
         "",
         1},
        {"short last line, another line, zero line: dropped too",
         mail("", "begin 644 s.bin\n" + lines + "junk\n`\nend\n"),
         {{"s.bin", kData.substr(0, 990)}},
         {},
         "",
         1},
        {"empty line after the begin line: empty output",
         mail("", "begin 644 e.bin\n\n" + lines + "`\nend\n"),
         {{"e.bin", ""}},
         {},
         "",
         1},
        {"a line longer than the first ends the data",
         mail("", "begin 644 d.bin\n" + lines.substr(0, 62) + lines.substr(62, 61) + "xx\n" + lines.substr(124) +
                      "`\nend\n"),
         {{"d.bin", kData.substr(0, 45) + kData.substr(90)}},
         {},
         ""},
        {"begin with no name: the part stays",
         mail("", "begin 644 \n" + lines + "`\nend\n"),
         {},
         {{"unknown/1", "begin 644 \n" + lines + "`\nend\n"}, {"unknown/CT", "1\n"}},
         "",
         1},
        // Several files in one body, one after another.
        {"two files",
         mail("", uufile("a.bin", kData) + "Text between.\n" + uufile("b.bin", "second") + "bye\n"),
         {{"a.bin", kData}, {"b.bin", "second"}},
         {},
         ""},
        {"a file after a posting line's file",
         mail("", "section 1 of uuencode 5.10 of file a.bin  \n" + uufile("a.bin", kData) + uufile("b.bin", "x")),
         {{"a.bin", kData}, {"b.bin", "x"}},
         {},
         ""},
        {"a file after one that failed waits",
         mail("", "begin 644 \n" + lines + "`\nend\n" + uufile("b.bin", "x")),
         {},
         {{"unknown/1", "begin 644 \n" + lines + "`\nend\n"}, {"unknown/CT", "1\n"}},
         "",
         1},
        {"two files in the part of a series",
         mail("pics (1/1)", uufile("a.bin", kData) + uufile("b.bin", "x")),
         {{"a.bin", kData}, {"b.bin", "x"}},
         {},
         ""},
        {"a file after one whose end line has a blank: both in one part",
         mail("", "begin 644 a.bin\n" + lines + "`\nend \nbegin again\n" + uufile("b.bin", "x")),
         {{"a.bin", kData}, {"b.bin", "x"}},
         {},
         ""},
        {"GIF", mail("", uufile("P.GIF", "GIF89a")), {{"P.GIF", "GIF89a"}}, {}, "Writing:  P.GIF (image/gif)"},
        {"Jpeg", mail("", uufile("p.Jpeg", "x")), {{"p.Jpe", "x"}}, {}, "(image/jpeg)"},
        {"mpg", mail("", uufile("m.mpg", "x")), {{"m.mpg", "x"}}, {}, "(video/mpeg)"},
        {"tar.gz", mail("", uufile("foo.tar.gz", "x")), {{"foo.tar", "x"}}, {}, "(application/octet-stream)"},
        {"four-digit mode is no begin line", mail("", "begin 0644 f.bin\n" + lines + "`\nend\n"), {}, {}, ""},
        {"tab after the mode is no begin line", mail("", "begin 644\tf.bin\n" + lines + "`\nend\n"), {}, {}, ""},
        {"BinHex marker stores nothing",
         mail("", "(This file must be converted with BinHex 4.0!)\n:xxxx\n" + uufile("b.bin", "b")),
         {},
         {},
         "does not contain encoded data"},
        // Names come from the message: they never lead outside the output folder.
        {"begin line climbing out", mail("", uufile("../../../evil.txt", "e")), {{"XX/XX/evil.txt", "e"}}, {}, ""},
        {"begin line with an absolute path", mail("", uufile("/etc/passwd", "e")), {{"passwd", "e"}}, {}, ""},
        {"begin line with a drive", mail("", uufile("C:\\AUTOEXEC.BAT", "e")), {{"AUTOEXEC.BAT", "e"}}, {}, ""},
        {"begin line with a device name", mail("", uufile("con", "e")), {{"co", "e"}}, {}, ""},
    };
    for (const auto &c : cases) check(c);
}

// Data lines that write value 0 as a blank lose the blanks at their ends in some relays: each
// line still decodes whole, the missing characters counting as blanks.
TEST(ParvelUu, LinesThatLostTheirBlanks) {
    // Bytes whose lines (45 bytes each) at the given numbers end in zero bytes.
    auto ending_in_zeros = [](size_t size, std::vector<size_t> lines, unsigned seed) {
        std::string b = ovtest::random_bytes(size, seed);
        for (char &c : b)
            if (c == 0) c = 1;
        for (size_t n : lines)
            for (size_t i = n * 45 + 38; i < std::min(size, n * 45 + 45); i++) b[i] = 0;
        return b;
    };
    struct BlankCase {
        const char *what;
        std::string bytes;
    };
    const BlankCase cases[] = {
        {"the first data line", ending_in_zeros(450, {0}, 1)},
        {"a line in the middle", ending_in_zeros(1000, {7}, 2)},
        {"two lines in a row", ending_in_zeros(1000, {3, 4}, 3)},
        {"the last full line", ending_in_zeros(1000, {21}, 4)},
        {"the short last line", ending_in_zeros(1000, {22}, 5)},
        {"the only line", ending_in_zeros(45, {0}, 6)},
        {"a line of zero bytes", std::string(45, '\0') + ovtest::random_bytes(100, 7)},
        {"a posting of 100,000 bytes", ovtest::random_bytes(100000, 8)},
    };
    for (const auto &c : cases) {
        const std::string lines = stripped_uulines(c.bytes);
        Sandbox sb;
        sb.write("IN/m", mail("", "begin 644 b.bin\n" + lines + "\nend\n"));
        auto r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(sb.read("OUT/b.bin"), c.bytes) << c.what;
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << c.what;
    }
    // Text of capitals right after data lines is no line that lost its blanks unless data follow.
    Sandbox sb;
    const std::string bytes = ovtest::random_bytes(450, 9), lines = uulines(bytes);
    sb.write("IN/m", mail("", "begin 644 t.bin\n" + lines.substr(0, 62 * 5) + "MORE BELOW\nBye.\n" +
                                  lines.substr(62 * 5) + "`\nend\n"));
    parvel(sb, "C:\\IN\\m");
    EXPECT_EQ(sb.read("OUT/t.bin"), bytes);
}

// Names from the message reach the console without their control characters, and a file's name
// is cleaned of them.
TEST(ParvelUu, ControlCharactersInNames) {
    const std::string esc = "\x1b]0;x\x07\x1b[2J";
    struct NameCase {
        const char *what;
        std::string message, file, said;
    };
    const NameCase cases[] = {
        {"begin line", mail("", uufile("a" + esc + "b\x01.bin", "e")), "a0x2Jb.bin",
         "Writing:  a0x2Jb.bin (application/octet-stream)\n"},
        {"posting line", mail("", "File: f" + esc + "o.zip -- part 1 of 1 -- \n" + uufile("z.bin", "e")), "z.bin",
         "Writing:  Part #1 / #1 f]0;x[2Jo.zip\n"},
        {"x-file-name", mail("", "X-File-Name: q" + esc + "q.zip\nx-part: 1\nx-part-total: 1\n" + uufile("y.bin", "e")),
         "y.bin", "Writing:  Part #1 / #1 q]0;x[2Jq.zip\n"},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        sb.write("IN/m", c.message);
        auto r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{c.file}) << c.what;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.what << "\n" << r.out;
        for (char ch : r.out + r.err) EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch <= '~')) << c.what << ": " << int(ch);
    }
}

// The posting line forms, each followed by the data "XDATA" and, for a line that is passed
// over, by text that then becomes the description of part 1 of "d.zip".
TEST(ParvelUu, PostingLines) {
    struct LineCase {
        std::string subject, line;
        const char *stored;   // part file that holds the rest of the body, or nullptr
        const char *said;     // the progress line expected
        bool to_description;  // the line itself reaches the description
    };
    // The rows come in near pairs that differ in one detail, such as the blank after the name in
    // "section 2/5 file foo.zip ", without which the line names no part. A part number must lie
    // between 1 and the total, and both must fit 16 signed bits, hence 32767 against 32768. A null
    // stored with to_description false means the line was recognised by its start but failed its
    // form: it names no part and is swallowed as well.
    const LineCase cases[] = {
        {"", "File: foo.zip -- part 1 of 2 -- (uuencoded)\n", "foozip/1", "Writing:  Part #1 / #2 foo.zip", false},
        {"", "File: foo.zip -- part 3 of 2 -- x\n", nullptr, nullptr, false},
        {"", "File: foo.zip -- part 0 of 2 -- x\n", nullptr, nullptr, false},
        {"", "File: foo.zip -- part 1 of 2\n", nullptr, nullptr, false},
        {"", "section 1 of uuencode 5.10 of file foo.zip    by someone\n", "foozip/1", "Writing:  Part #1 foo.zip",
         false},
        {"", "section 1 of uuencode 5.10 of file foo.zip\n", nullptr, nullptr, false},
        {"", "section 1 of uuencode 5.10\n", nullptr, nullptr, false},
        {"", "section 2/5 file foo.zip \n", "foozip/2", "Writing:  Part #2 / #5 foo.zip", false},
        {"", "section 2/5   file foo.zip \n", "foozip/2", "Writing:  Part #2 / #5 foo.zip", false},
        {"", "section 2/5 file foo.zip\n", nullptr, nullptr, false},
        {"", "section 6/5 file foo.zip \n", nullptr, nullptr, false},
        {"", "section 0/5 file foo.zip \n", nullptr, nullptr, false},
        {"", "section 2 foo\n", nullptr, nullptr, true},
        {"", "[Section: 2/3  File: foo.zip  Size: 60 lines]\n", "foozip/2", "Writing:  Part #2 / #3 foo.zip", false},
        {"", "[Section: 2/3 Name: foo.zip ]\n", nullptr, nullptr, false},
        {"", "[foo.zip ...- part 1 of 2]\n", "foozip/1", "Writing:  Part #1 / #2 foo.zip", false},
        {"", "[foo.zip - part 1 of 2]\n", "foozip/1", "Writing:  Part #1 / #2 foo.zip", false},
        {"", "[foo.zip part 1 of 2]\n", nullptr, nullptr, false},
        {"", "[foo.zip - part 1 of 2 ]\n", nullptr, nullptr, false},
        {"", "[nothing]\n", nullptr, nullptr, false},
        {"", "POST V2.0 foo.zip (Part 3/7)\n", "foozip/3", "Writing:  Part #3 / #7 foo.zip", false},
        {"", "POST V2.0 foo.zip (Part 3/7 )\n", nullptr, nullptr, false},
        {"", "POST V2.0 foo.zip (Part 8/7)\n", nullptr, nullptr, false},
        {"", "POST V2.0\n", nullptr, nullptr, false},
        // Numbers past the 16-bit range name no part.
        {"", "POST V2.0 foo.zip (Part 40000/50000)\n", nullptr, nullptr, false},
        {"", "File: foo.zip -- part 1 of 32768 -- \n", nullptr, nullptr, false},
        {"", "File: foo.zip -- part 1 of 32767 -- \n", "foozip/1", "Writing:  Part #1 / #32767 foo.zip", false},
        // A name from a line selects a parts directory of cleaned characters only.
        {"", "File: ../../evil.zip -- part 1 of 2 -- \n", "evilzip/1", "Writing:  Part #1 / #2 ../../evil.zip", false},
        // Forms the line rules do not know are text.
        {"", "Part 1 of 2 of file foo.zip\n", nullptr, nullptr, true},
        {"", "FILE: foo.zip -- part 1 of 2 -- \n", nullptr, nullptr, true},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        // The subject is the fallback: when the line names no part, the message counts as part 1
        // of d.zip. XDATA is no data line, so the body then holds nothing but text.
        std::string said = run_each(sb, {mail("d.zip (1/2)", c.line + "XDATA\nmore\n")});
        Files want;
        // A line that names a part starts the stored text right after itself, whatever follows,
        // and overrides the subject's d.zip.
        if (c.stored) {
            want[c.stored] = "XDATA\nmore\n";
        } else {
            // A description waits as part 0 of its series, so the text lands in dzip/0 and no
            // dzip/1 appears.
            want["dzip/0"] = (c.to_description ? c.line : "") + "XDATA\nmore\n";
        }
        EXPECT_EQ(tree(sb, "TMP/parts"), want) << c.line;
        if (c.said) {
            EXPECT_NE(said.find(std::string(c.said) + "\n"), std::string::npos) << c.line << said;
        }
        // Where a part is stored, its series is still incomplete or its total unknown, so nothing
        // may be decoded yet.
        EXPECT_TRUE(sb.list("OUT").empty()) << c.line;
    }
}

// Where the data of a known part begin, and the header lines that name the part.
TEST(ParvelUu, StartOfData) {
    const std::string lines = uulines(kData);
    // One full data line with its newline: the count character M, 60 characters for 45 bytes and
    // the newline make 62.
    const std::string m62 = lines.substr(0, 62);
    struct StartCase {
        const char *what;
        std::string message;
        Files parts;
    };
    // The lengths in the row names include the newline. Without a begin line, data are recognised
    // by full lines of exactly 62, so cutting one character (61) or adding a check character (63)
    // leaves nothing stored. That holds only if the part is known: the same lines under a subject
    // without a part number are not taken. In the row with part 5 the x- lines replace the
    // subject's (2/3) as a pair, and 5 is valid against the new total of 6. The 79 kept characters
    // of the long name shrink further to an 8.3 directory name.
    const std::vector<StartCase> cases = {
        {"full data line of a known part", mail("foo.zip (2/3)", "Text here.\n" + lines), {{"foozip/2", lines}}},
        {"data lines of 61 characters are not taken",
         mail("foo.zip (2/3)", "Text.\n" + m62.substr(0, 60) + "\n" + m62.substr(0, 60) + "\n"),
         {}},
        {"data lines of 63 characters are not taken", mail("foo.zip (2/3)", "Text.\n" + uulines(kData, "z")), {}},
        {"BEGIN line",
         mail("foo.zip (2/3)", "x\nBEGIN --- CUT HERE ---\n" + lines),
         {{"foozip/2", "BEGIN --- CUT HERE ---\n" + lines}}},
        {"--- BEGIN --- line",
         mail("foo.zip (2/3)", "--- BEGIN ---\n" + lines),
         {{"foozip/2", "--- BEGIN ---\n" + lines}}},
        {"begin line of a known part",
         mail("foo.zip (2/3)", "begin 644 foo.zip\n" + lines),
         {{"foozip/2", "begin 644 foo.zip\n" + lines}}},
        {"data lines of an unknown part are not taken", mail("foo.zip", lines), {}},
        {"x- lines name the part",
         mail("", "X-File-Name: bar.zip more\nx-part: 2\nX-PART-TOTAL: 3\n" + lines),
         {{"barzip/2", lines}}},
        {"x-part below 1 and too big are ignored",
         mail("foo.zip (2/3)", "x-part: -1\nx-part: 0\nx-part: 40000\nx-part-total: 99999\n" + lines),
         {{"foozip/2", lines}}},
        {"x-part-total makes a later part known",
         mail("foo.zip (2/3)", "x-part: 5\nx-part-total: 6\n" + lines),
         {{"foozip/5", lines}}},
        {"x-file-name is cut to 79 characters",
         mail("", "x-file-name: " + std::string(200, 'n') + "\nx-part: 1\nx-part-total: 2\n" + lines),
         {{"nnnnnnnn.nnn/1", lines}}},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        run_each(sb, {c.message});
        // The rows store at most one part of a longer series, so the parts tree alone tells where
        // the data were taken to begin.
        EXPECT_EQ(tree(sb, "TMP/parts"), c.parts) << c.what;
    }
}

// A file in several messages: parts 3, 1, 2 and other orders, over separate runs and in one.
TEST(ParvelUu, SeriesInAnyOrder) {
    // 1357 bytes give 30 full lines and one line of 7 bytes, so the cuts below fall on line ends
    // and the last part also has a short line to decode.
    const std::string bytes = ovtest::random_bytes(45 * 30 + 7, 9);
    const std::string lines = uulines(bytes);
    // Ten lines of 62 characters are 620, so each of the first two parts carries 450 bytes. The
    // third has ten full lines, the short one, the zero line and end.
    const std::string part1 = "begin 644 foo.zip\n" + lines.substr(0, 62 * 10);
    const std::string part2 = lines.substr(62 * 10, 62 * 10);
    const std::string part3 = lines.substr(62 * 20) + "`\nend\n";
    // Text before and after the data surrounds the parts. The signatures and the trailing text
    // must not reach the decoded bytes, and the lead-in of part 2 must not reach the description.
    const std::vector<std::string> msgs = {
        mail("foo.zip (1/3)", "First part.\n\n" + part1 + "-- \nsig\n"),
        mail("foo.zip (2/3)", "Header: junk\nSecond part.\n" + part2 + "-- \nsig\n"),
        mail("foo.zip (3/3)", part3 + "trailing text\n"),
    };
    // The orders hold indexes into msgs, one less than the part number. The last arrival is in
    // turn part 2, part 3 and part 1, so completion must not depend on which part comes last.
    for (const std::vector<int> &order : std::vector<std::vector<int>>{{2, 0, 1}, {0, 1, 2}, {1, 2, 0}}) {
        Sandbox sb;
        for (size_t i = 0; i < order.size(); i++) {
            std::string said = run_each(sb, {msgs[order[i]]});
            EXPECT_NE(said.find("Writing:  Part #" + std::to_string(order[i] + 1) + " / #3 foo.zip\n"),
                      std::string::npos);
            EXPECT_EQ(sb.exists("OUT/foo.zip"), i == 2) << "nothing before the last part";
        }
        EXPECT_EQ(sb.read("OUT/foo.zip"), bytes);
        // The blank line between the text and the begin line belongs to the description, hence the
        // two newlines.
        EXPECT_EQ(unix_text(sb.read("OUT/foo.dsc")), "First part.\n\n");
        EXPECT_TRUE(sb.list("TMP/parts").empty());
        EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"foo.dsc", "foo.zip"}));
    }
    // All three in one run.
    Sandbox sb;
    // The paths are given as parts 2, 3 and 1, so the series is completed by the first part within
    // a single run.
    sb.write("IN/a", msgs[1]);
    sb.write("IN/b", msgs[2]);
    sb.write("IN/c", msgs[0]);
    parvel(sb, "C:\\IN\\a C:\\IN\\b C:\\IN\\c");
    EXPECT_EQ(sb.read("OUT/foo.zip"), bytes);
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

TEST(ParvelUu, SeriesWithoutTotal) {
    // 900 bytes fill 20 lines exactly, ten for each part, and leave no short line.
    const std::string bytes = ovtest::random_bytes(45 * 20, 4);
    const std::string lines = uulines(bytes);
    Sandbox sb;
    // Part 2 holds the end line: its run writes the total; part 1 then completes the series.
    run_each(sb,
             {mail("", "section 2 of uuencode 5.10 of file foo.zip  \n" + lines.substr(62 * 10) + "`\nend\nafter\n")});
    // The line "after" is not stored: the part stops at its end line. CT holds 2 because the part
    // with the end line is the last one, which stands in for the total the posting line lacks.
    EXPECT_EQ(tree(sb, "TMP/parts"), (Files{{"foozip/2", lines.substr(62 * 10) + "`\nend\n"}, {"foozip/CT", "2\n"}}));
    run_each(
        sb, {mail("", "section 1 of uuencode 5.10 of file foo.zip  \nbegin 644 foo.zip\n" + lines.substr(0, 62 * 10))});
    EXPECT_EQ(sb.read("OUT/foo.zip"), bytes);
    EXPECT_TRUE(sb.list("TMP/parts").empty());

    // Without the end line nothing ever completes.
    Sandbox sb2;
    run_each(sb2, {mail("", "section 1 of uuencode of file bar.zip \nbegin 644 bar.zip\n" + lines)});
    // No CT file was written, since no end line told how many parts there are. KEY shows up in
    // this plain listing, while the maps compared with tree never contain it.
    EXPECT_EQ(sb2.list("TMP/parts/barzip"), (std::vector<std::string>{"1", "KEY"}));
    EXPECT_TRUE(sb2.list("OUT").empty());
}

// A posting split by line count (split -l 100): its last piece may hold only the end of the data,
// the short line, the zero line and "end", or the last two, or "end" alone.
TEST(ParvelUu, SplitByLineCount) {
    for (int total : {203, 202, 201}) {
        const std::string bytes = ovtest::random_bytes((total - 4) * 45 + 20, total);
        for (const std::vector<int> &order : std::vector<std::vector<int>>{{0, 1, 2}, {2, 0, 1}}) {
            Sandbox sb;
            sb.write("peer/f.uue", uufile("foo.zip", bytes));
            ASSERT_EQ(ovtest::run_host("split -l 100 f.uue piece.", sb.host("peer")), 0);
            const std::vector<std::string> pieces = {"piece.aa", "piece.ab", "piece.ac"};
            ASSERT_EQ(sb.list("peer"), (std::vector<std::string>{"f.uue", "piece.aa", "piece.ab", "piece.ac"}));
            for (int i : order) {
                std::string said =
                    run_each(sb, {mail("foo.zip (" + std::to_string(i + 1) + "/3)", sb.read("peer/" + pieces[i]))});
                EXPECT_EQ(said.find("does not contain encoded data"), std::string::npos) << total << " " << i;
            }
            EXPECT_EQ(sb.read("OUT/foo.zip"), bytes) << total;
            EXPECT_TRUE(sb.list("TMP/parts").empty()) << total;
        }
    }
    // After a part that ended inside the data, one whose stored text begins with message text:
    // the text is passed over and no data line is lost, whatever the text looks like.
    const std::string bytes = ovtest::random_bytes(4500, 3);
    const std::string lines = uulines(bytes);
    for (const char *text : {"\nFrom: x\n`quoted`\nSee below.\n", "Some notes\n (see part 1)\nend of notes\n\n",
                             "A note\n`\nend of it\n\n", "end of notes\n"}) {
        Sandbox sb;
        run_each(sb, {mail("", "[foo.zip - part 1 of 2]\nbegin 644 foo.zip\n" + lines.substr(0, 62 * 50)),
                      mail("", "[foo.zip - part 2 of 2]\n" + std::string(text) + lines.substr(62 * 50) + "`\nend\n")});
        EXPECT_EQ(sb.read("OUT/foo.zip"), bytes) << text;
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << text;
    }
}

// The description of a posted file ends up beside it as NAME.dsc.
TEST(ParvelUu, Descriptions) {
    const std::string bytes = ovtest::random_bytes(45 * 4, 2);
    const std::string lines = uulines(bytes);
    struct DescCase {
        const char *what;
        std::vector<std::string> messages;
        const char *desc;  // nullptr: no description file
    };
    // Parts 1 and 2 carry two of the four data lines each, so in the rows with two parts the file
    // is complete whichever text surrounds the data.
    const std::string part2 = mail("foo.zip (2/2)", lines.substr(62 * 2) + "`\nend\n");
    const std::string data1 = "begin 644 foo.zip\n" + lines.substr(0, 62 * 2);
    // Blank lines and x- lines before the first text are dropped, while a blank line inside the
    // text stays. In a part-0 message even a begin line is plain text. A line that ends the
    // description cuts away itself and what follows up to the data, so if it comes first there is
    // no description file at all. In the row with x-file-desc in part 2 the headers are stripped
    // from part2 first, so that the line can stand at the top of the body.
    const std::vector<DescCase> cases = {
        {"a part-0 message",
         {mail("foo.zip (0/2)", "About foo.\nbegin 644 no.zip\nsecond line\n"), mail("foo.zip (1/2)", data1), part2},
         "About foo.\nbegin 644 no.zip\nsecond line\n"},
        {"text before the data of part 1",
         {mail("foo.zip (1/2)", "\n  \nX-Mailer: x\n  x-other: y\nThis is foo.\n\nIt is nice.\n" + data1), part2},
         "This is foo.\n\nIt is nice.\n"},
        {"cut by a --- line", {mail("foo.zip (1/2)", "Foo.\n---\nSignature\n" + data1), part2}, "Foo.\n"},
        {"cut by #!", {mail("foo.zip (1/2)", "Foo.\n#!/bin/sh\necho\n" + data1), part2}, "Foo.\n"},
        {"cut by part=", {mail("foo.zip (1/2)", "Foo.\nPART=1\nmore\n" + data1), part2}, "Foo.\n"},
        {"a first line that ends a description", {mail("foo.zip (1/2)", "---\nFoo.\n" + data1), part2}, nullptr},
        {"x-file-desc is the whole description",
         {mail("foo.zip (1/2)", "X-File-Desc: a tool\nOther text.\n" + data1), part2},
         "a tool\n"},
        {"x-file-desc outside part 1 is text",
         {mail("foo.zip (2/2)", "X-File-Desc: a tool\n" + part2.substr(part2.find("\n\n") + 2)),
          mail("foo.zip (1/2)", data1)},
         nullptr},
        {"the part-0 description wins over part 1's text",
         {mail("foo.zip (0/2)", "Zero.\n"), mail("foo.zip (1/2)", "One.\n" + data1), part2},
         "Zero.\n"},
        {"description of a single file with no subject stays away",
         {mail("", "Hello.\n" + uufile("foo.zip", bytes))},
         nullptr},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        run_each(sb, c.messages);
        // The decoded bytes are checked in each row, because description text must not disturb the
        // data.
        EXPECT_EQ(sb.read("OUT/foo.zip"), bytes) << c.what;
        if (c.desc)
            EXPECT_EQ(unix_text(sb.read("OUT/foo.dsc")), c.desc) << c.what;
        else
            EXPECT_FALSE(sb.exists("OUT/foo.dsc")) << c.what;
        // The description is gathered under this temporary name and must be renamed or removed by
        // the end.
        EXPECT_FALSE(sb.exists("OUT/~tempdesc.txt")) << c.what;
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << c.what;
    }
}

// A series that fails to decode leaves its description nowhere: neither loose in the output
// folder nor beside the next file decoded.
TEST(ParvelUu, FailedSeriesDropsItsDescription) {
    const std::string bytes = ovtest::random_bytes(45 * 2, 7);
    const std::string lines = uulines(bytes);
    // The begin line in the second message has no file name, so the series is complete at (1/1)
    // but cannot be decoded. The third message is unrelated and succeeds, which would show a
    // description carried over as bar.dsc.
    const std::vector<std::string> msgs = {
        mail("foo.zip (0/1)", "About foo.\n"),
        mail("foo.zip (1/1)", "begin 644 \n" + lines + "`\nend\n"),
        mail("", uufile("bar.bin", bytes)),
    };
    // Separate runs would reveal a leftover file in the output folder; a single run would also
    // reveal state kept in memory between messages.
    for (bool one_run : {false, true}) {
        Sandbox sb;
        if (one_run) {
            sb.write("IN/a", msgs[0]);
            sb.write("IN/b", msgs[1]);
            sb.write("IN/c", msgs[2]);
            parvel(sb, "C:\\IN\\a C:\\IN\\b C:\\IN\\c");
        } else {
            run_each(sb, msgs);
        }
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"bar.bin"}) << one_run;
        EXPECT_EQ(sb.read("OUT/bar.bin"), bytes) << one_run;
        // A plain listing is used here so that KEY is covered too; part 0 is the description that
        // must have stayed with its series.
        EXPECT_EQ(sb.list("TMP/parts/foozip"), (std::vector<std::string>{"0", "1", "KEY"}))
            << "the failed series stays whole, its description included";
    }
}

// MIME headers inside a plain body, and a boundary line followed by a header.
TEST(ParvelUu, MimeInsideTheBody) {
    const std::string gif = "GIF89a" + ovtest::random_bytes(300, 8);
    const std::string part = "Content-Type: image/gif; name=g.gif\nContent-Transfer-Encoding: base64\n\n" + b64(gif);
    // A probe placed after a doubtful line. If the line counts as text, t.bin is decoded from the
    // plain body; if it starts a multipart, the probe falls inside a MIME part and no t.bin
    // appears.
    const std::string uu = uufile("t.bin", "uu");
    // A boundary is what follows the two leading hyphens, so "-----" has the boundary "---", and
    // it needs a header line after it to count. "Note: see below" is enough for that and swallows
    // the probe, while "Just text." is not. The limit is 70 boundary characters; with 71 the line
    // is text. The part s.b is "second" without a newline, because the line break before a
    // boundary line belongs to the boundary.
    const std::vector<OneCase> cases = {
        {"body begins with its own header block", mail("", part), {{"g.gif", gif}}, {}, ""},
        {"header block after text", mail("", "Some text.\n" + part), {{"g.gif", gif}}, {}, ""},
        {"CONTENT-TYPE in capitals",
         mail("", "CONTENT-TYPE: application/x-y; name=c.b\n\nraw\n"),
         {{"c.b", "raw\n"}},
         {},
         ""},
        {"Content- without a colon is text", mail("", "Content-free text\n" + uu), {{"t.bin", "uu"}}, {}, ""},
        {"----- and a header: multipart with boundary ---",
         mail("", "intro\n-----\nArchive-name: foo\n" + part + "-----\nContent-Type: a/b; name=s.b\n\nsecond\n-----\n" +
                      uu),
         {{"g.gif", gif}, {"s.b", "second"}},
         {},
         ""},
        {"boundary with trailing blanks", mail("", "--xyz  \n" + part + "--xyz--\n"), {{"g.gif", gif}}, {}, ""},
        {"----- and a sentence stays plain", mail("", "-----\nJust text.\n" + uu), {{"t.bin", "uu"}}, {}, ""},
        {"----- and a word with a colon is a header", mail("", "-----\nNote: see below\n" + uu), {}, {}, ""},
        {"-- and 70 boundary characters",
         mail("", "--" + std::string(70, 'b') + "\n" + part + "--" + std::string(70, 'b') + "--\n"),
         {{"g.gif", gif}},
         {},
         ""},
        {"-- and 71 boundary characters is text",
         mail("", "--" + std::string(71, 'b') + "\nNote: x\n" + uu),
         {{"t.bin", "uu"}},
         {},
         ""},
        {"a tab in the run is text", mail("", "--ab\tcd\nNote: x\n" + uu), {{"t.bin", "uu"}}, {}, ""},
        {"a boundary line at the end of the body", mail("", uu.substr(0, 0) + "--abc\n"), {}, {}, ""},
    };
    for (const auto &c : cases) check(c);
}

// Where the Parts leave the choice: data before any begin line, a long held line.
TEST(ParvelUu, OpenPoints) {
    const std::string bytes = ovtest::random_bytes(45 * 3 + 20, 6);
    const std::string lines = uulines(bytes);
    Sandbox sb;
    // Part 1 has data but no begin line; part 2 brings it.  Nothing is written without an
    // output file, and the begin line in the later part is still found.
    run_each(sb, {mail("foo.zip (1/2)", "BEGIN here\n" + lines),
                  mail("foo.zip (2/2)", "begin 644 foo.zip\n" + lines + "`\nend\n")});
    EXPECT_EQ(sb.read("OUT/foo.zip"), bytes);
    EXPECT_TRUE(sb.list("TMP/parts").empty());

    // Lines that carry 9 characters more than usual: the short last line has 66 characters and
    // is still decoded whole.
    Sandbox sb2;
    // The last line holds 42 bytes: one count character, 56 data characters and the 9 extra ones
    // make 66, longer than the usual 61. The extra characters must not be decoded or push data
    // out.
    const std::string big = ovtest::random_bytes(45 * 3 + 42, 1);
    run_each(sb2, {mail("", "begin 644 big.bin\n" + uulines(big, "123456789") + "`\nend\n")});
    EXPECT_EQ(sb2.read("OUT/big.bin"), big);

    // A series whose parts all lack a begin line: nothing written, the series is used up.
    Sandbox sb3;
    // The full data lines make the part recognisable without a begin line, and (1/1) completes the
    // series at once. With no name to write to, the data are discarded, unlike a begin line
    // without a name, which leaves its series in place.
    run_each(sb3, {mail("foo.zip (1/1)", lines + "`\nend\n")});
    EXPECT_TRUE(sb3.list("OUT").empty());
    EXPECT_TRUE(sb3.list("TMP/parts").empty());
}

// Input built to hurt: every run ends normally, writes only into C:\OUT and C:\TMP.  A begin line
// longer than a line arrives in pieces, and the data after it are never found: the file made
// stays empty, and the run says it is not whole.
TEST(ParvelUu, HostileInput) {
    const std::string lines = uulines(ovtest::random_bytes(4500, 3));
    std::string mangled = lines;
    for (size_t i = 5; i < mangled.size(); i += 37) mangled[i] = static_cast<char>(0x80 + i % 100);
    std::string shortened;
    for (size_t i = 0; i < lines.size(); i += 62) shortened += lines.substr(i, 30 + i % 31) + "\n";
    const std::vector<std::pair<const char *, std::string>> inputs = {
        {"total never arrives", mail("foo.zip (1/32767)", uufile("foo.zip", "x"))},
        {"mangled data", mail("", "begin 644 m.bin\n" + mangled + "`\nend\n")},
        {"shortened data", mail("", "begin 644 s.bin\n" + shortened + "`\nend\n")},
        {"very long lines", mail("foo.zip (1/2)", std::string(300000, 'M') + "\nbegin 644 l.bin\n" +
                                                      std::string(200000, 'M') + "\n`\nend\n")},
        {"very long begin line", mail("", "begin 644 " + std::string(5000, 'n') + "\n" + lines + "`\nend\n")},
        {"long subject with controls",
         mail(std::string(5000, '\x01') + "\x7f\xff (1/2)" + std::string(3000, '\t'), uufile("z.bin", "z"))},
        {"subject of bytes above 127", mail(std::string(10000, '\xe9') + " (1/2)", uufile("z.bin", "z"))},
        {"binary body", mail("a.b (1/2)", "begin 644 r.bin\n" + ovtest::random_bytes(200000, 4))},
        {"endless boundary lines", mail("",
                                        [] {
                                            std::string s;
                                            for (int i = 0; i < 20000; i++) s += "--b" + std::to_string(i) + "\nX: y\n";
                                            return s;
                                        }())},
        {"endless body headers", mail("",
                                      [] {
                                          std::string s;
                                          for (int i = 0; i < 20000; i++) s += "Content-Type: text/plain\n\n";
                                          return s;
                                      }())},
        {"part 0 of a huge series", mail("foo.zip (0/32767)", "desc\n")},
        {"names leading out",
         mail("", "x-file-name: ..\\..\\..\\x\nx-part: 1\nx-part-total: 1\n" + uufile("..\\..\\..\\out.bin", "o"))},
        {"slash names in lines", mail("", "File: /etc/../.. -- part 1 of 1 -- \n" + uufile("/../../o2.bin", "o"))},
    };
    for (const auto &in : inputs) {
        Sandbox sb;
        sb.write("IN/h", in.second);
        auto r = parvel(sb, "C:\\IN\\h");
        EXPECT_EQ(r.status, std::string(in.first) == "very long begin line" ? 1 : 0) << in.first << "\n"
                                                                                     << r.err.substr(0, 300);
        EXPECT_EQ(sb.list(""), (std::vector<std::string>{"IN", "OUT", "TMP"})) << in.first;
        EXPECT_EQ(sb.list("IN"), std::vector<std::string>{"h"}) << in.first;
        EXPECT_FALSE(sb.exists("OUT/~tempdesc.txt")) << in.first;
        for (const auto &f : tree(sb, "TMP")) {
            EXPECT_EQ(f.first.rfind("parts/", 0), 0u) << in.first << ": " << f.first;
        }
    }
}

}  // namespace
