// The parts directories that keep series across runs, as faults meet them: a run killed while it
// stores or joins, a full disk, two runs at once, a read-only or a shared TMP, links planted in
// it, and postings whose names agree in their first characters.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/faults.h"
#include "parvel_child.h"
#include "parvel_uu_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::RunResult;
using ovtest::Sandbox;
namespace fs = std::filesystem;

namespace {

RunResult run(const Sandbox &sb, const std::string &args, rlim_t fsize = 0) {
    Child c = start(sb, args, fsize);
    return finish(c);
}

// The parts directories now there, and the names in the one of them there is.
std::vector<std::string> dirs(const Sandbox &sb) { return sb.list("TMP/parts"); }
std::vector<std::string> files_in_only_dir(const Sandbox &sb) {
    auto d = dirs(sb);
    if (d.size() != 1) return {"<" + std::to_string(d.size()) + " directories>"};
    return sb.list("TMP/parts/" + d[0]);
}

// The two kinds of series a parts directory keeps: message/partial, and a uuencoded posting in
// several messages.  Each message n of 3, and the name the decoded file gets.
struct Kind {
    const char *what;
    std::vector<std::string> messages;
    std::string output, bytes;
};

std::vector<Kind> kinds(size_t size) {
    std::string bytes = ovtest::random_bytes(size, 41);
    std::vector<Kind> k;
    k.push_back({"message/partial", series("fault.1@host", bytes, 3), "whole.bin", bytes});
    std::string lines = uulines(bytes);
    size_t third = (lines.size() / 62 / 3) * 62;
    k.push_back({"uuencoded posting",
                 {mail("fault.zip (1/3)", "begin 644 fault.zip\n" + lines.substr(0, third)),
                  mail("fault.zip (2/3)", lines.substr(third, third)),
                  mail("fault.zip (3/3)", lines.substr(2 * third) + "`\nend\n")},
                 "fault.zip",
                 bytes});
    return k;
}

std::string deliver(const Sandbox &sb, const std::string &message, int serial) {
    std::string name = "IN/d" + std::to_string(serial);
    sb.write(name, message);
    return "C:\\IN\\d" + std::to_string(serial);
}

// Delivers the first n parts, one run each; the name of the parts directory they made.
std::string stored(const Sandbox &sb, const Kind &k, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(run(sb, deliver(sb, k.messages[i], 100 + i)).status, 0);
    return dirs(sb).at(0);
}

void expect_all_parts(const Sandbox &sb, const std::string &dir) {
    for (const char *part : {"1", "2", "3"}) EXPECT_TRUE(sb.exists("TMP/parts/" + dir + "/" + part)) << part;
}

// Delivering message i completes the file, byte for byte, and nothing stays behind.
void expect_completes(const Sandbox &sb, const Kind &k, size_t i) {
    EXPECT_EQ(run(sb, deliver(sb, k.messages[i], 200 + i)).status, 0);
    EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
    EXPECT_TRUE(dirs(sb).empty()) << "left behind";
}

// A run storing message i, held halfway: stopped as soon as its part is being written (the parts
// are large, so it is still being written then).  let_go continues it.
Child held_storing(const Sandbox &sb, const Kind &k, size_t i, const std::string &dir) {
    const std::string part = "TMP/parts/" + dir + "/" + std::to_string(i + 1);
    Child c = start(sb, deliver(sb, k.messages[i], 300 + i));
    EXPECT_TRUE(wait_for([&] { return ovtest::writing_unnamed(c.pid, sb.host("TMP/parts/" + dir)); }));
    kill(c.pid, SIGSTOP);
    EXPECT_FALSE(sb.exists(part)) << "stored before the test could hold it";
    return c;
}

void let_go(Child &c) { kill(c.pid, SIGCONT); }

// Parts of some megabytes: storing one takes long enough for the test to stop the run inside it.
const size_t kHeldSize = 12 << 20;

// A run killed while it stores a part leaves no part that looks whole: the rest of the series and
// the part again make the file, byte for byte.
TEST(ParvelPartsFaults, KilledWhileStoring) {
    for (const Kind &k : kinds(kHeldSize)) {
        SCOPED_TRACE(k.what);
        Sandbox sb;
        std::string dir = stored(sb, k, 1);
        Child c = held_storing(sb, k, 1, dir);
        kill_child(c);
        EXPECT_FALSE(sb.exists("TMP/parts/" + dir + "/2")) << "a cut part that looks whole";
        EXPECT_EQ(run(sb, deliver(sb, k.messages[2], 1)).status, 0);
        EXPECT_TRUE(sb.list("OUT").empty()) << "decoded without part 2";
        expect_completes(sb, k, 1);
    }
}

// A run killed while it decodes a complete series, as soon as it writes the joined message or
// the decoded file, or in the middle of a large one, keeps every part and leaves no file: the last
// part again makes the file.
TEST(ParvelPartsFaults, KilledWhileJoining) {
    for (long midway : {1L, 1L << 20}) {
        for (const Kind &k : kinds(midway > 1 ? 24 << 20 : 60000)) {
            SCOPED_TRACE(std::string(k.what) + (midway > 1 ? ", midway" : ""));
            Sandbox sb;
            std::string dir = stored(sb, k, 2);
            Child c = start(sb, deliver(sb, k.messages[2], 2));
            const fs::path parts = sb.host("TMP/parts/" + dir);
            bool held = wait_for([&] {
                if (!running(c)) return true;
                if (midway > 1) return ovtest::writing_unnamed(c.pid, sb.host("OUT"), midway);
                // Part 3 stored, the joined message or the file begun.
                return fs::exists(parts / "3") &&
                       (ovtest::writing_unnamed(c.pid, sb.host("OUT")) || ovtest::writing_unnamed(c.pid, parts));
            });
            ASSERT_TRUE(held);
            kill_child(c);
            // The run may have placed the file in the moment between the look and the kill:
            // then it is whole.  Else there is none, every part stays, and the part again makes it.
            if (!sb.list("OUT").empty()) {
                EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
                continue;
            }
            expect_all_parts(sb, dir);
            expect_completes(sb, k, 2);
        }
    }
}

// A full disk (every file capped below what is written) fails a store, a join or the output
// loudly, with status 1; the parts stay as they were and a later delivery completes the file.
TEST(ParvelPartsFaults, FullDisk) {
    for (const Kind &k : kinds(90000)) {
        SCOPED_TRACE(k.what);
        const rlim_t part = 20000;  // below one stored part
        {
            Sandbox sb;
            std::string dir = stored(sb, k, 1);
            RunResult r = run(sb, deliver(sb, k.messages[1], 1), part);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("\\" + dir + "\\2: File too large\n"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("does not contain encoded data"), std::string::npos) << r.out;
            std::vector<std::string> kept = {"1", "KEY"};
            if (k.output == "whole.bin") kept = {"1", "CT", "KEY"};
            EXPECT_EQ(files_in_only_dir(sb), kept);
            EXPECT_EQ(run(sb, deliver(sb, k.messages[2], 2)).status, 0);
            expect_completes(sb, k, 1);
        }
        {
            // Room for each part, not for the joined message (message/partial) or the file (the
            // posting): the last part's run fails, everything stays, the part again completes.
            Sandbox sb;
            std::string dir = stored(sb, k, 2);
            RunResult r = run(sb, deliver(sb, k.messages[2], 2), 80000);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
            expect_all_parts(sb, dir);
            EXPECT_FALSE(sb.exists("TMP/parts/" + dir + "/FULL"));
            for (const auto &f : sb.list("OUT")) fs::remove(sb.host("OUT/" + f));
            expect_completes(sb, k, 2);
        }
    }
}

// A decoded file that cannot be made (a folder stands in its place) fails the run and keeps the
// series: once the way is clear, the last part again makes the file.
TEST(ParvelPartsFaults, OutputThatCannotBeMade) {
    for (const Kind &k : kinds(9000)) {
        SCOPED_TRACE(k.what);
        Sandbox sb;
        std::string dir = stored(sb, k, 2);
        fs::create_directories(sb.host("OUT/" + k.output));
        RunResult r = run(sb, deliver(sb, k.messages[2], 2));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(k.output + ": "), std::string::npos) << r.err;
        expect_all_parts(sb, dir);
        fs::remove(sb.host("OUT/" + k.output));
        expect_completes(sb, k, 2);
    }
}

// Two runs on one series at once never mix.  A run that stores a part holds the directory: a
// second one waits for it.  Both delivering the last part (a double-click) make one file, whole.
TEST(ParvelPartsFaults, TwoRunsAtOnce) {
    for (const Kind &k : kinds(kHeldSize)) {
        SCOPED_TRACE(k.what);
        {
            Sandbox sb;
            std::string dir = stored(sb, k, 1);
            Child a = held_storing(sb, k, 1, dir);
            Child b = start(sb, deliver(sb, k.messages[2], 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(running(b)) << "the second run did not wait";
            EXPECT_FALSE(sb.exists("TMP/parts/" + dir + "/3"));
            let_go(a);
            EXPECT_EQ(finish(a).status, 0);
            EXPECT_EQ(finish(b).status, 0);
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{k.output});
            EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
            EXPECT_TRUE(dirs(sb).empty());
        }
        {
            Sandbox sb;
            std::string dir = stored(sb, k, 2);
            Child a = held_storing(sb, k, 2, dir);
            Child b = start(sb, deliver(sb, k.messages[2], 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            let_go(a);
            EXPECT_EQ(finish(a).status, 0);
            EXPECT_EQ(finish(b).status, 0);
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{k.output});
            EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
        }
    }
}

// Many runs at once, one part each, in every round: one file, whole, and nothing left behind.
TEST(ParvelPartsFaults, ManyRunsAtOnce) {
    const std::string bytes = ovtest::random_bytes(12 << 20, 43);  // parts large enough to overlap
    const int n = 8;
    for (int round = 0; round < 4; round++) {
        Sandbox sb;
        auto parts = series("many." + std::to_string(round) + "@host", bytes, n);
        std::vector<Child> children;
        for (int i = 0; i < n; i++) children.push_back(start(sb, deliver(sb, parts[i], i)));
        for (auto &c : children) EXPECT_EQ(finish(c).status, 0);
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"whole.bin"}) << round;
        EXPECT_EQ(sb.read("OUT/whole.bin"), bytes) << round;
        EXPECT_TRUE(dirs(sb).empty()) << round;
    }
}

// A TMP the run cannot write into gives one clear message, not "does not contain encoded data".
// Root writes anywhere: for it the folder is mounted read-only in a namespace of the run's own.
TEST(ParvelPartsFaults, ReadOnlyTmp) {
    const bool root = geteuid() == 0;
    if (root && ovtest::run_host("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "root, and no mount namespace";
    for (const Kind &k : kinds(3000)) {
        SCOPED_TRACE(k.what);
        for (bool with_parts : {false, true}) {
            Sandbox sb;
            if (with_parts) fs::create_directories(sb.host("TMP/parts"));
            const fs::path ro = sb.host(with_parts ? "TMP/parts" : "TMP");
            // Once the command file is in TMP: the shell could write it, parvel cannot store.
            std::vector<std::string> wrap;
            if (root)
                wrap = {"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", ro.string()};
            Child c = start(
                sb, deliver(sb, k.messages[0], 0), 0,
                [&] {
                    if (!root)
                        fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
                },
                wrap);
            RunResult r = finish(c);
            fs::permissions(ro, fs::perms::owner_all, fs::perm_options::replace);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
            EXPECT_NE(r.err.find(root ? ": Read-only file system\n" : ": Permission denied\n"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.out.find("does not contain encoded data"), std::string::npos) << r.out;
        }
    }
}

// A link planted in a parts directory is never followed: the file it points to stays as it was.
// A link in the place of the directory itself makes the series take another name.
TEST(ParvelPartsFaults, PlantedLinks) {
    for (const Kind &k : kinds(3000)) {
        SCOPED_TRACE(k.what);
        Sandbox sb;
        std::string dir = stored(sb, k, 1);
        sb.write("victim.txt", "precious\n");
        fs::create_directories(sb.host("elsewhere"));
        std::vector<std::string> planted = {"2", "2.$$$", "3.$$$"};
        if (k.output == "whole.bin") planted.insert(planted.end(), {"CT", "CT.$$$", "FULL", "FULL.$$$"});
        for (const auto &name : planted) {
            fs::remove(sb.host("TMP/parts/" + dir + "/" + name));
            fs::create_symlink(sb.host("victim.txt"), sb.host("TMP/parts/" + dir + "/" + name));
        }
        EXPECT_EQ(run(sb, deliver(sb, k.messages[1], 1)).status, 0);
        EXPECT_EQ(run(sb, deliver(sb, k.messages[2], 2)).status, 0);
        EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
        EXPECT_EQ(sb.read("victim.txt"), "precious\n");
        EXPECT_TRUE(dirs(sb).empty()) << "the directory goes when its series is done";

        // The directory's own name taken by a link to a folder elsewhere.
        fs::remove(sb.host("OUT/" + k.output));
        fs::create_directory_symlink(sb.host("elsewhere"), sb.host("TMP/parts/" + dir));
        for (size_t i = 0; i < 3; i++) EXPECT_EQ(run(sb, deliver(sb, k.messages[i], 3 + i)).status, 0);
        EXPECT_TRUE(sb.list("elsewhere").empty());
        EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
    }
}

// With TMP unset the parts lie in the user's private state folder, never in a shared TMPDIR, and
// the shell's command files find their folder there too.
TEST(ParvelPartsFaults, TmpUnsetIsPrivate) {
    Sandbox sb;
    fs::create_directories(sb.root() / "shared");
    const char *tmpdir = getenv("TMPDIR");
    const std::string saved = tmpdir ? tmpdir : "";
    setenv("TMPDIR", (sb.root() / "shared").c_str(), 1);
    unsetenv("TMP");
    const Kind k = kinds(3000)[1];
    RunResult r = run(sb, deliver(sb, k.messages[0], 0));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(sb.root() / "shared"));
    fs::path state = sb.root() / "home/.local/state/ovarine/tmp";
    EXPECT_TRUE(fs::exists(state / "parts/faultzip/1"));
    for (const fs::path &p : {state, state / "parts", state / "parts/faultzip"})
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
    for (size_t i = 1; i < 3; i++) EXPECT_EQ(run(sb, deliver(sb, k.messages[i], i)).status, 0);
    EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
    EXPECT_TRUE(fs::is_empty(state / "parts"));
    EXPECT_EQ(std::distance(fs::directory_iterator(state), fs::directory_iterator()), 1) << "command files left";
    if (tmpdir)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Postings whose names agree in their first 11 characters keep apart, interleaved over runs or
// in one run; each directory keeps its posting's full name.
TEST(ParvelPartsNames, SharedPrefix) {
    const std::string a = ovtest::random_bytes(9000, 44), b = ovtest::random_bytes(7000, 45);
    auto posting = [](const std::string &name, const std::string &bytes) {
        std::string lines = uulines(bytes);
        size_t half = lines.size() / 62 / 2 * 62;
        return std::vector<std::string>{mail(name + " (1/2)", "begin 644 " + name + "\n" + lines.substr(0, half)),
                                        mail(name + " (2/2)", lines.substr(half) + "`\nend\n")};
    };
    auto pa = posting("vacation2024_01.jpg", a), pb = posting("vacation2024_02.jpg", b);
    const std::vector<std::string> interleaved = {pa[0], pb[0], pa[1], pb[1]};
    for (bool one_run : {false, true}) {
        Sandbox sb;
        if (one_run) {
            std::string args;
            for (size_t i = 0; i < interleaved.size(); i++) args += deliver(sb, interleaved[i], i) + " ";
            EXPECT_EQ(run(sb, args).status, 0);
        } else {
            for (size_t i = 0; i < 2; i++) run_each(sb, {interleaved[i]});
            EXPECT_EQ(dirs(sb), (std::vector<std::string>{"vacation.202", "vacati~1.202"}));
            EXPECT_EQ(sb.read("TMP/parts/vacation.202/KEY"), "vacation2024_01.jpg");
            EXPECT_EQ(sb.read("TMP/parts/vacati~1.202/KEY"), "vacation2024_02.jpg");
            for (size_t i = 2; i < 4; i++) run_each(sb, {interleaved[i]});
        }
        // Both clean to vacation.jpg: the second is numbered.
        std::set<std::string> got;
        for (const auto &f : sb.list("OUT")) got.insert(sb.read("OUT/" + f));
        EXPECT_EQ(got, (std::set<std::string>{a, b})) << one_run;
        EXPECT_TRUE(dirs(sb).empty()) << one_run;
    }
}

// Two files that uuenview posts together as message/partial series have ids that agree far
// beyond 11 characters (its name, then the time); delivered interleaved, both come out whole.
TEST(ParvelPartsNames, UuenviewSeriesPostedTogether) {
    if (!ovtest::have_program("uuenview")) GTEST_SKIP() << "uuenview not installed";
    Sandbox sb;
    const std::string a = ovtest::random_bytes(30000, 46), b = ovtest::random_bytes(20000, 47);
    sb.write("peer/data.bin", a);
    sb.write("peer/other.bin", b);
    sb.write("peer/art/.keep", "");
    std::string art = sb.host("peer/art").string();
    sb.write("peer/inews.sh", "#!/bin/sh\nn=$(ls '" + art + "' | wc -l)\ncat > '" + art + "'/a$n\n");
    ASSERT_EQ(ovtest::run_host("chmod +x inews.sh && INEWS=\"$PWD/inews.sh\" uuenview -b -200 -p alt.test "
                               "data.bin other.bin >/dev/null 2>&1",
                               sb.host("peer")),
              0);
    std::vector<std::string> data, other;
    for (const auto &f : sb.list("peer/art")) {
        if (f == ".keep") continue;
        std::string text = sb.read("peer/art/" + f);
        (text.find("other.bin") != std::string::npos ? other : data).push_back(text);
    }
    ASSERT_EQ(data.size(), 3u);
    ASSERT_EQ(other.size(), 2u);
    const std::vector<std::string> interleaved = {data[0], other[0], data[1], other[1], data[2]};
    for (size_t i = 0; i < interleaved.size(); i++) {
        RunResult r = run(sb, deliver(sb, interleaved[i], i));
        EXPECT_EQ(r.status, 0) << r.err;
        if (i == 1) {
            EXPECT_EQ(dirs(sb).size(), 2u);
        }
    }
    EXPECT_EQ(sb.read("OUT/data.bin"), a);
    EXPECT_EQ(sb.read("OUT/other.bin"), b);
    EXPECT_TRUE(dirs(sb).empty());
}

// A run killed around the join, at each sync and at each removal after it: the decoded file is
// whole where it is, and the parts go only once it is there (synced), so a kill never leaves
// neither.  Where the file is not there, the last part again makes it.
TEST(ParvelPartsFaults, KilledAroundTheJoin) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    const struct {
        const char *syscall;
        int nth;
    } kills[] = {{"fsync", 1}, {"fsync", 3},           {"fsync", 5},           {"fsync", 7},
                 {"fsync", 8}, {"unlink,unlinkat", 1}, {"unlink,unlinkat", 2}, {"unlink,unlinkat", 4}};
    for (const Kind &k : kinds(60000)) {
        for (const auto &at : kills) {
            SCOPED_TRACE(std::string(k.what) + ", " + at.syscall + " " + std::to_string(at.nth));
            Sandbox sb;
            std::string dir = stored(sb, k, 2);
            Child c = start(sb, deliver(sb, k.messages[2], 2), 0, nullptr, ovtest::signal_at(at.syscall, at.nth));
            finish(c);
            bool placed = sb.exists("OUT/" + k.output);
            if (placed) {
                EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
                continue;
            }
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{}) << "a file left besides";
            for (const char *part : {"1", "2"}) EXPECT_TRUE(sb.exists("TMP/parts/" + dir + "/" + part)) << part;
            expect_completes(sb, k, 2);
        }
    }
}

// A read of a stored part or of the joined message that fails is said (the file named), the run
// ends with status 1, nothing is placed and every part stays: the last part again makes the file.
TEST(ParvelPartsFaults, ReadErrorWhileJoining) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    const Kind k = kinds(200000)[0];  // the joined message takes several reads
    const struct {
        const char *file;
        int nth;
    } cases[] = {{"1", 1}, {"3", 1}, {"FULL", 1}, {"FULL", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.nth));
        Sandbox sb;
        std::string dir = stored(sb, k, 2);
        Child child = start(sb, deliver(sb, k.messages[2], 2), 0, nullptr,
                            ovtest::read_error_at(sb.host("TMP/parts/" + dir + "/" + c.file), c.nth));
        RunResult r = finish(child);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("\\" + dir + "\\" + c.file + ": Input/output error\n"), std::string::npos) << r.err;
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{});
        expect_all_parts(sb, dir);
        EXPECT_FALSE(sb.exists("TMP/parts/" + dir + "/FULL"));
        expect_completes(sb, k, 2);
    }
}

// A series whose file the user declined to overwrite is used up with that run: delivered again
// and answered Yes, it is decoded and leaves no parts behind.
TEST(ParvelPartsFaults, DeclinedThenDeliveredAgain) {
    for (const Kind &k : kinds(9000)) {
        SCOPED_TRACE(k.what);
        Sandbox sb;
        sb.write("OUT/" + k.output, "older");
        std::string all;
        for (size_t i = 0; i < k.messages.size(); i++) all += deliver(sb, k.messages[i], i) + " ";
        Child c = start(sb, "-c " + all, 0, nullptr, {}, "no");
        RunResult r = finish(c);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("An existing file will be overwritten"), std::string::npos) << r.err;
        EXPECT_EQ(sb.read("OUT/" + k.output), "older");
        EXPECT_TRUE(dirs(sb).empty()) << "the declined series stays";
        c = start(sb, "-c " + all, 0, nullptr, {}, "yes");
        r = finish(c);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(sb.read("OUT/" + k.output), k.bytes);
        EXPECT_TRUE(dirs(sb).empty()) << "parts stored again as a new series";
    }
}

// Under a shared TMP another user may have put a link, or a folder of theirs, in the place of
// parts: the series is refused with one message, and nothing goes where they can reach it.
TEST(ParvelPartsFaults, PartsFolderNotOurs) {
    for (const Kind &k : kinds(3000)) {
        for (bool link : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (link ? ", a link" : ", another user's"));
            if (!link && geteuid() != 0) continue;  // only root can make a folder another user's
            Sandbox sb;
            fs::create_directories(sb.root() / "theirs");
            if (link) {
                fs::create_directory_symlink(sb.root() / "theirs", sb.host("TMP/parts"));
            } else {
                fs::create_directories(sb.host("TMP/parts"));
                ASSERT_EQ(chown(sb.host("TMP/parts").c_str(), 65534, 65534), 0);
            }
            RunResult r = run(sb, deliver(sb, k.messages[0], 0));
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(std::string("parts: ") +
                                 (link ? "Too many levels of symbolic links\n" : "Operation not permitted\n")),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
            EXPECT_TRUE(fs::is_empty(sb.root() / "theirs"));
            if (!link) {
                EXPECT_TRUE(fs::is_empty(sb.host("TMP/parts")));
            }
        }
    }
}

}  // namespace
