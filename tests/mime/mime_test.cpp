// The MIME encoder run as the shell runs it: a MIME line-form command file, the console lines,
// the boxes, the exit status and the message files.
#include "mime_util.h"
#include "tests/parvel/parvel_util.h"
#include "tests/support/samefile.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace mimetest;

// The preamble as it stands with default settings, compared byte for byte: OneMessage turns it
// into a pattern, PartialSeries looks for it as plain text. A change of one space or line end here
// has to match what the encoder writes. The host name in the third line is the part
// DistributionHostSetting swaps.
const char kPreamble[] =
    "This is a MIME-Encoded message, created by Ovarine.  It can be decoded\r\n"
    "with GRUMLEN, Ovarine, or any other MIME-Capable software package.  GRUMLEN\r\n"
    "is available VIA anonymous FTP on ftp.ovarine.org in the pub/zindo/\r\n"
    "directory.\r\n";

// Wants the line without its line end: one or more characters of the alphabet, then any number of
// "=". Header lines fail on their colon or space and boundaries on their dashes, but a one-word
// text line would pass, so counts are only good for messages without such lines.
bool base64_line(const std::string &l) { return !l.empty() && std::regex_match(l, std::regex("[A-Za-z0-9+/]+=*")); }

// Counts over the whole text, headers included, so it works on a single message and on one file of
// a series alike.
size_t count_base64(const std::string &text) {
    size_t n = 0;
    for (const auto &l : ovtest::lines_of(text))
        if (base64_line(l) && l != "-----" && l != "---") ++n;
    return n;
}

TEST_F(MimeTest, OneMessage) {
    // 100 bytes, chosen to give one full line and a padded one: the first 54 bytes become 72
    // characters, the other 46 become 62 characters and "==". The leading GIF mark is what the
    // type is taken from, as no -t line is given.
    std::string data = "GIF89a" + ovtest::random_bytes(94, 1);
    sb.write("PIC.GIF", data);
    auto r = mime({"-s \"Holiday pictures\"", "-o C:\\OUT.MIM", "C:\\PIC.GIF"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ovarine 7.5 (PC)\n\n\n* Subject (Holiday pictures)\n* Unlimited Segment Size (DEFAULT)\n");
    EXPECT_EQ(r.err, "");
    std::string text = sb.read("OUT.MIM");
    // The whole message has to match, so an added, missing or reordered header fails. The
    // preamble's dots are escaped to stand for themselves. With "-" as the boundary, a part opens
    // with "--" and "-", that is "---", and the message closes with "-----". A digest of 16 bytes
    // takes 22 characters and "==".
    std::regex layout(
        "Message-ID: <[0-9]+@pc\\.example>\r\n"
        "Mime-Version: 1\\.0\r\n"
        "Subject: Holiday pictures\r\n"
        "Content-Type: multipart/mixed; boundary=\"-\"\r\n\r\n" +
        std::regex_replace(std::string(kPreamble), std::regex("[.()]"), "\\$&") +
        "---\r\n"
        "Content-Type: image/gif; name=\"PIC\\.GIF\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"PIC\\.GIF\"\r\n"
        "Content-MD5: [A-Za-z0-9+/]{22}==\r\n\r\n"
        "[A-Za-z0-9+/]{72}\r\n[A-Za-z0-9+/]{62}==\r\n"
        "\r\n-----\r\n");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
    // The encoder leaves its command file in place.
    EXPECT_EQ(sb.list("TMP").size(), 1u);
}

TEST_F(MimeTest, EmptyInput) {
    sb.write("EMPTY", "");
    auto r = mime({"-s <No Subject>", "-o C:\\E.M", "C:\\EMPTY"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = sb.read("E.M");
    EXPECT_NE(text.find("Subject: <No Subject>\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: application/octet-stream; name=\"EMPTY\"\r\n"), std::string::npos);
    // No data line is written for an empty input: one blank line ends the part's header, the next
    // belongs to the closing boundary. The digest line is there all the same.
    EXPECT_TRUE(text.ends_with("Content-MD5: 1B2M2Y8AsgTpgAmY7PhCfg==\r\n\r\n\r\n-----\r\n")) << text;
}

// 100,000 bytes in segments of 46,080: three files of 626, 631 and the remaining 595 lines.
TEST_F(MimeTest, PartialSeries) {
    sb.write("IN\\DATA.BIN", ovtest::random_bytes(100000, 2));
    fs::create_directories(sb.host("OUT"));
    auto r = mime({"-s \"Big\"", "-m46080", "-o C:\\OUT\\DATA.MIM", "C:\\IN\\DATA.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("* Segment Size (46080)\n"), std::string::npos);
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"DATA.01", "DATA.02", "DATA.03"}));
    // A full line holds 54 bytes, so 100,000 bytes need 1,852 lines, the sum of these three. The
    // first file has fewer than the second because it also carries the inner header and the
    // preamble.
    const size_t lines[] = {626, 631, 595};
    std::string series;
    unsigned long previous = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        std::string text = sb.read("OUT\\DATA.0" + std::to_string(k));
        EXPECT_EQ(count_base64(text), lines[k - 1]);
        // The outer subject gets a two-digit part number and total, such as "Big (02/03)"; the
        // inner subject checked after the loop stays plain.
        EXPECT_NE(text.find("Mime-Version: 1.0\r\nSubject: Big (0" + std::to_string(k) + "/03)\r\n"),
                  std::string::npos);
        EXPECT_NE(text.find("Content-Type: message/partial; number=" + std::to_string(k) + "; total=3;\r\n\t id=\""),
                  std::string::npos);
        // The pattern also requires the id to be the last header field before the blank line. The
        // first file's id is kept and the later files must repeat it, since that is how a decoder
        // knows they belong together.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("\t id=\"([^\"]+)\"\r\n\r\n")));
        if (k == 1) series = m[1];
        EXPECT_EQ(m[1], series);
        // With a series id of N the files carry N+1, N+2 and N+3. A further id drawn anywhere in
        // between would break the chain.
        unsigned long own = id_number(ids_in(text, "Message-ID")[0]);
        // The series id is drawn first, then one id per file.
        EXPECT_EQ(own, k == 1 ? id_number(series) + 1 : previous + 1);
        previous = own;
        // The files are cuts of one inner message, so its closing boundary appears only at the end
        // of the last one.
        EXPECT_EQ(text.ends_with("\r\n\r\n-----\r\n"), k == 3);
        EXPECT_EQ(text.find("References:") != std::string::npos, k > 1);
    }
    std::string first = sb.read("OUT\\DATA.01");
    // The inner message starts after the blank line that ends the outer header. It takes the
    // series id as its own Message-ID, and spells "MIME-Version" in capitals where the outer
    // header has "Mime-Version"; the search tells the two apart.
    EXPECT_NE(first.find("\r\n\r\nMessage-ID: <" + series +
                         ">\r\nMIME-Version: 1.0\r\nSubject: Big\r\n"
                         "Content-Type: multipart/mixed; boundary=\"-\"\r\n\r\n" +
                         kPreamble + "---\r\n"),
              std::string::npos);
}

// File 6 refers to file 1 and the three files before it.
TEST_F(MimeTest, References) {
    sb.write("D.BIN", ovtest::random_bytes(100000, 3));
    auto r = mime({"-s x", "-m10000", "-o C:\\R.MIM", "C:\\D.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(sb.list().size(), 14u + 2u);  // R.01 .. R.14, D.BIN and TMP
    std::vector<std::string> own;
    // The ids of the whole series are collected first, because the References lines checked below
    // name other files' ids.
    for (int k = 1; k <= 14; ++k) {
        char name[8];
        snprintf(name, sizeof name, "R.%02d", k);
        own.push_back(ids_in(sb.read(name), "Message-ID")[0]);
    }
    // File n lists file 1, then files n-3 to n-1, without naming file 1 twice. For file 4 the
    // range 1 to 3 already includes it; file 5 is the last to name every earlier file; file 6
    // drops file 2. The order of the ids counts too.
    const struct {
        int file;
        std::vector<int> refs;
    } cases[] = {{2, {1}}, {3, {1, 2}}, {4, {1, 2, 3}}, {5, {1, 2, 3, 4}}, {6, {1, 3, 4, 5}}, {14, {1, 11, 12, 13}}};
    for (const auto &c : cases) {
        char name[8];
        snprintf(name, sizeof name, "R.%02d", c.file);
        std::vector<std::string> expect;
        // The table counts files from 1, the vector from 0.
        for (int f : c.refs) expect.push_back(own[static_cast<size_t>(f - 1)]);
        EXPECT_EQ(ids_in(sb.read(name), "References"), expect) << name;
    }
}

TEST_F(MimeTest, SegmentSizeEcho) {
    sb.write("A.BIN", "abc");
    // SPLITSIZE is the default and an -m line wins over it, even -m0, which turns splitting off.
    // Text that is no number and negative sizes also mean unlimited.
    const struct {
        const char *env;   // SPLITSIZE, or null
        const char *line;  // "-m" line, or null
        const char *echo;
    } cases[] = {
        {"46080", nullptr, "* Segment Size (46080)\n"},
        {"131072", nullptr, "* Segment Size (131072)\n"},
        {"abc", nullptr, "* Unlimited Segment Size (DEFAULT)\n"},
        {nullptr, nullptr, "* Unlimited Segment Size (DEFAULT)\n"},
        {"46080", "-m8192", "* Segment Size (8192)\n"},
        {"46080", "-m0", "* Unlimited Segment Size (DEFAULT)\n"},
        {nullptr, "-m-5", "* Unlimited Segment Size (DEFAULT)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.env ? c.env : "-") << " " << (c.line ? c.line : "-"));
        // Set or cleared in each case, because the variable stays in the test's own process and
        // one case's value would otherwise reach the next run.
        if (c.env)
            setenv("SPLITSIZE", c.env, 1);
        else
            unsetenv("SPLITSIZE");
        std::vector<std::string> lines{"-s <No Subject>"};
        if (c.line) lines.push_back(c.line);
        lines.insert(lines.end(), {"-o C:\\A.M", "C:\\A.BIN"});
        auto r = mime(lines);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.echo), std::string::npos) << r.out;
        EXPECT_TRUE(sb.exists("A.M"));  // the small input stays one message
    }
}

TEST_F(MimeTest, EveryEchoLineInOrder) {
    sb.write("A.BIN", "abc");
    sb.write("DESC.TXT", "About it\n");
    // The options are deliberately not in the order of the echo lines: -c comes before -t and -u,
    // and -m last. The exact comparison shows that the echo has an order of its own. No A.M exists
    // yet, so -c leads to no question.
    auto r = mime({"-s \"S\"", "-d C:\\DESC.TXT", "-c", "-t \"image/gif\"", "-u", "-m8192", "-o C:\\A.M", "C:\\A.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Ovarine 7.5 (PC)\n\n\n* Subject (S)\n* Description File (C:\\DESC.TXT)\n* Segment Size (8192)\n"
              "* UNIX Line Termination Mode Enabled\n* Overwrite Confirmation Enabled\n* Content Type (image/gif)\n");
}

TEST_F(MimeTest, ContentTypeChecks) {
    // The PostScript mark matters only in the case without -t, where the type is guessed from it.
    // In the others the given type wins over the content.
    sb.write("A.BIN", "%!PS");
    // An accepted type is written in the user's own spelling, as IMAGE/GIF shows, while the check
    // ignores case, so Text/HTML is refused like text/plain. Unknown subtypes pass; only the main
    // type is judged.
    const struct {
        const char *line;
        int status;
        const char *written;  // the data part's type line, or the box text
    } cases[] = {
        {"-t \"image/gif\"", 0, "Content-Type: image/gif; name=\"A.BIN\""},
        {"-t \"IMAGE/GIF\"", 0, "Content-Type: IMAGE/GIF; name=\"A.BIN\""},
        {"-t \"application/x-thing\"", 0, "Content-Type: application/x-thing; name="},
        {"-t \"audio/basic\"", 0, "Content-Type: audio/basic; name="},
        {"-t \"video/mpeg\"", 0, "Content-Type: video/mpeg; name="},
        {"-t \"text/plain\"", 1, "This program is not appropriate\nfor encoding textual data."},
        {"-t \"Text/HTML\"", 1, "This program is not appropriate\nfor encoding textual data."},
        {"-t \"model/iges\"", 1, "Content type must be subtype of\napplication, audio, image, or\nvideo."},
        {nullptr, 0, "Content-Type: application/postscript; name="},  // guessed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no -t");
        // Removed first, so that the checks for A.M below speak of this run and not of an earlier
        // accepted case.
        fs::remove(sb.host("A.M"));
        std::vector<std::string> lines{"-s <No Subject>"};
        if (c.line) lines.push_back(c.line);
        lines.insert(lines.end(), {"--quicktermination", "-o C:\\A.M", "C:\\A.BIN"});
        auto r = mime(lines);
        EXPECT_EQ(r.status, c.status);
        // Expected for refused types as well, though the option comes after the -t line: the
        // refusal must not keep it from taking effect.
        EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
        if (c.status == 0) {
            EXPECT_NE(sb.read("A.M").find(c.written), std::string::npos);
        } else {
            EXPECT_NE(r.err.find(std::string("Ovarine [MIME]: ") + c.written), std::string::npos) << r.err;
            EXPECT_FALSE(sb.exists("A.M"));
        }
    }
}

TEST_F(MimeTest, FailuresOfTheRun) {
    sb.write("A.BIN", "abc");
    // The " [" after a name pins its end, so a box naming a longer path would not match. The last
    // case has no file to name and gets a box of its own.
    const struct {
        std::vector<std::string> lines;
        int status;
        const char *err;
    } cases[] = {
        // The input line is missing: the final 0 is taken as the input's name.
        {{"-s x", "-o C:\\A.M"}, 1, "the following file:\n0 ["},
        {{"-s x", "-o C:\\A.M", "C:\\NONE.BIN"}, 1, "the following file:\nC:\\NONE.BIN ["},
        {{"-s x", "-d C:\\NODESC.TXT", "-o C:\\A.M", "C:\\A.BIN"}, 1, "the following file:\nC:\\NODESC.TXT ["},
        {{"-s x", "-o C:\\NODIR\\A.M", "C:\\A.BIN"}, 1, "the following file:\nC:\\NODIR\\A.M ["},
        {{"-s x", "C:\\A.BIN"}, 1, "Ovarine [MIME]: No output file was named."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        auto r = mime(c.lines);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // No case may leave A.M behind, and nothing is removed between cases, so one that did
        // would fail the later ones too.
        EXPECT_FALSE(sb.exists("A.M"));
    }
}

TEST_F(MimeTest, StartedWithoutOrWithAMissingCommandFile) {
    // Started directly, because the mime helper would supply a command file. Without an argument
    // the module only says what it is and ends with status 0, with no banner on the console.
    auto none = sb.run("mime", {});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("This is an Ovarine module."), std::string::npos);
    auto missing = sb.run("mime", {"C:\\TMP\\vrl77.$$$"});
    EXPECT_EQ(missing.status, 1);
    // The banner comes before the command file is opened. It ends one line end short of the banner
    // in OneMessage, where the run goes on.
    EXPECT_EQ(missing.out, "Ovarine 7.5 (PC)\n\n");
    EXPECT_NE(missing.err.find("The temporary command file could\nnot be opened for processing."), std::string::npos);
}

TEST_F(MimeTest, OverwriteQuestion) {
    sb.write("A.BIN", ovtest::random_bytes(100000, 4));
    // Without -c an existing file is replaced silently. With it, "no" ends the run with status 1.
    // The series cases put the old file at the second name, so the question comes when one file is
    // already written.
    const struct {
        bool confirm;
        const char *answer;
        bool series;
        int status;
        bool replaced;
    } cases[] = {
        {false, "", false, 0, true},  {true, "no", false, 1, false}, {true, "yes", false, 0, true},
        {true, "no", true, 1, false}, {true, "yes", true, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << c.answer << c.series);
        const std::string target = c.series ? "A.02" : "A.M";
        // Files left by an earlier case would raise questions at other names, or make A.01 and
        // A.03 look written by this run.
        for (const char *f : {"A.M", "A.01", "A.02", "A.03"}) fs::remove(sb.host(f));
        sb.write(target, "keep");
        std::vector<std::string> lines{"-s x"};
        if (c.confirm) lines.push_back("-c");
        if (c.series) lines.push_back("-m46080");
        lines.insert(lines.end(), {"-o C:\\A.M", "C:\\A.BIN"});
        auto r = mime(lines, c.answer);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(sb.read(target) != "keep", c.replaced);
        // The target exists in every case, so the question must appear exactly when -c is given.
        EXPECT_EQ(r.err.find("An existing file will be overwritten") != std::string::npos, c.confirm);
        if (c.series) {
            EXPECT_TRUE(sb.exists("A.01"));  // written before the refusal, and kept
            // A refusal ends the series there: A.03 is not tried after "no" to A.02.
            EXPECT_EQ(sb.exists("A.03"), c.replaced);
        }
    }
}

// A series refused at a later file keeps the files before it, and its first file carries the
// digest of the whole input all the same.
TEST_F(MimeTest, SeriesThatStopsKeepsTheWholeDigest) {
    const std::string data = ovtest::random_bytes(100000, 9);
    sb.write("A.BIN", data);
    // The kept names include the refused file itself, which still holds its old content. Only that
    // one exists beforehand, so the files before it are written without a question.
    const struct {
        const char *stop;  // the file of the series that is not written
        std::vector<std::string> kept;
    } cases[] = {{"A.02", {"A.01", "A.02"}}, {"A.03", {"A.01", "A.02", "A.03"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stop);
        for (const char *f : {"A.01", "A.02", "A.03"}) fs::remove(sb.host(f));
        sb.write(c.stop, "keep");
        auto r = mime({"-s x", "-c", "-m46080", "-o C:\\A.M", "C:\\A.BIN"}, "no");
        EXPECT_EQ(r.status, 1);
        // The first file holds 626 lines of 54 bytes, 33,804 of the 100,000, yet its digest covers
        // the whole input. A digest taken only over the data written before the refusal would fail
        // here.
        EXPECT_EQ(content_md5(sb.read("A.01")), parveltest::md5b64(data));
        EXPECT_EQ(sb.read(c.stop), "keep");
        std::vector<std::string> files;
        // The folder also holds A.BIN and TMP; the prefix picks out the series.
        for (const auto &f : sb.list())
            if (f.rfind("A.0", 0) == 0) files.push_back(f);
        EXPECT_EQ(files, c.kept);
    }
}

// An output name that is a pipe is replaced by the message, which is whole, with its digest; the
// run neither waits for a reader nor writes into the pipe.
TEST_F(MimeTest, OutputThatIsAPipe) {
    const std::string data = ovtest::random_bytes(70000, 10);
    sb.write("A.BIN", data);
    ASSERT_EQ(mkfifo(sb.host("PIPE.M").c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, and there is none here. The limit turns such
    // a wait into a failed test instead of a hung one.
    sb.time_limit(20);
    auto r = mime({"-s x", "-o C:\\PIPE.M", "C:\\A.BIN"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Has to stop the test before the read below: reading a pipe that nobody writes to would block
    // the test itself.
    ASSERT_TRUE(fs::is_regular_file(sb.host("PIPE.M")));
    std::string got = sb.read("PIPE.M");
    EXPECT_EQ(content_md5(got), parveltest::md5b64(data));
    // Lines of 54 bytes, rounded up: 70,000 bytes fill 1,296 lines and leave 16 bytes, so 1,297.
    EXPECT_EQ(count_base64(got), (data.size() + 53) / 54);
    EXPECT_TRUE(got.ends_with("\r\n\r\n-----\r\n"));
}

TEST_F(MimeTest, DescriptionBlock) {
    sb.write("A.BIN", "abc");
    // The dashes here stand inside the line, right after 1,023 characters, and are still expected
    // to shrink to one. The tail must follow with no line end put in between.
    std::string longline = std::string(1023, 'x') + "---tail";
    sb.write("DESC.TXT", "First line\n----\n-dash text\n--two\n" + longline + "\n");
    auto r = mime({"-s x", "-d C:\\DESC.TXT", "-o C:\\A.M", "C:\\A.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The description is a part with no header lines, hence the blank line straight after "---". A
    // run of dashes at the start of a line shrinks to one, "----" to "-" and "--two" to "-two", so
    // that no line can pass for the boundary; "-dash text" stays as it is. Bare line feeds come
    // out as CR LF.
    std::string expect = std::string("directory.\r\n---\r\n\r\nFirst line\r\n-\r\n-dash text\r\n-two\r\n") +
                         std::string(1023, 'x') + "-tail\r\n\r\n---\r\nContent-Type:";
    EXPECT_NE(sb.read("A.M").find(expect), std::string::npos) << sb.read("A.M");
}

TEST_F(MimeTest, LineEnds) {
    sb.write("A.BIN", ovtest::random_bytes(500, 5));
    for (bool unix_ends : {false, true}) {
        std::vector<std::string> lines{"-s x"};
        if (unix_ends) lines.push_back("-u");
        lines.insert(lines.end(), {"-o C:\\A.M", "C:\\A.BIN"});
        ASSERT_EQ(mime(lines).status, 0);
        std::string text = sb.read("A.M");
        size_t crlf = 0, lf = 0;
        // Each line feed goes to one counter or the other, depending on the character before it.
        // Exactly one of the two may be zero below, so a message with mixed ends fails in both
        // modes.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') ++(i > 0 && text[i - 1] == '\r' ? crlf : lf);
        EXPECT_EQ(crlf == 0, unix_ends);
        EXPECT_EQ(lf == 0, !unix_ends);
    }
}

TEST_F(MimeTest, MissingSubject) {
    sb.write("A.BIN", "abc");
    auto r = mime({"-o C:\\A.M", "C:\\A.BIN"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without an -s line nothing is echoed, but the header is still written, with an empty value
    // after its colon and space.
    EXPECT_EQ(r.out.find("* Subject"), std::string::npos);
    EXPECT_NE(sb.read("A.M").find("\r\nSubject: \r\nContent-Type: multipart/mixed"), std::string::npos);
}

// Series names: the number replaces the extension of the file name only.
TEST_F(MimeTest, SeriesNames) {
    sb.write("A.BIN", ovtest::random_bytes(100000, 6));
    std::string longname(110, 'n');
    // The name is cut at its first dot, so A.B.C gives A.01, not A.B.01. A dot in the folder does
    // not count, which matters most for NOEXT, where it is the only dot in the path. The long name
    // must come through uncut and in its own case.
    const struct {
        std::string out;
        std::vector<std::string> files;  // host names below C:
    } cases[] = {
        {"C:\\MY.DIR\\FILE.MIM", {"MY.DIR/FILE.01", "MY.DIR/FILE.02", "MY.DIR/FILE.03"}},
        {"C:\\MY.DIR\\NOEXT", {"MY.DIR/NOEXT.01", "MY.DIR/NOEXT.02", "MY.DIR/NOEXT.03"}},
        {"C:\\A.B.C", {"A.01", "A.02", "A.03"}},
        {"C:\\" + longname + ".mim", {longname + ".01", longname + ".02", longname + ".03"}},
    };
    // Made beforehand, as an output in a folder that does not exist ends the run with an error;
    // see FailuresOfTheRun.
    fs::create_directories(sb.host("MY.DIR"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        auto r = mime({"-s x", "-m46080", "-o " + c.out, "C:\\A.BIN"});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto &f : c.files) EXPECT_TRUE(sb.exists(f)) << f;
    }
    // The name that would appear if the path were cut at the folder's dot.
    EXPECT_FALSE(sb.exists("MY.01"));
}

TEST_F(MimeTest, DistributionHostSetting) {
    sb.write("A.BIN", "abc");
    setenv("OVARINE_DISTHOST", "mirror.example.net", 1);
    ASSERT_EQ(mime({"-s x", "-o C:\\A.M", "C:\\A.BIN"}).status, 0);
    // Only the host name changes; the words around it and the line end stay as in kPreamble.
    EXPECT_NE(sb.read("A.M").find("\r\nis available VIA anonymous FTP on mirror.example.net in the pub/zindo/\r\n"),
              std::string::npos);
}

// What the encoder writes, Python's email package reads: the attachment byte for byte, its name.
TEST_F(MimeTest, PythonReadsEveryMessage) {
    if (!ovtest::have_program("python3")) GTEST_SKIP() << "python3 not installed";
    // The sizes sit at the edges of the encoding: no data, one and two bytes for both kinds of
    // padding, 54 for exactly one full line, 55 for one byte on a second. The large ones cover
    // series with and without a description, up to 14 files that must join again.
    const struct {
        size_t size;
        int32_t segment;  // 0: one message
        bool desc;
        const char *type;
        int files;
    } cases[] = {
        {0, 0, false, nullptr, 1},          {1, 0, false, nullptr, 1},          {2, 0, false, nullptr, 1},
        {54, 0, false, nullptr, 1},         {55, 0, true, nullptr, 1},          {100000, 0, false, "image/gif", 1},
        {100000, 46080, false, nullptr, 3}, {100000, 10000, true, nullptr, 14}, {300000, 65536, true, nullptr, 7},
    };
    // Lines like these could be taken for the "---" boundary by a reader if the encoder did not
    // shrink the dashes.
    sb.write("DESC.TXT", "A picture.\n--\n---- dashes\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " / " << c.segment);
        fs::remove_all(sb.host("OUT"));
        // Emptied for each case, because every file found here is counted and handed to the
        // script.
        fs::create_directories(sb.host("OUT"));
        sb.write("IN\\Photo 1.bin", ovtest::random_bytes(c.size, static_cast<unsigned>(c.size)));
        std::vector<std::string> lines{"-s \"Python check\""};
        if (c.desc) lines.push_back("-d C:\\DESC.TXT");
        if (c.type) lines.push_back(std::string("-t \"") + c.type + "\"");
        if (c.segment) lines.push_back("-m" + std::to_string(c.segment));
        // The input is named by its short DOS form, since the host name is long and has a space.
        // That short form is also the attachment name the script is told to expect.
        lines.insert(lines.end(), {"-o C:\\OUT\\MSG.M", "C:\\IN\\PHOTO1~1.BIN"});
        auto r = mime(lines);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> files = sb.list("OUT");
        ASSERT_EQ(files.size(), static_cast<size_t>(c.files));
        // Run from the C: folder, so the paths are relative to it. The script gets the source, the
        // expected name, then the message files in series order.
        std::string cmd = std::string("python3 '") + MIME_CHECK_PY + "' 'IN/Photo 1.bin' PHOTO1~1.BIN";
        for (const auto &f : files) cmd += " OUT/" + f;
        std::string out;
        EXPECT_EQ(ovtest::run_host(cmd, sb.c(), &out), 0) << out;
    }
}

// A destination, or a file of its series, that is the source: refused before it is opened,
// which would empty the source.
using MimeSameFile = MimeTest;

TEST_F(MimeSameFile, OutputIsTheSource) {
    const std::string bytes = ovtest::random_bytes(10000, 7);
    // In the second case the output is named after the source, DATA.02, and the series starts at
    // DATA.01, so the clash comes at its second name. 10,000 bytes in segments of 2,000 are enough
    // to need that file.
    struct Case {
        const char *what;
        const char *segment;  // option line, or ""
        const char *source;   // file name of the source in the folder
    } cases[] = {
        {"single message", "", "DATA.BIN"},
        {"second file of a series", "-m2000", "DATA.02"},
    };
    for (const Case &c : cases) {
        for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
            std::string rel = std::string(f.host) + "/" + c.source;
            std::string in = "C:\\" + std::string(f.dos) + "\\" + c.source;
            // The same file under each of the names the helper gives, so comparing the two names
            // as text would not be enough to find the clash.
            for (const std::string &out : ovtest::same_file_names(sb, std::string(f.dos) + "\\" + c.source)) {
                SCOPED_TRACE(std::string(c.what) + ": " + in + " -> " + out);
                // Written anew for each name, so that damage done by one run is not carried into
                // the next.
                sb.write(rel, bytes);
                std::vector<std::string> lines{"-s \"x\""};
                if (*c.segment) lines.push_back(c.segment);
                lines.push_back("-o " + out);
                lines.push_back(in);
                auto r = mime(lines);
                EXPECT_EQ(r.status, 1);
                // Compared as a whole, so no second box or other error text may come with it.
                EXPECT_EQ(r.err, ovtest::same_file_box("MIME"));
                EXPECT_EQ(sb.read(rel), bytes);
                // Every name of a series is checked before its first file is written.
                EXPECT_FALSE(sb.exists(std::string(f.host) + "/DATA.01"));
            }
        }
    }
}

TEST_F(MimeSameFile, OutputIsTheDescription) {
    const std::string desc = "what this file is\n";
    sb.write("IN/DESC.TXT", desc);
    sb.write("IN/DATA.BIN", ovtest::random_bytes(1000, 8));
    // The description is an input too and has the same protection. The output names it in lower
    // case, which under DOS naming is the same file.
    auto r = mime({"-s \"x\"", "-d C:\\IN\\DESC.TXT", "-o C:\\in\\desc.txt", "C:\\IN\\DATA.BIN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, ovtest::same_file_box("MIME"));
    EXPECT_EQ(sb.read("IN/DESC.TXT"), desc);
}

}  // namespace
