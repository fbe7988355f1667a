// fenx as the shell starts it: a command file, the console lines, the boxes on
// standard error, the exit status and the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "btoa_samples.h"
#include "tests/support/sandbox.h"

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

// Runs the decoder on files in a sandbox and compares status, console text, boxes and output
// bytes. The fenx helper builds the command text and hands on the answer to a question box. One
// table holds texts that decode and another holds texts that stop with a reason. The last test
// goes through the frame around the run, and its steps share one sandbox, so later ones rely on
// files left by earlier ones.
const char kBanner[] = "Ovarine 7.5 (PC)\n\n";

// Options are joined straight to the program name, so a non-empty opts must begin with a blank, as
// " -c" does.
RunResult fenx(const Sandbox &sb, const std::string &opts, const std::string &names, const std::string &answers = "") {
    std::string cmd = module_path("fenx.exe") + opts + " " + names;
    return sb.run_module("fenx", cmd, answers);
}

TEST(Fenx, DecodesFixtures) {
    struct Case {
        const char *name;
        std::string text;
        // The reference case has zeros inside, so its length is given outright: 12 characters, 4
        // zeros and "ab" make 18 bytes, and sizeof less one drops just the terminator.
        std::string bytes;
    } cases[] = {
        {"reference", kHello, std::string(kHelloBytes, sizeof kHelloBytes - 1)},
        {"ten bytes, cut last group", kTen, "0123456789"},
        {"mail text before the begin line", std::string("From: a@b\nSubject: x\n\nHi,\n") + kTen, "0123456789"},
        {"CR LF lines", "xbtoa Begin\r\n0JP==1c70M3&ps=\r\nxbtoa End N 10 a E 1 S 219 R 30f14\r\n", "0123456789"},
        {"line breaks inside groups", "xbtoa Begin\n0J\nP==1\nc\n70M3&p\ns=\nxbtoa End N 10 a E 1 S 219 R 30f14\n",
         "0123456789"},
        {"empty file", "xbtoa Begin\nxbtoa End N 0 0 E 0 S 0 R 0\n", ""},
        {"whole last group", "xbtoa Begin\nz\nxbtoa End N 4 4 E 0 S 4 R 0\n", std::string(4, '\0')},
    };
    Sandbox sb;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one sandbox and several expect the same ten digits; without this, a run
        // that wrote nothing could pass on the file of the case before.
        std::filesystem::remove(sb.host("OUT.BIN"));
        sb.write("IN.B2A", c.text);
        RunResult r = fenx(sb, "", "C:\\IN.B2A C:\\OUT.BIN");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string(kBanner) + "\nReading:  C:\\IN.B2A\nWriting:  C:\\OUT.BIN\n");
        EXPECT_EQ(sb.read("OUT.BIN"), c.bytes);
    }
}

// A file that does not decode keeps the bytes written so far, and says why on the console; an
// input without btoa data leaves the older output as it was ("-").
TEST(Fenx, BadInputStopsWithItsReason) {
    const std::string trailer = "xbtoa End N 10 a E 1 S 219 R 30f14\n";
    struct Case {
        const char *name;
        std::string text;
        std::string kept;
        const char *message;
    } cases[] = {
        {"no begin line", "0JP==1c70M3&ps=\n" + trailer, "-", "No \"xbtoa Begin\" line"},
        {"begin line with a trailing blank", "xbtoa Begin \n0JP==1c70M3&ps=\n" + trailer, "-",
         "No \"xbtoa Begin\" line"},
        {"blank among the data", "xbtoa Begin\n0JP==1c70 M3&ps=\n" + trailer, "", "does not belong"},
        {"tab among the data", "xbtoa Begin\n0JP==1c70M3&p\ts=\n" + trailer, "0123", "does not belong"},
        {"character above u", "xbtoa Begin\n0JP==1c70M3&p{s=\n" + trailer, "0123", "does not belong"},
        {"z inside a group", "xbtoa Begin\n0JP==1cz70M3&ps=\n" + trailer, "", "does not belong"},
        {"no trailer", "xbtoa Begin\n0JP==1c70M3&ps=\n", "01234567", "missing or damaged"},
        {"trailer short of a number", "xbtoa Begin\n0JP==1c70M3&ps=\nxbtoa End N 10 a E 1 S 219\n", "01234567",
         "missing or damaged"},
        {"counts disagree", "xbtoa Begin\n0JP==1c70M3&ps=\nxbtoa End N 10 b E 1 S 219 R 30f14\n", "0123456789",
         "byte counts"},
        {"corrupted digit", "xbtoa Begin\n0JP==1c71M3&ps=\n" + trailer, "", "Checksum error"},
        {"wrong rotation sum", "xbtoa Begin\n0JP==1c70M3&ps=\nxbtoa End N 10 a E 1 S 219 R 30f15\n", "0123456789",
         "Checksum error"},
        {"empty count after data", "xbtoa Begin\n0JP==\nxbtoa End N 0 0 E 0 S 0 R 0\n", "", "byte counts"},
    };
    Sandbox sb;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sb.write("OUT.BIN", "older");
        sb.write("IN.B2A", c.text);
        RunResult r = fenx(sb, "", "C:\\IN.B2A C:\\OUT.BIN");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        std::string out = sb.read("OUT.BIN");
        if (std::string(c.name) == "corrupted digit")
            EXPECT_EQ(out.size(), 10u);  // right length, wrong bytes
        else
            EXPECT_EQ(out, c.kept == "-" ? "older" : c.kept);
        EXPECT_EQ(sb.list(), (std::vector<std::string>{"IN.B2A", "OUT.BIN", "TMP"}));
    }
}

TEST(Fenx, FrameRows) {
    Sandbox sb;
    sb.write("IN.B2A", kTen);
    sb.write("OUT.BIN", "keep");

    // -c with an existing output: No leaves it untouched.
    RunResult r = fenx(sb, " -c --quicktermination", "C:\\IN.B2A C:\\OUT.BIN", "no");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("OUT.BIN"), "keep");
    EXPECT_EQ(r.out, std::string(kBanner) +
                         "* Overwrite Confirmation Enabled\n\n"
                         "Reading:  C:\\IN.B2A\nWriting:  C:\\OUT.BIN\n");
    EXPECT_NE(r.err.find("Ovarine [FENX]: An existing file will be overwritten if"), std::string::npos);
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);

    r = fenx(sb, " -c", "C:\\IN.B2A C:\\OUT.BIN", "yes");
    EXPECT_EQ(sb.read("OUT.BIN"), "0123456789");

    // Names are shown in capitals; an unreadable input neither creates nor truncates the output.
    r = fenx(sb, "", "c:\\nothere.b2a c:\\out.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Reading:  C:\\NOTHERE.B2A\nWriting:  C:\\OUT.BIN\n"), std::string::npos);
    EXPECT_NE(r.err.find("Ovarine [FENX]: File opening error!"), std::string::npos);
    EXPECT_EQ(sb.read("OUT.BIN"), "0123456789");
    r = fenx(sb, "", "C:\\NOTHERE.B2A C:\\NEW.BIN");
    EXPECT_FALSE(sb.exists("NEW.BIN"));

    // One name only: the final 0 of the command file becomes the output name, as in every module.
    r = fenx(sb, "", "C:\\IN.B2A");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("0"), "0123456789");

    // Started by hand: only the notice.
    r = sb.run("fenx", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Ovarine [FENX]: This is an Ovarine module."), std::string::npos);

    // A command file that cannot be opened: the box, then the usage lines; nothing was decoded.
    r = sb.run("fenx", {"C:\\TMP\\VRL99.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ovarine [FENX]: The temporary command file could"), std::string::npos);
    EXPECT_EQ(r.out, std::string(kBanner) +
                         "Usage:  fenx [options] input output\n"
                         "Options:  c        = Overwrite Confirmation\n\n");

    // The command file is deleted after reading.
    EXPECT_TRUE(sb.list("TMP").empty());
}

}  // namespace
