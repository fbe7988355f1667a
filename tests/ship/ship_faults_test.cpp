// The ship encoder and decoder as faults meet them: a run killed or its window closed at any
// step, an input that cannot be read, an output folder that is a file, read-only or removed
// while the run writes, two encoders writing one folder at once.
#include "tests/support/background.h"
#include "tests/support/faults.h"
#include "tests/support/sandbox.h"
#include "ship_util.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ovtest::Child;
using ovtest::finish;
using ovtest::RunResult;
using ovtest::Sandbox;
using ovtest::start;
using ovtest::wait_for;
using namespace shiptest;

namespace {

// Every file of a folder below C:\ with its bytes.
std::map<std::string, std::string> files_of(const Sandbox &sb, const std::string &rel) {
    std::map<std::string, std::string> m;
    for (const std::string &n : sb.list(rel)) m[n] = sb.read(rel + "\\" + n);
    return m;
}

void put_files(const Sandbox &sb, const std::string &rel, const std::map<std::string, std::string> &files) {
    fs::remove_all(sb.host(rel));
    fs::create_directories(sb.host(rel));
    for (const auto &[name, bytes] : files) sb.write(rel + "\\" + name, bytes);
}

std::string describe(const std::map<std::string, std::string> &now, const std::map<std::string, std::string> &old,
                     const std::map<std::string, std::string> &fresh) {
    std::string d;
    for (const auto &[name, bytes] : now)
        d += name +
             (old.count(name) && old.at(name) == bytes       ? " old"
              : fresh.count(name) && fresh.at(name) == bytes ? " new"
                                                             : " other") +
             "\n";
    return d;
}

struct Kill {
    const char *syscall;
    int nth;
    const char *sig;
    bool named = false;  // where the host makes no unnamed files
};

// Killed between linking a file under a passing name and renaming it over the old one: the old
// file stays, and the passing entry (hidden, whole) with it.  A SIGKILL is the one signal that
// cannot wait for the names to be placed.
bool between_link_and_rename(const Kill &k) {
    return std::string(k.sig) == "KILL" && std::string(k.syscall) == "renameat";
}

// What a folder holds besides the passing entries such a kill leaves.
std::vector<std::string> listed(const Sandbox &sb, const std::string &rel, const Kill &k) {
    std::vector<std::string> names = sb.list(rel);
    if (between_link_and_rename(k)) std::erase_if(names, [](const std::string &n) { return n.rfind(".~ov", 0) == 0; });
    return names;
}

std::vector<std::string> injector(const Kill &k) {
    std::vector<std::string> w = ovtest::signal_at(k.syscall, k.nth, k.sig);
    if (k.named) {
        std::vector<std::string> n = ovtest::without_unnamed_files();
        w.insert(w.end(), n.begin(), n.end());
    }
    return w;
}

// A series of four parts syncs each part, then its folder once: fsync 3 comes before any name
// is placed, fsync 5 after the last.
const Kill kKills[] = {
    {"write", 1, "KILL"},          {"write", 2, "KILL"},    {"write", 3, "KILL"},       {"write", 5, "KILL"},
    {"write", 2, "TERM"},          {"write", 4, "TERM"},    {"write", 3, "TERM", true}, {"fsync", 1, "KILL"},
    {"fsync", 2, "TERM"},          {"fsync", 3, "KILL"},    {"fsync", 5, "TERM"},       {"linkat", 1, "KILL"},
    {"linkat", 1, "TERM"},         {"linkat", 3, "TERM"},   {"renameat", 1, "TERM"},    {"renameat", 2, "TERM"},
    {"renameat", 1, "TERM", true}, {"renameat", 1, "KILL"},
};

int killed_status(const Kill &k) { return 128 + (std::string(k.sig) == "KILL" ? SIGKILL : SIGTERM); }

std::string trace(const Kill &k) {
    return std::string(k.sig) + " at " + k.syscall + " " + std::to_string(k.nth) + (k.named ? ", named" : "");
}

}  // namespace

// ---- killed or closed ----

// An encoder run over an older series of the same names, killed or its window closed at each
// step: afterwards the folder holds the old series or the whole new one, and nothing else.
TEST(ShipKilled, AnOlderSeriesStaysOrIsReplacedWhole) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    Sandbox sb;
    const std::string opts = "-s1000";  // four parts of some 74 KB each
    sb.write("OLD\\DATA.BIN", ovtest::random_bytes(200000, 1));
    sb.write("NEW\\DATA.BIN", ovtest::random_bytes(200000, 2));
    ASSERT_EQ(encode(sb, opts, "C:\\OLD\\DATA.BIN", "C:\\OUT\\").status, 0);
    const auto old = files_of(sb, "OUT");
    ASSERT_EQ(old.size(), 4u);
    ASSERT_EQ(encode(sb, opts, "C:\\NEW\\DATA.BIN", "C:\\OUT\\").status, 0);
    const auto fresh = files_of(sb, "OUT");
    ASSERT_EQ(fresh.size(), 4u);
    std::vector<Kill> kills(std::begin(kKills), std::end(kKills));
    kills.push_back({"renameat", 3, "KILL"});
    for (const Kill &k : kills) {
        SCOPED_TRACE(trace(k));
        put_files(sb, "OUT", old);
        sb.wrap(injector(k));
        RunResult r = encode(sb, opts, "C:\\NEW\\DATA.BIN", "C:\\OUT\\");
        sb.wrap({});
        if (r.status != 0) {
            EXPECT_EQ(r.status, killed_status(k)) << r.err;
        }
        std::map<std::string, std::string> now;
        for (const std::string &n : listed(sb, "OUT", k)) now[n] = sb.read("OUT\\" + n);
        if (r.status == 0) {
            EXPECT_TRUE(now == fresh) << describe(now, old, fresh);
        } else if (between_link_and_rename(k) && k.nth > 1) {
            // Killed among the renames: the parts before are new, the rest old.  Such a series
            // never decodes: the CRC of the file covers every part.
            if (now != old && now != fresh) {
                std::vector<std::string> parts = parts_in(sb, "OUT");
                RunResult d = decode(sb, joined(parts) + " C:\\MIXED.BIN");
                EXPECT_EQ(d.status, 1) << describe(now, old, fresh);
            }
        } else {
            EXPECT_TRUE(now == old || now == fresh) << describe(now, old, fresh);
        }
    }
}

// The same for the decoder over an older file, and for a name that was free.
TEST(ShipKilled, TavrixLeavesTheOldFileOrTheWholeNewOne) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    Sandbox sb;
    // Some 2.5 MB: the decoded file leaves in three writes.
    const std::string data = ovtest::random_bytes(2600000, 3);
    sb.write("SRC\\DATA.BIN", data);
    ASSERT_EQ(encode(sb, "", "C:\\SRC\\DATA.BIN", "C:\\IN\\").status, 0);
    for (bool old_file : {true, false}) {
        for (const Kill &k : kKills) {
            SCOPED_TRACE(trace(k) + (old_file ? ", over an old file" : ", a new name"));
            fs::remove_all(sb.host("OUT"));
            fs::create_directories(sb.host("OUT"));
            if (old_file) sb.write("OUT\\DATA.BIN", "old");
            sb.wrap(injector(k));
            RunResult r = decode(sb, "C:\\IN\\PART0001", "", "", "OUT");
            sb.wrap({});
            if (r.status == 0) {
                EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == data);
            } else {
                EXPECT_EQ(r.status, killed_status(k)) << r.err;
                if (old_file) {
                    EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == "old" || sb.read("OUT\\DATA.BIN") == data);
                } else if (sb.exists("OUT\\DATA.BIN")) {
                    EXPECT_TRUE(sb.read("OUT\\DATA.BIN") == data);
                }
            }
            std::vector<std::string> left = listed(sb, "OUT", k);
            EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"DATA.BIN"}) << left.size();
        }
    }
}

// ---- inputs that cannot be read ----

// A read error is never the end of the input: reported with the file's name, status 1, and the
// old files stay as they were.
TEST(ShipReadError, TheEncoderReportsItAndPlacesNothing) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    Sandbox sb;
    sb.write("IN\\DATA.BIN", ovtest::random_bytes(300000, 4));
    sb.write("OUT\\part0001", "old 1");
    sb.write("OUT\\part0002", "old 2");
    for (const char *opts : {"", "-s1000", "-f -s1000"}) {
        for (int nth : {1, 2, 5}) {
            SCOPED_TRACE(std::string(opts) + " read " + std::to_string(nth));
            sb.wrap(ovtest::read_error_at(sb.host("IN/DATA.BIN"), nth));
            RunResult r = encode(sb, opts, "C:\\IN\\DATA.BIN", "C:\\OUT\\");
            sb.wrap({});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, kShipBox +
                                 "There was an error while\nattempting to read or write to\nthe following file:\n"
                                 "C:\\IN\\DATA.BIN [ok]\n");
            EXPECT_EQ(files_of(sb, "OUT"),
                      (std::map<std::string, std::string>{{"part0001", "old 1"}, {"part0002", "old 2"}}));
        }
    }
}

TEST(ShipReadError, TheDecoderReportsItAndPlacesNothing) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    Sandbox sb;
    sb.write("SRC\\DATA.BIN", ovtest::random_bytes(300000, 5));
    ASSERT_EQ(encode(sb, "-s2000", "C:\\SRC\\DATA.BIN", "C:\\IN\\").status, 0);
    ASSERT_EQ(parts_in(sb, "IN").size(), 3u);
    const struct {
        const char *input;  // the part whose reads fail
        int nth;
    } cases[] = {{"part0001", 1}, {"part0001", 3}, {"part0002", 1}, {"part0003", 2}};
    for (const auto &c : cases) {
        for (bool destination : {true, false}) {
            SCOPED_TRACE(std::string(c.input) + " read " + std::to_string(c.nth) +
                         (destination ? "" : ", its own name"));
            fs::remove_all(sb.host("OUT"));
            sb.write("OUT\\DATA.BIN", "old");
            sb.wrap(ovtest::read_error_at(sb.host(std::string("IN/") + c.input), c.nth));
            RunResult r =
                decode(sb, joined(parts_in(sb, "IN")) + (destination ? " C:\\OUT\\DATA.BIN" : ""), "", "", "OUT");
            sb.wrap({});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(kTavrixBox +
                                 "There was an error while\nattempting to read or write to\nthe "
                                 "following file:\nC:\\IN\\" +
                                 c.input + " [ok]\n"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(files_of(sb, "OUT"), (std::map<std::string, std::string>{{"DATA.BIN", "old"}}));
        }
    }
}

// ---- output folders that take no file ----

// Root writes anywhere: for it the folder is mounted read-only in a namespace of the run's own.
std::vector<std::string> read_only(const fs::path &dir) {
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        return {};
    }
    return {"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", dir.string()};
}

TEST(ShipOutputFolder, ReadOnlyOrAFileIsAWriteErrorWithStatus1) {
    if (geteuid() == 0 && ovtest::run_host("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "root, and no mount namespace";
    Sandbox sb;
    sb.write("IN\\DATA.BIN", ovtest::random_bytes(3000, 6));
    ASSERT_EQ(encode(sb, "", "C:\\IN\\DATA.BIN", "C:\\GEN\\").status, 0);
    sb.write("IN\\PART0001", sb.read("GEN\\part0001"));
    sb.write("RO\\part0001", "old");
    sb.write("RO\\DATA.BIN", "old");
    sb.wrap(read_only(sb.host("RO")));
    RunResult r = encode(sb, "-s10", "C:\\IN\\DATA.BIN", "C:\\RO\\");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kShipBox + "Write error. [ok]\n");
    r = decode(sb, "C:\\IN\\PART0001 C:\\RO\\DATA.BIN");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kTavrixBox + "Write error. [ok]\n");
    r = decode(sb, "C:\\IN\\PART0001", "", "", "RO");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kTavrixBox + "Write error. [ok]\n");
    sb.wrap({});
    fs::permissions(sb.host("RO"), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(files_of(sb, "RO"), (std::map<std::string, std::string>{{"DATA.BIN", "old"}, {"part0001", "old"}}));

    // A destination whose folder is a file: the decoder cannot make it; the encoder, which
    // cannot enter the folder, writes its parts where it was started.
    sb.write("F", "a file");
    r = decode(sb, "C:\\IN\\PART0001 C:\\F\\DATA.BIN");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kTavrixBox + "Write error. [ok]\n");
    fs::create_directories(sb.host("WORK"));
    r = encode(sb, "", "C:\\IN\\DATA.BIN", "C:\\F\\X.SHP", "", "WORK", false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.list("WORK"), std::vector<std::string>{"part0001"});
    EXPECT_EQ(sb.read("F"), "a file");
}

// The folder removed while a run writes into it: the run says so and ends with status 1.
TEST(ShipOutputFolder, RemovedWhileWritingIsAWriteError) {
    Sandbox sb;
    const std::string data = ovtest::random_bytes(12 << 20, 7);
    sb.write("IN\\DATA.BIN", data);
    ASSERT_EQ(encode(sb, "", "C:\\IN\\DATA.BIN", "C:\\GEN\\").status, 0);
    const struct {
        const char *program;
        std::string cmdline;
    } cases[] = {
        {"ship", ovtest::module_path("ship.exe") + " -s20000 C:\\IN\\DATA.BIN C:\\OUT\\"},
        {"tavrix", ovtest::module_path("tavrix.exe") + " C:\\GEN\\PART0001 C:\\OUT\\DATA.BIN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        fs::create_directories(sb.host("OUT"));
        Child child = start(sb, c.program, c.cmdline);
        bool held = wait_for([&] { return ovtest::writing_unnamed(child.pid, sb.host("OUT")); });
        if (held) kill(child.pid, SIGSTOP);
        fs::remove_all(sb.host("OUT"));
        kill(child.pid, SIGCONT);
        RunResult r = finish(child);
        if (!held) GTEST_SKIP() << "the run ended before the test could hold it";
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Write error."), std::string::npos) << r.err;
        EXPECT_FALSE(sb.exists("OUT"));
    }
}

// ---- two encoders at once ----

// Two runs writing series of the same names into one folder: whichever places its series last
// has all of its parts there, never some of the other's among them.
TEST(ShipTwoRuns, EachSeriesIsPlacedWhole) {
    Sandbox sb;
    const std::string a = ovtest::random_bytes(6 << 20, 8), b = ovtest::random_bytes(6 << 20, 9);
    sb.write("IN\\A\\DATA.BIN", a);
    sb.write("IN\\B\\DATA.BIN", b);
    fs::create_directories(sb.host("OUT"));
    auto cmd = [](const char *in) { return ovtest::module_path("ship.exe") + " -s20000 C:\\IN\\" + in + " C:\\OUT\\"; };
    auto decoded = [&] {
        std::vector<std::string> parts = parts_in(sb, "OUT");
        EXPECT_GT(parts.size(), 2u);
        EXPECT_EQ(sb.list("OUT").size(), parts.size());
        std::filesystem::remove(sb.host("DEC.BIN"));
        RunResult r = decode(sb, joined(parts) + " C:\\DEC.BIN");
        EXPECT_EQ(r.status, 0) << r.err;
        return sb.read("DEC.BIN");
    };
    // The first held while it writes; the second runs to its end; the first then places its
    // series over the second's.
    Child first = start(sb, "ship", cmd("A\\DATA.BIN"));
    ASSERT_TRUE(wait_for([&] { return ovtest::writing_unnamed(first.pid, sb.host("OUT")); }));
    kill(first.pid, SIGSTOP);
    EXPECT_EQ(sb.run_module("ship", cmd("B\\DATA.BIN")).status, 0);
    EXPECT_TRUE(decoded() == b);
    kill(first.pid, SIGCONT);
    EXPECT_EQ(finish(first).status, 0);
    EXPECT_TRUE(decoded() == a);
    // Both at once, again and again: one of the two, whole.
    for (int i = 0; i < 8; ++i) {
        Child x = start(sb, "ship", cmd("A\\DATA.BIN")), y = start(sb, "ship", cmd("B\\DATA.BIN"));
        EXPECT_EQ(finish(x).status, 0);
        EXPECT_EQ(finish(y).status, 0);
        std::string d = decoded();
        EXPECT_TRUE(d == a || d == b) << "round " << i;
    }
}
