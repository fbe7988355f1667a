// Drive table, conversion both ways, case-insensitive resolution, aliases, current folders and
// the path texts.
#include "sandbox.h"

#include "dos/dos.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using DosDrives = DosSandbox;
using DosPaths = DosSandbox;
using DosAliases = DosSandbox;
using DosCwd = DosSandbox;

// A failed conversion comes back as the text "<fail>", which no row expects, so it shows up as an
// ordinary mismatch next to the DOS path.
static std::string to_host(const char *p) {
    std::string h;
    return dos_to_host(p, h) ? h : std::string("<fail>");
}

// env() resets the DOS layer after every change, so each query works from the variables as they
// stand at that moment. Without an explicit table C lies under XDG_DATA_HOME, Z is the host root,
// and a letter without a folder, such as D, gives an empty string.
TEST_F(DosDrives, DefaultTableUsesXdgDataHomeThenHome) {
    env("OVARINE_DRIVES", nullptr);
    std::string xdg = top + "/xdg";
    env("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(dos_drive_root('C'), xdg + "/ovarine/drive_c");
    EXPECT_TRUE(exists(xdg + "/ovarine/drive_c")) << "drive folder made when first used";
    EXPECT_EQ(dos_drive_root('z'), "/");
    EXPECT_EQ(dos_drive_root('D'), "");

    // With XDG_DATA_HOME unset the folder is built from HOME, which SetUp has already pointed into
    // the sandbox; otherwise this query would make a drive folder in the user's real home.
    env("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(dos_drive_root('C'), top + "/home/.local/share/ovarine/drive_c");
}

TEST_F(DosDrives, TableFromEnvironment) {
    std::string rel_base = top + "/base";
    mkdirs("base");
    // E=two is relative, so the working folder has to be set before the first query resolves it.
    ASSERT_EQ(chdir(rel_base.c_str()), 0);
    // A lower-case letter counts and the slash at the end of /one/ is dropped. The entries junk, Q
    // and X= do not pair a letter with a folder and so give no drive, without spoiling the entries
    // around them.
    env("OVARINE_DRIVES", ("c=" + top + "/one/;E=two;junk;Q;X=").c_str());
    // Setting the table makes no folder; the query for C does, so these three checks depend on
    // their order.
    EXPECT_FALSE(exists(top + "/one"));
    EXPECT_EQ(dos_drive_root('C'), top + "/one");
    EXPECT_TRUE(exists(top + "/one"));
    EXPECT_EQ(dos_drive_root('E'), rel_base + "/two") << "relative folder taken from the working folder";
    EXPECT_EQ(dos_drive_root('Z'), "") << "no default drives beside an explicit table";
    EXPECT_EQ(dos_drive_root('Q'), "");
    EXPECT_EQ(dos_drive_root('X'), "");
    std::string h;
    EXPECT_FALSE(dos_to_host("Z:\\etc", h));
}

// Everything below C and D also lies below Z, whose root is /, so the rows hold only if the more
// specific root wins. Dots are worked out from the text, as the folder a in "/./a/../b" does not
// exist, and even the missing "x y.txt" gets an alias, XY~1.TXT.
TEST_F(DosPaths, HostToDos) {
    mkdirs("c/My Files");
    struct {
        std::string host, dos;
    } cases[] = {
        {c, "C:\\"},
        {c + "/", "C:\\"},
        {c + "/a/b.txt", "C:\\a\\b.txt"},
        {c + "/./a/../b", "C:\\b"},
        {d + "/x", "D:\\x"},
        {"/etc/passwd", "Z:\\etc\\passwd"},
        {c + "/My Files/x y.txt", "C:\\MYFILE~1\\XY~1.TXT"},
        {"rel.txt", "C:\\work\\rel.txt"},  // host working folder is C:\work
    };
    for (auto &t : cases) EXPECT_EQ(host_to_dos(t.host), t.dos) << t.host;

    // "C:\abcdefgh" needs 12 bytes with its NUL and is refused rather than cut, while "C:\" needs
    // 4 and fits.
    char small[8];
    EXPECT_FALSE(host_to_dos((c + "/abcdefgh").c_str(), small, sizeof small));
    EXPECT_TRUE(host_to_dos(c.c_str(), small, sizeof small));
    EXPECT_STREQ(small, "C:\\");

    env("OVARINE_DRIVES", ("C=" + c).c_str());
    EXPECT_EQ(host_to_dos(std::string("/etc")), "") << "on no drive";
}

// A ".." at the root stays at the root, so extra ones do no harm. A path without a drive letter
// uses the current drive C, and one without a leading backslash starts from \work. "C:" alone
// means the current folder of C, not its root.
TEST_F(DosPaths, DosToHostIgnoresCaseAndStopsAtRoot) {
    put("c/Data/Sub/Report.TXT", "x");
    struct {
        const char *dos;
        std::string host;
    } cases[] = {
        {"C:\\Data\\Sub\\Report.TXT", c + "/Data/Sub/Report.TXT"},
        {"c:\\DATA\\sub\\report.txt", c + "/Data/Sub/Report.TXT"},
        {"C:/data/SUB/report.txt", c + "/Data/Sub/Report.TXT"},
        {"C:\\..\\..\\data\\.\\sub", c + "/Data/Sub"},
        {"\\..\\DATA", c + "/Data"},
        {"..\\..\\..\\data", c + "/Data"},
        {"C:\\data\\New.Txt", c + "/Data/New.Txt"},  // missing last part keeps its spelling
        {"C:", c + "/work"},
        {"C:\\", c},
        {"D:\\", d},
    };
    for (auto &t : cases) EXPECT_EQ(to_host(t.dos), t.host) << t.dos;

    // Only the last part of a path may be missing, so a missing folder in the middle fails like an
    // unknown drive. errno is cleared for each path, or the ENOENT of the one before could hide a
    // call that sets nothing.
    for (const char *bad : {"C:\\nope\\file.txt", "Q:\\x", ""}) {
        std::string h;
        errno = 0;
        EXPECT_FALSE(dos_to_host(bad, h)) << bad;
        EXPECT_EQ(errno, ENOENT) << bad;
    }
}

// An alias is the upper-case name without blanks, cut to six characters plus ~n, with an extension
// of at most three. Numbers go by byte order of the host names: ~1 is taken by the plain file, "My
// File Two" sorts before "My Files" because a blank is lower than 's', so they get ~2 and ~3. A
// name without blanks, plain.txt, keeps its spelling.
TEST_F(DosAliases, NamesWithBlanksGetStableUniqueAliases) {
    mkdirs("c/My Files");
    mkdirs("c/My File Two");
    put("c/MYFILE~1", "plain entry already holding the first alias");
    put("c/read me.text");
    put("c/plain.txt");
    put("c/ lead.x");
    struct {
        const char *host, *alias;
    } cases[] = {
        {"c/ lead.x", "LEAD~1.X"},          {"c/My File Two", "MYFILE~2"}, {"c/My Files", "MYFILE~3"},
        {"c/read me.text", "README~1.TEX"}, {"c/plain.txt", "plain.txt"},
    };
    // The second round repeats the conversions after a file was added inside "My Files", since the
    // number may depend on the names beside the folder but not on what it holds.
    for (int round = 0; round < 2; round++) {
        for (auto &t : cases) EXPECT_EQ(host_to_dos(top + "/" + t.host), std::string("C:\\") + t.alias) << t.host;
        put("c/My Files/inside.txt");  // the folder's own content does not move its alias
    }
    for (auto &t : cases) EXPECT_EQ(to_host((std::string("C:\\") + t.alias).c_str()), top + "/" + t.host) << t.alias;
    EXPECT_EQ(to_host("c:\\myfile~3\\INSIDE.TXT"), c + "/My Files/inside.txt");
    EXPECT_EQ(to_host("C:\\MYFILE~1"), c + "/MYFILE~1") << "the real entry wins over an alias";

    dos_dir *dir = dos_opendir("C:\\");
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const char *n = dos_readdir(dir)) names.push_back(n);
    dos_closedir(dir);
    // The listing shows aliases but follows the byte order of the host names: README~1.TEX stands
    // after plain.txt because its host name is "read me.text". TEMP and work come from SetUp, and
    // there are no dot entries.
    std::vector<std::string> want = {"LEAD~1.X", "MYFILE~1",  "MYFILE~2",     "MYFILE~3",
                                     "TEMP",     "plain.txt", "README~1.TEX", "work"};
    EXPECT_EQ(names, want);
}

// The stem gives way as the number grows: 108 is the ninth folder and gets LONGNA~9, 109 the tenth
// and gets LONGN~10, both eight characters long.
TEST_F(DosAliases, ManyAliasesKeepEightCharacters) {
    for (int i = 0; i < 11; i++) mkdirs("c/Long name " + std::to_string(100 + i));
    EXPECT_EQ(host_to_dos(c + "/Long name 108"), "C:\\LONGNA~9");
    EXPECT_EQ(host_to_dos(c + "/Long name 109"), "C:\\LONGN~10");
    EXPECT_EQ(to_host("C:\\longn~11"), c + "/Long name 110");
}

TEST_F(DosAliases, FileInFolderWithBlanksThroughAlias) {
    put("c/My Files/old.txt", "old\n");
    FILE *f = dos_fopen("C:\\MYFILE~1\\new.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("made\n", f);
    fclose(f);
    EXPECT_EQ(slurp(c + "/My Files/new.txt"), "made\r\n");
    f = dos_fopen("c:\\myfile~1\\OLD.TXT", "rb");
    ASSERT_NE(f, nullptr);
    // The zeroed buffer leaves a NUL after the 4 bytes read, which the string comparison below
    // relies on.
    char buf[16] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
    fclose(f);
    EXPECT_STREQ(buf, "old\n");
    ASSERT_EQ(dos_chdir("C:\\MYFILE~1"), 0);
    char cwd[64];
    // The current folder is reported by its alias, so a DOS program does not meet the blank in the
    // host name.
    EXPECT_STREQ(dos_getcwd(cwd, sizeof cwd), "C:\\MYFILE~1");
}

// Drives count from A as 1, so C is 3 and D is 4. Each drive keeps a current folder of its own,
// and dos_chdir to another drive changes that drive's folder without making it the current drive;
// _chdrive does that.
TEST_F(DosCwd, PerDriveFoldersAsDosKeptThem) {
    mkdirs("c/work/Sub/Deeper");
    mkdirs("d/x");
    char buf[64];
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\work");
    EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\");

    EXPECT_EQ(dos_chdir("sub\\DEEPER"), 0);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\work\\Sub\\Deeper") << "entries keep their spelling";
    EXPECT_EQ(dos_chdir("D:\\X"), 0);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\work\\Sub\\Deeper") << "another drive's folder only";
    EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\x");
    // Without a backslash after the colon the name is taken from D's own folder \x, although C is
    // still the current drive.
    EXPECT_EQ(to_host("D:file"), d + "/x/file");

    EXPECT_EQ(_chdrive(4), 0);
    EXPECT_EQ(_getdrive(), 4);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "D:\\x");
    EXPECT_EQ(dos_chdir("..\\..\\.."), 0);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "D:\\");
    EXPECT_STREQ(_getdcwd(3, buf, sizeof buf), "C:\\work\\Sub\\Deeper");

    // Drive 17 is Q, which has no folder here; the failed call must leave D as the current drive.
    EXPECT_EQ(_chdrive(17), -1);
    EXPECT_EQ(_getdrive(), 4);
    EXPECT_EQ(_getdcwd(17, buf, sizeof buf), nullptr);

    put("d/file.txt");
    EXPECT_EQ(dos_chdir("file.txt"), -1);
    EXPECT_EQ(dos_chdir("nowhere"), -1);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "D:\\");

    // "D:\" needs 4 bytes with its NUL, so 3 give a null pointer and ERANGE. With a null buffer
    // the call allocates the text, and the caller must free it.
    EXPECT_EQ(dos_getcwd(buf, 3), nullptr);
    EXPECT_EQ(errno, ERANGE);
    char *m = dos_getcwd(nullptr, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m, "D:\\");
    free(m);
}

TEST_F(DosCwd, HostFolderOnNoDriveStartsAtRootOfC) {
    env("OVARINE_DRIVES", ("C=" + c + ";D=" + d).c_str());
    // The host folder is changed after the reset in env() and before the first DOS call, which is
    // where the starting drive and folder are taken from it.
    ASSERT_EQ(chdir("/"), 0);
    char buf[64];
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\");
}

// The current drive stays C throughout, so D's folder \dd shows only in the "d:e.f" row. Paths are
// completed as text: missing entries are accepted, and even the unknown drive q gives a result,
// with its letter in upper case.
TEST_F(DosPaths, FullpathAndItsLengthLimit) {
    ASSERT_EQ(dos_chdir("D:\\"), 0);
    mkdirs("d/dd");
    ASSERT_EQ(dos_chdir("D:\\dd"), 0);
    struct {
        const char *in, *out;
    } cases[] = {
        {"a.txt", "C:\\work\\a.txt"},
        {"..\\b\\.\\c", "C:\\b\\c"},
        {"..\\..\\..", "C:\\"},
        {"\\x/y", "C:\\x\\y"},
        {"d:e.f", "D:\\dd\\e.f"},
        {"D:\\", "D:\\"},
        {"", "C:\\work"},
        {"q:\\z", "Q:\\z"},
    };
    for (auto &t : cases) {
        char buf[DOS_MAX_PATH];
        EXPECT_STREQ(_fullpath(buf, t.in, sizeof buf), t.out) << t.in;
    }
    char buf[16];
    EXPECT_NE(_fullpath(buf, "abcde", 16), nullptr);  // "C:\work\abcde" is 13 + NUL
    // The length passed in decides, not the real size of the buffer: "C:\work\abcdef" is 14
    // characters and its NUL no longer fits in 14.
    EXPECT_EQ(_fullpath(buf, "abcdef", 14), nullptr);
    EXPECT_STREQ(_fullpath(buf, "abcde", 14), "C:\\work\\abcde");
    EXPECT_EQ(_fullpath(buf, "abcde", 13), nullptr);
    char *m = _fullpath(nullptr, "z", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m, "C:\\work\\z");
    free(m);
}

// In each row the four pieces joined give the path back. The folder runs through the last slash of
// either kind and the extension starts at the last dot after it, so the dot in "a/b.c/d" does not
// count and ".profile" is all extension.
TEST(DosSplitpath, Pieces) {
    struct {
        const char *path, *drive, *dir, *fname, *ext;
    } cases[] = {
        {"C:\\DIR\\SUB\\FILE.TXT", "C:", "\\DIR\\SUB\\", "FILE", ".TXT"},
        {"c:file", "c:", "", "file", ""},
        {"a/b.c/d", "", "a/b.c/", "d", ""},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"\\", "", "\\", "", ""},
        {".profile", "", "", "", ".profile"},
        {"", "", "", "", ""},
    };
    for (auto &t : cases) {
        char drive[DOS_MAX_DRIVE], dir[DOS_MAX_DIR], fname[DOS_MAX_FNAME], ext[DOS_MAX_EXT];
        _splitpath(t.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, t.drive) << t.path;
        EXPECT_STREQ(dir, t.dir) << t.path;
        EXPECT_STREQ(fname, t.fname) << t.path;
        EXPECT_STREQ(ext, t.ext) << t.path;
    }
    char fname[DOS_MAX_FNAME];
    // A piece whose pointer is null is skipped, so a caller may ask for the name alone.
    _splitpath("C:\\A\\name.e", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "name");
    std::string longname(400, 'n');
    _splitpath(longname.c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(strlen(fname), (size_t)DOS_MAX_FNAME - 1) << "bounded by the buffer";
}
