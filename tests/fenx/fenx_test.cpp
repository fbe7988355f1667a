// fenx and btoa as the shell starts them: a command file, the console lines, the boxes on
// standard error, the exit status and the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sandbox.h"

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

const char kBanner[] = "Ovarine 7.5 (PC)\n\n";

RunResult fenx(const Sandbox &sb, const std::string &opts, const std::string &names, const std::string &answers = "")
{
    std::string cmd = module_path("fenx.exe") + opts + " " + names;
    return sb.run_module("fenx", cmd, answers);
}

RunResult btoa(const Sandbox &sb, const std::string &opts, const std::string &names, const std::string &answers = "")
{
    std::string cmd = module_path("btoa.exe") + opts + " " + names;
    return sb.run_module("btoa", cmd, answers);
}

// Written by an independent reference encoder: two data groups, a zero group, a cut last group.
const char kHello[] =
    "xbtoa Begin\n87cURD_*#?FDkS2z@:B3:\nxbtoa End N 18 12 E 74 S 4de R 56ae390\n";
const char kHelloBytes[] = "Hello, btoa!\0\0\0\0ab";
// Ten bytes: the last group carries two real bytes and two zero bytes that enter the checksums.
const char kTen[] = "xbtoa Begin\n0JP==1c70M3&ps=\nxbtoa End N 10 a E 1 S 219 R 30f14\n";

TEST(Btoa, RoundTripThroughFenxByteExact)
{
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 10, 77, 78 * 4, 4096 + 3, 3u << 20};
    Sandbox sb;
    for (const char *opts : {"", " -u"}) {
        for (size_t n : sizes) {
            SCOPED_TRACE(std::to_string(n) + opts);
            std::string data = ovtest::random_bytes(n, (unsigned)n);
            // Runs of zero bytes make "z" groups, also at the very end.
            if (n > 64)
                data.replace(8, 40, 40, '\0');
            if (n > 8)
                data.replace(n - 8, 8, 8, '\0');
            sb.write("IN.BIN", data);
            RunResult e = btoa(sb, opts, "C:\\IN.BIN C:\\MID.B2A");
            ASSERT_EQ(e.status, 0) << e.err;
            std::string text = sb.read("MID.B2A");
            ASSERT_EQ(text.find(std::string(opts).empty() ? "xbtoa Begin\r\n" : "xbtoa Begin\n"), 0u);
            RunResult d = fenx(sb, "", "C:\\MID.B2A C:\\OUT.BIN");
            ASSERT_EQ(d.status, 0) << d.err;
            EXPECT_EQ(d.err, "");
            ASSERT_TRUE(sb.read("OUT.BIN") == data);
        }
    }
}

TEST(Btoa, WritesTheFormFenxReads)
{
    Sandbox sb;
    sb.write("HELLO.BIN", std::string(kHelloBytes, sizeof kHelloBytes - 1));
    RunResult r = btoa(sb, " -u", "C:\\HELLO.BIN C:\\HELLO.B2A");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read("HELLO.B2A"), kHello);
    EXPECT_EQ(r.out, std::string(kBanner) + "* UNIX Line Termination Mode Enabled\n\n"
                     "Reading:  C:\\HELLO.BIN\nWriting:  C:\\HELLO.B2A\n");

    // Without -u every line ends in CR LF, and lines hold 78 characters.
    sb.write("BIG.BIN", ovtest::random_bytes(1000, 7));
    ASSERT_EQ(btoa(sb, "", "c:\\big.bin c:\\big.b2a").status, 0);
    std::string text = sb.read("BIG.B2A");
    size_t first = text.find("\r\n", 13);
    EXPECT_EQ(first, 13u + 78u);
    EXPECT_EQ(text.find('\n'), 12u);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n')
            (i > 0 && text[i - 1] == '\r' ? crlf : lf)++;
    EXPECT_EQ(lf, 0u);
    EXPECT_GT(crlf, 3u);
}

TEST(Btoa, FrameOverwriteAndQuickTermination)
{
    Sandbox sb;
    sb.write("A.BIN", "abcd");
    sb.write("A.B2A", "keep");
    RunResult r = btoa(sb, " -c --quicktermination", "C:\\A.BIN C:\\A.B2A", "no");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("A.B2A"), "keep");
    EXPECT_NE(r.err.find("Ovarine [BTOA]: An existing file will be overwritten if"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
    EXPECT_NE(r.out.find("* Overwrite Confirmation Enabled\n"), std::string::npos);

    r = btoa(sb, " -c", "C:\\A.BIN C:\\A.B2A", "yes");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("A.B2A").substr(0, 11), "xbtoa Begin");
    EXPECT_EQ(r.err.find("[quit 0]"), std::string::npos);

    r = btoa(sb, "", "C:\\MISSING.BIN C:\\M.B2A");
    EXPECT_NE(r.err.find("Ovarine [BTOA]: File opening error!"), std::string::npos) << r.err;
    EXPECT_FALSE(sb.exists("M.B2A"));

    r = sb.run("btoa", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Ovarine [BTOA]: This is an Ovarine module."), std::string::npos);
}

TEST(Fenx, DecodesFixtures)
{
    struct Case {
        const char *name;
        std::string text;
        std::string bytes;
    } cases[] = {
        {"reference", kHello, std::string(kHelloBytes, sizeof kHelloBytes - 1)},
        {"ten bytes, cut last group", kTen, "0123456789"},
        {"mail text before the begin line", std::string("From: a@b\nSubject: x\n\nHi,\n") + kTen, "0123456789"},
        {"CR LF lines", "xbtoa Begin\r\n0JP==1c70M3&ps=\r\nxbtoa End N 10 a E 1 S 219 R 30f14\r\n", "0123456789"},
        {"line breaks inside groups",
         "xbtoa Begin\n0J\nP==1\nc\n70M3&p\ns=\nxbtoa End N 10 a E 1 S 219 R 30f14\n", "0123456789"},
        {"empty file", "xbtoa Begin\nxbtoa End N 0 0 E 0 S 0 R 0\n", ""},
        {"whole last group", "xbtoa Begin\nz\nxbtoa End N 4 4 E 0 S 4 R 0\n", std::string(4, '\0')},
    };
    Sandbox sb;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(sb.host("OUT.BIN"));
        sb.write("IN.B2A", c.text);
        RunResult r = fenx(sb, "", "C:\\IN.B2A C:\\OUT.BIN");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string(kBanner) + "\nReading:  C:\\IN.B2A\nWriting:  C:\\OUT.BIN\n");
        EXPECT_TRUE(sb.read("OUT.BIN") == c.bytes);
    }
}

// A file that does not decode keeps the bytes written so far, and says why on the console.
TEST(Fenx, BadInputStopsWithItsReason)
{
    const std::string trailer = "xbtoa End N 10 a E 1 S 219 R 30f14\n";
    struct Case {
        const char *name;
        std::string text;
        std::string kept;
        const char *message;
    } cases[] = {
        {"no begin line", "0JP==1c70M3&ps=\n" + trailer, "", "No \"xbtoa Begin\" line"},
        {"begin line with a trailing blank", "xbtoa Begin \n0JP==1c70M3&ps=\n" + trailer, "", "No \"xbtoa Begin\" line"},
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
        std::filesystem::remove(sb.host("OUT.BIN"));
        sb.write("IN.B2A", c.text);
        RunResult r = fenx(sb, "", "C:\\IN.B2A C:\\OUT.BIN");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        std::string out = sb.read("OUT.BIN");
        if (std::string(c.name) == "corrupted digit")
            EXPECT_EQ(out.size(), 10u);  // right length, wrong bytes
        else
            EXPECT_TRUE(out == c.kept) << out;
    }
}

TEST(Fenx, FrameRows)
{
    Sandbox sb;
    sb.write("IN.B2A", kTen);
    sb.write("OUT.BIN", "keep");

    // -c with an existing output: No leaves it untouched.
    RunResult r = fenx(sb, " -c --quicktermination", "C:\\IN.B2A C:\\OUT.BIN", "no");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("OUT.BIN"), "keep");
    EXPECT_EQ(r.out, std::string(kBanner) + "* Overwrite Confirmation Enabled\n\n"
                     "Reading:  C:\\IN.B2A\nWriting:  C:\\OUT.BIN\n");
    EXPECT_NE(r.err.find("Ovarine [FENX]: An existing file will be overwritten if"), std::string::npos);
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);

    r = fenx(sb, " -c", "C:\\IN.B2A C:\\OUT.BIN", "yes");
    EXPECT_EQ(sb.read("OUT.BIN"), "0123456789");

    // Names are shown in capitals; an unreadable input neither creates nor truncates the output.
    r = fenx(sb, "", "c:\\nothere.b2a c:\\out.bin");
    EXPECT_EQ(r.status, 0);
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

    // A command file that cannot be opened: the box, then the usage lines.
    r = sb.run("fenx", {"C:\\TMP\\VRL99.$$$"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Ovarine [FENX]: The temporary command file could"), std::string::npos);
    EXPECT_EQ(r.out, std::string(kBanner) + "Usage:  fenx [options] input output\n"
                     "Options:  c        = Overwrite Confirmation\n\n");

    // The command file is deleted after reading.
    EXPECT_TRUE(sb.list("TMP").empty());
}

}  // namespace
