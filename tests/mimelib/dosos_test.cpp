/*
 * Checks how names and ids from received data turn into DOS files and directories, by creating
 * them in a sandbox and looking at the host's file system. The file tests build a Folder first,
 * which moves the process into C:\w\x, then open files through os_newtypedfile and find the chosen
 * name in the global output_fname. A description is written before the file it belongs to and
 * comes out when that file is closed. The last tests cover part directories, message ids and
 * device names.
 */
#include "mimelib/dosos.h"

#include "dos/dos.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// A sandbox whose current folder is C:\w\x, so that a name that climbed out would show in C:\w.
struct Folder {
    ovtest::Sandbox sb;
    Folder() {
        fs::create_directories(sb.host("w/x"));
        fs::current_path(sb.host("w/x"));
        dos_reset();
        // With this global at 0, a second file of the same name gets a numbered name instead of
        // replacing the first.
        overwrite_files = 0;
    }
    fs::path here(const std::string &dosname) const {
        std::string rel = dosname;
        for (auto &ch : rel)
            if (ch == '\\') ch = '/';
        return sb.host("w/x") / rel;
    }
};

// Creates a file the way the decoder does and answers the name it got.
std::string create(const char *name, int flags = 1, const std::string &bytes = "data") {
    // os_newtypedfile takes a writable name, so it gets a copy, released before output_fname is
    // read; a null name is passed on as null.
    char *copy = name ? strdup(name) : nullptr;
    FILE *f = os_newtypedfile(copy, "application/octet-stream", flags, nullptr);
    free(copy);
    if (!f) return "<open failed>";
    fwrite(bytes.data(), 1, bytes.size(), f);
    os_closetypedfile(f);
    return output_fname;
}

// Names from received data: cleaned to 8.3 and kept inside the current folder.
TEST(Dosos, NamesStayInsideTheFolder) {
    Folder t;
    // A rooted name keeps only its last component, while D:.. loses just the drive. A leading ..
    // becomes a single dot and a later one XX. A device name loses its last character, in
    // directory parts too; com5 stays because it does not count as a device. Dots after the first
    // in a component go, so a.b.c gives a.bc. The cases share one folder, so no two may make the
    // same name, or the second would be numbered.
    const struct {
        const char *given, *made;
    } cases[] = {
        {"mail/Picture.jpeg", "mail\\Picture.jpe"},
        {"C:/mail/Picture.jpeg", "Picture.jpe"},
        {"\\windows\\win.ini", "win.ini"},
        {"a\\..\\b.txt", "a\\XX\\b.txt"},
        {"..\\..\\etc\\passwd", ".\\XX\\etc\\passwd"},
        {"../up.txt", ".\\up.txt"},
        {"D:..\\drive.txt", ".\\drive.txt"},
        {"**\\windows\\sys.ini", "windows\\sys.ini"},  // a component that cleans away is no root
        {"\\\\server\\share\\unc.txt", "unc.txt"},
        {"dir\\\\\\double.txt", "dir\\double.txt"},
        {"con", "co"},
        {"CON.txt", "CO.txt"},
        {"lpt1.doc", "lpt.doc"},
        {"com5", "com5"},
        {"nul\\inside", "nu\\inside"},
        {"aux.c\\prn", "au.c\\pr"},
        {"verylongname.text", "verylong.tex"},
        {"a.b.c", "a.bc"},
        {"a b c.t x t", "abc.txt"},
        {"R\xc3\xa9sum\xc3\xa9.pdf", "Rsum.pdf"},
        {"x:y:z.bin", "yz.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(create(c.given), c.made);
        EXPECT_TRUE(fs::is_regular_file(t.here(c.made)));
    }
    // Nothing appeared beside the current folder or at the root.
    std::vector<std::string> top = t.sb.list();
    std::set<std::string> root(top.begin(), top.end());
    EXPECT_EQ(root, (std::set<std::string>{"TMP", "w"}));
    EXPECT_EQ(t.sb.list("w"), std::vector<std::string>{"x"});
}

// Names with nothing usable left, such as *** or x:\, get part and a number. part1 and part2 are
// taken beforehand, so the numbering has to pass over existing files.
TEST(Dosos, GeneratedNames) {
    Folder t;
    t.sb.write("w/x/part1", "");
    t.sb.write("w/x/part2", "");
    const std::regex part("part[0-9]+");
    std::set<std::string> seen;
    for (const char *given : {static_cast<const char *>(nullptr), "", "***", "x:\\", "\\"}) {
        std::string name = create(given);
        EXPECT_TRUE(std::regex_match(name, part)) << name;
        EXPECT_NE(name, "part1");
        EXPECT_NE(name, "part2");
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

// The number takes the place of the extension, so data.gif becomes data. plus digits; which digits
// is left open.
TEST(Dosos, ExistingNameIsNumbered) {
    Folder t;
    EXPECT_EQ(create("data.gif", 1, "one"), "data.gif");
    std::string second = create("data.gif", 1, "two");
    std::string third = create("data.gif", 1, "three");
    EXPECT_TRUE(std::regex_match(second, std::regex("data\\.[0-9]+"))) << second;
    EXPECT_TRUE(std::regex_match(third, std::regex("data\\.[0-9]+"))) << third;
    EXPECT_NE(second, third);
    EXPECT_EQ(t.sb.read("w/x/data.gif"), "one");
    EXPECT_EQ(t.sb.read("w/x/" + second), "two");
}

// A numbered form longer than its 127 characters falls back to a generated name.
TEST(Dosos, NumberedNameThatWouldNotFit) {
    Folder t;
    std::string deep;
    // The whole name has 14 * 9 + 5 = 131 characters, and the first file still gets it. A numbered
    // form needs at least 126 + 3 = 129, which is over the limit of 127.
    for (int i = 0; i < 14; ++i) deep += "abcdefgh\\";
    deep += "f.gif";
    EXPECT_EQ(create(deep.c_str()), deep);
    std::string again = create(deep.c_str());
    EXPECT_TRUE(std::regex_match(again, std::regex("part[0-9]+"))) << again;
}

// Flag 1 writes the bytes as they are; flag 0 turns a newline into CR LF.
TEST(Dosos, TextAndBinaryFlag) {
    Folder t;
    EXPECT_EQ(create("bin.dat", 1, "a\nb"), "bin.dat");
    EXPECT_EQ(create("text.txt", 0, "a\nb"), "text.txt");
    EXPECT_EQ(t.sb.read("w/x/bin.dat"), "a\nb");
    EXPECT_EQ(t.sb.read("w/x/text.txt"), "a\r\nb");
}

// The description goes beside the next file as NAME.dsc, in text form, once that file is placed;
// one that is there already stays.  Nothing else appears in the folder.
TEST(Dosos, DescriptionGoesBesideTheNextFile) {
    Folder t;
    // An extension is replaced, a name without one has .dsc added, and the dot in sub.d does not
    // count as an extension.
    const struct {
        const char *given, *desc;
    } cases[] = {{"pic.gif", "pic.dsc"}, {"noext", "noext.dsc"}, {"sub.d/f.z", "sub.d/f.dsc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        fputs("an earlier one\n", os_descstart());  // left unfinished: the next one replaces it
        FILE *d = os_descstart();
        fputs("about it\n", d);
        os_descend(d);
        char *copy = strdup(c.given);
        FILE *f = os_newtypedfile(copy, "a/b", 1, nullptr);
        free(copy);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(fs::exists(t.here(c.desc))) << "before its file";
        os_closetypedfile(f);
        EXPECT_EQ(t.sb.read("w/x/" + std::string(c.desc)), "about it\r\n");
        EXPECT_EQ(create("other.bin"), "other.bin");
        EXPECT_FALSE(t.sb.exists("w/x/other.dsc")) << "a description goes with one file";
        // Cleared so that the next round gets other.bin again and not a numbered name.
        fs::remove(t.here("other.bin"));
    }
    t.sb.write("w/x/old.dsc", "mine");
    FILE *d = os_descstart();
    fputs("new", d);
    os_descend(d);
    EXPECT_EQ(create("old.bin"), "old.bin");
    EXPECT_EQ(t.sb.read("w/x/old.dsc"), "mine");
    os_descdrop();
}

TEST(Dosos, OpenFailureStillNamesTheFile) {
    Folder t;
    // A directory under the wanted name makes the open fail; it does not lead to a numbered name
    // as an existing file does.
    fs::create_directories(t.here("taken"));
    char name[] = "taken";
    testing::internal::CaptureStderr();
    EXPECT_EQ(os_newtypedfile(name, "image/gif", 1, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("taken: "), std::string::npos);
    EXPECT_STREQ(output_fname, "taken");
}

TEST(Dosos, PartsDirectory) {
    ovtest::Sandbox sb;
    const struct {
        const char *id, *dir;
    } cases[] = {
        {"1234567890@host.example", "12345678.90@"},
        {"***", "x"},
        {"nul", "nulx"},
        {"<abc def>", "abcdef"},
        {"..\\..\\x", "x~1"},  // the name of "***" already, for another id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        char *dir = os_idtodir(c.id);
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(std::string(dir), std::string("C:\\TMP\\parts\\") + c.dir + "\\");
        EXPECT_TRUE(fs::is_directory(sb.host(std::string("TMP/parts/") + c.dir)));
    }
    // Removal works only on an empty directory.
    char *dir = os_idtodir("busy");
    std::string keep = dir;
    sb.write("TMP/parts/busy/1", "part");
    EXPECT_EQ(os_donewithdir(dir), -1);
    sb.write("TMP/parts/busy/1", "");
    fs::remove(sb.host("TMP/parts/busy/1"));
    std::string again = keep;
    EXPECT_EQ(os_donewithdir(again.data()), 0);
    EXPECT_FALSE(sb.exists("TMP/parts/busy"));
}

// TMP written with a closing backslash still gives one separator before "parts".
TEST(Dosos, PartsDirectoryUnderTmpWithBackslash) {
    ovtest::Sandbox sb;
    setenv("TMP", "C:\\TMP\\", 1);
    char *dir = os_idtodir("trail");
    ASSERT_NE(dir, nullptr);
    EXPECT_STREQ(dir, "C:\\TMP\\parts\\trail\\");
    EXPECT_TRUE(fs::is_directory(sb.host("TMP/parts/trail")));
}

// The caller owns both ids and frees them. Two successive ids share the part from @ on, and their
// numbers differ by one.
TEST(Dosos, MessageIdsCount) {
    char *a = os_genid();
    char *b = os_genid();
    std::string sa = a, sb = b;
    size_t at_a = sa.find('@'), at_b = sb.find('@');
    ASSERT_NE(at_a, std::string::npos);
    EXPECT_EQ(sa.substr(at_a), sb.substr(at_b));
    EXPECT_EQ(std::stoul(sb.substr(0, at_b)), std::stoul(sa.substr(0, at_a)) + 1);
    free(a);
    free(b);
}

// Only the bare name counts, in upper or lower case: con.txt answers 0, so an extension has to be
// split off before asking. The ports stop at com4 and lpt3.
TEST(Dosos, DeviceNames) {
    for (const char *name : {"aux", "CON", "Nul", "prn", "com1", "COM4", "lpt1", "lpt3"})
        EXPECT_EQ(bad_filename(name), 1) << name;
    for (const char *name : {"com5", "lpt4", "con.txt", "cons", "", "co"}) EXPECT_EQ(bad_filename(name), 0) << name;
}

}  // namespace
