// Output files: nothing under the final name until the file is whole, the old file kept by a run
// that fails or is killed, links replaced and never followed, a series placed as a whole.
#include "sandbox.h"

#include "dos/dos.h"
#include "tests/support/faults.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using DosOutput = DosSandbox;

namespace {

// Drives the dos_output calls from a sandboxed C:\work, then reads the host folders directly to
// see what stands there. An output starts at dos_output_open and ends either in dos_output_commit,
// which places it, or in dos_output_finish, which completes it but leaves it waiting for
// dos_output_place. Endings that would stop the test process run in a forked child, which answers
// by its exit status while the parent checks the files. Folder listings are sorted and include
// hidden names, so a leftover passing file shows up in a comparison. The taken_ globals link a
// test to the taker callback and must be set before the commit that uses it.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) v.push_back(e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Runs body in a child process and answers how it ended: its exit status, or 128 + its signal.
int in_child(const std::function<void()> &body) {
    // Buffered output goes out before the fork; otherwise a body that calls exit() would flush its
    // inherited copy and print it a second time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // A body that returns ends here with status 0, without exit handlers or stdio flushing,
        // and never runs on into the rest of the test. A gtest failure recorded in the child would
        // be lost with it, so bodies report trouble through _exit codes.
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Answers the stream still open and not yet placed, or null when the open failed. The fwrite
// result is not looked at: a short write has to show up later, in the result of finish or commit.
FILE *write_new(const char *path, const std::string &bytes, const char *mode = "wb") {
    FILE *f = dos_output_open(path, mode);
    if (f) fwrite(bytes.data(), 1, bytes.size(), f);
    return f;
}

// The answer the next taker call gives. The callback is a plain function with no context argument,
// so the tests pass its answer, new name and call count through globals.
int taken_answer;
char taken_rename[64];
int taken_calls;
// Writes to path only for DOS_TAKEN_RENAMED, and never more than room bytes; for the other answers
// the name stays as it was passed in.
int taker(char *path, size_t room) {
    ++taken_calls;
    if (taken_answer == DOS_TAKEN_RENAMED) snprintf(path, room, "%s", taken_rename);
    return taken_answer;
}

}  // namespace

// Covers text and binary mode, each with and without an old file. Text mode turns each \n into
// \r\n, so the 8 bytes "one\ntwo\n" are placed as 10; "wb" leaves them at 8.
TEST_F(DosOutput, TheNameHoldsTheOldFileUntilTheNewOneIsWhole) {
    struct Case {
        const char *mode;
        bool old;
        const char *expect;
    } cases[] = {
        {"w", false, "one\r\ntwo\r\n"},
        {"wb", false, "one\ntwo\n"},
        {"w", true, "one\r\ntwo\r\n"},
        {"wb", true, "one\ntwo\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.mode) + (k.old ? " over an old file" : " new"));
        std::string host = c + "/work/OUT.TXT";
        // The case before left OUT.TXT behind. In the first round there is nothing to remove and
        // the failure does no harm.
        unlink(host.c_str());
        if (k.old) put("c/work/OUT.TXT", "old bytes");
        FILE *f = write_new("OUT.TXT", "one\ntwo\n", k.mode);
        ASSERT_NE(f, nullptr);
        // Pushes the bytes out of the stdio buffer, so the checks below see the state after real
        // writing and not just after the open.
        fflush(f);
        // With no old file the folder must look empty: the unfinished output may not show under
        // any name, its own or a passing one.
        EXPECT_EQ(names_in(c + "/work"), k.old ? std::vector<std::string>{"OUT.TXT"} : std::vector<std::string>{});
        if (k.old) {
            EXPECT_EQ(slurp(host), "old bytes");
        }
        ASSERT_EQ(dos_output_commit(f), 0);
        EXPECT_EQ(slurp(host), k.expect);
        EXPECT_EQ(names_in(c + "/work"), std::vector<std::string>{"OUT.TXT"});
    }
}

TEST_F(DosOutput, ADroppedOrEndedOutputLeavesTheOldFileAndNothingElse) {
    // 1 MiB is far more than a stdio buffer holds, so data has reached the host file before the
    // run ends.
    const std::string big(1 << 20, 'x');
    struct Case {
        const char *what;
        bool named;  // the host makes no unnamed files
        std::function<void()> end;
        int status;
    } cases[] = {
        {"dropped", false, [] { dos_output_discard_all(); }, 0},
        {"exit", false, [] { exit(3); }, 3},
        {"SIGTERM", false, [] { raise(SIGTERM); }, 128 + SIGTERM},
        {"SIGKILL", false, [] { raise(SIGKILL); }, 128 + SIGKILL},
        {"named, dropped", true, [] { dos_output_discard_all(); }, 0},
        {"named, exit", true, [] { exit(3); }, 3},
        {"named, SIGTERM", true, [] { raise(SIGTERM); }, 128 + SIGTERM},
        {"named, SIGINT", true, [] { raise(SIGINT); }, 128 + SIGINT},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        put("c/work/KEEP.BIN", "old");
        // Statuses 97 to 99 mark a failed setup and cannot be mistaken for a tested ending, which
        // gives 0, 3 or 128 plus the signal, such as 128 + 15 = 143 for SIGTERM.
        int status = in_child([&] {
            if (k.named && !ovtest::refuse_unnamed_files()) _exit(99);
            FILE *f = write_new("KEEP.BIN", big);
            FILE *g = write_new("OTHER.BIN", big);
            if (!f || !g || dos_output_finish(g) != 0) _exit(98);
            fflush(f);
            // The count is 3 because KEEP.BIN stands beside the two passing names. This proves
            // that the named path is really in use before the ending is tried.
            if (k.named && names_in(c + "/work").size() != 3) _exit(97);  // the two named files
            k.end();
        });
        if (status == 99) GTEST_SKIP() << "cannot refuse unnamed files here";
        EXPECT_EQ(status, k.status);
        EXPECT_EQ(slurp(c + "/work/KEEP.BIN"), "old");
        EXPECT_EQ(names_in(c + "/work"), std::vector<std::string>{"KEEP.BIN"});
    }
}

TEST_F(DosOutput, WithoutUnnamedFilesTheSameHolds) {
    int status = in_child([&] {
        if (!ovtest::refuse_unnamed_files()) _exit(99);
        put("c/work/OLD.BIN", "old");
        FILE *f = write_new("OLD.BIN", "new");
        FILE *g = write_new("NEW.BIN", "fresh");
        if (!f || !g || dos_output_commit(f) != 0 || dos_output_commit(g) != 0) _exit(1);
        // Taken meanwhile, and asked about.
        FILE *h = write_new("RACE.BIN", "ours");
        put("c/work/RACE.BIN", "theirs");
        // Sets the child's copy of the global only; the parent's value does not change.
        taken_answer = DOS_TAKEN_KEEP;
        // A result of 1 means the taker kept the other file, so this output was given up. It is
        // neither success (0) nor failure (-1).
        if (dos_output_commit(h, taker) != 1) _exit(2);
    });
    if (status == 99) GTEST_SKIP() << "cannot refuse unnamed files here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(c + "/work/OLD.BIN"), "new");
    EXPECT_EQ(slurp(c + "/work/NEW.BIN"), "fresh");
    EXPECT_EQ(slurp(c + "/work/RACE.BIN"), "theirs");
    EXPECT_EQ(names_in(c + "/work"), (std::vector<std::string>{"NEW.BIN", "OLD.BIN", "RACE.BIN"}));
}

// The name is free at the open and taken before the commit. Only then is the taker asked, and
// exactly once; without a taker the newcomer is replaced.
TEST_F(DosOutput, ANameTakenWhileTheFileWasWrittenIsTheTakersToDecide) {
    struct Case {
        const char *what;
        int answer;
        bool with_taker;
        int result;
        const char *at_name, *at_other;
    } cases[] = {
        {"no taker: replaced", DOS_TAKEN_REPLACE, false, 0, "ours", nullptr},
        {"replace", DOS_TAKEN_REPLACE, true, 0, "ours", nullptr},
        {"keep", DOS_TAKEN_KEEP, true, 1, "theirs", nullptr},
        {"another name", DOS_TAKEN_RENAMED, true, 0, "theirs", "ours"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        unlink((c + "/work/DATA.GIF").c_str());
        // DATA.1 has to be free again, so that the renamed output lands on an unused name and
        // raises no second question.
        unlink((c + "/work/DATA.1").c_str());
        FILE *f = write_new("DATA.GIF", "ours");
        ASSERT_NE(f, nullptr);
        put("c/work/DATA.GIF", "theirs");  // another run made it meanwhile
        taken_answer = k.answer;
        taken_calls = 0;
        snprintf(taken_rename, sizeof taken_rename, "DATA.1");
        EXPECT_EQ(dos_output_commit(f, k.with_taker ? taker : nullptr), k.result);
        EXPECT_EQ(taken_calls, k.with_taker ? 1 : 0);
        EXPECT_EQ(slurp(c + "/work/DATA.GIF"), k.at_name);
        if (k.at_other) {
            EXPECT_EQ(slurp(c + "/work/DATA.1"), k.at_other);
        }
    }
    // A name taken when the output was opened is the caller's to replace: no question.
    taken_calls = 0;
    FILE *f = write_new("DATA.GIF", "again");
    // taken_answer is still DOS_TAKEN_RENAMED from the last case, so a wrongly asked taker would
    // send the bytes to DATA.1 and leave "theirs" here.
    ASSERT_EQ(dos_output_commit(f, taker), 0);
    EXPECT_EQ(taken_calls, 0);
    EXPECT_EQ(slurp(c + "/work/DATA.GIF"), "again");
}

TEST_F(DosOutput, LinksAreReplacedNeverFollowed) {
    put("victim/created.txt", "victim's");
    mkdirs("victim/inner");
    mkdirs("c/work/out");
    ASSERT_EQ(symlink((top + "/victim/created.txt").c_str(), (c + "/work/out/new.txt").c_str()), 0);
    // The target does not exist, so following this link would create absent.txt in the victim
    // folder, which is checked below.
    ASSERT_EQ(symlink((top + "/victim/absent.txt").c_str(), (c + "/work/out/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink((top + "/victim").c_str(), (c + "/work/out/sub").c_str()), 0);
    for (const char *name : {"out\\new.txt", "out\\dangling.txt"}) {
        SCOPED_TRACE(name);
        FILE *f = write_new(name, "attachment", "wbn");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(dos_output_commit(f), 0);
    }
    struct stat st;
    // lstat looks at the name itself. stat would follow a link that had survived and report a
    // regular file all the same.
    ASSERT_EQ(lstat((c + "/work/out/new.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(slurp(c + "/work/out/new.txt"), "attachment");
    EXPECT_EQ(slurp(c + "/work/out/dangling.txt"), "attachment");
    EXPECT_EQ(slurp(top + "/victim/created.txt"), "victim's");
    EXPECT_FALSE(exists(top + "/victim/absent.txt"));

    // A received name's folders: a link among them is refused, from the current folder down.
    for (const char *name : {"out\\sub\\inner.txt", "out\\sub\\inner\\x.txt", "C:\\work\\out\\sub\\inner.txt"}) {
        SCOPED_TRACE(name);
        // Cleared in each round, so an ELOOP left by the name before cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(dos_output_open(name, "wbn"), nullptr);
        EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_EQ(names_in(top + "/victim"), (std::vector<std::string>{"created.txt", "inner"}));
    // Without 'n' the folders are the user's own choice and are followed.
    FILE *f = write_new("out\\sub\\chosen.txt", "mine");
    ASSERT_EQ(dos_output_commit(f), 0);
    EXPECT_EQ(slurp(top + "/victim/chosen.txt"), "mine");
    // Plain folders below the current one are entered.
    mkdirs("c/work/mail/deep");
    f = write_new("mail\\deep\\pic.jpg", "picture", "wbn");
    ASSERT_EQ(dos_output_commit(f), 0);
    EXPECT_EQ(slurp(c + "/work/mail/deep/pic.jpg"), "picture");
}

// Finished parts wait with the old names untouched, and a single dos_output_place call then puts
// all three in place.
TEST_F(DosOutput, ASeriesIsPlacedWholeOrNotAtAll) {
    const char *parts[] = {"F.UAA", "F.UAB", "F.UAC"};
    for (const char *p : parts) put(std::string("c/work/") + p, std::string("old ") + p);
    // Killed before the series is placed: the old series stands.
    int status = in_child([&] {
        for (const char *p : parts) {
            FILE *f = write_new(p, std::string("new ") + p);
            if (!f || dos_output_finish(f) != 0) _exit(1);
        }
        raise(SIGKILL);
    });
    EXPECT_EQ(status, 128 + SIGKILL);
    for (const char *p : parts) EXPECT_EQ(slurp(c + "/work/" + p), std::string("old ") + p);
    // Ended by SIGTERM while the series is placed: the signal waits for the last part.
    status = in_child([&] {
        for (const char *p : parts) {
            FILE *f = write_new(p, std::string("new ") + p);
            if (!f || dos_output_finish(f) != 0) _exit(1);
        }
        kill(getpid(), SIGTERM);  // as if it came while the names were placed
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGTERM);
        sigprocmask(SIG_BLOCK, &s, nullptr);
        raise(SIGTERM);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        _exit(5);
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    for (const char *p : parts) EXPECT_EQ(slurp(c + "/work/" + p), std::string("old ") + p);
    // Placed: all of it.
    for (const char *p : parts) {
        FILE *f = write_new(p, std::string("new ") + p);
        ASSERT_EQ(dos_output_finish(f), 0);
    }
    for (const char *p : parts) EXPECT_EQ(slurp(c + "/work/" + p), std::string("old ") + p);
    ASSERT_EQ(dos_output_place(), 0);
    for (const char *p : parts) EXPECT_EQ(slurp(c + "/work/" + p), std::string("new ") + p);
    EXPECT_EQ(names_in(c + "/work").size(), 3u);
    EXPECT_EQ(dos_output_place(), 0);  // nothing waits any more
}

TEST_F(DosOutput, AFullDiskFailsTheCommitAndKeepsTheOldFile) {
    // The disk is mounted before OLD.BIN is written, since a mount hides whatever the folder
    // already held.
    ovtest::SmallDisk disk(c + "/full", 64 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here";
    put("c/full/OLD.BIN", "old");
    for (const char *mode : {"wb", "w"}) {
        SCOPED_TRACE(mode);
        // 200 KiB cannot fit on a 64 KiB disk. The open still succeeds, so the lack of room must
        // come out at the commit. The data has no newlines, so both modes write the same bytes.
        FILE *f = write_new("C:\\full\\OLD.BIN", std::string(200 * 1024, 'y'), mode);
        ASSERT_NE(f, nullptr);
        errno = 0;
        EXPECT_EQ(dos_output_commit(f), -1);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(slurp(c + "/full/OLD.BIN"), "old");
        EXPECT_EQ(names_in(c + "/full"), std::vector<std::string>{"OLD.BIN"});
    }
}

TEST_F(DosOutput, WhatCannotBeOpenedSaysWhy) {
    mkdirs("c/work/FOLDER");
    // A missing folder gives ENOENT, a folder or drive root as the target EISDIR, and a mode that
    // reads, appends or updates EINVAL.
    struct Case {
        const char *path, *mode;
        int err;
    } cases[] = {
        {"NOPE\\X.TXT", "w", ENOENT}, {"FOLDER", "wb", EISDIR}, {"C:\\", "wb", EISDIR},
        {"X.TXT", "r", EINVAL},       {"X.TXT", "a", EINVAL},   {"X.TXT", "w+", EINVAL},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        errno = 0;
        EXPECT_EQ(dos_output_open(k.path, k.mode), nullptr);
        EXPECT_EQ(errno, k.err);
    }
    // stdout did not come from dos_output_open, so the commit must refuse it. The last case left
    // errno at EINVAL, so EBADF can only come from this call.
    EXPECT_EQ(dos_output_commit(stdout), -1);
    EXPECT_EQ(errno, EBADF);
}

// Names match without regard to case: REPORT.TXT replaces Report.TXT, and the host keeps the old
// spelling instead of gaining a second file.
TEST_F(DosOutput, AReplacedFileKeepsItsNameAndPermissions) {
    std::string host = put("c/work/Report.TXT", "old");
    chmod(host.c_str(), 0640);
    FILE *f = write_new("REPORT.TXT", "new");
    ASSERT_EQ(dos_output_commit(f), 0);
    EXPECT_EQ(names_in(c + "/work"), std::vector<std::string>{"Report.TXT"});
    EXPECT_EQ(slurp(host), "new");
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file keeps the case it was given.
    f = write_new("back.bin", "x");
    ASSERT_EQ(dos_output_commit(f), 0);
    EXPECT_TRUE(exists(c + "/work/back.bin"));
}

TEST_F(DosOutput, WhatAKilledRunLeftIsRemovedByTheNext) {
    char host[256] = "";
    // One byte is held back because gethostname need not end a cut name with a zero; the array
    // starts out zeroed, so the string always ends.
    gethostname(host, sizeof host - 1);
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    // Until it is reaped, an ended child still holds its process id and can look alive to a check
    // by id.
    waitpid(gone, nullptr, 0);
    // A passing name carries the host name and then the process id. Process 1 always runs, so it
    // serves as the live owner; the name on another host uses the ended id, which must not count
    // there.
    const std::string mine = std::string(".~ov-") + host + "-", dead = mine + std::to_string(gone) + "-3.tmp",
                      alive = mine + "1-3.tmp", other_host = ".~ov-elsewhere-" + std::to_string(gone) + "-3.tmp";
    for (const std::string &n : {dead, alive, other_host, std::string(".~ov-x.tmp")}) put("c/work/" + n, "left");
    FILE *f = write_new("NEW.BIN", "new");
    ASSERT_EQ(dos_output_commit(f), 0);
    // A run of this host that has ended is gone; a live one, and another host's, are not ours to judge.
    EXPECT_EQ(names_in(c + "/work"), (std::vector<std::string>{other_host, alive, ".~ov-x.tmp", "NEW.BIN"}));
}

// With 600 finished parts and 300 descriptors, the waiting files cannot all be held open, so some
// must stand in the folder under passing names.
TEST_F(DosOutput, ALongSeriesWaitsUnderPassingNamesWhereDescriptorsRunShort) {
    mkdirs("c/work/S");
    const int parts = 600;  // twice what the host allows open below
    auto series = [](int end) {
        // Soft and hard limit are lowered together, so the code under test cannot simply raise its
        // own limit. This runs only in a child, which leaves the test process its descriptors.
        struct rlimit r = {300, 300};
        if (setrlimit(RLIMIT_NOFILE, &r) != 0) _exit(99);
        for (int i = 0; i < parts; ++i) {
            char name[32];
            snprintf(name, sizeof name, "S\\P%04d", i);
            FILE *f = write_new(name, std::to_string(i));
            if (!f || dos_output_finish(f) != 0) _exit(1);
        }
        // With end 0 the series is placed and the lambda returns, so in_child answers 0. The
        // signal values end the child while all parts still wait.
        if (end == 0 && dos_output_place() != 0) _exit(2);
        if (end == SIGTERM) raise(SIGTERM);
        if (end == SIGKILL) raise(SIGKILL);
    };
    // Killed before it is placed: nothing of it stays, or (SIGKILL) what stays goes with the next run.
    EXPECT_EQ(in_child([&] { series(SIGTERM); }), 128 + SIGTERM);
    EXPECT_TRUE(names_in(c + "/work/S").empty());
    EXPECT_EQ(in_child([&] { series(SIGKILL); }), 128 + SIGKILL);
    EXPECT_FALSE(names_in(c + "/work/S").empty());
    // The test process acts as the next run here. It writes into the same folder, and after its
    // commit the killed child's files must be gone.
    FILE *f = write_new("S\\NEXT", "next");
    ASSERT_EQ(dos_output_commit(f), 0);
    EXPECT_EQ(names_in(c + "/work/S"), std::vector<std::string>{"NEXT"});
    // Placed: every part.
    ASSERT_EQ(in_child([&] { series(0); }), 0);
    std::vector<std::string> names = names_in(c + "/work/S");
    // 600 parts plus the NEXT file from the step before make 601 names. Each part holds its own
    // index, so the first and last show that names and contents were not mixed up.
    ASSERT_EQ(names.size(), parts + 1u);
    EXPECT_EQ(slurp(c + "/work/S/P0000"), "0");
    EXPECT_EQ(slurp(c + "/work/S/P0599"), "599");
}
