// parvel as the shell starts it: command file, console lines, boxes, exit status and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "frame/module.h"
#include "parvel_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::Sandbox;

namespace {

// A run with no options and no input prints this and one more line feed; option lines go between
// the two.
const char kBanner[] = "Ovarine 7.5 (PC)\n\n";

// Builds one body part from its delimiter line to the end of its data. Callers append the next
// delimiter directly, so this relies on b64 ending its text with a line feed. An empty md5 leaves
// the Content-MD5 field out.
std::string attachment(const std::string &boundary, const std::string &name, const std::string &bytes,
                       const std::string &md5) {
    std::string s = "--" + boundary + "\nContent-Type: application/octet-stream; name=\"" + name +
                    "\"\nContent-Transfer-Encoding: base64\n";
    if (!md5.empty()) s += "Content-MD5: " + md5 + "\n";
    return s + "\n" + b64(bytes);
}

TEST(ParvelModule, FrameAndOptions) {
    Sandbox sb;
    // Run directly, with no command file named, the program prints its notice on the error stream
    // and still exits with 0. Naming a command file that cannot be opened gives status 1.
    auto r = sb.run("parvel", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("only be executed by the Ovarine"), std::string::npos);

    r = sb.run("parvel", {"C:\\TMP\\none.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The temporary command file could\nnot be opened for processing."), std::string::npos);

    r = parvel(sb, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\n");
    EXPECT_TRUE(sb.list("TMP").empty()) << "command file left behind";

    // The option lines come in a fixed order, not that of the arguments: -q stands before -c here,
    // yet the overwrite line is printed first. The unknown -z adds no line, and the quick
    // termination shows up on the error stream.
    r = parvel(sb, "-z -q -c -t --quicktermination");
    EXPECT_EQ(r.out,
              std::string(kBanner) + "* Overwrite Confirmation Enabled\n* Quiet Mode Enabled\n* Extracting Text\n\n");
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
}

TEST(ParvelModule, InputList) {
    Sandbox sb;
    // unused
    sb.write("IN/a.m", "\n");
    // A name holding an option word after its start is a name.
    auto r = parvel(sb, "C:\\IN\\my-text.m C:\\IN\\a.m C:\\IN\\gone.m");
    EXPECT_EQ(r.out.find("* Extracting Text"), std::string::npos);
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\my-text.m\n"), std::string::npos);
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\a.m\nThe stream C:\\IN\\a.m does not contain encoded data.\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Reading:  C:\\IN\\gone.m\n"), std::string::npos);
    EXPECT_NE(r.err.find("C:\\IN\\gone.m: "), std::string::npos);

    // As many names as the shell's command line can carry; one box for all beyond them (the
    // command file's final number included), and a run that left names out says it failed.
    for (int names : {int(COMMAND_LINE_NAMES), COMMAND_LINE_NAMES + 1, COMMAND_LINE_NAMES + 5000}) {
        // One small file is named again and again, so the number of "Reading:" lines tells how
        // many names were accepted.
        std::string args;
        for (int i = 0; i < names; i++) args += "C:\\IN\\a.m ";
        r = parvel(sb, args);
        EXPECT_EQ(count(r.out, "Reading:"), static_cast<size_t>(COMMAND_LINE_NAMES)) << names;
        EXPECT_EQ(count(r.err, "There are too many input files."), 1u) << names;
        // With exactly COMMAND_LINE_NAMES names, the number that ends the command file is what
        // finds no room: the box appears, but no input was left out and the status stays 0. One
        // name more loses a real input and gives 1.
        EXPECT_EQ(r.status, names > COMMAND_LINE_NAMES ? 1 : 0) << names;
    }
}

// Each case: one input message; the files expected in C:\OUT afterwards with their contents.
struct DispatchCase {
    const char *what;
    std::string message;
    // This is the complete list for C:\OUT, since the directory listing is compared with it. An
    // empty list also means that the run must print the "does not contain encoded data" line.
    std::vector<std::pair<std::string, std::string>> files;
    std::string err;  // a box text expected, or ""
    // Set apart from err because a box alone is no failure: an unknown encoding is reported and
    // the run ends with 0, while a wrong Content-MD5 gives both a box and status 1.
    int status = 0;
};

TEST(ParvelModule, Dispatch) {
    const std::string bin = ovtest::random_bytes(5000, 7);
    // The preamble line matters: its line feed lets the "--=_b" placed after it count as a
    // delimiter. The case without a preamble covers the other start.
    const std::string mixed = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_b\"\n\npreamble\n";
    // Made with a length because a NUL in a plain literal would end the text there when it is
    // joined on.
    const std::string nul(1, '\0');
    // Line ends tell text from other types. Encoded text loses its CRs and is then written in text
    // mode, which puts a CR before each line feed: "c=0D=0Ad" becomes "c\nd" and lands on disk as
    // "c\r\nd". Other types are written byte for byte, so "d=0D\ne" gives "d\r\ne" from its
    // encoded CR and the bare line feed. The line feed before a delimiter is not part of the data,
    // so "line\n" is stored as "line".
    const std::vector<DispatchCase> cases = {
        {"text then file: description moves beside the file",
         mixed + "--=_b\nContent-Type: text/plain\n\nAbout it.\n" + attachment("=_b", "data.bin", bin, "") +
             "--=_b--\nepilogue\n",
         {{"data.bin", bin}, {"data.dsc", "About it."}},
         ""},
        {"two texts: the second describes",
         mixed + "--=_b\n\none\n--=_b\n\ntwo\n" + attachment("=_b", "d.bin", "x", "") + "--=_b--\n",
         {{"d.bin", "x"}, {"d.dsc", "two"}},
         ""},
        {"text with no file after it is dropped", mixed + "--=_b\n\nlonely\n--=_b--\n", {}, ""},
        {"no preamble, first line is the delimiter",
         "Content-Type: multipart/mixed; boundary=q\n\n" + attachment("q", "p.bin", "pp", "") + "--q--\n",
         {{"p.bin", "pp"}},
         ""},
        {"text part with a name is a file",
         mixed + "--=_b\nContent-Type: text/plain; name=note.txt\n\nline\n--=_b--\n",
         {{"note.txt", "line"}},
         ""},
        {"base64 text loses its CRs, text mode on disk",
         mixed +
             "--=_b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=t.txt\n"
             "Content-Transfer-Encoding: base64\n\n" +
             b64("a\r\nb\r\n") + "--=_b--\n",
         {{"t.txt", "a\r\nb\r\n"}},
         ""},
        {"quoted-printable non-text keeps its CR and LF bytes",
         mixed + "--=_b\nContent-Type: application/x-y; name=q.dat\nContent-Transfer-Encoding: quoted-printable\n\n"
                 "a=3Db=\nc=0D=0Ad=0D\ne\n--=_b--\n",
         {{"q.dat", "a=bc\r\nd\r\ne"}},
         ""},
        {"a binary file sent quoted-printable keeps every byte",
         mixed +
             "--=_b\nContent-Type: application/octet-stream; name=all.bin\n"
             "Content-Transfer-Encoding: quoted-printable\n\n" +
             [] {
                 // Every byte value is written as an escape, so CR, LF and NUL all pass through
                 // the decoder as data.
                 std::string qp;
                 for (int c = 0; c < 256; c++) {
                     char hex[4];
                     snprintf(hex, sizeof hex, "=%02X", c);
                     qp += hex;
                     // Twenty-five escapes take 75 characters, and the "=" of the soft break makes
                     // 76, the longest line quoted-printable allows. The breaks come after bytes
                     // 24, 49 and so on up to 249 and add nothing to the decoded file.
                     if (c % 25 == 24) qp += "=\n";
                 }
                 return qp;
             }() +
             "\n--=_b--\n",
         {{"all.bin",
           [] {
               std::string all;
               // The counter is an int, as a char could not reach 256 and the loop would not end.
               for (int c = 0; c < 256; c++) all += static_cast<char>(c);
               return all;
           }()}},
         ""},
        {"quoted-printable text loses its encoded CRs, text mode on disk",
         mixed + "--=_b\nContent-Type: text/plain; name=q.txt\nContent-Transfer-Encoding: quoted-printable\n\n"
                 "c=0D=0Ad\n--=_b--\n",
         {{"q.txt", "c\r\nd"}},
         ""},
        {"right Content-MD5",
         mixed + attachment("=_b", "ok.bin", bin, md5b64(bin)) + "--=_b--\n",
         {{"ok.bin", bin}},
         ""},
        {"wrong Content-MD5 keeps the file",
         mixed + attachment("=_b", "bad.bin", bin, md5b64("other")) + "--=_b--\n",
         {{"bad.bin", bin}},
         "The file bad.bin was corrupted in transit.",
         1},
        {"Content-MD5 without its == never matches",
         mixed + attachment("=_b", "cut.bin", bin, md5b64(bin).substr(0, 22)) + "--=_b--\n",
         {{"cut.bin", bin}},
         "was corrupted in transit.",
         1},
        {"base64 cut short keeps what was decoded",
         "Content-Type: a/b; name=t.b\nContent-Transfer-Encoding: base64\n\nQUJDR",
         {{"t.b", "ABC"}},
         "Unexpected end-of-file\ncondition.",
         1},
        {"an attachment named like the description scratch keeps its name and bytes",
         mixed + "--=_b\n\nAbout it.\n" + attachment("=_b", "tempdesc.txt", "attached\n", "") + "--=_b\n\nSecond.\n" +
             attachment("=_b", "b.bin", "bb", "") + "--=_b--\n",
         {{"b.bin", "bb"}, {"b.dsc", "Second."}, {"tempdesc.dsc", "About it."}, {"tempdesc.txt", "attached\n"}},
         ""},
        // A NUL in a header line ends nothing and joins nothing.
        {"NUL inside a Content-Type line",
         "Content-Type: image/gif;" + nul + " name=\"n.gif\"\nContent-Transfer-Encoding: base64\n\n" + b64("GIF89a"),
         {{"n.gif", "GIF89a"}},
         ""},
        {"NUL at the end of a header line and a line of NULs between",
         "Content-Type: image/gif; name=\"e.gif\"" + nul + "\n" + nul + nul +
             "\nContent-Transfer-Encoding: base64\n\n" + b64("GIF89a"),
         {{"e.gif", "GIF89a"}},
         ""},
        {"top-level quoted-printable text is a description no file takes",
         "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nsoft=\nbreak\n",
         {},
         ""},
        {"digest parts are messages",
         "Content-Type: multipart/digest; boundary=d\n\n--d\n\nContent-Type: image/gif; name=g.gif\n"
         "Content-Transfer-Encoding: base64\n\n" +
             b64("GIF89a") + "--d--\n",
         {{"g.gif", "GIF89a"}},
         ""},
        {"message/rfc822 in capitals, encoding ignored",
         "Content-Type: MESSAGE/RFC822\nContent-Transfer-Encoding: base64\n\nContent-Type: a/b; name=in.b\n\nraw\n",
         {{"in.b", "raw\n"}},
         "Ignoring invalid content encoding\non message/rfc822."},
        {"external body is skipped",
         "Content-Type: message/external-body; access-type=x\n\nContent-Type: a/b\n\nz\n",
         {},
         ""},
        {"appledouble: both parts are files",
         "Content-Type: multipart/appledouble; boundary=a\n\n--a\nContent-Type: text/plain\n\nheader\n--a\n"
         "Content-Type: application/x-data\n\nfork\n--a--\n",
         {{"part1", "header"}, {"part2", "fork"}},
         ""},
        {"no boundary parameter: every -- line delimits",
         "Content-Type: multipart/mixed\n\n--\nContent-Type: a/b; name=nb.b\n\nnb\n--x\n",
         {{"nb.b", "nb"}},
         "Multipart message has no boundary parameter."},
        {"unknown encoding is reported and read unchanged",
         "Content-Type: a/b; name=u.b\nContent-Transfer-Encoding: x-uuencode\n\nu\n",
         {{"u.b", "u\n"}},
         "Ignoring unknown content transfer\nencoding."},
        {"outer boundary heals an unclosed inner multipart",
         "Content-Type: multipart/mixed; boundary=out\n\n--out\nContent-Type: multipart/mixed; boundary=in\n\n"
         "--in\nContent-Type: a/b; name=i1.b\n\ni1\n--out\nContent-Type: a/b; name=o2.b\n\no2\n--out--\n",
         {{"i1.b", "i1"}, {"o2.b", "o2"}},
         ""},
    };
    for (const auto &c : cases) {
        // Each case gets its own sandbox: a file left by an earlier case would show up in the
        // listing, and could change the name given to a new file.
        Sandbox sb;
        sb.write("IN/msg.m", c.message);
        auto r = parvel(sb, "C:\\IN\\msg.m");
        EXPECT_EQ(r.status, c.status) << c.what;
        std::vector<std::string> names;
        for (const auto &f : c.files) {
            names.push_back(f.first);
            EXPECT_EQ(sb.read("OUT/" + f.first), f.second) << c.what << ": " << f.first;
        }
        // The cases list their files in the order that reads best, so the names are sorted before
        // they are compared with the listing.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(sb.list("OUT"), names) << c.what;
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << c.what;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
        // Both sides are booleans: the line must be absent when files are expected and present
        // when none are. A lone description counts as no file, so that message does get the line.
        EXPECT_EQ(r.out.find("does not contain encoded data") == std::string::npos, !c.files.empty()) << c.what;
    }
}

TEST(ParvelModule, WritingLineAndNaming) {
    Sandbox sb;
    // The name shows three changes: the slash becomes a backslash in the console line, the folder
    // is created under C:\OUT, and "jpeg" is cut to three letters. The second copy finds
    // Picture.jpe taken and gets a number in place of its extension, Picture.1.
    std::string msg = "Content-Type: image/gif; name=\"mail/Picture.jpeg\"\nContent-Transfer-Encoding: base64\n\n" +
                      b64("GIF") + "\n";
    sb.write("IN/a.m", msg);
    auto r = parvel(sb, "C:\\IN\\a.m C:\\IN\\a.m");
    EXPECT_NE(r.out.find("Writing:  mail\\Picture.jpe (image/gif)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Writing:  mail\\Picture.1 (image/gif)\n"), std::string::npos) << r.out;
    EXPECT_EQ(sb.read("OUT/mail/Picture.jpe"), "GIF");
    EXPECT_EQ(sb.read("OUT/mail/Picture.1"), "GIF");

    // With -c: Yes overwrites, No ends the whole run at once with status 0.
    r = parvel(sb, "-c C:\\IN\\a.m C:\\IN\\a.m 0", "yes,no");
    EXPECT_EQ(r.status, 0);
    // Both messages lead to the question. Yes writes the first over Picture.jpe; No stops the
    // second after its "Reading:" line and before its "Writing:" line, hence two of one and one of
    // the other.
    EXPECT_EQ(count(r.err, "An existing file will be overwritten"), 2u);
    EXPECT_EQ(count(r.out, "Reading:"), 2u);
    EXPECT_EQ(count(r.out, "Writing:"), 1u);
    // With confirmation on, a taken name leads to the question and not to the next free number.
    EXPECT_FALSE(sb.exists("OUT/mail/Picture.2"));

    // A file of the user's that has the scratch file's old name is neither moved nor emptied.
    sb.write("OUT/tempdesc.txt", "mine\n");
    sb.write("IN/d.m", "Content-Type: multipart/mixed; boundary=q\n\n--q\n\nAbout.\n" +
                           std::string("--q\nContent-Type: a/b; name=d.b\n\nd\n--q--\n"));
    parvel(sb, "C:\\IN\\d.m");
    EXPECT_EQ(sb.read("OUT/tempdesc.txt"), "mine\n");
    // The description still reaches its place beside d.b, so the user's tempdesc.txt was left
    // alone without losing the text.
    EXPECT_EQ(sb.read("OUT/d.dsc"), "About.");

    // A name that tries to leave the output folder stays inside it.
    sb.write("IN/b.m", "Content-Type: a/b; name=\"..\\..\\evil.txt\"\n\nx\n");
    r = parvel(sb, "C:\\IN\\b.m");
    // Only the places outside C:\OUT are checked; the name the file gets inside it is left open.
    EXPECT_FALSE(sb.exists("evil.txt"));
    EXPECT_FALSE(sb.exists("IN/evil.txt"));
}

TEST(ParvelModule, PartialOneRun) {
    Sandbox sb;
    const std::string payload = ovtest::random_bytes(20000, 3);
    auto parts = series("id.1@host", payload, 3);
    std::string all;
    for (int i : {2, 0, 1}) all += "From x\n" + parts[i];
    // Three parts in three files, one run, any order.
    for (int i = 0; i < 3; i++) sb.write("IN/p" + std::to_string(i), parts[i]);
    // The last part comes first, so the series can be joined only after all three have been
    // stored, and by part number, not by order of arrival.
    auto r = parvel(sb, "C:\\IN\\p2 C:\\IN\\p0 C:\\IN\\p1");
    EXPECT_EQ(sb.read("OUT/whole.bin"), payload);
    // The line gives the part's own number, then the total, then the series id.
    EXPECT_NE(r.out.find("Writing: Part #3 / #3 id.1@host\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    // Stored parts are removed once the whole has been decoded.
    EXPECT_TRUE(sb.list("TMP/parts").empty());
    // A part that is merely stored still counts as encoded data, so no input draws the "does not
    // contain" line.
    EXPECT_EQ(r.out.find("does not contain"), std::string::npos);
}

TEST(ParvelModule, PartialSeparateRuns) {
    const std::string payload = ovtest::random_bytes(9000, 4);
    for (bool total_in_all : {true, false}) {
        // The sandbox lives through all the runs of one pass, because the stored parts in C:\TMP
        // are what links one run to the next.
        Sandbox sb;
        auto parts = series("17@pc", payload, 3, total_in_all);
        for (int i = 0; i < 3; i++) sb.write("IN/p" + std::to_string(i), parts[i]);
        auto r = parvel(sb, "-q C:\\IN\\p2");
        EXPECT_EQ(r.out.find("Writing: Part"), std::string::npos);  // quiet
        EXPECT_EQ(r.out.find("does not contain"), std::string::npos);
        parvel(sb, "C:\\IN\\p0");
        EXPECT_FALSE(sb.exists("OUT/whole.bin"));
        // Two parts are stored by now but the listing has one entry: it counts series, not parts.
        EXPECT_EQ(sb.list("TMP/parts").size(), 1u);
        // The same part again replaces its copy.
        parvel(sb, "C:\\IN\\p0");
        // Three parts have arrived before this run, but two of them are the same one. Had the
        // repeat counted as new, the series would have looked complete without its middle part.
        r = parvel(sb, "C:\\IN\\p1");
        EXPECT_EQ(sb.read("OUT/whole.bin"), payload) << total_in_all;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(sb.list("TMP/parts").empty());
    }
}

TEST(ParvelModule, PartialHeaderOfTheWhole) {
    Sandbox sb;
    // One part, total 1: the whole is decoded at once.  Its header is the outer one less its
    // Content fields and Message-ID, with the inner Content fields (folded ones too).
    sb.write("IN/p",
             "Subject: outer\nMessage-ID: <x>\nContent-Type: message/partial; id=a; number=1; total=1\n\n"
             "Subject: inner\nContent-Type: text/plain\nContent-Disposition: attachment;\n"
             " filename=kept.txt\nContent-Transfer-Encoding: quoted-printable\n\nq=3D\n");
    auto r = parvel(sb, "C:\\IN\\p");
    // The file name shows that the folded Content-Disposition line was carried over, and the
    // decoded "=3D" that the inner encoding was. The line feed becomes CR LF because the inner
    // type is text.
    EXPECT_EQ(sb.read("OUT/kept.txt"), "q=\r\n");
}

TEST(ParvelModule, PartialRefused) {
    struct Case {
        const char *params, *box;
    } cases[] = {
        {"number=1; total=2", "Partial message has no\nID parameter."},
        {"id=r; total=2", "Partial message does not have\nnumber parameter."},
        {"id=r; number=1; total=0", "Partial message has invalid\nnumber of parts."},
        {"id=r; number=x; total=2", "Partial message has invalid\nnumber."},
        {"id=r; number=3; total=2", "Partial message has invalid\nnumber."},
    };
    for (const auto &c : cases) {
        Sandbox sb;
        // Each case breaks one rule: an id and a number must be given, a total must be above 0,
        // and the number must be numeric and no greater than the total.
        sb.write("IN/p", std::string("Content-Type: message/partial; ") + c.params + "\n\nbody\n");
        auto r = parvel(sb, "C:\\IN\\p");
        EXPECT_NE(r.err.find(c.box), std::string::npos) << c.params << r.err;
        EXPECT_EQ(r.status, 1);
    }
    // A series with no total anywhere is kept, never completed.
    Sandbox sb;
    sb.write("IN/p", "Content-Type: message/partial; id=nt; number=1\n\nContent-Type: a/b; name=n.b\n\nx\n");
    parvel(sb, "C:\\IN\\p");
    // The element type is spelled out because the macro compares two vectors and cannot deduce a
    // type from bare braces.
    EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{});
    // The entry is named after the series id, which is how a later run finds the parts that belong
    // together.
    EXPECT_EQ(sb.list("TMP/parts"), std::vector<std::string>{"nt"});
}

// Messages built to hurt: each must end normally, quickly, with bounded memory.
TEST(ParvelModule, HostileInput) {
    std::vector<std::pair<std::string, std::string>> inputs;
    // The open comment swallows "; boundary=x", so the multipart has no boundary to work with.
    inputs.push_back({"unclosed comment", "Content-Type: multipart/mixed (; boundary=x\n\n--x\nbody\n"});
    inputs.push_back({"unclosed quote", "Content-Type: multipart/mixed; boundary=\"x\n\n--x\nbody\n"});
    inputs.push_back(
        {"unclosed disposition", "Content-Type: a/b\nContent-Disposition: attachment; filename=\"x (\n\nbody\n"});
    std::string longb(200, 'B');
    inputs.push_back({"long boundary", "Content-Type: multipart/mixed; boundary=\"" + longb + "\"\n\n--" + longb +
                                           "\nContent-Type: a/b; name=l.b\n\nl\n--" + longb + "--\n"});
    inputs.push_back(
        {"header line 100 KB", "Subject: " + std::string(100000, 's') + "\nContent-Type: a/b; name=h.b\n\nh\n"});
    // At 20 MB this name alone is larger than the 16 MiB allowed below, so a program that kept the
    // whole header in memory would fail the check.
    std::string huge_header = "Content-Type: a/b; name=\"";
    huge_header += std::string(20 * 1024 * 1024, 'n') + "\"\n\nx\n";
    inputs.push_back({"header of 20 MB", huge_header});
    std::string nest;
    // Part i opens with the delimiter of level i - 1 and declares boundary bi, so every multipart
    // lies inside the one before. The line after the loop adds the outermost header with boundary
    // "b-1", which matches the first delimiter, where i is 0.
    for (int i = 0; i < 100000; i++)
        nest +=
            "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
    nest = "Content-Type: multipart/mixed; boundary=b-1\n\n" + nest + "--b99999\nContent-Type: a/b; name=deep.b\n\nd\n";
    inputs.push_back({"100000 nested multiparts", nest});
    std::string rfc;
    // Each header block is nothing but a message type and a blank line, so its body is the next
    // message, 100,000 levels down.
    for (int i = 0; i < 100000; i++) rfc += "Content-Type: message/rfc822\n\n";
    inputs.push_back({"100000 nested messages", rfc + "Content-Type: a/b; name=r.b\n\nr\n"});
    inputs.push_back({"binary garbage", ovtest::random_bytes(300000, 11)});
    inputs.push_back({"garbage after headers", "Content-Type: a/b; name=g.b\nContent-Transfer-Encoding: base64\n\n" +
                                                   ovtest::random_bytes(100000, 12)});
    inputs.push_back({"truncated base64", "Content-Type: a/b; name=t.b\nContent-Transfer-Encoding: base64\n\nQUJDR"});
    inputs.push_back({"truncated multipart", "Content-Type: multipart/mixed; boundary=z\n\n--z\nContent-Type: a/"});
    // Every "(" opens a comment inside the one before and none is closed, so nesting reaches
    // 50,000 levels in a single field.
    inputs.push_back({"many parameters", "Content-Type: a/b" + [] {
                          std::string s;
                          for (int i = 0; i < 50000; i++) s += ";p" + std::to_string(i) + "=(c";
                          return s;
                      }() + "\n\nx\n"});
    // The joined message is itself a part with the same id, so storing and joining must not go
    // round forever or mix the two up.
    inputs.push_back({"partial recursion",
                      "Content-Type: message/partial; id=loop; number=1; total=1\n\n"
                      "Content-Type: message/partial; id=loop; number=1; total=1\n\nx\n"});

    // A sanitizer's own bookkeeping would swamp the figure: measure plain builds only.
    const bool timed = ovtest::have_program("/usr/bin/time") && !ovtest::sanitized();
    for (const auto &in : inputs) {
        Sandbox sb;
        sb.write("IN/h", in.second);
        auto r = parvel(sb, "C:\\IN\\h");
        // Only the body cut short is a failure, which the run reports.
        EXPECT_EQ(r.status, in.first == "truncated base64" ? 1 : 0) << in.first << "\n" << r.err.substr(0, 500);
        // Shows that the run got as far as opening its input, so a status of 0 is not that of a
        // run which did nothing.
        EXPECT_NE(r.out.find("Reading:  C:\\IN\\h"), std::string::npos) << in.first;
        if (!timed) continue;
        // Peak memory of one run, measured from a small parent (a fork of this test would count
        // the test's own memory).
        std::string cmd = ovtest::module_path("parvel.exe") + " C:\\IN\\h";
        // A new command file is written because the run above deleted its own.
        std::string file = sb.command_file(cmd);
        std::string out;
        // The order of the redirections matters: the error stream goes to the pipe first, then
        // normal output is thrown away. The program's boxes use the error stream too, so tail
        // keeps just the last line, which time prints after the program has ended.
        ovtest::run_host("/usr/bin/time -f 'peak %M' '" + (ovtest::bin_dir() / "parvel").string() + "' '" + file +
                             "' 2>&1 >/dev/null | tail -1",
                         sb.host("OUT"), &out);
        long kib = 0;
        // The word "peak" makes sure that the line is the one from time, and an ASSERT stops the
        // test before an unset figure is compared.
        ASSERT_EQ(sscanf(out.c_str(), "peak %ld", &kib), 1) << out;
        EXPECT_LT(kib, 16 * 1024) << in.first << ": peak KiB";
    }
}

TEST(ParvelModule, HostileLimitsStillDecode) {
    // Under the limits the odd shapes decode: a long boundary cut to 70 characters, a 100 KB
    // header line, a delimiter split by the reader's buffer edge.
    Sandbox sb;
    std::string longb(200, 'B');
    // The delimiter lines carry all 200 letters while 70 are kept for matching. They are still
    // recognised because a line need only begin with the boundary.
    sb.write("IN/a", "Content-Type: multipart/mixed; boundary=\"" + longb + "\"\n\n--" + longb +
                         "\nContent-Type: a/b; name=l.b\n\nl\n--" + longb + "--\n");
    sb.write("IN/b", "Subject: " + std::string(100000, 's') + "\nContent-Type: a/b; name=h.b\n\nh\n");
    // Each file is one byte longer than the last, so over 40 files the closing delimiter moves
    // byte by byte across the buffer's edge. The length is part of the file name and tells the
    // outputs apart.
    for (int pad = 1000; pad < 1040; pad++) {
        std::string pre = "Content-Type: multipart/mixed; boundary=edge\n\n";
        std::string body =
            "--edge\nContent-Type: a/b; name=e" + std::to_string(pad) + "\n\n" + std::string(pad, 'x') + "\n--edge--\n";
        sb.write("IN/e" + std::to_string(pad), pre + body);
    }
    std::string args = "C:\\IN\\a C:\\IN\\b ";
    auto r = parvel(sb, args);
    EXPECT_EQ(sb.read("OUT/l.b"), "l");
    EXPECT_EQ(sb.read("OUT/h.b"), "h\n");
    // Eight names go to each run, so the 40 files take five runs.
    for (int pad = 1000; pad < 1040; pad += 8) {
        args.clear();
        for (int k = pad; k < pad + 8; k++) args += "C:\\IN\\e" + std::to_string(k) + " ";
        parvel(sb, args);
        // The data must be exactly k letters: one more would mean that the line feed or a piece of
        // the delimiter had leaked into the file, one fewer that data was lost at the edge.
        for (int k = pad; k < pad + 8; k++) EXPECT_EQ(sb.read("OUT/e" + std::to_string(k)), std::string(k, 'x')) << k;
    }
}

}  // namespace
