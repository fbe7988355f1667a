// The ship encoder and decoder, run as the shell runs them: a command file, the program, its
// console lines, boxes, status and files.

#include "frame/module.h"
#include "tests/support/sandbox.h"
#include "ship_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ovtest::RunResult;
using ovtest::Sandbox;
using namespace shiptest;

// ---- the format's own examples ----

struct Example {
    const char *name;
    std::string bytes;
    // Adds -f to the command and changes the mark line from "$" to "$ f".
    bool fast;
    // The one data line expected, without its line end; the bytes must be few enough not to fill a
    // line.
    const char *data_line;
};

class ShipExample : public ::testing::TestWithParam<Example> {};

TEST_P(ShipExample, WritesTheDataLineAndDecodesBack) {
    const Example &e = GetParam();
    Sandbox sb;
    sb.write("IN\\abc.txt", e.bytes);
    RunResult r = encode(sb, e.fast ? "-f" : "", "C:\\IN\\abc.txt", "C:\\OUT\\abc.shp");
    // The status is 0 after many errors too, a missing input for one, so the empty r.err below is
    // what shows success.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const char *mark = e.fast ? "$ f" : "$";
    // The whole text is compared. The name in the ship line is in capitals although the command
    // says abc.txt, and the file is called part0001, not abc.shp.
    EXPECT_EQ(sb.read("OUT\\part0001"),
              std::string(mark) + "\r\nship ABC.TXT\r\n" + e.data_line + "\r\n" + mark + "\r\nend\r\n");
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\ABC.TXT\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Writing:  PART0001\n"), std::string::npos) << r.out;

    // The output goes to the root, so reading it back cannot pick up the source in IN by mistake.
    r = decode(sb, "C:\\OUT\\PART0001 C:\\ABC.TXT");
    ASSERT_EQ(r.err, "") << r.out;
    EXPECT_EQ(sb.read("ABC.TXT"), e.bytes);
}

INSTANTIATE_TEST_SUITE_P(Ship, ShipExample,
                         ::testing::Values(Example{"abc", "abc", false, "e%IIdk#Z&"},
                                           Example{"ab_fast", "ab", true, "X*g.I8U#"},
                                           Example{"empty", "", false, "{{{{{"},
                                           Example{"empty_fast", "", true, "{{{{{"}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(ShipFormat, UnixLineEndsAndOptionLines) {
    Sandbox sb;
    sb.write("IN\\A", "abc");
    // A limit of 100 lines does not split a text of five, so part0001 holds it whole.
    RunResult r = encode(sb, "-f -u -c --quicktermination -s100", "C:\\IN\\A", "C:\\OUT\\A.SHP");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("OUT\\part0001"), "$ f\nship A\nX*RCl8?K\"\n$ f\nend\n");
    // One search string holds the four lines, so they must follow each other in this order, which
    // is not the order of the options in the command.
    EXPECT_NE(r.out.find("* File Segmentation Enabled (100 Lines/Segment)\n"
                         "* UNIX Line Termination Mode Enabled\n"
                         "* Overwrite Confirmation Enabled\n"
                         "* Fast Mode Enabled\n"),
              std::string::npos)
        << r.out;
    // --quicktermination leaves this trace in r.err, so the usual check for an empty r.err does
    // not fit here.
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
}

// ---- line limits of the part files ----

struct Limit {
    const char *name;
    const char *option;  // "" for no segmentation
    size_t size;
    int parts;           // part files created (0: the text goes to the console)
    int lines_per_part;  // lines of every part but the last (0: not checked)
    bool first_empty;    // the first part is closed empty
};

class ShipLimit : public ::testing::TestWithParam<Limit> {};

// Four lines of a part are its frame: mark, "ship" or "cont", mark, "more" or "end". With -s6 two
// lines are left for data, so 17 data lines take 9 parts; with -s7 three are left, giving 6 parts.
// -s2 to -s4 leave no room, yet each part still carries one data line, so it has 5 lines and 17
// parts are needed. -s109 leaves 105 lines, and the 1667 data lines of 100000 bytes take 16 parts.
TEST_P(ShipLimit, PartsHoldTheirLinesAndDecodeBack) {
    const Limit &l = GetParam();
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        Sandbox sb;
        std::string data = ovtest::random_bytes(l.size, 7);
        sb.write("IN\\DATA.BIN", data);
        std::string opts = std::string(fast ? "-f " : "") + l.option;
        RunResult r = encode(sb, opts, "C:\\IN\\DATA.BIN", "C:\\OUT\\X");
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.err, "");
        std::vector<std::string> parts = parts_in(sb, "OUT");
        if (l.parts == 0) {
            EXPECT_TRUE(parts.empty());
            // The console shows other lines before the text, so its start is found by the mark
            // together with the ship line. The line ends here are "\n", also without -u.
            size_t at = r.out.find(fast ? "$ f\nship DATA.BIN\n" : "$\nship DATA.BIN\n");
            ASSERT_NE(at, std::string::npos) << r.out;
            // Whatever the console shows after "end" goes into the file as well; the decoder
            // passes over it like mail text.
            sb.write("CON.TXT", r.out.substr(at));
            parts = {"CON.TXT"};
        } else if (!fast) {
            // fast-mode lines carry a little less than 60 bytes, so only normal mode has a count
            ASSERT_EQ(static_cast<int>(parts.size()), l.parts);
        }
        size_t first = 0;
        // With -s5 the ship line opens the second part instead, which is why 17 data lines need 18
        // parts. Moving first on keeps the checks below in step with that.
        if (l.first_empty) {
            ASSERT_FALSE(parts.empty());
            EXPECT_EQ(sb.read(parts[0]), "");
            first = 1;
        }
        // A console run skips this loop: its text has "\n" line ends, and lines_of with the
        // default eol would see a single line.
        for (size_t i = first; l.parts && i < parts.size(); ++i) {
            std::vector<std::string> lines = lines_of(sb.read(parts[i]));
            const char *mark = fast ? "$ f" : "$";
            ASSERT_GE(lines.size(), 4u) << parts[i];
            EXPECT_EQ(lines[0], mark);
            EXPECT_EQ(lines[1].substr(0, 5), i == first ? "ship " : "cont ");
            EXPECT_EQ(lines[lines.size() - 2], mark);
            // "end" may close the last part only. Each earlier one says "more", which tells the
            // decoder to expect a "cont".
            EXPECT_EQ(lines.back(), i + 1 == parts.size() ? "end" : "more");
            if (i + 1 < parts.size() && l.lines_per_part) {
                EXPECT_EQ(static_cast<int>(lines.size()), l.lines_per_part);
            }
        }
        // The empty first part is left out, so the decoder starts with the part that holds the
        // ship line.
        std::vector<std::string> inputs(parts.begin() + static_cast<long>(first), parts.end());
        r = decode(sb, joined(inputs) + " C:\\DATA.BIN");
        ASSERT_EQ(r.err, "") << r.out;
        EXPECT_EQ(sb.read("DATA.BIN"), data);
    }
}

// 1000 bytes: a stream of 1004 bytes, 16 full normal-mode lines and a short one.
INSTANTIATE_TEST_SUITE_P(
    Ship, ShipLimit,
    ::testing::Values(Limit{"none", "", 1000, 1, 0, false}, Limit{"zero_to_console", "-s0", 1000, 0, 0, false},
                      Limit{"one_never_splits", "-s1", 1000, 1, 0, false}, Limit{"two", "-s2", 1000, 17, 5, false},
                      Limit{"three", "-s3", 1000, 17, 5, false}, Limit{"four", "-s4", 1000, 17, 5, false},
                      Limit{"five_first_empty", "-s5", 1000, 18, 5, true}, Limit{"six", "-s6", 1000, 9, 6, false},
                      Limit{"seven", "-s7", 1000, 6, 7, false}, Limit{"shell_8k", "-s109", 100000, 16, 109, false}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(ShipLimitEdge, DataEndingOnAFullPartLeavesOnlyContAndEnd) {
    Sandbox sb;
    // 116 bytes: a stream of 120, two full lines, exactly the data lines of a part of 6.
    sb.write("IN\\D", ovtest::random_bytes(116, 3));
    ASSERT_EQ(encode(sb, "-s6", "C:\\IN\\D", "C:\\OUT\\").status, 0);
    std::vector<std::string> parts = parts_in(sb, "OUT");
    ASSERT_EQ(parts.size(), 2u);
    // The count in a cont line is of stream bytes so far, with the CRC included: 116 + 4 = 120.
    // The first part has already said "more", so a second one must follow to bring "end", even
    // with no data left.
    EXPECT_EQ(sb.read(parts[1]), "$\r\ncont 120 D\r\n$\r\nend\r\n");
    EXPECT_EQ(decode(sb, joined(parts) + " C:\\D").err, "");
    EXPECT_EQ(sb.read("D"), sb.read("IN\\D"));
}

// ---- round trips ----

// Sizes around the end of the first line put the part boundary among the CRC bytes.
TEST(ShipRoundTrip, ManySizesBothModesWithAndWithoutParts) {
    // 0 to 8 gives empty files and incomplete groups. A full normal-mode line takes 60 stream
    // bytes, so 56 bytes plus the CRC fill it exactly, while 58 leave two CRC bytes on each side
    // of the line end, and with -s2 in two different parts. 115 to 119 do the same around the
    // second line, where -s6 splits.
    std::vector<size_t> sizes;
    for (size_t s = 0; s <= 8; ++s) sizes.push_back(s);
    for (size_t s = 52; s <= 72; ++s) sizes.push_back(s);
    for (size_t s : {115, 116, 117, 118, 119, 999, 4096, 65543}) sizes.push_back(s);
    Sandbox sb;
    for (bool fast : {false, true})
        for (const char *limit : {"", "-s2", "-s6", "-s109"})
            for (size_t size : sizes) {
                // limit[0] must be tested first: for an empty limit, limit + 2 would point past
                // the end of the string. With -s2 the largest size would make 1093 parts.
                if (limit[0] && atoi(limit + 2) < 10 && size > 20000) continue;  // more parts than a command line holds
                SCOPED_TRACE(std::string(fast ? "fast " : "normal ") + limit + " size " + std::to_string(size));
                std::string data = ovtest::random_bytes(size, static_cast<unsigned>(size));
                sb.write("IN\\F.BIN", data);
                std::string opts = std::string(fast ? "-f " : "") + limit;
                // no "-" in the names: a token holding an option word is taken as the option
                std::string folder = "R" + std::to_string(size) + (fast ? "F" : "N") + (limit[0] ? limit + 2 : "");
                // Each case has a folder of its own, such as R58F6 for 58 bytes, fast, -s6, so
                // parts_in never meets parts of another case.
                ASSERT_EQ(encode(sb, opts, "C:\\IN\\F.BIN", "C:\\" + folder + "\\").err, "");
                std::vector<std::string> parts = parts_in(sb, folder);
                ASSERT_FALSE(parts.empty());
                RunResult r = decode(sb, joined(parts) + " C:\\" + folder + "\\OUT.BIN");
                ASSERT_EQ(r.err, "");
                ASSERT_EQ(sb.read(folder + "\\OUT.BIN"), data);
            }
}

TEST(ShipRoundTrip, ThreeMebibytes) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(3u << 20, 11);
    sb.write("IN\\BIG.BIN", data);
    // -s19114 leaves 19110 data lines in a part, or 1146600 stream bytes in normal mode. The
    // 3145732 bytes of this file and its CRC therefore need three parts.
    for (const char *opts : {"", "-f", "-s19114", "-f -u -s19114"}) {
        SCOPED_TRACE(opts);
        std::string folder = "O";
        // Keeps letters and digits alone, so "-f -u -s19114" gives the folder Ofus19114, with no
        // blank to split the name and no dash to be read as an option.
        for (const char *p = opts; *p; ++p)
            if (isalnum(static_cast<unsigned char>(*p))) folder += *p;
        ASSERT_EQ(encode(sb, opts, "C:\\IN\\BIG.BIN", "C:\\" + folder + "\\BIG.SHP").err, "");
        std::vector<std::string> parts = parts_in(sb, folder);
        ASSERT_EQ(parts.size(), std::string(opts).find("-s") != std::string::npos ? 3u : 1u);
        ASSERT_EQ(decode(sb, joined(parts) + " C:\\" + folder + "\\BIG.BIN").err, "");
        // A plain comparison, so a failure does not print three megabytes of bytes.
        ASSERT_TRUE(sb.read(folder + "\\BIG.BIN") == data);
    }
}

// ---- where the parts go ----

struct Dest {
    const char *name;
    const char *dest;
    const char *folder;  // where PART0001 lands, below C:\ ("" the start folder)
};

class ShipDestination : public ::testing::TestWithParam<Dest> {};

// WORK is the start folder, and encode is told not to make the destination's folder. With that,
// C:\NOPE stays missing and its case can show that the parts then fall back to WORK.
TEST_P(ShipDestination, PartsLandInTheDestinationFolder) {
    const Dest &d = GetParam();
    Sandbox sb;
    sb.write("IN\\A.BIN", "abc");
    std::filesystem::create_directories(sb.host("OUT"));
    std::filesystem::create_directories(sb.host("WORK"));
    RunResult r = encode(sb, "", "C:\\IN\\A.BIN", d.dest, "", "WORK", false);
    ASSERT_EQ(r.err, "");
    // The backslash is added just for a named folder, as an empty one means the root.
    EXPECT_TRUE(sb.exists(std::string(d.folder) + (d.folder[0] ? "\\" : "") + "part0001")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Ship, ShipDestination,
                         ::testing::Values(Dest{"file_name", "C:\\OUT\\A.SHP", "OUT"},
                                           Dest{"folder_with_slash", "C:\\OUT\\", "OUT"},
                                           Dest{"existing_folder", "C:\\OUT", "OUT"},
                                           Dest{"lower_case_drive", "c:\\out\\a.shp", "OUT"},
                                           Dest{"root_file", "C:\\A.SHP", ""}, Dest{"bare_name", "A.SHP", "WORK"},
                                           Dest{"missing_folder", "C:\\NOPE\\A.SHP", "WORK"}),
                         [](const auto &test) { return std::string(test.param.name); });

// The encoder changes to C:\OUT to write its parts. The name A.BIN must still mean WORK\A.BIN,
// since OUT has no such file.
TEST(ShipDestinationEdge, RelativeInputIsReadFromTheStartFolder) {
    Sandbox sb;
    sb.write("WORK\\A.BIN", "abc");
    RunResult r = encode(sb, "", "A.BIN", "C:\\OUT\\", "", "WORK");
    ASSERT_EQ(r.err, "");
    EXPECT_TRUE(sb.exists("OUT\\part0001"));
    EXPECT_NE(r.out.find("* Changing Directory (C:\\OUT)\n"), std::string::npos) << r.out;
}

// ---- encoder errors and questions ----

TEST(ShipErrors, MissingInputCreatesNothing) {
    Sandbox sb;
    RunResult r = encode(sb, "", "C:\\IN\\NONE.BIN", "C:\\OUT\\");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kShipBox + "File not found."), std::string::npos) << r.err;
    EXPECT_TRUE(parts_in(sb, "OUT").empty());
}

// A series that cannot be written whole is not placed: the part written before stays unplaced,
// and the old file of its name stays as it was.
TEST(ShipErrors, PartThatCannotBeCreatedIsAWriteError) {
    Sandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(500, 1));
    sb.write("OUT\\part0001", "old");
    std::filesystem::create_directories(sb.host("OUT\\PART0002"));
    RunResult r = encode(sb, "-s6", "C:\\IN\\A.BIN", "C:\\OUT\\");
    EXPECT_NE(r.err.find(kShipBox + "Write error."), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sb.read("OUT\\part0001"), "old");
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"PART0002", "part0001"}));
}

TEST(ShipErrors, MoreThan9999PartsStops) {
    Sandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(9999 * 60 + 1, 5));
    RunResult r = encode(sb, "-s2", "C:\\IN\\A.BIN", "C:\\OUT\\");
    EXPECT_NE(r.err.find(kShipBox + "Too many output files."), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    // The parts written are placed, as the run leaves them when it stops.
    EXPECT_TRUE(sb.exists("OUT\\part9999"));
    EXPECT_EQ(sb.list("OUT").size(), 9999u);
}

TEST(ShipErrors, UsageWithoutInputAndNoticeWithoutCommandFile) {
    Sandbox sb;
    // only a command file without the final number lacks an input
    sb.write("TMP\\vrl7.$$$", ovtest::module_path("ship.exe") + "\r\n");
    // run takes the program's own arguments, so the test decides what the command file holds,
    // which run_module does not allow.
    RunResult r = sb.run("ship", {"C:\\TMP\\vrl7.$$$"});
    EXPECT_EQ(r.status, 0);
    // The command file is removed even when the run does no more than print its usage.
    EXPECT_FALSE(sb.exists("TMP\\vrl7.$$$"));
    EXPECT_NE(r.out.find("Usage:  ship [options] input\n"), std::string::npos);
    // Without an argument the notice goes to a box and the console stays empty.
    r = sb.run("ship", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("This is an Ovarine module."), std::string::npos);
    // A command file that is named but missing ends with status 1, unlike the two cases before.
    r = sb.run("ship", {"C:\\TMP\\vrl99.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The temporary command file could"), std::string::npos);
}

TEST(ShipConfirm, ExistingPartIsKeptOnNoAndReplacedOnYes) {
    Sandbox sb;
    sb.write("IN\\A.BIN", "abc");
    sb.write("OUT\\PART0001", "old");
    // The last argument is the answer given to the question. After "no" the old content must be
    // there unchanged, not emptied or cut.
    RunResult r = encode(sb, "-c", "C:\\IN\\A.BIN", "C:\\OUT\\", "no");
    EXPECT_NE(r.err.find(kShipBox + "An existing file will be overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(sb.read("OUT\\PART0001"), "old");
    r = encode(sb, "-c", "C:\\IN\\A.BIN", "C:\\OUT\\", "yes");
    // This is the data line of "abc", so finding it proves that the part was written anew.
    EXPECT_NE(sb.read("OUT\\PART0001").find("e%IIdk#Z&"), std::string::npos);
    // without -c there is no question
    sb.write("OUT\\PART0001", "old");
    r = encode(sb, "", "C:\\IN\\A.BIN", "C:\\OUT\\");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(sb.read("OUT\\PART0001").find("e%IIdk#Z&"), std::string::npos);
}

// New parts keep the small letters of their first; the lines show the names in capitals.  A
// part of the same name in capitals is found and replaced under its own name.
TEST(ShipConfirm, PartsKeepOneCaseAndExistingOnesAreFoundInAny) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(500, 12);  // five parts of six lines
    sb.write("IN\\A.BIN", data);
    RunResult r = encode(sb, "-s6", "C:\\IN\\A.BIN", "C:\\OUT\\");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"part0001", "part0002", "part0003", "part0004", "part0005"}));
    EXPECT_NE(r.out.find("Writing:  PART0001\nWriting:  PART0002\n"), std::string::npos) << r.out;
    const std::string third = sb.read("OUT\\part0003");
    std::filesystem::remove_all(sb.host("OUT"));
    sb.write("OUT\\PART0003", "old");
    r = encode(sb, "-c -s6", "C:\\IN\\A.BIN", "C:\\OUT\\", "yes");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(kShipBox + "An existing file will be overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"PART0003", "part0001", "part0002", "part0004", "part0005"}));
    EXPECT_EQ(sb.read("OUT\\PART0003"), third);
}

// No to a later part's question ends the run: the parts before it are placed, the rest of the
// older series stays.
TEST(ShipConfirm, NoToALaterPartKeepsThePartsBeforeIt) {
    Sandbox sb;
    sb.write("IN\\A.BIN", ovtest::random_bytes(500, 13));
    ASSERT_EQ(encode(sb, "-s6", "C:\\IN\\A.BIN", "C:\\NEW\\").status, 0);
    for (const char *p : {"part0001", "part0002", "part0003"}) sb.write(std::string("OUT\\") + p, "old");
    RunResult r = encode(sb, "-c -s6", "C:\\IN\\A.BIN", "C:\\OUT\\", "yes,yes,no");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3 * 3) << r.err;
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"part0001", "part0002", "part0003"}));
    EXPECT_EQ(sb.read("OUT\\part0001"), sb.read("NEW\\part0001"));
    EXPECT_EQ(sb.read("OUT\\part0002"), sb.read("NEW\\part0002"));
    EXPECT_EQ(sb.read("OUT\\part0003"), "old");
    EXPECT_EQ(r.out.find("Writing:  PART0003"), std::string::npos) << r.out;
}

TEST(ShipFormat, LeadingPeriodGetsABlank) {
    // Files whose first data character would be '.' somewhere, in one mode or the other.
    Sandbox sb;
    int seen = 0;
    // Tries seeds until four such lines have turned up. The count is tested between seeds, so the
    // last seed is still run in both modes.
    for (unsigned seed = 0; seed < 40 && seen < 4; ++seed) {
        std::string data = ovtest::random_bytes(300, seed);
        sb.write("IN\\P", data);
        for (bool fast : {false, true}) {
            ASSERT_EQ(encode(sb, fast ? "-f -u" : "-u", "C:\\IN\\P", "C:\\OUT\\").err, "");
            std::string text = sb.read("OUT\\part0001");
            for (auto &line : lines_of(text, "\n")) {
                ASSERT_NE(line[0], '.');
                if (line[0] == ' ') {
                    EXPECT_EQ(line[1], '.');
                    // The blank comes on top of a full line: 75 + 1 characters in normal mode, 79
                    // + 1 in fast mode.
                    EXPECT_LE(line.size(), fast ? 80u : 76u);
                    ++seen;
                }
            }
            // The blank carries no data, so the decoder has to pass over it to give back the same
            // bytes.
            ASSERT_EQ(decode(sb, "C:\\OUT\\PART0001 C:\\P.OUT").err, "");
            ASSERT_EQ(sb.read("P.OUT"), data);
        }
    }
    // Without this the test would also pass if no seed ever produced a leading period.
    EXPECT_GT(seen, 0);
}

// Every data line but the last is full, also where the input is read in several blocks and the
// text leaves in several writes.
TEST(ShipFormat, DataLinesAreFullAcrossBlocks) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(1500000, 9);
    sb.write("IN\\L.BIN", data);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        ASSERT_EQ(encode(sb, fast ? "-f -u" : "-u", "C:\\IN\\L.BIN", "C:\\OUT\\").err, "");
        std::vector<std::string> lines = lines_of(sb.read("OUT\\part0001"), "\n");
        ASSERT_GT(lines.size(), 5u);
        // 75 characters are 15 whole groups of five, or 60 stream bytes.
        size_t full = fast ? 79 : 75, chars = 0;
        // Starts behind the mark and the ship line and stops before the closing mark and "end".
        // The inner test with i + 3 leaves out the last data line, which may be short.
        for (size_t i = 2; i + 2 < lines.size(); ++i) {
            // A blank put before a leading period is not data and must not count towards the full
            // length.
            size_t n = lines[i].size() - (lines[i][0] == ' ' ? 1 : 0);
            if (i + 3 < lines.size()) {
                ASSERT_EQ(n, full) << "line " << i;
            }
            chars += n;
        }
        // Normal mode has a fixed ratio of five characters to four bytes: 1500000 + 4 bytes are
        // 375001 groups, or 1875005 characters. This catches a character lost or doubled where two
        // blocks meet.
        if (!fast) {
            EXPECT_EQ(chars, (data.size() + 4) / 4 * 5);
        }
        ASSERT_EQ(decode(sb, "C:\\OUT\\PART0001 C:\\L.OUT").err, "");
        ASSERT_TRUE(sb.read("L.OUT") == data);
    }
}

// The CRC closing a file is the CRC-32 of its bytes, also for files long enough to be checked
// in large pieces: for a size divisible by 4 it is the last group of the last data line.
TEST(ShipFormat, LastGroupIsTheCrc32OfTheFile) {
    // The place of a character is its value as a digit, from "{" for 0 to "z" for 84. "}" stands
    // at 85 and is not a digit in normal mode.
    const std::string alphabet =
        "{\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz}";
    Sandbox sb;
    for (size_t size : {8188u, 8192u, 8196u, 16384u, 40000u, 1u << 20}) {
        SCOPED_TRACE(size);
        std::string data = ovtest::random_bytes(size, static_cast<unsigned>(size));
        uint32_t crc = 0xFFFFFFFFu;  // bit by bit, as the polynomial defines it
        for (unsigned char c : data) {
            crc ^= c;
            // The constant is the CRC-32 polynomial with its bits reversed, which is why the
            // register shifts to the right and the lowest bit decides.
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        sb.write("IN\\C.BIN", data);
        ASSERT_EQ(encode(sb, "", "C:\\IN\\C.BIN", "C:\\OUT\\").err, "");
        std::vector<std::string> lines = lines_of(sb.read("OUT\\part0001"));
        ASSERT_GE(lines.size(), 5u);
        // From the back the lines are "end", the mark, and then the last data line. Lines hold
        // whole groups, so the CRC's five characters are never split between two lines.
        std::string last = lines[lines.size() - 3];
        ASSERT_GE(last.size(), 5u);
        uint32_t v = 0;
        // The text has the lowest digit first, so the loop starts at the last character and
        // multiplies its way down to the first.
        for (int i = 4; i >= 0; --i) v = v * 85 + static_cast<uint32_t>(alphabet.find(last[last.size() - 5 + i]));
        // CRC-32 ends by inverting the register; the loop above leaves that step out.
        EXPECT_EQ(v, ~crc);
    }
}

// ---- decoder: streams, mail, several files ----

namespace {
// Parts of a file shipped with the given options, read back as texts.
std::vector<std::string> shipped(const Sandbox &sb, const std::string &data, const std::string &opts,
                                 const std::string &name = "DATA.BIN") {
    // The source stays in SRC after the call, so a test can compare its output with it later.
    sb.write("SRC\\" + name, data);
    // An earlier call may have made more parts than this one, and parts_in would add the extra
    // ones to the result.
    std::filesystem::remove_all(sb.host("SHIPPED"));
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // vector.
    EXPECT_EQ(encode(sb, opts, "C:\\SRC\\" + name, "C:\\SHIPPED\\").err, "");
    std::vector<std::string> texts;
    for (auto &p : parts_in(sb, "SHIPPED")) texts.push_back(sb.read(p));
    return texts;
}
}  // namespace

// The text around the parts is made to look like the format: a "$" at the end of a line, and a "$
// " whose blank keeps it from being a mark. Text after "more" must be passed over until the next
// part's mark, whether that comes in the same input or in the next one.
TEST(TavrixStream, MailAroundAndBetweenPartsInOneOrSeveralInputs) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(2000, 9);
    for (const char *opts : {"-s10", "-f -s10", "-u -s10"}) {
        SCOPED_TRACE(opts);
        std::vector<std::string> parts = shipped(sb, data, opts);
        ASSERT_GE(parts.size(), 3u);
        std::string all;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The line of 3000 characters is longer than any line of the format. With -u the parts
            // keep "\n" inside mail that uses "\r\n", so both line ends meet in one input.
            std::string mail = "From: someone@example.org\r\nSubject: part " + std::to_string(i + 1) +
                               "\r\n\r\nHere it comes:\r\n" + std::string(3000, 'x') + "\r\n" + parts[i] +
                               "-- \r\nsignature $\r\n$ \r\n";
            sb.write("MAIL\\M" + std::to_string(i + 1), mail);
            all += mail;
        }
        sb.write("MAIL\\ALL", all);
        std::string names;
        // The blank after each name also separates the last input from the output appended below.
        for (size_t i = 0; i < parts.size(); ++i) names += "C:\\MAIL\\M" + std::to_string(i + 1) + " ";
        RunResult r = decode(sb, names + "C:\\OUT.BIN");
        ASSERT_EQ(r.err, "") << r.out;
        EXPECT_EQ(sb.read("OUT.BIN"), data);
        r = decode(sb, "C:\\MAIL\\ALL C:\\OUT2.BIN");
        ASSERT_EQ(r.err, "");
        EXPECT_EQ(sb.read("OUT2.BIN"), data);
    }
}

TEST(TavrixStream, SeveralFilesInOneInputGoToTheirOwnNames) {
    Sandbox sb;
    std::string a = ovtest::random_bytes(700, 1), b = ovtest::random_bytes(300, 2);
    // Neither text is split, so element 0 is the whole of it. The second file is in fast mode, so
    // the decoder has to pick the mode anew at each mark.
    std::string text = shipped(sb, a, "", "ONE.BIN")[0] + "between\r\n" + shipped(sb, b, "-f", "TWO.BIN")[0];
    sb.write("IN\\PART0001", text);
    RunResult r = decode(sb, "C:\\IN\\PART0001", "", "", "DEST");
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(sb.read("DEST\\ONE.BIN"), a);
    EXPECT_EQ(sb.read("DEST\\TWO.BIN"), b);
    // "Reading:" is shown again before the second file although the input is the same.
    EXPECT_NE(r.out.find("Writing:  ONE.BIN\nReading:  C:\\IN\\PART0001\nWriting:  TWO.BIN\n"), std::string::npos)
        << r.out;
}

TEST(TavrixStream, AliasesDecodeAsTheirPartners) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(3000, 4);
    std::string text = shipped(sb, data, "-u")[0];
    // Starts behind the ship line, so the first mark and the name stay as they are. The closing
    // "$" and "end" contain neither of the two characters.
    size_t body = text.find('\n', text.find("ship ")) + 1;
    size_t replaced = 0;
    for (size_t i = body; i < text.size(); ++i) {
        if (text[i] == '{') text[i] = '!', ++replaced;
        if (text[i] == '+') text[i] = '|', ++replaced;
    }
    // Makes sure that the text held something to replace; otherwise the test would prove nothing.
    ASSERT_GT(replaced, 0u);
    sb.write("IN\\PART0001", text);
    ASSERT_EQ(decode(sb, "C:\\IN\\PART0001 C:\\OUT.BIN").err, "");
    EXPECT_EQ(sb.read("OUT.BIN"), data);
}

// Characters outside the alphabet inside data lines are passed over, wherever they stand; in
// normal mode "}" too, and a stray digit after a line's last group gives nothing.
TEST(TavrixStream, CharactersOutsideTheCodeArePassedOver) {
    struct Case {
        const char *opts;
        std::string extra;
        bool at_end;  // after the line's last character, else among its characters
    };
    // The "a" is a valid digit and is therefore tried at the end of full normal-mode lines alone:
    // after 15 whole groups it is a group of one digit, too short to give a byte.
    const Case cases[] = {{"-u", " ", false}, {"-u", "~", false},    {"-u", "}", false},    {"-u", "\x01\xe9", false},
                          {"-u", "a", true},  {"-u -f", " ", false}, {"-u -f", "~", false}, {"-u -f", "\x80", false}};
    Sandbox sb;
    std::string data = ovtest::random_bytes(5000, 8);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.opts) + " [" + c.extra + "]" + (c.at_end ? " at the end" : ""));
        std::vector<std::string> lines = lines_of(shipped(sb, data, c.opts)[0], "\n");
        ASSERT_GT(lines.size(), 20u);
        std::string text;
        // For a place inside the line, i = 3 and 75 characters give 1 + 21 % 74 = 22. The result
        // runs from 1 to size - 1, so the extra text comes neither before the first character nor
        // after the last. The last data line is left alone.
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            // every third data line, at a place that moves along the line
            if (i >= 2 && i + 3 < lines.size() && i % 3 == 0)
                line.insert(c.at_end ? line.size() : 1 + (i * 7) % (line.size() - 1), c.extra);
            text += line + "\n";
        }
        sb.write("IN\\PART0001", text);
        ASSERT_EQ(decode(sb, "C:\\IN\\PART0001 C:\\OUT.BIN").err, "");
        EXPECT_TRUE(sb.read("OUT.BIN") == data);
    }
}

TEST(TavrixStream, ConfirmationKeepsOrReplacesTheOutput) {
    Sandbox sb;
    std::string data = ovtest::random_bytes(100, 4);
    sb.write("IN\\PART0001", shipped(sb, data, "")[0]);
    sb.write("OUT.BIN", "old");
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\OUT.BIN", "-c", "no");
    EXPECT_NE(r.err.find(kTavrixBox + "An existing file will be overwritten"), std::string::npos);
    // A file refused by the user still counts as received, so the question is not followed by a
    // second box.
    EXPECT_EQ(r.err.find("No file received"), std::string::npos);
    EXPECT_EQ(sb.read("OUT.BIN"), "old");
    r = decode(sb, "C:\\IN\\PART0001 C:\\OUT.BIN", "-c", "yes");
    EXPECT_EQ(sb.read("OUT.BIN"), data);
    EXPECT_NE(r.out.find("* Overwrite Confirmation Enabled\n"), std::string::npos);
}

// Names in ship lines never leave the folder the decoder writes in.
struct Unsafe {
    const char *name;
    const char *shipname;
    const char *lands;  // below C:\WORK, "" when no file may be written
};

class TavrixName : public ::testing::TestWithParam<Unsafe> {};

TEST_P(TavrixName, StaysInTheCurrentFolder) {
    const Unsafe &u = GetParam();
    Sandbox sb;
    // "abc" in normal mode, under the name of the case
    sb.write("IN\\PART0001", std::string("$\r\nship ") + u.shipname + "\r\ne%IIdk#Z&\r\n$\r\nend\r\n");
    std::filesystem::create_directories(sb.host("WORK\\SUB"));
    RunResult r = decode(sb, "C:\\IN\\PART0001", "", "", "WORK\\SUB");
    if (u.lands[0]) {
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(sb.list("WORK\\SUB"), std::vector<std::string>{u.lands});
        EXPECT_EQ(sb.read(std::string("WORK\\SUB\\") + u.lands), "abc");
    } else {
        EXPECT_NE(r.err.find(kTavrixBox + "Write error."), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(sb.list("WORK\\SUB").empty());
    }
    EXPECT_EQ(sb.list("WORK"), std::vector<std::string>{"SUB"});
    EXPECT_EQ(sb.list("IN"), std::vector<std::string>{"PART0001"});
    // Nothing of a received name reaches the console raw.
    for (char c : r.out + r.err) EXPECT_TRUE(c == '\n' || (c >= ' ' && c != 127)) << static_cast<int>(c);
}

INSTANTIATE_TEST_SUITE_P(Tavrix, TavrixName,
                         ::testing::Values(Unsafe{"dos_path", "C:\\DOS\\X.COM", "X.COM"},
                                           Unsafe{"parent", "..\\..\\IN\\EVIL", "EVIL"},
                                           Unsafe{"unix_path", "../../../etc/evil", "evil"},
                                           Unsafe{"drive_only", "C:EVIL", "EVIL"}, Unsafe{"dot_dot", "..", ""},
                                           Unsafe{"dot", ".", ""}, Unsafe{"trailing_slash", "C:\\IN\\", ""},
                                           // the line loses ESC and BEL, the name DEL
                                           Unsafe{"control_characters", "A\x1b[2J\aB\x7f.TXT", "A[2JB.TXT"},
                                           Unsafe{"only_delete", "\x7f", ""}, Unsafe{"dots_and_delete", ".\x7f.", ""},
                                           Unsafe{"dash", "-", "-"}),
                         [](const auto &test) { return std::string(test.param.name); });

// ---- decoder errors ----

struct DecodeError {
    const char *name;
    std::vector<std::string> inputs;  // texts written to IN\PART0001, IN\PART0002 ...
    const char *text;                 // the box text
    const char *placed;               // what C:\OUT.BIN, "old" before the run, holds after it
};

class TavrixError : public ::testing::TestWithParam<DecodeError> {};

// Every error ends the run with status 1.  An output the error leaves open keeps what was
// decoded, without the four bytes still in the window, and is placed over the old file; where no
// output was open the old file stays.
TEST_P(TavrixError, ShowsItsText) {
    const DecodeError &e = GetParam();
    Sandbox sb;
    std::string names;
    for (size_t i = 0; i < e.inputs.size(); ++i) {
        char name[32];
        snprintf(name, sizeof name, "IN\\PART%04zu", i + 1);
        sb.write(name, e.inputs[i]);
        names += std::string("C:\\") + name + " ";
    }
    if (e.inputs.empty()) names = "C:\\IN\\PART0009 ";  // a name that does not exist
    sb.write("OUT.BIN", "old");
    RunResult r = decode(sb, names + "C:\\OUT.BIN");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kTavrixBox + e.text), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (std::string(e.placed) != "?") {
        EXPECT_EQ(sb.read("OUT.BIN"), e.placed);
    }
    std::vector<std::string> left = sb.list("");
    std::erase(left, "IN");
    EXPECT_EQ(left, (std::vector<std::string>{"OUT.BIN", "TMP"}));
}

namespace {
// A file left open: its data is complete, but no mark closes it. Its stream has 7 bytes, 3 of data
// and 4 of CRC, so a correct continuation reads "cont 7 ABC".
const std::string kAbc = "$\r\nship ABC\r\ne%IIdk#Z&\r\n";
const std::string kEnd = "$\r\nend\r\n";
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Tavrix, TavrixError,
    ::testing::Values(
        DecodeError{"file_not_found", {}, "File not found.", "old"},
        DecodeError{"no_file", {"just mail\r\n$ \r\n", "", "x"}, "No file received.", "old"},
        DecodeError{"unfinished", {"", kAbc}, "Unfinished file.", "abc"},
        DecodeError{"complete_then_unfinished", {kAbc + kEnd + "$\r\nship ABC\r\ne%II\r\n"}, "Unfinished file.", ""},
        DecodeError{"more_without_ship", {"$\r\nmore\r\n"}, "Invalid SHIP format.", "old"},
        DecodeError{"end_without_ship", {"$\r\nend\r\n"}, "Invalid SHIP format.", "old"},
        DecodeError{"cont_without_ship", {"$\r\ncont 0 ABC\r\n"}, "Invalid SHIP format.", "old"},
        DecodeError{"ship_inside_ship", {kAbc + "$\r\nship ABC\r\n"}, "Invalid SHIP format.", "abc"},
        DecodeError{"command_without_line_end", {kAbc + "$\r\nend"}, "Invalid SHIP format.", "abc"},
        DecodeError{"count_wrong", {kAbc + "$\r\nmore\r\n", "$\r\ncont 4 ABC\r\n" + kEnd}, "Wrong sequence.", "abc"},
        DecodeError{"name_wrong", {kAbc + "$\r\nmore\r\n", "$\r\ncont 7 ABD\r\n" + kEnd}, "Wrong sequence.", "abc"},
        DecodeError{
            "name_case_differs", {kAbc + "$\r\nmore\r\n", "$\r\ncont 7 abc\r\n" + kEnd}, "Wrong sequence.", "abc"},
        DecodeError{"cont_without_name", {kAbc + "$\r\nmore\r\n", "$\r\ncont 8\r\n" + kEnd}, "Wrong sequence.", "abc"},
        DecodeError{"crc_wrong", {"$\r\nship ABC\r\ne%IIdk#Z'\r\n" + kEnd}, "Failed CRC check.", "abc"},
        DecodeError{"crc_short", {"$\r\nship ABC\r\ne%II\r\n" + kEnd}, "Failed CRC check.", ""},
        DecodeError{"mode_mismatch", {"$ f\r\nship ABC\r\ne%IIdk#Z&\r\n" + kEnd}, "Unfinished file.", "?"},
        DecodeError{"long_line_no_line_end", {kAbc + "$\r\n" + std::string(1500, 'e')}, "Invalid SHIP format.", "abc"}),
    [](const auto &test) { return std::string(test.param.name); });

// Another encoder's lower-case name: the "Writing:" line shows it in capitals, and the "cont"
// lines are still compared with the name as it came.
TEST(TavrixStream, LowerCaseNameContinuesWithoutADestination) {
    Sandbox sb;
    // The second input has PART in its name and so is not taken as the output. The file therefore
    // gets the name in the ship line, and on disk it keeps its small letters.
    sb.write("IN\\PART0001", "$\r\nship abc\r\ne%IIdk#Z&\r\n$\r\nmore\r\n");
    sb.write("IN\\PART0002", "$\r\ncont 7 abc\r\n" + kEnd);
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\IN\\PART0002", "", "", "W");
    ASSERT_EQ(r.err, "") << r.out;
    EXPECT_NE(r.out.find("Writing:  ABC\n"), std::string::npos) << r.out;
    EXPECT_EQ(sb.list("W"), std::vector<std::string>{"abc"});
    EXPECT_EQ(sb.read("W\\abc"), "abc");
}

// A name whose control characters the file name drops: the "cont" lines repeat it as it came.
TEST(TavrixStream, NameWithControlCharactersContinues) {
    Sandbox sb;
    sb.write("IN\\PART0001",
             "$\r\nship A\x7f\x7f\x01\x02\x7f"
             "B\r\ne%IIdk#Z&\r\n$\r\nmore\r\n");
    sb.write("IN\\PART0002",
             "$\r\ncont 7 A\x7f\x7f\x7f"
             "B\r\n" +
                 kEnd);
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\IN\\PART0002", "", "", "W");
    ASSERT_EQ(r.err, "") << r.out;
    EXPECT_NE(r.out.find("Writing:  AB\n"), std::string::npos) << r.out;
    EXPECT_EQ(sb.list("W"), std::vector<std::string>{"AB"});
    EXPECT_EQ(sb.read("W\\AB"), "abc");
}

// Two data lines in each part make 120 stream bytes. After PART0001 the decoder expects "cont
// 120", but PART0003 says "cont 240".
TEST(TavrixErrors, PartsOutOfOrderStopAtTheFirstWrongCont) {
    Sandbox sb;
    std::vector<std::string> parts = shipped(sb, ovtest::random_bytes(500, 8), "-s6");
    ASSERT_GE(parts.size(), 3u);
    for (size_t i = 0; i < parts.size(); ++i) sb.write("IN\\PART000" + std::to_string(i + 1), parts[i]);
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\IN\\PART0003 C:\\IN\\PART0002 C:\\OUT.BIN");
    EXPECT_NE(r.err.find(kTavrixBox + "Wrong sequence."), std::string::npos) << r.err;
}

TEST(TavrixErrors, OutputInAMissingFolderIsAWriteError) {
    Sandbox sb;
    sb.write("IN\\PART0001", kAbc + kEnd);
    // decode makes no folders, so C:\NOPE does not exist when the output is opened.
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\NOPE\\OUT.BIN");
    EXPECT_NE(r.err.find(kTavrixBox + "Write error."), std::string::npos) << r.err;
}

TEST(TavrixNames, DestinationIsTheLastNameWithoutPart) {
    Sandbox sb;
    sb.write("IN\\PART0001", kAbc + kEnd);
    // a single name is an input; the output takes the ship line's name
    EXPECT_EQ(decode(sb, "C:\\IN\\PART0001", "", "", "W1").err, "");
    EXPECT_EQ(sb.read("W1\\ABC"), "abc");
    // a last name with PART in it is one more input
    RunResult r = decode(sb, "C:\\IN\\PART0001 C:\\PARTS\\OUT.BIN", "", "", "W2");
    // C:\PARTS\OUT.BIN has PART in its folder, which is enough to make it an input. ABC is already
    // complete when that missing file is reached, so both the output and the box appear.
    EXPECT_EQ(sb.read("W2\\ABC"), "abc");
    EXPECT_NE(r.err.find(kTavrixBox + "File not found."), std::string::npos);
    // usage without an input
    sb.write("TMP\\vrl7.$$$", ovtest::module_path("tavrix.exe") + "\r\n0");
    r = sb.run("tavrix", {"C:\\TMP\\vrl7.$$$"});
    EXPECT_NE(r.out.find("Usage:  tavrix [options] input [input ...] [output]\n"), std::string::npos);
}

// More inputs than the 32 slots of old: as many as the shell's command line carries (600 parts
// in the root take 7200 characters); a name beyond what any line can carry gets the box.
TEST(TavrixNames, MoreThanThirtyTwoInputs) {
    // 3000 bytes make 51 parts of one data line each. 36000 bytes and the CRC make 601, whose
    // names of 12 characters with the blank add up to 7212.
    const struct {
        const char *folder;
        size_t bytes;
    } cases[] = {{"IN\\", 3000}, {"", 600 * 60}};
    for (const auto &c : cases) {
        Sandbox sb;
        std::vector<std::string> parts = shipped(sb, ovtest::random_bytes(c.bytes, 6), "-s2");
        // A lower bound that is still above 32, the smaller case giving 3000 / 75 = 40, so the
        // test cannot quietly shrink below the number it is about.
        ASSERT_GT(parts.size(), c.bytes / 75);
        std::string names;
        for (size_t i = 0; i < parts.size(); ++i) {
            char name[32];
            snprintf(name, sizeof name, "%sPART%04zu", c.folder, i + 1);
            sb.write(name, parts[i]);
            names += std::string("C:\\") + name + " ";
        }
        ASSERT_LT(names.size(), 8000u);
        ASSERT_EQ(decode(sb, names + "C:\\OUT.BIN").err, "");
        EXPECT_EQ(sb.read("OUT.BIN"), sb.read("SRC\\DATA.BIN"));
    }
    Sandbox sb;
    std::string many;
    // With the output added, the command holds one name more than COMMAND_LINE_NAMES.
    for (int i = 0; i < COMMAND_LINE_NAMES; ++i) many += "C:\\PART0001 ";
    EXPECT_NE(decode(sb, many + "C:\\OUT.BIN").err.find("There are too many input files."), std::string::npos);
}
