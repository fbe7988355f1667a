// Interoperation with GNU sharutils and uuenview: what their encoders write ekh decodes, what
// ozt writes GNU uudecode decodes, byte for byte.
#include "uu_test.h"

using namespace uutest;
using ovtest::RunResult;

namespace {

// The sizes sit around the 45 bytes a full uuencode line holds: 0 gives no data line, 45 fills one
// line, 46 spills one byte into a second, and 4096 is 91 full lines and one byte.
const size_t kSizes[] = {0, 1, 2, 3, 45, 46, 4096, 200000};

TEST(UuInterop, EkhDecodesGnuUuencode) {
    if (!ovtest::have_program("uuencode")) GTEST_SKIP() << "GNU uuencode is not installed";
    for (size_t n : kSizes) {
        SCOPED_TRACE(n);
        UuSandbox sb;
        std::string data = ovtest::random_bytes(n, static_cast<unsigned>(n) + 1);
        sb.write("IN\\DATA.BIN", data);
        // An ASSERT, since without DATA.UUE a failure of the decoder below would say nothing about
        // ekh.
        ASSERT_EQ(ovtest::run_host("uuencode DATA.BIN data.bin > DATA.UUE", sb.host("IN")), 0);
        RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\DATA.UUE", "C:\\OUT\\DATA.BIN"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(sb.read("OUT\\DATA.BIN"), data);
    }
}

TEST(UuInterop, GnuUudecodeDecodesOzt) {
    if (!ovtest::have_program("uudecode")) GTEST_SKIP() << "GNU uudecode is not installed";
    // The four option strings are the combinations of -t and -u, and each of them runs through the
    // whole size list in a sandbox of its own.
    for (const char *opts : {"", "-t", "-u", "-t -u"}) {
        for (size_t n : kSizes) {
            SCOPED_TRACE(std::string(opts) + " " + std::to_string(n));
            UuSandbox sb;
            std::string data = ovtest::random_bytes(n, static_cast<unsigned>(n) + 2);
            sb.write("IN\\DATA.BIN", data);
            RunResult r = sb.run_module("ozt", ozt_line(opts, "C:\\IN\\DATA.BIN", "C:\\ENC\\DATA"));
            ASSERT_EQ(r.status, 0) << r.err;
            std::string msg;
            // The -o name overrides the one in the begin line, so the result's place is known;
            // 2>&1 brings uudecode's complaints into msg for the failure text.
            EXPECT_EQ(ovtest::run_host("uudecode -o got.bin DATA.ozt 2>&1", sb.host("ENC"), &msg), 0) << msg;
            EXPECT_EQ(sb.read("ENC\\got.bin"), data);
        }
    }
}

// Segmented output, decoded by ekh across its part files, is the file GNU uuencode's text gives.
TEST(UuInterop, SegmentedOztMatchesGnu) {
    if (!ovtest::have_program("uuencode")) GTEST_SKIP() << "GNU uuencode is not installed";
    UuSandbox sb;
    std::string data = ovtest::random_bytes(50000, 77);
    sb.write("IN\\DATA.BIN", data);
    ASSERT_EQ(sb.run_module("ozt", ozt_line("-t -s132", "C:\\IN\\DATA.BIN", "C:\\ENC\\DATA")).status, 0);
    ASSERT_EQ(ovtest::run_host("uuencode DATA.BIN data.bin > DATA.UUE", sb.host("IN")), 0);
    // Just the first part is named on the command line. The result goes to OUT, so the count of
    // files in ENC below still covers the encoder's output alone.
    RunResult a = sb.run_module("ekh", ekh_line("", "C:\\ENC\\DATA.uaa", "C:\\OUT\\A.BIN"));
    RunResult b = sb.run_module("ekh", ekh_line("", "C:\\IN\\DATA.UUE", "C:\\OUT\\B.BIN"));
    EXPECT_EQ(a.err + b.err, "");
    EXPECT_EQ(sb.read("OUT\\A.BIN"), data);
    EXPECT_EQ(sb.read("OUT\\B.BIN"), data);
    // 50000 bytes are 1111 lines of 45 and one of 5; 1112 lines at 127 a part fill 8 parts (1016
    // lines) and leave 96 for the ninth.
    EXPECT_EQ(sb.list("ENC").size(), 9u);  // 1112 lines, 127 a part
}

// uuenview's part files joined with cat: the notes it writes between the parts ("_=_ Part 002
// of 023 ...", and lines of "_=_ " alone) are not data.
TEST(UuInterop, EkhDecodesJoinedUuenviewParts) {
    if (!ovtest::have_program("uuenview")) GTEST_SKIP() << "uuenview is not installed";
    UuSandbox sb;
    std::string data = ovtest::random_bytes(200000, 78);
    sb.write("IN\\DATA.BIN", data);
    ASSERT_EQ(ovtest::run_host("uuenview -u -200 -o DATA.BIN >/dev/null 2>&1 && cat DATA.0* > ALL.TXT", sb.host("IN")),
              0);
    ASSERT_TRUE(sb.exists("IN\\DATA.023"));
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\ALL.TXT", "C:\\OUT\\DATA.BIN"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == data) << sb.read("OUT\\DATA.BIN").size() << " bytes";
}

// uuenview's xxencoding behind a table block of the xx alphabet, which gives "e" a value: the
// end line is the end all the same.
TEST(UuInterop, EkhDecodesUuenviewXxWithItsTable) {
    if (!ovtest::have_program("uuenview")) GTEST_SKIP() << "uuenview is not installed";
    for (size_t n : {size_t{100}, size_t{45}, size_t{20000}}) {
        SCOPED_TRACE(n);
        UuSandbox sb;
        std::string data = ovtest::random_bytes(n, static_cast<unsigned>(n) + 3);
        sb.write("IN\\DATA.BIN", data);
        ASSERT_EQ(ovtest::run_host("{ printf 'table\\n+-0123456789ABCDEFGHIJKLMNOPQRST\\n"
                                   "UVWXYZabcdefghijklmnopqrstuvwxyz\\n'; uuenview -x DATA.BIN; } > DATA.XXE",
                                   sb.host("IN")),
                  0);
        RunResult r = sb.run_module("ekh", ekh_line("", "C:\\IN\\DATA.XXE", "C:\\OUT\\DATA.BIN"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == data) << sb.read("OUT\\DATA.BIN").size() << " bytes";
    }
}

}  // namespace
