#include "frame/cmdfile.h"
#include "dos/dos.h"
#include "tests/support/faults.h"
#include "frame/helpers.h"
#include "frame/modtable.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using ovtest::Sandbox;

namespace {

// One call of strrpl and its outcome. A count of -1 replaces each match, 0 replaces none and a
// positive count stops after that many; replaced is the number strrpl returns.
struct RplCase {
    const char *text, *pattern, *replacement;
    int count;
    const char *expect;
    int replaced;
};

// The rows where the replacement contains the pattern, such as %RESPONSE to <%RESPONSE>, show that
// the search must go on behind the inserted text; searching it again would never finish. An empty
// pattern matches nowhere and returns 0.
TEST(FrameHelpers, StrrplTable) {
    const RplCase cases[] = {
        {"EXTENSION=aEXTENSION=b,", "EXTENSION=", "", -1, "ab,", 2},
        {"EXTENSION=a,EXTENSION=b", "EXTENSION=", "", -1, "a,b", 2},
        {"EXTENSION=a,EXTENSION=b", "EXTENSION=", "", 1, "a,EXTENSION=b", 1},
        {"x %RESPONSE y %RESPONSE", "%RESPONSE", "<%RESPONSE>", -1, "x <%RESPONSE> y <%RESPONSE>", 2},
        {"run %RESPONSE %RESPONSE", "%RESPONSE", "file", 1, "run file %RESPONSE", 1},
        {"a-b-c", "-", "+++", -1, "a+++b+++c", 2},
        {"a+++b", "+++", "-", -1, "a-b", 1},
        {"abc", "", "x", -1, "abc", 0},
        {"abc", "b", "x", 0, "abc", 0},
        {"line\r\n", "\r\n", "", -1, "line", 1},
    };
    for (const auto &c : cases) {
        // strrpl edits in place and is given no buffer size, so the caller must leave room for
        // growth: "a-b-c" grows from 5 to 9 characters here.
        char buf[128];
        strcpy(buf, c.text);
        EXPECT_EQ(strrpl(buf, c.pattern, c.replacement, c.count), c.replaced) << c.text;
        EXPECT_STREQ(buf, c.expect) << c.text;
    }
}

// A positive amount moves the text right and a negative one drops characters from the front.
// Opening 2 places in "abc" gives a string of 5 with "abc" at offset 2.
TEST(FrameHelpers, StradjOpensAndCloses) {
    char buf[32] = "abc";
    stradj(buf, 2);
    EXPECT_STREQ(buf + 2, "abc");
    EXPECT_EQ(buf[0], 'a');  // the opened place keeps its old characters
    EXPECT_EQ(strlen(buf), 5u);
    // With an empty string the old character in the opened place is the terminator itself. It has
    // to become a blank, or text put behind it would be cut off.
    char empty[8] = "";
    stradj(empty, 2);
    EXPECT_EQ(empty[0], ' ');  // never a terminator inside the opened place
    char cut[16] = "abcdef";
    stradj(cut, -2);
    EXPECT_STREQ(cut, "cdef");
}

// The result is the index of the last match, counted from 0: in C:\A\B the backslashes are at 2
// and 4. Index 0 is a valid hit, so a missing character is reported as -1.
TEST(FrameHelpers, Strrpos) {
    EXPECT_EQ(strrpos("C:\\A\\B", '\\'), 4);
    EXPECT_EQ(strrpos("C:", '\\'), -1);
}

// A name taken from received data keeps only its file-name part, whatever separator it uses.
TEST(FrameHelpers, NamePart) {
    // Separators may be mixed, and the last one of whichever kind decides: a\b/c:d gives "d". A
    // path that ends in a separator gives an empty name, which callers must expect.
    const struct {
        const char *path, *name;
    } cases[] = {
        {"C:\\DIR\\FILE.TXT", "FILE.TXT"},
        {"../../etc/passwd", "passwd"},
        {"C:FILE", "FILE"},
        {"a\\b/c:d", "d"},
        {"dir\\", ""},
        {"FILE", "FILE"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_STREQ(name_part(c.path), c.name) << c.path;
}

// Only ASCII letters change; a copy is cut to its room, and a text may be upper-cased in place.
TEST(FrameHelpers, UpperCopy) {
    const struct {
        const char *text;
        size_t room;
        const char *expect;
    } cases[] = {
        {"c:\\tmp\\photo.jpg", 64, "C:\\TMP\\PHOTO.JPG"},
        {"Part0001 \xe9t\xe9", 64, "PART0001 \xe9T\xe9"},
        {"abcdef", 4, "ABC"},
        {"abc", 1, ""},
    };
    for (const auto &c : cases) {
        char copy[64] = "untouched";
        upper_copy(copy, c.text, c.room);
        EXPECT_STREQ(copy, c.expect) << c.text;
        char same[64];
        snprintf(same, sizeof same, "%s", c.text);
        upper_copy(same, same, c.room);
        EXPECT_STREQ(same, c.expect) << c.text << ", in place";
    }
}

// The root keeps its trailing backslash while a deeper folder has none, so code that appends a
// file name must handle both forms.
TEST(FrameHelpers, CurrentDirectory) {
    Sandbox sb;
    std::filesystem::create_directories(sb.host("TOOLS/BIN"));
    char path[260];
    ASSERT_EQ(dos_chdir("C:\\"), 0);
    EXPECT_STREQ(current_directory(path), "C:\\");
    ASSERT_EQ(dos_chdir("C:\\TOOLS\\BIN"), 0);
    EXPECT_STREQ(current_directory(path), "C:\\TOOLS\\BIN");
}

// rec_path makes a folder of the last component too, though no backslash follows it, and passes
// over the level A that already exists. check_path is given its paths with a trailing backslash.
TEST(FrameHelpers, RecPathAndCheckPath) {
    Sandbox sb;
    std::filesystem::create_directories(sb.host("A"));
    char path[] = "C:\\A\\B\\C";
    rec_path(path);
    EXPECT_TRUE(std::filesystem::is_directory(sb.host("A/B/C")));

    char fresh[] = "C:\\NEW\\DEEP\\";
    check_path(fresh);
    EXPECT_TRUE(std::filesystem::is_directory(sb.host("NEW/DEEP")));
    char existing[] = "C:\\A\\";
    check_path(existing);
    // The listing must hold exactly the B that rec_path made, so a file left by check_path while
    // trying the folder would fail here.
    EXPECT_EQ(sb.list("A"), std::vector<std::string>{"B"});  // no probe file left behind
}

// A number counts as taken while its file exists: writing vrl0 moves the next name to vrl1, and
// removing it makes vrl0 available again.
TEST(FrameCommandFile, NamesCountUpAndFallBack) {
    Sandbox sb;
    char a[260], b[260];
    ASSERT_TRUE(command_file_name(a, sizeof a));
    EXPECT_STREQ(a, (std::string(dos_getenv("TMP")) + "\\vrl0.$$$").c_str());
    ASSERT_TRUE(write_command_file(a, CMD_TOKEN_FORM, "x"));
    ASSERT_TRUE(command_file_name(b, sizeof b));
    EXPECT_NE(std::string(b).find("vrl1.$$$"), std::string::npos);
    dos_remove(a);
    ASSERT_TRUE(command_file_name(b, sizeof b));
    EXPECT_NE(std::string(b).find("vrl0.$$$"), std::string::npos);  // a freed number is taken again

    // dos_reset comes after setenv so that the DOS layer starts afresh with the changed TMP. As
    // that folder does not exist, the name falls back to the root.
    setenv("TMP", (sb.root() / "missing").c_str(), 1);
    dos_reset();
    ASSERT_TRUE(command_file_name(b, sizeof b));
    EXPECT_STREQ(b, "\\vrl0.$$$");  // root of the current drive
}

// The token and MIME forms end with a line holding "0", while the filter form has none. Line feeds
// become CR LF, and a last line without one gets it.
TEST(FrameCommandFile, ThreeForms) {
    Sandbox sb;
    struct {
        CommandFileForm form;
        const char *cmdline, *bytes;
    } cases[] = {
        {CMD_TOKEN_FORM, "C:\\OVARINE\\ozt.exe -c a b", "C:\\OVARINE\\ozt.exe -c a b\r\n0"},
        {CMD_MIME_LINE_FORM, "C:\\OVARINE\\mime.exe\n-o x\nsrc\n", "C:\\OVARINE\\mime.exe\r\n-o x\r\nsrc\r\n0"},
        {CMD_FILTER_LINE_FORM, "-s begin\n-o out", "-s begin\r\n-o out\r\n"},
    };
    for (const auto &c : cases) {
        // The same file is written for each form and the shortest text comes last, so bytes left
        // from an earlier, longer one would show in the comparison.
        ASSERT_TRUE(write_command_file("C:\\cmd.$$$", c.form, c.cmdline));
        EXPECT_EQ(sb.read("cmd.$$$"), c.bytes);
    }
}

TEST(FrameModule, ShellOnlyNotice) {
    Sandbox sb;
    auto r = sb.run(PROBE, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Ovarine [PROBE]: This is an Ovarine module.  It can\nonly be executed by the Ovarine\n"
              "shell (OVARINE.EXE). [ok]\n");
}

// An option word counts where it begins a token; further on it is part of a name.
TEST(FrameModule, TokensOptionsAndDeletion) {
    Sandbox sb;
    std::string cmd = sb.command_file(
        "C:\\my-files-c\\probe.exe  c:\\data\\my-car.zip\tplain-s -s120 -c Z:\\home\\jean-claude\\x--quicktermination");
    auto r = sb.run(PROBE, {cmd});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n"
              "token [C:\\my-files-c\\probe.exe]\n"
              "token [c:\\data\\my-car.zip]\n"
              "token [plain-s]\n"
              "value 120\n"
              "token [Z:\\home\\jean-claude\\x--quicktermination]\n"
              "token [0]\n"
              "* Overwrite Confirmation Enabled\n\n"
              "Writing:  C:\\OUT.TXT\n");
    EXPECT_EQ(r.err, "");                 // no quit message: quick termination was not asked for
    EXPECT_TRUE(sb.list("TMP").empty());  // the command file is gone
}

// Only "yes" lets the write go on; having no answer counts as a refusal. Status is 0 in all three
// cases, so the "Writing:" line is what tells them apart.
TEST(FrameModule, OverwriteQuestionAndQuickTermination) {
    Sandbox sb;
    sb.write("out.txt", "old");
    struct {
        const char *answers;
        bool writes;
    } cases[] = {{"yes", true}, {"no", false}, {"", false}};
    for (const auto &c : cases) {
        auto r = sb.run_module(PROBE, "C:\\OVARINE\\probe.exe -c --quicktermination", c.answers);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("Writing:") != std::string::npos, c.writes) << c.answers;
        EXPECT_NE(r.err.find("Ovarine [PROBE]: An existing file will be overwritten if\n"), std::string::npos);
        EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
    }
}

TEST(FrameModule, CommandFileFailures) {
    Sandbox sb;
    auto r = sb.run(PROBE, {"C:\\TMP\\nothere.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ovarine [PROBE]: The temporary command file could\nnot be opened for processing. [ok]\n");
    // The quick termination option is read from the command file, so a file that cannot be opened
    // leaves it off and no quit message is posted.
    EXPECT_EQ(r.err.find("[quit"), std::string::npos);

    // The limit is tried from both sides: a token of 128 characters ends the run with status 1,
    // and one of 127 is delivered whole.
    r = sb.run_module(PROBE, "C:\\OVARINE\\probe.exe --quicktermination " + std::string(128, 'x'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("longer than 127 characters"), std::string::npos);
    r = sb.run_module(PROBE, "C:\\OVARINE\\probe.exe " + std::string(127, 'x'));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("token [C:\\OVARINE\\probe.exe]\ntoken [" + std::string(127, 'x')), std::string::npos);
}

TEST(FrameModule, CommandFileByHostPathFromAFolderOnDriveC) {
    // A person runs the uudecoder by hand from a folder on drive C, naming the command file as
    // the shell does (a DOS name) or by its host path, inside drive C or outside every drive but Z.
    Sandbox sb;
    fs::create_directories(sb.host("WORK"));
    // The data line decodes to three bytes: 0V%T has the values 16, 54, 5 and 52, which join to
    // 0x43 0x61 0x74, "Cat".
    sb.write("in.uue", ovtest::crlf("begin 644 cat.txt\n#0V%T\n`\nend\n"));
    // The file is written directly and not through the sandbox's helper, so the closing "0" token
    // is added by hand.
    std::string line = ovtest::module_path("ekh.exe") + " C:\\IN.UUE C:\\OUT.TXT\n0";
    struct Case {
        const char *what;
        fs::path host;
        std::string arg;
    } cases[] = {
        {"DOS name", sb.tmp() / "vrl0.$$$", "C:\\TMP\\vrl0.$$$"},
        {"host path in drive C", sb.tmp() / "cmd.txt", (sb.tmp() / "cmd.txt").string()},
        {"host path outside drive C", sb.root() / "cmd.txt", (sb.root() / "cmd.txt").string()},
    };
    for (const Case &c : cases) {
        std::ofstream(c.host, std::ios::binary) << line;
        // An output left by the previous case would make a run that wrote nothing look successful.
        dos_remove("C:\\OUT.TXT");
        auto r = sb.run("ekh", {c.arg}, "", "WORK");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(sb.read("OUT.TXT"), "Cat") << c.what;
        EXPECT_FALSE(fs::exists(c.host)) << c.what << ": the command file is deleted";
    }
}

// Every module goes through the same start; what differs between them is its command file's
// form, whether it keeps the file, where its banner comes and how a missing file ends the run.
TEST(FrameModule, EveryModuleStart) {
    const std::string banner = "Ovarine 7.5 (PC)\n\n";
    struct Case {
        const char *program, *tag;
        int form;         // as the shell writes it
        bool keeps_file;  // the command file is still there after the run
        bool banner_first;
        int missing_status;     // exit status when the command file cannot be opened
        const char *after_box;  // standard output after the box then
    } cases[] = {
        {"parvel", "PARVEL", 0, false, false, 1, ""},
        {"mime", "MIME", 1, true, true, 1, ""},
        {"hoxl", "HOXL", 0, false, true, 1, ""},
        {"ekh", "EKH", 0, false, true, 1, ""},
        {"ship", "SHIP", 0, false, true, 1, ""},
        {"ozt", "OZT", 0, false, true, 1, ""},
        {"tavrix", "TAVRIX", 0, false, true, 1, ""},
        {"fenx", "FENX", 0, false, true, 1,
         "Usage:  fenx [options] input output\nOptions:  c        = Overwrite Confirmation\n\n"},
        {"filter", "FILTER", 2, false, true, 1, ""},
        {"btoa", "BTOA", 0, false, true, 1, ""},
    };
    for (const Case &c : cases) {
        Sandbox sb;
        const std::string caption = std::string("Ovarine [") + c.tag + "]: ";
        auto r = sb.run(c.program, {});
        EXPECT_EQ(r.status, 0) << c.program;
        EXPECT_EQ(r.out, "") << c.program;
        EXPECT_EQ(r.err, caption +
                             "This is an Ovarine module.  It can\nonly be executed by the Ovarine\n"
                             "shell (OVARINE.EXE). [ok]\n")
            << c.program;

        r = sb.run(c.program, {"C:\\TMP\\nothere.$$$"});
        EXPECT_EQ(r.status, c.missing_status) << c.program;
        EXPECT_EQ(r.out, (c.banner_first ? banner : "") + c.after_box) << c.program;
        EXPECT_EQ(r.err, caption + "The temporary command file could\nnot be opened for processing. [ok]\n")
            << c.program;

        // A command file that names the module alone: read, then kept or deleted.
        std::string path = ovtest::module_path(std::string(c.program) + ".exe");
        std::string line = c.form == 1 ? path + "\n" : c.form == 2 ? std::string("-o C:\\OUT.TXT") : path;
        std::string cmd = sb.command_file(line, c.form);
        r = sb.run(c.program, {cmd});
        EXPECT_EQ(r.out.compare(0, banner.size(), banner), 0) << c.program << "\n" << r.out;
        EXPECT_EQ(sb.list("TMP").size(), c.keeps_file ? 1u : 0u) << c.program;
    }
}

// The build's list of the programs (what the tests wait for, whose libraries the fuzz build
// resets, what the distribution packs) is the module table's, in its order, each one built.
TEST(FrameModule, TableAndTheBuildsListAgree) {
    std::ifstream f(MODULES_FILE);
    ASSERT_TRUE(f) << MODULES_FILE;
    std::vector<std::string> listed, table;
    for (std::string line; std::getline(f, line);) listed.push_back(line);
    for (int i = 0; i < MODULE_COUNT; ++i) {
        std::string program = module_table[i].program;
        ASSERT_TRUE(program.ends_with(".exe")) << program;
        table.push_back(program.substr(0, program.size() - 4));
    }
    EXPECT_EQ(listed, table);
    for (const std::string &name : table) EXPECT_TRUE(fs::exists(ovtest::bin_dir() / name)) << name;
}

// Lines of up to 126 characters are read whole, the last one with or without its line end; a
// longer line is refused, never cut into two.
TEST(FrameModule, LineReaderLimit) {
    Sandbox sb;
    const std::string longest(126, 'a');
    // The number after the last line, as the MIME line form ends, makes it 126 characters.
    std::string cmd = sb.command_file("-s start\n\n" + longest + "\n-o out\n" + longest.substr(1), 1);
    auto r = sb.run(PROBE, {cmd, "lines"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("line [-s start]\nline []\nline [" + longest + "]\nline [-o out]\nline [" + longest.substr(1) +
                         "0]\n"),
              std::string::npos)
        << r.out;

    cmd = sb.command_file("-s start\n" + longest + "b\n-o out", 2);
    r = sb.run(PROBE, {cmd, "lines"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Ovarine 7.5 (PC)\n\nline [-s start]\n");
    EXPECT_EQ(r.err, "Ovarine [PROBE]: A line in the temporary command file\nis longer than 126 characters. [ok]\n");
    EXPECT_TRUE(sb.list("TMP").empty());
}

}  // namespace

namespace {

// macutils binhex's text of a file CAT holding "Cat\n".
const char kBinHex[] =
    "(This file must be converted; you knew that already.)\n\n:!d0\"9!\"849K86eC88`#3\"33!!!!!j@p$BA3+2-`!!!:\n";

// The file below C:\ whose name matches rel's ignoring case (the modules choose the case they
// write), or "<missing>".
std::string read_nocase(const Sandbox &sb, const std::string &rel) {
    size_t cut = rel.rfind('\\') + 1;
    for (const std::string &name : sb.list(rel.substr(0, cut ? cut - 1 : 0)))
        if (strcasecmp(name.c_str(), rel.c_str() + cut) == 0) return sb.read(rel.substr(0, cut) + name);
    return "<missing>";
}

}  // namespace

// A name that holds an option word after its start is a name, in every module.  The folder of
// the files holds the short words of all the modules, the module folder "--quicktermination" as
// well; the decoders give back what the encoders were given.
TEST(FrameModule, NamesHoldingOptionWords) {
    Sandbox sb;
    const std::string work = "jean-claude-cs-ce-c-s-t-f-u-z-q-d-m-o-e-w";
    const std::string W = "C:\\" + work + "\\";
    const std::string M = "C:\\my-files-c-s-t-f-u-z-n--quicktermination\\";
    const std::string data = ovtest::random_bytes(3000, 9);
    for (const char *d : {"out-c", "out-q", "out-u"}) fs::create_directories(sb.host(work + "\\" + d));
    sb.write(work + "\\photo-c.jpg", data);
    sb.write(work + "\\pic-c.hqx", kBinHex);
    sb.write(work + "\\mail-c.txt", "From: a\nbegin-c here\nline one\nline-c two\nend-s here\nrest\n");
    const struct Case {
        const char *program;
        int form;
        std::string line;
        std::string cwd;    // below C:\ ("" the work folder)
        const char *made;   // below the work folder, any case
        std::string bytes;  // "" whatever it holds: the decoder of the next case reads it
    } cases[] = {
        {"ozt", 0, M + "ozt.exe " + W + "photo-c.jpg " + W + "photo-s.ozt", "", "photo-s.ozt", ""},
        {"ekh", 0, M + "ekh.exe " + W + "photo-s.ozt " + W + "out-c\\back-z.jpg", "", "out-c\\back-z.jpg", data},
        {"ship", 0, M + "ship.exe " + W + "photo-c.jpg " + W + "out-u\\", "", "out-u\\part0001", ""},
        {"tavrix", 0, M + "tavrix.exe " + W + "out-u\\part0001 " + W + "out-c\\back-t.jpg", "", "out-c\\back-t.jpg",
         data},
        {"btoa", 0, M + "btoa.exe " + W + "photo-c.jpg " + W + "my-car.b2a", "", "my-car.b2a", ""},
        {"fenx", 0, M + "fenx.exe " + W + "my-car.b2a " + W + "out-c\\back-u.jpg", "", "out-c\\back-u.jpg", data},
        {"mime", 1, M + "mime.exe\n-s <No Subject>\n-o " + W + "my-tickets.m\n" + W + "photo-c.jpg\n", "",
         "my-tickets.m", ""},
        {"parvel", 0, M + "parvel.exe " + W + "my-tickets.m", work + "\\out-q", "out-q\\photo-c.jpg", data},
        {"hoxl", 0, M + "hoxl.exe -n " + W + "out-c\\pic-s " + W + "pic-c.hqx", "", "out-c\\pic-s.data", "Cat\n"},
        {"filter", 2,
         "-s begin-c\n-e end-s\n-d my-d-c-w\n-cs 0\n-ce 0\n" + W + "mail-c.txt\n-o " + W + "out-c\\data-s.txt", "",
         "out-c\\data-s.txt", "line one\r\nline-c two\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        auto r = sb.run_module(c.program, c.line, "", c.form, c.cwd.empty() ? work : c.cwd);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // No option was set: no echo of one, no box, no quit message.
        EXPECT_EQ(r.out.find("Enabled"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Extracting"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("Ovarine ["), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[quit"), std::string::npos) << r.err;
        std::string made = read_nocase(sb, work + "\\" + c.made);
        EXPECT_NE(made, "<missing>");
        if (!c.bytes.empty()) {
            EXPECT_TRUE(made == c.bytes) << made.size() << " bytes";
        }
    }
    for (const std::string &folder : {std::string(), work, work + "\\out-c"})
        for (const std::string &name : sb.list(folder)) EXPECT_NE(name, "0") << "in " << folder;
}

// A command-file line longer than a line can be is refused with a box before anything is done;
// it is never cut into a line and the name or option its tail would make.
TEST(FrameModule, OverLongLinesRefused) {
    Sandbox sb;
    const std::string folder(100, 'f');
    fs::create_directories(sb.host(folder));
    sb.write("IN.TXT", "begin\ndata\nend\n");
    const std::string filter_head = "-s begin\n-e end\n";
    const struct Case {
        const char *what, *program, *tag;
        int form;
        std::string line;
        bool keeps_file;
    } cases[] = {
        {"filter output", "filter", "FILTER", 2,
         filter_head + "-d x\n-cs 0\n-ce 0\nC:\\IN.TXT\n-o C:\\" + folder + "\\second_level_folder\\out.txt", false},
        {"filter description", "filter", "FILTER", 2,
         filter_head + "-d " + std::string(123, 'd') + "-w!\n-cs 0\n-ce 0\nC:\\IN.TXT\n-o C:\\OUT.TXT", false},
        {"mime subject", "mime", "MIME", 1,
         ovtest::module_path("mime.exe") + "\n-s \"" + std::string(130, 's') + "\"\n-o C:\\OUT.M\nC:\\IN.TXT\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = sb.run_module(c.program, c.line, "", c.form);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("Ovarine [") + c.tag +
                             "]: A line in the temporary command file\nis longer than 126 characters. [ok]\n");
        EXPECT_EQ(sb.list(), (std::vector<std::string>{"IN.TXT", "TMP", folder}));
        EXPECT_TRUE(sb.list(folder).empty());
        EXPECT_EQ(sb.list("TMP").size(), c.keeps_file ? 1u : 0u);
        for (const std::string &name : sb.list("TMP")) fs::remove(sb.tmp() / name);
    }
}

// A command file whose reading fails is not taken for a shorter one.
TEST(FrameModule, CommandFileReadError) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is not installed";
    Sandbox sb;
    sb.write("IN.UUE", ovtest::crlf("begin 644 cat.txt\n#0V%T\n`\nend\n"));
    std::string cmd = sb.command_file(ovtest::module_path("ekh.exe") + " C:\\IN.UUE C:\\OUT.TXT");
    sb.wrap(ovtest::read_error_at(sb.tmp() / cmd.substr(cmd.rfind('\\') + 1), 1));
    auto r = sb.run("ekh", {cmd});
    sb.wrap({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ovarine [EKH]: The temporary command file could\nnot be opened for processing. [ok]\n");
    EXPECT_FALSE(sb.exists("OUT.TXT"));
}
