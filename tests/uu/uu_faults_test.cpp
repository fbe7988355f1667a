// ozt and ekh when things go wrong around them: killed at any instant or their window closed, a
// failing disk under their input, an output folder they cannot use, two runs writing one name.
// Afterwards a name holds its old file (or series) or the whole new one, and every failure says
// so and ends with a status other than 0.
#include "tests/support/background.h"
#include "tests/support/faults.h"
#include "uu_test.h"

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace uutest;
using ovtest::Child;
using ovtest::finish;
using ovtest::running;
using ovtest::RunResult;
using ovtest::start;
using ovtest::wait_for;
namespace fs = std::filesystem;

namespace {

const char kWriteError[] = "There was an error while\nattempting to write the\ndecoded file.";
const char kOpenError[] = "There was a file opening\nerror.";

std::string file_box(const std::string &tag, const std::string &name) {
    return box(tag, "There was an error while\nattempting to read or write to\nthe following file:\n" + name);
}

// What ekh makes of a series or a file: the decoded bytes, or "" when it fails.
std::string decoded(const UuSandbox &sb, const std::string &first) {
    RunResult r = sb.run_module("ekh", ekh_line("", first, "C:\\OUT\\CHECK.BIN"));
    std::string bytes = r.status == 0 && r.err.empty() ? sb.read("OUT\\CHECK.BIN") : "";
    fs::remove(sb.host("OUT\\CHECK.BIN"));
    return bytes;
}

// Stops the child as soon as it writes an output into the host folder dir; false when it ended
// before.
bool hold_while_writing(Child &c, const fs::path &dir) {
    bool ended = false;
    if (!wait_for([&] { return ovtest::writing_unnamed(c.pid, dir) || (ended = !running(c)); }) || ended) return false;
    kill(c.pid, SIGSTOP);
    return true;
}

// ---- killed, or the window closed ----

// An instant of a run: its nth call of syscall, where it gets sig.  What the name holds then.
struct Instant {
    const char *syscall;
    int nth;
    const char *sig;
    bool placed;  // the new file (series) is under the name(s); else the old one stays
    // Killed between linking the file under a passing name and renaming it over the old one: the
    // passing entry stays in the folder (hidden, ".~ov...tmp").
    bool passing_left = false;
};
void PrintTo(const Instant &i, std::ostream *os) { *os << i.sig << " at " << i.syscall << " " << i.nth; }

const char kRename[] = "rename,renameat,renameat2";

// Whether the folder holds exactly names, and perhaps one passing entry.
void expect_names(const UuSandbox &sb, const std::string &folder, std::vector<std::string> names, bool passing) {
    std::vector<std::string> got = sb.list(folder);
    if (passing && !got.empty() && got.front().rfind(".~ov", 0) == 0) got.erase(got.begin());
    EXPECT_EQ(got, names);
}

// ekh's console writes come first (banner, "Writing:", "Reading:"), then six blocks of the file.
const Instant kEkhInstants[] = {
    {"write", 1, "KILL", false},  {"write", 4, "KILL", false},       {"write", 6, "KILL", false},
    {"write", 9, "KILL", false},  {"write", 2, "TERM", false},       {"write", 5, "TERM", false},
    {"write", 9, "TERM", false},  {"fsync", 1, "KILL", false},       {"fsync", 1, "TERM", false},
    {"linkat", 1, "KILL", false}, {kRename, 1, "KILL", false, true}, {"fsync", 2, "KILL", true},
    {"linkat", 1, "TERM", true},  // a signal that ends the run waits while the name is placed
    {kRename, 1, "TERM", true},   {"fsync", 2, "TERM", true},
};

class UuEkhKilled : public testing::TestWithParam<Instant> {};

TEST_P(UuEkhKilled, LeavesTheOldFileOrTheWholeNewOne) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    const Instant &at = GetParam();
    UuSandbox sb;
    const std::string fresh = ovtest::random_bytes(3 << 20, 1), old = ovtest::random_bytes(5 << 20, 2);
    sb.write("IN\\A.BIN", fresh);
    ASSERT_EQ(sb.run_module("ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
    sb.write("OUT\\R.BIN", old);
    sb.wrap(ovtest::signal_at(at.syscall, at.nth, at.sig));
    RunResult r = sb.run_module("ekh", ekh_line("", "C:\\ENC\\A.ozt", "C:\\OUT\\R.BIN"));
    sb.wrap({});
    EXPECT_EQ(r.status, 128 + (std::string(at.sig) == "KILL" ? SIGKILL : SIGTERM));
    EXPECT_TRUE(sb.read("OUT\\R.BIN") == (at.placed ? fresh : old)) << "a file that is neither";
    expect_names(sb, "OUT", {"R.BIN"}, at.passing_left);
}

INSTANTIATE_TEST_SUITE_P(UuInstants, UuEkhKilled, testing::ValuesIn(kEkhInstants));

// Where the host makes no unnamed files, the file is written under a hidden name, which a closed
// window (SIGTERM) removes.
TEST(UuEkhKilled, WithoutUnnamedFilesAClosedWindowLeavesTheOldFile) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    for (int nth : {4, 7, 9}) {
        SCOPED_TRACE(nth);
        UuSandbox sb;
        const std::string fresh = ovtest::random_bytes(3 << 20, 1);
        sb.write("IN\\A.BIN", fresh);
        ASSERT_EQ(sb.run_module("ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
        sb.write("OUT\\R.BIN", "old");
        std::vector<std::string> wrap = ovtest::without_unnamed_files();
        for (const std::string &w : ovtest::signal_at("write", nth, "TERM")) wrap.push_back(w);
        sb.wrap(wrap);
        RunResult r = sb.run_module("ekh", ekh_line("", "C:\\ENC\\A.ozt", "C:\\OUT\\R.BIN"));
        sb.wrap({});
        EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
        EXPECT_EQ(sb.read("OUT\\R.BIN"), "old");
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"R.BIN"});
    }
}

// ozt writes eight parts of about 10 KB over an older series of the same names: the console
// lines and the parts' blocks are its writes; each part is synced (fsync 1 to 8), then the series
// is placed and its folder synced (fsync 9).
const Instant kOztInstants[] = {
    {"write", 1, "KILL", false},
    {"write", 6, "KILL", false},
    {"write", 12, "KILL", false},
    {"write", 17, "KILL", false},
    {"write", 3, "TERM", false},
    {"write", 17, "TERM", false},
    {"fsync", 1, "KILL", false},
    {"fsync", 1, "TERM", false},
    {"fsync", 8, "TERM", false},
    {"fsync", 9, "KILL", true},
    {"linkat", 1, "KILL", false},
    {kRename, 1, "KILL", false, true},
    // A closed window while the parts are placed: it waits for the last one, never leaving new
    // parts beside old ones.
    {"linkat", 1, "TERM", true},
    {"linkat", 5, "TERM", true},
    {kRename, 1, "TERM", true},
    {kRename, 8, "TERM", true},
    {"fsync", 9, "TERM", true},
};

class UuOztKilled : public testing::TestWithParam<Instant> {};

TEST_P(UuOztKilled, LeavesTheOldSeriesOrTheWholeNewOne) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    const Instant &at = GetParam();
    UuSandbox sb;
    const std::string fresh = ovtest::random_bytes(100000, 3), old = ovtest::random_bytes(100000, 4);
    sb.write("IN\\OLD.BIN", old);
    sb.write("IN\\A.BIN", fresh);
    ASSERT_EQ(sb.run_module("ozt", ozt_line("-s300", "C:\\IN\\OLD.BIN", "C:\\ENC\\A")).status, 0);
    const std::vector<std::string> names = sb.list("ENC");
    ASSERT_EQ(names.size(), 8u);
    sb.wrap(ovtest::signal_at(at.syscall, at.nth, at.sig));
    RunResult r = sb.run_module("ozt", ozt_line("-s300", "C:\\IN\\A.BIN", "C:\\ENC\\A"));
    sb.wrap({});
    EXPECT_EQ(r.status, 128 + (std::string(at.sig) == "KILL" ? SIGKILL : SIGTERM));
    expect_names(sb, "ENC", names, at.passing_left);
    EXPECT_TRUE(decoded(sb, "C:\\ENC\\A.uaa") == (at.placed ? fresh : old)) << "a series that is neither";
}

INSTANTIATE_TEST_SUITE_P(UuInstants, UuOztKilled, testing::ValuesIn(kOztInstants));

// One encoded file over an older one: its console lines, then one block of 512 KiB a write.
TEST(UuOztKilled, OneFileLeavesTheOldFileOrTheWholeNewOne) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    const Instant instants[] = {{"write", 4, "KILL", false},
                                {"write", 6, "TERM", false},
                                {"fsync", 1, "TERM", false},
                                {kRename, 1, "TERM", true}};
    for (const Instant &at : instants) {
        SCOPED_TRACE(testing::PrintToString(at));
        UuSandbox sb;
        const std::string fresh = ovtest::random_bytes(2 << 20, 5);
        sb.write("IN\\A.BIN", fresh);
        sb.write("ENC\\A.ozt", "old");
        sb.wrap(ovtest::signal_at(at.syscall, at.nth, at.sig));
        RunResult r = sb.run_module("ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\ENC\\A"));
        sb.wrap({});
        EXPECT_EQ(r.status, 128 + (std::string(at.sig) == "KILL" ? SIGKILL : SIGTERM));
        EXPECT_EQ(sb.list("ENC"), std::vector<std::string>{"A.ozt"});
        EXPECT_TRUE(at.placed ? decoded(sb, "C:\\ENC\\A.ozt") == fresh : sb.read("ENC\\A.ozt") == "old");
    }
}

// A disk that fills up while a series is written: the new series is dropped whole and the older
// one of its names stays as it was.
TEST(UuOztFullDisk, MidSeriesKeepsTheOlderSeries) {
    UuSandbox sb;
    const std::string old = ovtest::random_bytes(100000, 12);
    sb.write("IN\\OLD.BIN", old);
    sb.write("IN\\A.BIN", ovtest::random_bytes(100000, 13));
    // Room for the older series (about 140 KB in text mode) and half of the new one.
    ovtest::SmallDisk disk(sb.host("ENC"), 216 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here";
    ASSERT_EQ(sb.run_module("ozt", ozt_line("-s300", "C:\\IN\\OLD.BIN", "C:\\ENC\\A")).status, 0);
    const std::vector<std::string> names = sb.list("ENC");
    ASSERT_EQ(names.size(), 8u);
    RunResult r = sb.run_module("ozt", ozt_line("-s300", "C:\\IN\\A.BIN", "C:\\ENC\\A"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("attempting to read or write to\nthe following file:\nC:\\ENC\\A.ua"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Writing:  C:\\ENC\\A.UAB"), std::string::npos) << "the disk was full before part 2";
    EXPECT_EQ(sb.list("ENC"), names);
    EXPECT_TRUE(decoded(sb, "C:\\ENC\\A.uaa") == old);
}

// ---- read errors ----

struct ReadErrorCase {
    const char *what;
    const char *program;
    const char *opts;
    const char *failing;  // below C:, the file whose reads fail
    int nth;              // from its nth read on
    std::string box;      // the message
};
void PrintTo(const ReadErrorCase &c, std::ostream *os) { *os << c.what << ", read " << c.nth; }

class UuReadError : public testing::TestWithParam<ReadErrorCase> {};

// A failing read is no end of the input: reported, status 1, and the names keep what they held.
TEST_P(UuReadError, IsReportedAndPlacesNothing) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    const ReadErrorCase &c = GetParam();
    UuSandbox sb;
    const std::string data = ovtest::random_bytes(1 << 20, 6);
    sb.write("IN\\A.BIN", data);
    // The older output of ozt, or the encoded input of ekh: a series of three parts, or one file.
    bool series =
        std::string(c.opts).find("-s") != std::string::npos || std::string(c.failing).find(".ua") != std::string::npos;
    ASSERT_EQ(sb.run_module("ozt", ozt_line(series ? "-s8000" : "", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
    bool ozt = std::string(c.program) == "ozt";
    std::vector<std::string> before = sb.list(ozt ? "ENC" : "OUT");
    std::vector<std::string> old;
    for (const std::string &name : before) old.push_back(sb.read((ozt ? "ENC\\" : "OUT\\") + name));

    sb.wrap(ovtest::read_error_at(sb.host(c.failing), c.nth));
    RunResult r =
        ozt ? sb.run_module("ozt", ozt_line(c.opts, "C:\\IN\\A.BIN", "C:\\ENC\\A"))
            : sb.run_module("ekh", ekh_line(c.opts, series ? "C:\\ENC\\A.uaa" : "C:\\ENC\\A.ozt", "C:\\OUT\\R.BIN"));
    sb.wrap({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.box), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Ovarine", r.err.find(c.box) + 1), std::string::npos) << "one message:\n" << r.err;
    ASSERT_EQ(sb.list(ozt ? "ENC" : "OUT"), before);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(sb.read((ozt ? "ENC\\" : "OUT\\") + before[i]) == old[i]) << before[i];
}

INSTANTIATE_TEST_SUITE_P(
    UuCases, UuReadError,
    testing::Values(
        // The input is read in blocks of 64 KiB: at once, or after a few blocks were encoded.
        ReadErrorCase{"ozt over its older file", "ozt", "", "IN/A.BIN", 1, file_box("OZT", "C:\\IN\\A.BIN")},
        ReadErrorCase{"ozt over its older file", "ozt", "", "IN/A.BIN", 4, file_box("OZT", "C:\\IN\\A.BIN")},
        ReadErrorCase{"ozt over an older series", "ozt", "-s8000", "IN/A.BIN", 6, file_box("OZT", "C:\\IN\\A.BIN")},
        // No old output: the input is read once, as it is decoded.
        ReadErrorCase{"ekh", "ekh", "", "ENC/A.ozt", 1, file_box("EKH", "C:\\ENC\\A.OZT")},
        ReadErrorCase{"ekh", "ekh", "", "ENC/A.ozt", 5, file_box("EKH", "C:\\ENC\\A.OZT")},
        ReadErrorCase{"ekh, a part file it includes", "ekh", "", "ENC/A.uab", 2, file_box("EKH", "C:\\ENC\\A.UAB")}),
    [](const testing::TestParamInfo<ReadErrorCase> &i) {
        std::string name = i.param.what;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name + "_" + std::to_string(i.param.nth);
    });

// Over an older file ekh first reads the input and the parts it leads to, to be sure the file it
// replaces is none of them: a read error there is reported the same way.
TEST(UuReadError, WhileEkhLooksForItsOutputAmongTheParts) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is needed";
    for (const char *failing : {"ENC/A.uaa", "ENC/A.uab"}) {
        SCOPED_TRACE(failing);
        UuSandbox sb;
        sb.write("IN\\A.BIN", ovtest::random_bytes(1 << 20, 7));
        ASSERT_EQ(sb.run_module("ozt", ozt_line("-s8000", "C:\\IN\\A.BIN", "C:\\ENC\\A")).status, 0);
        sb.write("OUT\\R.BIN", "old");
        sb.wrap(ovtest::read_error_at(sb.host(failing), 1));
        RunResult r = sb.run_module("ekh", ekh_line("", "C:\\ENC\\A.uaa", "C:\\OUT\\R.BIN"));
        sb.wrap({});
        EXPECT_EQ(r.status, 1);
        std::string shown = std::string(failing).substr(4);
        for (char &ch : shown) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r.err, file_box("EKH", "C:\\ENC\\" + shown) + "ok]\n");
        EXPECT_EQ(sb.read("OUT\\R.BIN"), "old");
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"R.BIN"});
    }
}

// ---- an output folder that cannot be used ----

// A folder where nothing can be created: a read-only file system mounted there, or, for a user
// whose writes the permissions stop, a folder without write permission.
struct ReadOnlyFolder {
    fs::path dir;
    bool ok = false, mounted = false;
    explicit ReadOnlyFolder(const fs::path &d) : dir(d) {
        fs::create_directories(dir);
        if (geteuid() == 0) {
            mounted = mount("ovtest-ro", dir.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
            ok = mounted;
        } else {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
            ok = true;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
        if (!mounted) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    }
};

TEST(UuOutputFolder, ThatIsAFileOrReadOnlyEndsTheRunWithItsMessage) {
    struct Case {
        const char *what;
        const char *program;
        std::string cmdline;
        const char *cwd;
        std::string message;
    } cases[] = {
        {"ozt", "ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\BAD\\A"), "", box("OZT", kOpenError)},
        {"ozt, a series", "ozt", ozt_line("-s10", "C:\\IN\\A.BIN", "C:\\BAD\\A"), "", box("OZT", kOpenError)},
        {"ekh", "ekh", ekh_line("", "C:\\IN\\A.UUE", "C:\\BAD\\R.BIN"), "", box("EKH", kOpenError)},
        // The name of the begin line, in the current folder.
        {"ekh without an output name", "ekh", ekh_line("", "C:\\IN\\A.UUE", ""), "BAD", box("EKH", kOpenError)},
    };
    for (bool read_only : {false, true}) {
        for (const Case &c : cases) {
            if (!read_only && !std::string(c.cwd).empty()) continue;  // a file is no current folder
            SCOPED_TRACE(std::string(c.what) + (read_only ? ", read-only folder" : ", folder that is a file"));
            UuSandbox sb;
            sb.write("IN\\A.BIN", ovtest::random_bytes(2000, 8));
            sb.write("IN\\A.UUE", "begin 644 a.bin\n#0V%Tz\n y\nend\n");
            std::unique_ptr<ReadOnlyFolder> ro;
            if (read_only) {
                ro = std::make_unique<ReadOnlyFolder>(sb.host("BAD"));
                if (!ro->ok) GTEST_SKIP() << "cannot make a read-only folder here";
            } else {
                sb.write("BAD", "a file");
            }
            std::string line = c.cmdline;
            if (std::string(c.cwd).size()) {
                // A command file without the final number: no output name.
                sb.write("TMP\\vrl60.$$$", crlf(line + "\n"));
            }
            RunResult r = std::string(c.cwd).size() ? sb.run(c.program, {"C:\\TMP\\vrl60.$$$"}, "", c.cwd)
                                                    : sb.run_module(c.program, line);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.message + "ok]\n");
            if (!read_only) {
                EXPECT_EQ(sb.read("BAD"), "a file");
            }
        }
    }
}

// The folder removed while the file is written there: the file cannot be placed, which is a
// write error like any other (ekh said nothing at all once).
TEST(UuOutputFolder, RemovedWhileTheRunWritesIsAWriteError) {
    struct Case {
        const char *program;
        std::string cmdline;
        std::string message;
    } cases[] = {
        {"ozt", ozt_line("", "C:\\IN\\A.BIN", "C:\\GONE\\A"), file_box("OZT", "C:\\GONE\\A.ozt")},
        {"ozt", ozt_line("-s20000", "C:\\IN\\A.BIN", "C:\\GONE\\A"), file_box("OZT", "C:\\GONE\\A.uaa")},
        {"ekh", ekh_line("", "C:\\IN\\A.ozt", "C:\\GONE\\R.BIN"), box("EKH", kWriteError)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmdline);
        UuSandbox sb;
        sb.write("IN\\A.BIN", ovtest::random_bytes(8 << 20, 9));
        ASSERT_EQ(sb.run_module("ozt", ozt_line("-u", "C:\\IN\\A.BIN", "C:\\IN\\A")).status, 0);
        fs::create_directories(sb.host("GONE"));
        Child child = start(sb, c.program, c.cmdline);
        if (!hold_while_writing(child, sb.host("GONE"))) {
            finish(child);
            GTEST_SKIP() << "the run ended before the test could hold it";
        }
        fs::remove(sb.host("GONE"));  // empty: what is written has no name yet
        kill(child.pid, SIGCONT);
        RunResult r = finish(child);
        EXPECT_EQ(r.status, 1);
        // A series held in a part before its last finds the next one cannot be opened.
        bool later_part = c.cmdline.find("-s") != std::string::npos && r.err == box("OZT", kOpenError) + "ok]\n";
        if (!later_part) {
            EXPECT_EQ(r.err, c.message + "ok]\n");
        }
        EXPECT_FALSE(fs::exists(sb.host("GONE")));
    }
}

// ---- two runs at once ----

// Two runs encoding different files under one output name: whichever places its series last
// holds every name, so the series decodes into one of the two files, never a mixture.
TEST(UuTwoRuns, WithOneOutputNameEachSeriesIsWhole) {
    UuSandbox sb;
    const std::string a = ovtest::random_bytes(6 << 20, 10), b = ovtest::random_bytes(6 << 20, 11);
    sb.write("IN\\A.BIN", a);
    sb.write("IN\\B.BIN", b);
    const std::string line_a = ozt_line("-s20000", "C:\\IN\\A.BIN", "C:\\ENC\\S"),
                      line_b = ozt_line("-s20000", "C:\\IN\\B.BIN", "C:\\ENC\\S");
    // The first run held while it writes, the second run's series placed meanwhile: the first
    // places its own over it when it goes on.
    Child first = start(sb, "ozt", line_a);
    ASSERT_TRUE(hold_while_writing(first, sb.host("ENC")));
    ASSERT_EQ(sb.run_module("ozt", line_b).status, 0);
    EXPECT_TRUE(decoded(sb, "C:\\ENC\\S.uaa") == b);
    kill(first.pid, SIGCONT);
    EXPECT_EQ(finish(first).status, 0);
    EXPECT_TRUE(decoded(sb, "C:\\ENC\\S.uaa") == a);
    const std::vector<std::string> names = sb.list("ENC");
    // Both running freely, again and again.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Child one = start(sb, "ozt", line_a), two = start(sb, "ozt", line_b);
        EXPECT_EQ(finish(one).status, 0);
        EXPECT_EQ(finish(two).status, 0);
        std::string got = decoded(sb, "C:\\ENC\\S.uaa");
        EXPECT_TRUE(got == a || got == b) << "a series that decodes into neither file";
        EXPECT_EQ(sb.list("ENC"), names);
    }
}

}  // namespace
