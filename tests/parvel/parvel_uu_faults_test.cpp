// A uuencoded posting decoded while faults meet the run: killed or its window closed at any
// moment of the join, a stored part or the message that cannot be read.  A file under its final
// name is whole, the old one stays until then, and the parts go only once the file is in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "parvel_uu_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::Sandbox;

namespace {

const std::string kBytes = ovtest::random_bytes(60000, 31);

// The three messages of a posting of kBytes as foo.zip.
std::vector<std::string> posting() {
    const std::string lines = uulines(kBytes);
    const size_t third = (lines.size() / 62 / 3) * 62;
    return {mail("foo.zip (1/3)", "begin 644 foo.zip\n" + lines.substr(0, third)),
            mail("foo.zip (2/3)", lines.substr(third, third)),
            mail("foo.zip (3/3)", lines.substr(2 * third) + "`\nend\n")};
}

// Parts 1 and 2 stored, an older foo.zip in C:\OUT, the last part waiting in C:\IN\last.
void two_parts_and_an_old_file(const Sandbox &sb) {
    const auto msgs = posting();
    run_each(sb, {msgs[0], msgs[1]});
    ASSERT_EQ(sb.list("TMP/parts/foozip"), (std::vector<std::string>{"1", "2", "KEY"}));
    sb.write("OUT/foo.zip", "old");
    sb.write("IN/last", msgs[2]);
}

bool parts_kept(const Sandbox &sb) { return sb.exists("TMP/parts/foozip/1") && sb.exists("TMP/parts/foozip/2"); }

// The last part delivered again, with nothing in the way, makes the file.
void completes(const Sandbox &sb) {
    auto r = parvel(sb, "-c C:\\IN\\last", "yes");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read("OUT/foo.zip"), kBytes);
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

TEST(ParvelUuFaults, KilledWhileJoining) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace cannot run here";
    struct Kill {
        const char *syscall;
        int nth;
        const char *sig;
    };
    // Storing the last part, writing the file, syncing it, linking it, syncing its folder, and
    // removing the parts once it is in place.
    const Kill kills[] = {
        {"write", 2, "KILL"},
        {"write", 6, "KILL"},
        {"write", 6, "TERM"},
        {"fsync", 3, "KILL"},
        {"fsync", 4, "KILL"},
        {"linkat", 2, "KILL"},
        {"?unlink,unlinkat", 3, "KILL"},
        {"?unlink,unlinkat", 4, "KILL"},
    };
    for (const Kill &k : kills) {
        SCOPED_TRACE(std::string(k.syscall) + " " + std::to_string(k.nth) + " " + k.sig);
        Sandbox sb;
        two_parts_and_an_old_file(sb);
        sb.wrap(ovtest::signal_at(k.syscall, k.nth, k.sig));
        parvel(sb, "-c C:\\IN\\last", "yes");
        sb.wrap({});
        const std::string now = sb.read("OUT/foo.zip");
        EXPECT_TRUE(now == "old" || now == kBytes) << now.size() << " bytes";
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"foo.zip"});
        // A part removed while the file is not in place would lose the posting.
        if (now != kBytes) {
            EXPECT_TRUE(parts_kept(sb));
            completes(sb);
        }
    }
}

// A read that fails, of a stored part while the series is joined or of the message while its
// part is stored: reported, the run ends non-zero, the old file stays, no part cut short is kept
// and every part stays for another try, which then makes the file.
TEST(ParvelUuFaults, ReadErrors) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace cannot run here";
    const auto msgs = posting();
    struct ReadCase {
        const char *what;
        std::vector<std::string> before;  // delivered first
        std::string message;
        const char *unreadable;  // the file whose reads fail
        int nth;                 // from this read on
        const char *said;
        std::string dir;                 // the parts directory of the message
        std::vector<std::string> parts;  // in it afterwards
    };
    const ReadCase cases[] = {
        {"a stored part, halfway",
         {msgs[0], msgs[1]},
         msgs[2],
         "TMP/parts/foozip/2",
         2,
         "foozip\\2: Input/output error\n",
         "foozip",
         {"1", "2", "3", "KEY"}},
        {"the message of a single file",
         {},
         mail("", uufile("foo.zip", kBytes)),
         "IN/m",
         2,
         ": Input/output error\n",
         "unknown",
         {"KEY"}},
        {"the message of a file in one part",
         {},
         mail("foo.zip (1/1)", uufile("foo.zip", kBytes)),
         "IN/m",
         2,
         ": Input/output error\n",
         "foozip",
         {"KEY"}},
        {"the message of the last part",
         {msgs[0], msgs[1]},
         msgs[2],
         "IN/m",
         2,
         ": Input/output error\n",
         "foozip",
         {"1", "2", "KEY"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        run_each(sb, c.before);
        sb.write("OUT/foo.zip", "old");
        sb.write("IN/m", c.message);
        sb.wrap(ovtest::read_error_at(sb.host(c.unreadable), c.nth));
        auto r = parvel(sb, "-c C:\\IN\\m", "yes");
        sb.wrap({});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(sb.read("OUT/foo.zip"), "old");
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"foo.zip"});
        EXPECT_EQ(sb.list("TMP/parts/" + c.dir), c.parts);
        r = parvel(sb, "-c C:\\IN\\m", "yes");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(sb.read("OUT/foo.zip"), kBytes);
        EXPECT_TRUE(sb.list("TMP/parts").empty());
    }
}

// Data cut short in transit (no end line in any part): the file keeps what was decoded, and the
// run ends non-zero.
TEST(ParvelUuFaults, NoEndLine) {
    const std::string lines = uulines(kBytes);
    Sandbox sb;
    sb.write("IN/m", mail("foo.zip (1/1)", "begin 644 foo.zip\n" + lines.substr(0, 62 * 100)));
    auto r = parvel(sb, "C:\\IN\\m");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sb.read("OUT/foo.zip"), kBytes.substr(0, 4500));
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

}  // namespace
