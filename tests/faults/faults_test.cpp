// Faults every program meets alike, run as the shell runs them: a disk that is full, an input
// that is not a file, a series of output names that reaches an input.
#include "tests/support/faults.h"
#include "tests/parvel/parvel_util.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

// The text stops at the bracket that opens the list of buttons, so callers can search for it
// whatever buttons follow, or add "ok]" and a line end to match a whole box.
std::string box(const std::string &tag, const std::string &text) { return "Ovarine [" + tag + "]: " + text + " ["; }

// The name is printed as the module was given it or built it, so a caller passes the full DOS path
// or, for names decoded into the working folder, the bare name.
std::string file_box(const std::string &tag, const std::string &name) {
    return box(tag, "There was an error while\nattempting to read or write to\nthe following file:\n" + name);
}

// Command texts as the shell writes them.
std::string token_line(const std::string &program, const std::string &rest) {
    // The token form keeps everything on one line, so the arguments are separated by blanks and
    // the paths used in these tests contain none.
    return module_path(program + ".exe") + " " + rest;
}
// Here each argument has a line of its own below the program, which lets an option such as -s "x"
// keep its blank and quotes.
std::string mime_lines(const std::vector<std::string> &lines) {
    std::string t = module_path("mime.exe") + "\n";
    for (const auto &l : lines) t += l + "\n";
    return t;
}
// This form starts with the options and carries no program path; the program is chosen through
// run_module alone.
std::string filter_lines(const std::string &input, const std::string &output) {
    return "-s BEGIN\n-e END\n-d \n-cs 0\n-ce 0\n" + input + "\n-o " + output;
}

// A name below C:\ that leads to a host device.
void link_to(const Sandbox &sb, const std::string &rel, const char *device) {
    // The parent folder must exist before the link is made, and create_symlink throws if the name
    // is taken, so a link has to be placed before the program writes there.
    fs::create_directories(sb.host(rel).parent_path());
    fs::create_symlink(device, sb.host(rel));
}

// C:\OUT as a disk with room for `pages` pages of files, the rest taken by a file of its own.
struct FullOut {
    ovtest::SmallDisk disk;
    FullOut(const Sandbox &sb, int pages) : disk(sb.host("OUT"), 4096 * static_cast<size_t>(pages + 1)) {
        if (disk.ok()) sb.write("OUT/.filler", std::string(4096, 'f'));
    }
};

const char kHello[] = "xbtoa Begin\n87cURD_*#?FDkS2z@:B3:\nxbtoa End N 18 12 E 74 S 4de R 56ae390\n";
// The single hex byte 41 is the letter A, which is what the header file case below expects to find
// in PIC.data.
const char kBinHex[] =
    "(This file must be converted with BinHex)\n#TEXTMACA$0000\n***DATA\n41\n***END\n***CHECKSUM:41\n";
const char kShipAbc[] = "$\r\nship ABC\r\ne%IIdk#Z&\r\n$\r\nend\r\n";

// The plain text part in front of the attachment gives parvel a description to write, so one
// message serves both the decoded file case and the description case. The bytes travel as base64,
// so random data does not disturb the boundary lines.
std::string mail_with(const std::string &name, const std::string &bytes) {
    return "Subject: a file\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
           "Content-Type: text/plain\n\nWhat the file is.\n--b\n"
           "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"" +
           name + "\"\n\n" + parveltest::b64(bytes) + "\n--b--\n";
}

struct FullDisk {
    const char *what;
    const char *program;
    std::function<void(const Sandbox &)> setup;  // the inputs, and the pages C:\OUT has room for
    std::string command;
    int form;  // command file form: 0 token, 1 MIME line, 2 filter line
    const char *answers;
    const char *cwd;
    std::string message;  // the box or console line that names the failure
    int status;
    std::vector<std::string> absent;                           // what an encoder must not go on to create
    std::vector<std::pair<std::string, std::string>> written;  // what is still written whole
};

// Every program that writes, with its output on a full disk: the failure is said, the run ends
// with a status other than 0, and an encoder stops instead of making empty parts.
TEST(Faults, FullDiskIsReportedByEveryWriter) {
    const std::string big = ovtest::random_bytes(1 << 20, 1), small = ovtest::random_bytes(3000, 2);
    auto input = [&](const std::string &bytes) { return [&bytes](const Sandbox &sb) { sb.write("IN/A.BIN", bytes); }; };
    // C:\OUT is full, or has room for the files before the one that fails (a page each).
    std::unique_ptr<FullOut> out;
    auto with_full = [&out](std::function<void(const Sandbox &)> first, std::string, int pages = 0) {
        return [first, pages, &out](const Sandbox &sb) {
            first(sb);
            out = std::make_unique<FullOut>(sb, pages);
        };
    };
    auto ship_text = [&](const Sandbox &sb) {
        sb.write("IN/A.BIN", big);
        fs::create_directories(sb.host("GEN"));
        ASSERT_EQ(sb.run_module("ship", token_line("ship", "C:\\IN\\A.BIN C:\\GEN\\X")).status, 0);
        fs::rename(sb.host("GEN/part0001"), sb.host("IN/A.SHP"));
    };
    const FullDisk cases[] = {
        {"ozt, a file cut while it is written",
         "ozt",
         with_full(input(big), "OUT/F.ozt"),
         token_line("ozt", "C:\\IN\\A.BIN C:\\OUT\\F"),
         0,
         "",
         "",
         file_box("OZT", "C:\\OUT\\F.ozt"),
         1,
         {"OUT/F.ozt"},
         {}},
        {"ozt, the first part cut when it is closed",
         "ozt",
         with_full(input(small), "OUT/F.uaa"),
         token_line("ozt", "-s10 C:\\IN\\A.BIN C:\\OUT\\F"),
         0,
         "",
         "",
         file_box("OZT", "C:\\OUT\\F.uaa"),
         1,
         {"OUT/F.uaa", "OUT/F.uab"},
         {}},
        {"ekh",
         "ekh",
         with_full([](const Sandbox &sb) { sb.write("IN/A.UUE", "begin 644 A\n#0V%Tz\n y\nend\n"); }, "OUT/R.BIN"),
         token_line("ekh", "C:\\IN\\A.UUE C:\\OUT\\R.BIN"),
         0,
         "",
         "",
         box("EKH", "There was an error while\nattempting to write the\ndecoded file."),
         1,
         {"OUT/R.BIN"},
         {}},
        {"ship",
         "ship",
         with_full(input(small), "OUT/part0001"),
         token_line("ship", "-s10 C:\\IN\\A.BIN C:\\OUT\\X"),
         0,
         "",
         "",
         box("SHIP", "Write error."),
         1,
         {"OUT/part0001", "OUT/part0002"},
         {}},
        {"tavrix, a small file cut when it is closed",
         "tavrix",
         with_full([](const Sandbox &sb) { sb.write("IN/A.SHP", kShipAbc); }, "OUT/R.BIN"),
         token_line("tavrix", "C:\\IN\\A.SHP C:\\OUT\\R.BIN"),
         0,
         "",
         "",
         box("TAVRIX", "Write error."),
         1,
         {"OUT/R.BIN"},
         {}},
        {"tavrix, a file cut while it is written",
         "tavrix",
         with_full(ship_text, "OUT/R.BIN"),
         token_line("tavrix", "C:\\IN\\A.SHP C:\\OUT\\R.BIN"),
         0,
         "",
         "",
         box("TAVRIX", "Write error."),
         1,
         {"OUT/R.BIN"},
         {}},
        {"fenx",
         "fenx",
         with_full([](const Sandbox &sb) { sb.write("IN/A.B2A", kHello); }, "OUT/R.BIN"),
         token_line("fenx", "C:\\IN\\A.B2A C:\\OUT\\R.BIN"),
         0,
         "",
         "",
         file_box("FENX", "C:\\OUT\\R.BIN"),
         1,
         {},
         {}},
        {"btoa",
         "btoa",
         with_full(input(big), "OUT/R.B2A"),
         token_line("btoa", "C:\\IN\\A.BIN C:\\OUT\\R.B2A"),
         0,
         "",
         "",
         file_box("BTOA", "C:\\OUT\\R.B2A"),
         1,
         {},
         {}},
        {"hoxl, a fork",
         "hoxl",
         with_full([](const Sandbox &sb) { sb.write("IN/A.HEX", kBinHex); }, "OUT/PIC.data"),
         token_line("hoxl", "-n C:\\OUT\\PIC C:\\IN\\A.HEX"),
         0,
         "",
         "",
         "C:\\OUT\\PIC.data: No space left on device\n",
         255,
         {"OUT/PIC.info"},
         {}},
        {"hoxl, the header file",
         "hoxl",
         with_full([](const Sandbox &sb) { sb.write("IN/A.HEX", kBinHex); }, "OUT/PIC.info", 1),
         token_line("hoxl", "-n C:\\OUT\\PIC C:\\IN\\A.HEX"),
         0,
         "",
         "",
         "C:\\OUT\\PIC.info: No space left on device\n",
         255,
         {"OUT/PIC.data", "OUT/PIC.rsrc", "OUT/PIC.info"},
         {}},
        {"filter",
         "filter",
         with_full([](const Sandbox &sb) { sb.write("IN/MAIL.TXT", "Hello\nBEGIN\ndata\nEND\n"); }, "OUT/R.TXT"),
         filter_lines("C:\\IN\\MAIL.TXT", "C:\\OUT\\R.TXT"),
         2,
         "",
         "",
         file_box("FILTER", "C:\\OUT\\R.TXT"),
         1,
         {},
         {}},
        {"mime, one message",
         "mime",
         with_full(input(small), "OUT/M.MIM"),
         mime_lines({"-s \"x\"", "-o C:\\OUT\\M.MIM", "C:\\IN\\A.BIN"}),
         1,
         "",
         "",
         file_box("MIME", "C:\\OUT\\M.MIM"),
         1,
         {},
         {}},
        {"mime, the first file of a series",
         "mime",
         with_full(input(small), "OUT/M.01"),
         mime_lines({"-s \"x\"", "-m1000", "-o C:\\OUT\\M.MIM", "C:\\IN\\A.BIN"}),
         1,
         "",
         "",
         file_box("MIME", "C:\\OUT\\M.01"),
         1,
         {"OUT/M.02"},
         {}},
        // The input whose file failed ends; the next one is decoded.
        {"parvel, a decoded file",
         "parvel",
         with_full(
             [&](const Sandbox &sb) {
                 sb.write("IN/ONE.EML", mail_with("one.bin", big));
                 sb.write("IN/TWO.EML", mail_with("two.bin", "second"));
             },
             "OUT/one.bin", 3),
         token_line("parvel", "-c C:\\IN\\ONE.EML C:\\IN\\TWO.EML"),
         0,
         "yes",
         "OUT",
         file_box("PARVEL", "one.bin"),
         1,
         {},
         {{"OUT/two.bin", "second"}}},
        // The description is written once its file is placed: the file stays, the description
        // that did not fit is said and not placed cut short.
        {"parvel, the description of a file",
         "parvel",
         with_full([&](const Sandbox &sb) { sb.write("IN/ONE.EML", mail_with("one.bin", small)); }, "OUT/one.dsc", 1),
         token_line("parvel", "C:\\IN\\ONE.EML"),
         0,
         "",
         "OUT",
         file_box("PARVEL", "one.dsc"),
         1,
         {"OUT/one.dsc"},
         {{"OUT/one.bin", small}}},
    };
    for (const FullDisk &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        fs::create_directories(sb.host("OUT"));
        c.setup(sb);
        if (!out->disk.ok()) GTEST_SKIP() << "cannot mount a small disk here";
        RunResult r = sb.run_module(c.program, c.command, c.answers, c.form, c.cwd);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string &rel : c.absent) EXPECT_FALSE(fs::is_symlink(sb.host(rel)) || sb.exists(rel)) << rel;
        for (const auto &[rel, bytes] : c.written) EXPECT_EQ(sb.read(rel), bytes) << rel;
        out.reset();
    }
}

// One way of handing an input to a program. Command and message are functions because each row
// runs once per kind of input, and some programs print the input's name and the system's reason
// while others have one fixed text.
struct NotAFile {
    const char *program;
    std::function<std::string(const std::string &input)> command;
    int form;
    std::function<std::string(const std::string &input, const std::string &why)> message;
    int status;
};

// An input that is a device that never ends, a FIFO, or a folder is refused at once with the
// module's message for an input it cannot open.  Outputs lead to /dev/null, so a module that
// took such an input anyway would fill no disk before it is stopped.
TEST(Faults, InputsThatAreNotFilesAreRefused) {
    auto fixed = [](const std::string &text) {
        return [text](const std::string &, const std::string &) { return text; };
    };
    const NotAFile cases[] = {
        {"ozt", [](const std::string &in) { return token_line("ozt", in + " C:\\OUT\\R"); }, 0,
         fixed(box("OZT", "There was a file opening\nerror.")), 1},
        {"ekh", [](const std::string &in) { return token_line("ekh", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("EKH", "Unable to open input file.")), 1},
        {"ship", [](const std::string &in) { return token_line("ship", in + " C:\\OUT\\X"); }, 0,
         fixed(box("SHIP", "File not found.")), 1},
        {"tavrix", [](const std::string &in) { return token_line("tavrix", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("TAVRIX", "File not found.")), 1},
        {"fenx", [](const std::string &in) { return token_line("fenx", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("FENX", "File opening error!")), 1},
        {"btoa", [](const std::string &in) { return token_line("btoa", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("BTOA", "File opening error!")), 1},
        {"hoxl", [](const std::string &in) { return token_line("hoxl", "-n C:\\OUT\\R " + in); }, 0,
         [](const std::string &in, const std::string &why) { return in + ": " + why + "\n"; }, 255},
        {"filter", [](const std::string &in) { return filter_lines(in, "C:\\OUT\\R.ozt"); }, 2,
         fixed(box("FILTER", "The input file could not\nbe opened.")), 1},
        {"mime",
         [](const std::string &in) {
             return mime_lines({"-s \"x\"", "-o C:\\OUT\\R.ozt", in});
         },
         1, [](const std::string &in, const std::string &) { return file_box("MIME", in); }, 1},
        {"mime",
         [](const std::string &in) {
             return mime_lines({"-s \"x\"", "-d " + in, "-o C:\\OUT\\R.ozt", "C:\\IN\\A.BIN"});
         },
         1, [](const std::string &in, const std::string &) { return file_box("MIME", in); }, 1},
        {"parvel", [](const std::string &in) { return token_line("parvel", in); }, 0,
         [](const std::string &in, const std::string &why) { return in + ": " + why + "\n"; }, 1},
    };
    struct Input {
        const char *name;
        const char *why;  // the system's text, where a module prints it
    } inputs[] = {{"Z:\\dev\\zero", "Permission denied"},
                  {"C:\\IN\\PIPE", "Permission denied"},
                  {"C:\\IN\\FOLDER", "Is a directory"}};
    for (const NotAFile &c : cases) {
        for (const Input &in : inputs) {
            SCOPED_TRACE(std::string(c.program) + " " + in.name);
            Sandbox sb;
            sb.time_limit(20);
            sb.write("IN/A.BIN", "data");
            fs::create_directories(sb.host("IN/FOLDER"));
            ASSERT_EQ(mkfifo(sb.host("IN/PIPE").c_str(), 0600), 0);
            for (const char *out : {"OUT/R.ozt", "OUT/part0001", "OUT/R.data"}) link_to(sb, out, "/dev/null");
            auto start = std::chrono::steady_clock::now();
            RunResult r = sb.run_module(c.program, c.command(in.name), "", c.form, "OUT");
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 5.0);
            EXPECT_NE(r.err.find(c.message(in.name, in.why)), std::string::npos) << r.err;
            EXPECT_EQ(r.status, c.status) << r.err;
        }
    }
}

// A series whose later part would be named as its input: every name is checked before the
// first part is written, so "Nothing was written." holds.  (The MIME encoder's series: its own
// tests.)
TEST(Faults, SeriesThatReachesItsInputWritesNothing) {
    // With -s10: ozt writes 14 parts of 5 lines (68 lines), ship 9 parts of 6 (51 lines).
    const std::string bytes = ovtest::random_bytes(3000, 3);
    struct Case {
        const char *what;
        const char *program;
        const char *input;  // in C:\OUT, where the parts go
        const char *opts;
        size_t parts;  // written when the input is none of them; 0: refused
        int status = 0;
    } cases[] = {
        {"ozt, the third part", "ozt", "A.uac", "-s10", 0, 1},
        {"ozt, the last part", "ozt", "A.uan", "-s10", 0, 1},
        {"ozt, past the last part", "ozt", "A.uao", "-s10", 14},
        {"ship, the third part", "ship", "PART0003", "-s10", 0, 1},
        {"ship, the last part", "ship", "PART0009", "-s10", 0, 1},
        {"ship, past the last part", "ship", "PART0010", "-s10", 9},
        {"ship in fast mode, the third part", "ship", "part0003", "-f -s10", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write(std::string("OUT/") + c.input, bytes);
        RunResult r = sb.run_module(
            c.program, token_line(c.program, std::string(c.opts) + " C:\\OUT\\" + c.input + " C:\\OUT\\A"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(sb.read(std::string("OUT/") + c.input), bytes);
        std::string tag = std::string(c.program) == "ozt" ? "OZT" : "SHIP";
        if (c.parts == 0) {
            EXPECT_EQ(r.err,
                      box(tag, "The output file is the same as an\ninput file.  Nothing was written.") + "ok]\n");
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{c.input});
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(sb.list("OUT").size(), c.parts + 1);
        }
    }
}

}  // namespace
