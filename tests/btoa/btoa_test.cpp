// The btoa encoder as the shell starts it, and its output read back by fenx: a command file, the
// console lines, the boxes on standard error, the exit status and the files.
#include <gtest/gtest.h>

#include <string>

#include "tests/fenx/btoa_samples.h"
#include "tests/support/sandbox.h"

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

const char kBanner[] = "Ovarine 7.5 (PC)\n\n";

RunResult btoa(const Sandbox &sb, const std::string &opts, const std::string &names, const std::string &answers = "") {
    std::string cmd = module_path("btoa.exe") + opts + " " + names;
    return sb.run_module("btoa", cmd, answers);
}

RunResult fenx(const Sandbox &sb, const std::string &opts, const std::string &names) {
    return sb.run_module("fenx", module_path("fenx.exe") + opts + " " + names, "");
}

// Every line between the begin line and the trailer holds 78 characters, the last one 1 to 78.
void expect_full_lines(const std::string &text, const std::string &eol) {
    size_t at = text.find(eol) + eol.size(), end = text.rfind("xbtoa End");
    while (at < end) {
        size_t next = text.find(eol, at);
        ASSERT_NE(next, std::string::npos);
        size_t len = next - at;
        at = next + eol.size();
        if (at < end)
            ASSERT_EQ(len, 78u) << "line at " << at;
        else
            ASSERT_TRUE(len >= 1 && len <= 78) << len;
    }
}

TEST(Btoa, RoundTripThroughFenxByteExact) {
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 10, 77, 78 * 4, 4096 + 3, 262143, 262147, 3u << 20};
    Sandbox sb;
    for (const char *opts : {"", " -u"}) {
        for (size_t n : sizes) {
            SCOPED_TRACE(std::to_string(n) + opts);
            std::string data = ovtest::random_bytes(n, (unsigned)n);
            // Runs of zero bytes make "z" groups, also at the very end.
            if (n > 64) data.replace(8, 40, 40, '\0');
            if (n > 8) data.replace(n - 8, 8, 8, '\0');
            // In large files zero groups all through: at line ends, across blocks of the programs.
            for (size_t g = 4096; g + 4 <= n; g += 4 * 13) data.replace(g, 4, 4, '\0');
            sb.write("IN.BIN", data);
            RunResult e = btoa(sb, opts, "C:\\IN.BIN C:\\MID.B2A");
            ASSERT_EQ(e.status, 0) << e.err;
            std::string text = sb.read("MID.B2A");
            std::string eol = std::string(opts).empty() ? "\r\n" : "\n";
            ASSERT_EQ(text.find("xbtoa Begin" + eol), 0u);
            expect_full_lines(text, eol);
            RunResult d = fenx(sb, "", "C:\\MID.B2A C:\\OUT.BIN");
            ASSERT_EQ(d.status, 0) << d.err;
            EXPECT_EQ(d.err, "");
            ASSERT_TRUE(sb.read("OUT.BIN") == data);
        }
    }
}

TEST(Btoa, WritesTheFormFenxReads) {
    Sandbox sb;
    sb.write("HELLO.BIN", std::string(kHelloBytes, sizeof kHelloBytes - 1));
    RunResult r = btoa(sb, " -u", "C:\\HELLO.BIN C:\\HELLO.B2A");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read("HELLO.B2A"), kHello);
    EXPECT_EQ(r.out, std::string(kBanner) +
                         "* UNIX Line Termination Mode Enabled\n\n"
                         "Reading:  C:\\HELLO.BIN\nWriting:  C:\\HELLO.B2A\n");

    // Without -u every line ends in CR LF, and lines hold 78 characters.
    sb.write("BIG.BIN", ovtest::random_bytes(1000, 7));
    ASSERT_EQ(btoa(sb, "", "c:\\big.bin c:\\big.b2a").status, 0);
    std::string text = sb.read("big.b2a");
    size_t first = text.find("\r\n", 13);
    EXPECT_EQ(first, 13u + 78u);
    EXPECT_EQ(text.find('\n'), 12u);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n') (i > 0 && text[i - 1] == '\r' ? crlf : lf)++;
    EXPECT_EQ(lf, 0u);
    EXPECT_GT(crlf, 3u);
}

TEST(Btoa, FrameOverwriteAndQuickTermination) {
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

}  // namespace
