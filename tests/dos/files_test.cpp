// File and folder calls, temporary names, environment, modification time and time zone.
#include "sandbox.h"

#include "dos/dos.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using DosFiles = DosSandbox;
using DosTempnam = DosSandbox;
using DosEnv = DosSandbox;

static int entries(const char *dospath) {
    int n = 0;
    dos_dir *d = dos_opendir(dospath);
    if (!d) return -1;
    while (dos_readdir(d)) n++;
    dos_closedir(d);
    return n;
}

TEST_F(DosFiles, CallsResolveIgnoringCase) {
    put("c/Data/Report.TXT", "12345");
    dos_stat_t st;
    ASSERT_EQ(dos_stat("c:\\DATA\\report.txt", &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(st.st_isdir, 0);
    ASSERT_EQ(dos_stat("C:\\data", &st), 0);
    EXPECT_EQ(st.st_isdir, 1);
    EXPECT_EQ(dos_access("C:\\DATA\\REPORT.TXT", 0), 0);
    EXPECT_EQ(dos_access("C:\\DATA\\REPORT.TXT", 6), 0);
    EXPECT_EQ(dos_access("C:\\DATA\\OTHER.TXT", 0), -1);

    EXPECT_EQ(dos_mkdir("c:\\data\\NEW"), 0);
    EXPECT_TRUE(exists(c + "/Data/NEW"));
    for (const char *again : {"C:\\DATA\\NEW", "C:\\Data\\new", "C:\\DATA\\REPORT.TXT"}) {
        errno = 0;
        EXPECT_EQ(dos_mkdir(again), -1) << again;
        EXPECT_EQ(errno, EACCES) << again;
    }
    EXPECT_EQ(dos_rmdir("C:\\DATA\\new"), 0);
    EXPECT_FALSE(exists(c + "/Data/NEW"));
    EXPECT_EQ(dos_mkdir("C:\\NOPE\\NEW"), -1);
    EXPECT_EQ(errno, ENOENT);

    // Creating under another spelling opens the existing entry.
    FILE *f = dos_fopen("C:\\DATA\\REPORT.TXT", "wb");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    fclose(f);
    EXPECT_EQ(slurp(c + "/Data/Report.TXT"), "new");
    EXPECT_EQ(entries("C:\\DATA"), 1);

    EXPECT_EQ(dos_remove("c:\\data\\REPORT.txt"), 0);
    EXPECT_FALSE(exists(c + "/Data/Report.TXT"));
    EXPECT_EQ(dos_remove("c:\\data\\REPORT.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosFiles, RenameNeverReplacesButMayChangeCase) {
    put("c/a.txt", "A");
    put("c/B.txt", "B");
    errno = 0;
    EXPECT_EQ(dos_rename("C:\\A.TXT", "C:\\b.TXT"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(slurp(c + "/a.txt"), "A");
    EXPECT_EQ(slurp(c + "/B.txt"), "B");

    EXPECT_EQ(dos_rename("C:\\A.TXT", "C:\\A.TXT"), 0);
    EXPECT_TRUE(exists(c + "/A.TXT"));
    EXPECT_FALSE(exists(c + "/a.txt"));
    EXPECT_EQ(dos_rename("c:\\a.txt", "D:\\moved.txt"), 0);
    EXPECT_EQ(slurp(d + "/moved.txt"), "A");
    EXPECT_EQ(dos_rename("C:\\gone.txt", "C:\\x.txt"), -1);
}

// State kept across runs in private folders is never read through a link.
TEST_F(DosFiles, GuardedOpens) {
    put("c/f.txt", "old");
    ASSERT_EQ(symlink((c + "/f.txt").c_str(), (c + "/link").c_str()), 0);
    const struct {
        const char *path, *mode;
        int err;
    } refused[] = {
        {"C:\\link", "rn", ELOOP},
        {"C:\\link", "rbn", ELOOP},
        {"C:\\f.txt", "rx", EINVAL},
    };
    for (const auto &r : refused) {
        errno = 0;
        EXPECT_EQ(dos_fopen(r.path, r.mode), nullptr) << r.path << " " << r.mode;
        EXPECT_EQ(errno, r.err) << r.path << " " << r.mode;
    }
    EXPECT_EQ(slurp(c + "/f.txt"), "old");
    FILE *f = dos_fopen("C:\\F.TXT", "rbn");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'o');
    fclose(f);
}

// A locked folder: held again by its own process, refused as a link or no folder, waited for when
// another process holds it, and reported gone when that one removed it meanwhile.
TEST_F(DosFiles, FolderLocks) {
    mkdirs("c/p");
    int h = dos_lockdir("C:\\P");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_lockdir("C:\\p"), h) << "held twice";
    // Another process cannot have it while either hold lasts.
    auto other_gets_it = [&] {
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open((c + "/p").c_str(), O_RDONLY | O_DIRECTORY);
            _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    EXPECT_FALSE(other_gets_it());
    dos_unlockdir(h);
    EXPECT_FALSE(other_gets_it());
    dos_unlockdir(h);
    EXPECT_TRUE(other_gets_it());

    ASSERT_EQ(symlink((c + "/p").c_str(), (c + "/lp").c_str()), 0);
    put("c/file");
    const struct {
        const char *path;
        int err;
    } refused[] = {{"C:\\lp", ELOOP}, {"C:\\file", ENOTDIR}, {"C:\\none", ENOENT}};
    for (const auto &r : refused) {
        errno = 0;
        EXPECT_EQ(dos_lockdir(r.path), -1) << r.path;
        EXPECT_EQ(errno, r.err) << r.path;
    }

    mkdirs("c/q");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open((c + "/q").c_str(), O_RDONLY | O_DIRECTORY);
        flock(fd, LOCK_EX);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        usleep(200000);
        rmdir((c + "/q").c_str());
        _exit(0);
    }
    char x;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    auto t0 = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(dos_lockdir("C:\\q"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150)) << "did not wait";
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(DosFiles, ModificationTime) {
    std::string h = put("c/old.bin", "x");
    struct utimbuf t = {1000000000, 1000000000};
    ASSERT_EQ(utime(h.c_str(), &t), 0);
    dos_stat_t st;
    ASSERT_EQ(dos_stat("C:\\OLD.BIN", &st), 0);
    EXPECT_EQ(st.st_mtime, (time_t)1000000000);
}

TEST_F(DosFiles, WindowsFolderMadeOnRequest) {
    EXPECT_FALSE(exists(c + "/WINDOWS"));
    EXPECT_EQ(dos_windows_dir(), "C:\\WINDOWS");
    EXPECT_TRUE(exists(c + "/WINDOWS"));
    EXPECT_EQ(dos_windows_dir(), "C:\\WINDOWS");
}

TEST_F(DosFiles, TimeZoneFromHost) {
    struct {
        const char *tz;
        long west;
        int daylight;
    } cases[] = {
        {"UTC0", 0, 0},
        {"EST5EDT", 5 * 3600, 1},
        {"CET-1CEST", -3600, 1},
        {"IST-5:30", -(5 * 3600 + 1800), 0},
    };
    for (auto &t : cases) {
        env("TZ", t.tz);
        EXPECT_EQ(dos_timezone(), t.west) << t.tz;
        EXPECT_EQ(dos_daylight(), t.daylight) << t.tz;
    }
}

TEST_F(DosTempnam, FolderOrderAndNumbers) {
    struct {
        const char *tmp;  // host TMP below top (nullptr: unset)
        const char *dir;
        const char *want;
    } cases[] = {
        {"c/TEMP", "\\", "C:\\TEMP\\vrl0.$$$"},
        {"c/TEMP/", "\\", "C:\\TEMP\\vrl0.$$$"},
        {"c/missing", "\\", "\\vrl0.$$$"},
        {"c/missing", "C:\\NOPE", "vrl0.$$$"},
        {"c/missing", "C:\\WORK", "C:\\WORK\\vrl0.$$$"},
        {"c/missing", "D:", "D:vrl0.$$$"},
        {"c/missing", nullptr, "vrl0.$$$"},
        {nullptr, "\\", "C:\\state\\ovarine\\tmp\\vrl0.$$$"},  // the private TMP, not TMPDIR
    };
    env("XDG_STATE_HOME", (c + "/state").c_str());
    for (auto &t : cases) {
        env("TMP", t.tmp ? (top + "/" + t.tmp).c_str() : nullptr);
        env("TMPDIR", (c + "/hosttmp").c_str());
        mkdirs("c/hosttmp");
        char *name = dos_tempnam(t.dir, "vrl");
        ASSERT_NE(name, nullptr) << (t.tmp ? t.tmp : "-");
        EXPECT_STREQ(name, t.want) << (t.tmp ? t.tmp : "-") << " " << (t.dir ? t.dir : "-");
        free(name);
    }
}

TEST_F(DosTempnam, SmallestFreeNumberIgnoringCase) {
    put("c/TEMP/vrl0.$$$");
    put("c/TEMP/VRL1.$$$");
    put("c/TEMP/vrl3.$$$");
    char *name = dos_tempnam("\\", "vrl");
    EXPECT_STREQ(name, "C:\\TEMP\\vrl2.$$$");
    free(name);
    put("c/TEMP/vrl2.$$$");
    name = dos_tempnam("\\", "vrl");
    EXPECT_STREQ(name, "C:\\TEMP\\vrl4.$$$");
    free(name);
}

TEST_F(DosTempnam, NoFolderGivesNull) {
    env("TMP", (top + "/none").c_str());
    mkdirs("c/work/gone");
    ASSERT_EQ(dos_chdir("gone"), 0);
    ASSERT_EQ(rmdir((c + "/work/gone").c_str()), 0);
    EXPECT_EQ(dos_tempnam("C:\\NOPE", "vrl"), nullptr);
    char *name = dos_tempnam("\\", "vrl");
    EXPECT_STREQ(name, "\\vrl0.$$$");
    free(name);
}

TEST_F(DosEnv, TmpInDosFormOthersPassThrough) {
    EXPECT_STREQ(dos_getenv("TMP"), "C:\\TEMP");
    const char *first = dos_getenv("TMP");
    EXPECT_EQ(dos_getenv("TMP"), first) << "same storage for the same value";
    env("TMP", "D:\\ALREADY");
    EXPECT_STREQ(dos_getenv("TMP"), "D:\\ALREADY");
    EXPECT_STREQ(first, "C:\\TEMP") << "earlier answers stay valid";

    env("SPLITSIZE", "1000");
    EXPECT_STREQ(dos_getenv("SPLITSIZE"), "1000");
    env("HOSTNAME", nullptr);
    EXPECT_EQ(dos_getenv("HOSTNAME"), nullptr);
}

// Without TMP the user's parts of mail lie in a folder of their own, never in a shared one such
// as TMPDIR or /tmp, where names are predictable and others could plant links.
TEST_F(DosEnv, TmpUnsetIsPrivate) {
    env("TMP", nullptr);
    env("TMPDIR", (d + "/t").c_str());
    mkdirs("d/t");
    env("XDG_STATE_HOME", (c + "/state").c_str());
    EXPECT_STREQ(dos_getenv("TMP"), "C:\\state\\ovarine\\tmp");
    for (const char *made : {"/state", "/state/ovarine", "/state/ovarine/tmp"}) {
        struct stat st;
        ASSERT_EQ(stat((c + made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // XDG_STATE_HOME unset or not absolute: the default below HOME.
    for (const char *state : {static_cast<const char *>(nullptr), "relative/state"}) {
        env("XDG_STATE_HOME", state);
        env("HOME", (c + "/home").c_str());
        EXPECT_STREQ(dos_getenv("TMP"), "C:\\home\\.local\\state\\ovarine\\tmp");
        EXPECT_TRUE(exists(c + "/home/.local/state/ovarine/tmp"));
    }
    EXPECT_EQ(entries("D:\\t"), 0) << "nothing in TMPDIR";
}

using DosFolderListing = DosSandbox;

// A program making thousands of files in one folder (a split into parts) must not read the
// whole folder once per new name, nor, when one of its names has a blank, work out the folder's
// aliases again for each: beside such a name it takes about as long as in an empty folder.
TEST_F(DosFolderListing, ManyNewFilesInOneFolderStayFast) {
    double secs[2];
    for (int k = 0; k < 2; ++k) {
        std::string dir = k ? "c/Parts2" : "c/Parts";
        mkdirs(dir);
        if (k) put(dir + "/long name.txt");
        const char *dos = k ? "C:\\PARTS2" : "C:\\PARTS";
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= 5000; ++i) {
            char name[32];
            snprintf(name, sizeof name, "%s\\part%04d", dos, i);
            dos_stat_t st;
            ASSERT_NE(dos_stat(name, &st), 0) << name;
            FILE *f = dos_fopen(name, "w");
            ASSERT_NE(f, nullptr) << name;
            fclose(f);
        }
        secs[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(entries(dos), 5000 + k);
        EXPECT_TRUE(exists(top + "/" + dir + "/part2500"));
        dos_stat_t st;
        EXPECT_EQ(dos_stat((std::string(dos) + "\\PART2500").c_str(), &st), 0);
    }
    EXPECT_LT(secs[0], 5.0);
    EXPECT_LT(secs[1], 3 * secs[0] + 0.5);
    dos_stat_t st;
    EXPECT_EQ(dos_stat("C:\\parts2\\LONGNA~1.TXT", &st), 0);
}

// The kept listing of a folder follows the layer's own changes and, through the folder's times,
// those made by anything else.
TEST_F(DosFolderListing, FollowsChangesFromEverywhere) {
    mkdirs("c/Box");
    dos_stat_t st;
    auto found = [&](const char *dosname) { return dos_stat(dosname, &st) == 0; };
    // Each step after a lookup that read the folder; the pause lets the folder's time move on
    // file systems whose clock is coarse.
    auto pause = [] { usleep(20000); };
    const char *lookups[] = {"C:\\BOX\\ONE.TXT", "C:\\BOX\\TWO.TXT", "C:\\BOX\\LONGNA~1.TXT"};

    EXPECT_FALSE(found(lookups[0]));
    pause();
    put("c/Box/One.txt", "1");  // made by someone else
    EXPECT_TRUE(found(lookups[0]));
    pause();
    put("c/Box/long name.txt", "L");
    EXPECT_TRUE(found(lookups[2]));
    pause();
    ASSERT_EQ(unlink((c + "/Box/One.txt").c_str()), 0);
    EXPECT_FALSE(found(lookups[0]));

    FILE *f = dos_fopen("C:\\box\\Two.Txt", "wb");  // made by the layer
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(found(lookups[1]));
    EXPECT_EQ(dos_rename("C:\\BOX\\TWO.TXT", "C:\\BOX\\Three.txt"), 0);
    EXPECT_FALSE(found(lookups[1]));
    EXPECT_TRUE(found("C:\\BOX\\THREE.TXT"));
    EXPECT_EQ(dos_remove("C:\\BOX\\three.TXT"), 0);
    EXPECT_FALSE(found("C:\\BOX\\THREE.TXT"));
    EXPECT_EQ(dos_mkdir("C:\\BOX\\Sub"), 0);
    EXPECT_TRUE(found("C:\\BOX\\SUB"));
    EXPECT_EQ(dos_rmdir("C:\\BOX\\sub"), 0);
    EXPECT_FALSE(found("C:\\BOX\\SUB"));
    EXPECT_TRUE(found(lookups[2]));
}

// Two DOS names for one host file: spelling, alias, another drive on the same folder.
TEST_F(DosFiles, SameFileSeesThroughNames) {
    put("c/Data/Report.TXT", "x");
    put("c/Data/other.txt", "y");
    put("c/My Docs/long name.txt", "z");
    env("OVARINE_DRIVES", ("C=" + c + ";D=" + c + "/Data;Z=/").c_str());
    struct Case {
        const char *a, *b;
        int same;
    } cases[] = {
        {"C:\\DATA\\REPORT.TXT", "C:\\DATA\\REPORT.TXT", 1},
        {"C:\\DATA\\REPORT.TXT", "c:\\data\\report.txt", 1},
        {"C:\\DATA\\REPORT.TXT", "C:\\DATA\\..\\Data\\Report.TXT", 1},
        {"C:\\DATA\\REPORT.TXT", "D:\\REPORT.TXT", 1},
        {"C:\\MYDOCS~1\\LONGNA~1.TXT", "C:\\My Docs\\long name.txt", 1},
        {"C:\\DATA\\REPORT.TXT", "C:\\DATA\\OTHER.TXT", 0},
        {"C:\\DATA\\REPORT.TXT", "C:\\DATA\\MISSING.TXT", 0},
        {"C:\\DATA\\MISSING.TXT", "C:\\DATA\\MISSING.TXT", 0},
        {"C:\\DATA\\REPORT.TXT", "Q:\\REPORT.TXT", 0},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(dos_same_file(k.a, k.b), k.same) << k.a << " / " << k.b;
        EXPECT_EQ(dos_same_file(k.b, k.a), k.same) << k.b << " / " << k.a;
    }
}
