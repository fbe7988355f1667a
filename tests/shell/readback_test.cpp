// The command files the shell and the wizard write, read back by the real modules they start:
// every option word the shell writes is still taken as that option, and names that hold option
// words further on (as Linux names often do) reach the module whole.
#include "shell_fixture.h"

#include "shell/wizard/wizard.h"

#include <strings.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

// The module folder and the folder of the files: every option word of every module after a
// letter, so a search anywhere in a token or a line would find them all.
const std::string kModules = "C:\\my-files-c-s-t-f-u-z--quicktermination\\";
const std::string kWork = "jean-claude-cs-ce-c-s-t-f-u-z-q-d-m-o-e-w";
// W is the form that the dialogs and the modules get, with the drive and a closing backslash. The
// sandbox calls take the same folder as kWork, without the drive, so one file is W + "photo-c.jpg"
// to the shell and kWork + "\\photo-c.jpg" to sb.
const std::string W = "C:\\" + kWork + "\\";
// The same as the modules that print their names in capitals show it.
const std::string WU = [] {
    // The cast to unsigned char comes first because toupper is undefined for a negative char
    // value.
    std::string u = W;
    for (char &c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return u;
}();

// macutils binhex's text of a file CAT holding "Cat\n".
const char kBinHex[] =
    "(This file must be converted; you knew that already.)\n\n:!d0\"9!\"849K86eC88`#3\"33!!!!!j@p$BA3+2-`!!!:\n";

// What the user does in one window: edits filled, controls clicked, then the button; a file
// dialog takes `file`.
struct Answer {
    // Control id and text. The edits are filled before the clicks are made, whatever order a row
    // gives them in.
    std::vector<std::pair<int, std::string>> typed;
    std::vector<int> clicks;
    int button = IDOK;
    std::string file;
};
// The button is 0 because a file dialog takes the file name and no button is pressed in it. An
// empty name stands for Cancel: apply-filter passes it after its one input file, then gives the
// output name.
Answer pick(const std::string &file) { return {{}, {}, 0, file}; }
// A dialog whose edits are filled, then OK.
Answer fill(std::vector<std::pair<int, std::string>> typed) { return {std::move(typed), {}, IDOK, ""}; }
// One page of the wizard, left by its Next button. The clicks come first in the parameters because
// several pages need nothing else.
Answer next(std::vector<int> clicks, std::vector<std::pair<int, std::string>> typed = {}) {
    return {std::move(typed), std::move(clicks), IDC_WIZ_NEXT, ""};
}

// One shell command and the module run on the command file it writes. The rows depend on their
// order: uudecode reads the parts that uuencode left in enc-s, and mime-decode, ship-decode and
// btoa-decode likewise take the output of the encode rows above them, so an encode row must stay
// ahead of its decode row.
struct Row {
    const char *name;
    WORD command;
    // These point at the shell's own option variables. The first step of the run clears the whole
    // set, then puts 1 through each pointer listed here.
    std::vector<int16_t *> on;  // options set (all others off)
    // The data is 10000 bytes, so 8192 gives two parts, 8192 and 1808 bytes of input. With 0 the
    // uuencode-full-path row expects a single output file.
    int32_t segment;            // lSegmentSize
    // One answer for each window, in the order the windows open.
    std::vector<Answer> answers;
    const char *program;
    // It matters where the output name comes from the input: mime-decode is given no output file,
    // and photo-c.jpg must appear in out-q, the folder the module runs in.
    const char *cwd;  // the module's current folder, below the work folder ("" the work folder)
    std::string out;  // the module's standard output after the banner
    std::string err;
    std::vector<std::pair<std::string, std::string>> files;  // below the work folder, any case: bytes
};

// A file of the folder whose name matches ignoring case (the modules choose the case they write).
std::string read_nocase(const ovtest::Sandbox &sb, const std::string &rel) {
    // Only the last part of the path is matched without regard to case; the folders must be
    // spelled as they were made.
    fs::path p = sb.host(rel);
    // With the error code, a folder that does not exist gives an empty loop and so "<missing>",
    // where the other constructor would throw.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(p.parent_path(), ec))
        if (strcasecmp(e.path().filename().c_str(), p.filename().c_str()) == 0)
            return sb.read(rel.substr(0, rel.rfind('\\') + 1) + e.path().filename().string());
    // It equals none of the expected contents, so a file that was never written fails the
    // comparison like one with wrong bytes.
    return "<missing>";
}

}  // namespace

class ShellReadBack : public ShellTest {};

// Each row runs the shell with its answers, takes the command file's name from the one program
// start that was recorded, then runs the module itself on that file and compares output, error
// output and decoded bytes. An option word misread in a path would show as a missing option line,
// an extra one or a cut name.
TEST_F(ShellReadBack, EveryCommandFileReadByItsModule) {
    const std::string data = ovtest::random_bytes(10000, 20);
    const std::string quit = "[quit 0]\n";
    const std::string confirm = "* Overwrite Confirmation Enabled\n";
    // The expected text is spelled in full, so each option that is on must be reported and none
    // may be added. Paths use WU where the module prints capitals and W where it keeps the case
    // given.
    const Row rows[] = {
        {"uuencode",
         IDM_UUENCODE,
         {&iOZTUseTables, &iUnixLineTermination, &iConfirmOverwrites, &iQuickTermination},
         8192,
         {pick(W + "photo-c.jpg"), pick(W + "enc-s\\photo-t.ozt")},
         "ozt",
         "",
         "* File Segmentation Enabled (132 Lines/Segment)\n* UNIX Line Termination Mode Enabled\n" + confirm +
             "* Table Generation Enabled\n\nReading:  " + WU + "PHOTO-C.JPG\nWriting:  " + WU +
             "ENC-S\\PHOTO-T.UAA\nWriting:  " + WU + "ENC-S\\PHOTO-T.UAB\n",
         quit,
         {}},
        {"uuencode-full-path",
         IDM_UUENCODE,
         {&iOZTFullPathSpecification},
         0,
         {pick(W + "photo-c.jpg"), pick(W + "enc-f\\photo-f.ozt")},
         "ozt",
         "",
         "* Full Path Specification Enabled\n\nReading:  " + WU + "PHOTO-C.JPG\nWriting:  " + WU +
             "ENC-F\\PHOTO-F.OZT\n",
         "",
         {}},
        {"uudecode",
         IDM_UUDECODE,
         {&iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "enc-s\\photo-t.uaa"), pick(W + "out-c\\back-u.jpg")},
         "ekh",
         "",
         confirm + "\nWriting:  " + WU + "OUT-C\\BACK-U.JPG\nReading:  " + WU + "ENC-S\\PHOTO-T.UAA\nReading:  " + WU +
             "ENC-S\\PHOTO-T.UAB\n",
         quit,
         {{"out-c\\back-u.jpg", data}}},
        {"mime-encode",
         IDM_MIMEENCODE,
         {&iMIMEIncludeSubject, &iMIMEIncludeDescription, &iMIMESetContentType, &iUnixLineTermination,
          &iConfirmOverwrites, &iQuickTermination},
         8192,
         {pick(W + "photo-c.jpg"), pick(W + "enc-s\\photo-m.m"), fill({{IDC_SUBJECT, "my -c subject-s"}}),
          pick(W + "desc-d.txt"), fill({{IDC_CONTENT, "image/x-c-s"}})},
         "mime",
         "",
         "\n* Subject (my -c subject-s)\n* Description File (" + W +
             "desc-d.txt)\n* Segment Size (8192)\n* UNIX Line Termination Mode Enabled\n" + confirm +
             "* Content Type (image/x-c-s)\n",
         quit,
         {}},
        {"mime-decode",
         IDM_MIMEDECODE,
         {&iMIMEQF, &iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "enc-s\\photo-m.01")},
         "parvel",
         "out-q",
         confirm + "\nReading:  " + W + "enc-s\\photo-m.01\nWriting: Part #1 / #2\nReading:  " + W +
             "enc-s\\photo-m.02\nWriting: Part #2 / #2\nWriting:  photo-c.jpg (image/x-c-s)\n",
         quit,
         {{"out-q\\photo-c.jpg", data}}},
        {"ship-encode",
         IDM_SHIPENCODE,
         {&iSHIPFastMode, &iUnixLineTermination, &iConfirmOverwrites, &iQuickTermination},
         8192,
         {pick(W + "photo-c.jpg"), pick(W + "enc-u\\photo.shp")},
         "ship",
         "",
         "* File Segmentation Enabled (109 Lines/Segment)\n* UNIX Line Termination Mode Enabled\n" + confirm +
             "* Fast Mode Enabled\n* Changing Directory (" + WU + "ENC-U)\n\nReading:  " + WU +
             "PHOTO-C.JPG\nWriting:  PART0001\nWriting:  PART0002\n",
         quit,
         {}},
        {"ship-decode",
         IDM_SHIPDECODE,
         {&iSHIPQF, &iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "enc-u\\part0001"), pick(W + "out-c\\back-t.jpg")},
         "tavrix",
         "",
         confirm + "\nWriting:  " + WU + "OUT-C\\BACK-T.JPG\nReading:  " + WU + "ENC-U\\PART0001\nReading:  " + WU +
             "ENC-U\\PART0002\n",
         quit,
         {{"out-c\\back-t.jpg", data}}},
        {"btoa-encode",
         IDM_BTOAENCODE,
         {&iUnixLineTermination, &iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "photo-c.jpg"), pick(W + "enc-s\\my-car.b2a")},
         "btoa",
         "",
         "* UNIX Line Termination Mode Enabled\n" + confirm + "\nReading:  " + WU + "PHOTO-C.JPG\nWriting:  " + WU +
             "ENC-S\\MY-CAR.B2A\n",
         quit,
         {}},
        {"btoa-decode",
         IDM_BTOADECODE,
         {&iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "enc-s\\my-car.b2a"), pick(W + "out-c\\back-f.jpg")},
         "fenx",
         "",
         confirm + "\nReading:  " + WU + "ENC-S\\MY-CAR.B2A\nWriting:  " + WU + "OUT-C\\BACK-F.JPG\n",
         quit,
         {{"out-c\\back-f.jpg", data}}},
        {"binhex-decode",
         IDM_BINHEXDECODE,
         {&iConfirmOverwrites, &iQuickTermination},
         0,
         {pick(W + "pic-c.hqx"), pick(W + "out-c\\pic-s.dat")},
         "hoxl",
         "",
         "",
         "Converting " + W + "pic-c.hqx ==> " + W + "out-c\\pic-s.{info,data,rsrc}\n" + quit,
         {{"out-c\\pic-s.data", "Cat\n"}}},
        {"apply-filter",
         IDM_APPLYFILTER,
         {&iConfirmOverwrites, &iQuickTermination},
         0,
         {fill({{IDC_FILTER_START, "begin-c"},
                {IDC_FILTER_END, "end-s"},
                {IDC_FILTER_DESCRIPTION, "my-d-c-w"},
                {IDC_FILTER_START_INSTANCE, "1"},
                {IDC_FILTER_END_INSTANCE, "1"}}),
          pick(W + "mail-c.txt"), pick(""), pick(W + "out-c\\data-s.txt")},
         "filter",
         "",
         confirm + "* Quick Termination Enabled\n* Applying Filter:  my-d-c-w\n\nWriting:  " + W +
             "out-c\\data-s.txt\nReading:  " + W + "mail-c.txt\n",
         quit,
         {{"out-c\\data-s.txt", "line one\r\nline-c two\r\n"}}},
        {"wizard-mime-encode",
         IDM_WIZARD,
         {&iMIMESetContentType, &iConfirmOverwrites, &iQuickTermination},
         0,
         {next({IDC_WIZ_ENCODE}), next({IDC_WIZ_MIMEENCODE}),
          next({}, {{IDC_WIZ_SUBJECT, "my -c subject-s"}, {IDC_WIZ_DESCRIPTION, W + "desc-d.txt"}}),
          next({IDC_WIZ_SMALL}), next({}, {{IDC_WIZ_FILETOENCODE, W + "photo-c.jpg"}}),
          next({}, {{IDC_WIZ_DESTFILE, W + "enc-w\\photo-w.m"}}), fill({{IDC_CONTENT, "image/x-c-s"}})},
         "mime",
         "",
         "\n* Subject (my -c subject-s)\n* Description File (" + W + "desc-d.txt)\n* Segment Size (46080)\n" + confirm +
             "* Content Type (image/x-c-s)\n",
         quit,
         {}},
        {"wizard-binhex-decode",
         IDM_WIZARD,
         {&iConfirmOverwrites, &iQuickTermination},
         0,
         {next({IDC_WIZ_DECODE}), next({}, {{IDC_WIZ_DECODEFILE, W + "pic-c.hqx"}}),
          next({}, {{IDC_WIZ_DESTFILE, W + "out-w\\pic-w.dat"}})},
         "hoxl",
         "",
         "",
         "Converting " + W + "pic-c.hqx ==> " + W + "out-w\\pic-w.{info,data,rsrc}\n",
         {{"out-w\\pic-w.data", "Cat\n"}}},
    };

    // substr(3) drops "C:\\", since the sandbox takes paths below drive C.
    fs::create_directories(sb.host(kModules.substr(3)));
    // Empty executable files are enough here: the shell needs a program to start at the server
    // path, while the module's real work is done later by sb.run.
    for (const char *p : kPrograms) {
        fs::path f = sb.host(kModules.substr(3) + p);
        sb.write(kModules.substr(3) + p, "");
        fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace);
    }
    for (const char *d : {"enc-f", "enc-s", "enc-u", "enc-w", "out-c", "out-q", "out-w"})
        fs::create_directories(sb.host(kWork + "\\" + d));
    sb.write(kWork + "\\photo-c.jpg", data);
    sb.write(kWork + "\\desc-d.txt", "A picture -c of -s my car.\n");
    sb.write(kWork + "\\pic-c.hqx", kBinHex);
    // The filter row expects the two lines between begin-c and end-s, without those marker lines,
    // and with CRLF ends although they are written here with LF.
    sb.write(kWork + "\\mail-c.txt", "From: a\nbegin-c here\nline one\nline-c two\nend-s here\nrest\n");

    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        restore_start_values();
        // A copy, because the row is const and the answers are used up as the windows open. The
        // handler refers to it, so it has to outlive run_shell.
        std::deque<Answer> left(r.answers.begin(), r.answers.end());
        answer = [&left](Opened &o) {
            if (left.empty()) {
                ADD_FAILURE() << "not expected: " << o.name << o.title << o.text;
                return;
            }
            Answer a = left.front();
            // A window of any kind uses up an answer, a message box too. An unexpected box would
            // therefore shift the later answers by one and show up as a failure.
            left.pop_front();
            if (o.kind == Kind::OpenFile || o.kind == Kind::SaveFile) {
                o.file = a.file;
            } else if (o.kind == Kind::Dialog) {
                // Texts, then clicks, then the button, which comes last because it is what accepts
                // the dialog's contents.
                for (const auto &[id, text] : a.typed) SetDlgItemText(o.hwnd, id, text.c_str());
                for (int id : a.clicks) win16_test::press(o.hwnd, id);
                win16_test::press(o.hwnd, a.button);
            } else {
                o.answer = IDOK;
            }
        };
        run_shell(
            {[&r] {
                 snprintf(gszServerPath, sizeof gszServerPath, "%s", kModules.c_str());
                 // All are cleared first, so that a row's options are exactly the ones it lists
                 // and no start value of the shell adds a line to the module's output.
                 for (int16_t *f : {&iQuickTermination, &iUnixLineTermination, &iConfirmOverwrites,
                                    &iOZTFullPathSpecification, &iOZTUseTables, &iMIMEIncludeSubject,
                                    &iMIMEIncludeDescription, &iMIMESetContentType, &iMIMEQF, &iSHIPFastMode, &iSHIPQF})
                     *f = 0;
                 for (int16_t *f : r.on) *f = 1;
                 lSegmentSize = r.segment;
             },
             [&r] { win16_test::command(r.command); }},
            "", r.name);
        // An answer left over means that a window the row counts on did not open.
        EXPECT_TRUE(left.empty()) << left.size() << " answers left";
        // This must stop the test, as the next line reads the first start.
        ASSERT_EQ(win16_test::launches().size(), 1u);
        const std::string &line = win16_test::launches()[0].cmdline;
        // The command file is the last word of the command line. Searching from the end keeps this
        // right whatever stands before it.
        std::string cmd = line.substr(line.rfind(' ') + 1);
        auto ran = sb.run(r.program, {cmd}, "", kWork + (r.cwd[0] ? std::string("\\") + r.cwd : ""));
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        // A series' id is made of the time: only the part numbers are compared.
        std::string out = std::regex_replace(ran.out, std::regex("(Writing: Part #[0-9]+ / #[0-9]+) [^\n]*"), "$1");
        EXPECT_EQ(out, "Ovarine 7.5 (PC)\n\n" + r.out);
        EXPECT_EQ(ran.err, r.err);
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not thousands
        // of random bytes.
        for (const auto &[rel, bytes] : r.files) EXPECT_TRUE(read_nocase(sb, kWork + "\\" + rel) == bytes) << rel;
        EXPECT_FALSE(sb.exists("0")) << "a name moved up to the command file's number";
    }
}
