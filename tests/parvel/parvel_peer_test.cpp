// Interoperation: messages written by Python's email package, and by our own mime encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "parvel_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::Sandbox;

namespace {

// Python writes one message per file into the current folder.  The payloads are simple
// functions of their length so the test can rebuild them.
const char kWriter[] = R"PY(
import base64, hashlib, sys
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email import charset, generator

def data(n):
    return bytes((i * 7 + 3) % 256 for i in range(n))

def md5(b):
    return base64.b64encode(hashlib.md5(b).digest()).decode()

def attach(name, n, good=True, ctype=None):
    if ctype == 'image':
        p = MIMEImage(b'GIF89a' + data(n), 'gif')
    else:
        p = MIMEApplication(data(n))
    p.add_header('Content-Disposition', 'attachment', filename=name)
    p['Content-MD5'] = md5(data(n) if ctype != 'image' else b'GIF89a' + data(n)) if good else md5(b'x')
    return p

def save(name, msg):
    with open(name, 'w', newline='\n') as f:
        generator.Generator(f, mangle_from_=False).flatten(msg)

m = MIMEMultipart()
m['Subject'] = 'mixed'
m.attach(MIMEText('About the files.\n'))
m.attach(attach('data.bin', 70000))
m.attach(attach('pic.gif', 3000, ctype='image'))
save('mixed.m', m)

m = MIMEMultipart()
alt = MIMEMultipart('alternative')
alt.attach(MIMEText('plain words\n'))
alt.attach(MIMEText('<p>html words</p>\n', 'html'))
m.attach(alt)
inner = MIMEMultipart()
inner.attach(attach('deep.bin', 5000))
m.attach(inner)
save('nested.m', m)

enc = MIMEMultipart()
enc['Subject'] = 'forwarded'
enc.attach(attach('fwd.bin', 1234))
m = MIMEMultipart()
m.attach(MIMEText('See the forwarded mail.\n'))
m.attach(MIMEMessage(enc))
save('rfc822.m', m)

d = MIMEMultipart('digest')
for i in range(3):
    one = MIMEMultipart()
    one.attach(attach('dig%d.bin' % i, 100 + i))
    d.attach(MIMEMessage(one))
save('digest.m', d)

m = MIMEMultipart()
qp = charset.Charset('utf-8'); qp.body_encoding = charset.QP
t = MIMEText('', 'plain', qp); t.set_payload('caf\u00e9 = long line ' + 'x' * 100 + '\n', qp)
t.add_header('Content-Disposition', 'attachment', filename='qp.txt')
m.attach(t)
b = MIMEText('line one\nline two\n', 'plain', 'utf-8')
b.add_header('Content-Disposition', 'attachment', filename='b64.txt')
b['Content-MD5'] = md5(b'line one\nline two\n')
m.attach(b)
save('texts.m', m)

m = MIMEMultipart()
m.attach(attach('bad.bin', 999, good=False))
save('badmd5.m', m)

# A message/partial series made by hand from a whole message that Python wrote.
whole = MIMEMultipart()
whole['Subject'] = 'split'
whole.attach(MIMEText('Split description.\n'))
whole.attach(attach('split.bin', 30000))
text = whole.as_string()
head, body = text.split('\n\n', 1)
lines = (head + '\n\n' + body).splitlines(True)
n = 3
per = len(lines) // n + 1
for i in range(n):
    chunk = ''.join(lines[i * per:(i + 1) * per])
    head = ('Subject: split (%d/%d)\nMessage-ID: <seg%d@host>\n'
            'Content-Type: message/partial; id="series@host"; number=%d; total=%d\n'
            % (i + 1, n, i, i + 1, n))
    with open('part%d.m' % (i + 1), 'w', newline='\n') as f:
        f.write(head + '\n' + chunk)
)PY";

// Must stay the same formula as data() in the Python script, since the tests rebuild the expected
// payloads here instead of storing them. The bytes start 3, 10, 17, reach 255 at i = 36 and wrap
// to 6 at i = 37. As 7 is odd, a run of 256 bytes holds every byte value once, zero and both
// line-end bytes included.
std::string data(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 7 + 3) % 256);
    return s;
}

// GoogleTest builds a new fixture object for each test, so the script runs again per test and no
// sandbox carries over from one test to the next.
class ParvelPeer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can
        // count on the messages being in IN.
        if (!ovtest::have_program("python3")) GTEST_SKIP() << "python3 not installed";
        sb.write("py/writer.py", kWriter);
        // The script opens its output files by bare name, so it has to run with py as its current
        // folder.
        ASSERT_EQ(ovtest::run_host("python3 writer.py", sb.host("py")), 0);
        // The script shares the folder with the messages it wrote and is left out. The rest goes
        // to IN, which the command lines name as C:\IN.
        for (const auto &f : sb.list("py"))
            if (f != "writer.py") sb.write("IN/" + f, sb.read("py/" + f));
    }
    Sandbox sb;
};

TEST_F(ParvelPeer, PythonMessagesDecode) {
    struct Case {
        const char *input;
        // Compared byte for byte. The texts.m entries expect CRLF where Python had LF, while the
        // binary payloads must keep a lone LF: data() has one as its second byte.
        std::vector<std::pair<std::string, std::string>> files;  // name, exact contents
        std::vector<std::pair<std::string, std::string>> descs;  // description file, text it holds
        // Null means the run must leave err empty; otherwise err has to contain this text.
        const char *box;
        // Entries that leave this out expect 0. badmd5.m expects 1 and still wants its file whole:
        // its Content-MD5 is the digest of the single byte "x", so it cannot match data(999).
        int status = 0;
    } cases[] = {
        {"mixed.m",
         {{"data.bin", data(70000)}, {"pic.gif", "GIF89a" + data(3000)}},
         {{"data.dsc", "About the files."}},
         nullptr},
        // The alternative's texts are dropped when it ends: no file of it took them.
        {"nested.m", {{"deep.bin", data(5000)}}, {}, nullptr},
        {"rfc822.m", {{"fwd.bin", data(1234)}}, {{"fwd.dsc", "See the forwarded mail."}}, nullptr},
        {"digest.m", {{"dig0.bin", data(100)}, {"dig1.bin", data(101)}, {"dig2.bin", data(102)}}, {}, nullptr},
        {"texts.m",
         {{"qp.txt", "caf\xc3\xa9 = long line " + std::string(100, 'x') + "\r\n"},
          {"b64.txt", "line one\r\nline two\r\n"}},
         {},
         nullptr},
        {"badmd5.m", {{"bad.bin", data(999)}}, {}, "The file bad.bin was corrupted in transit.", 1},
    };
    for (const auto &c : cases) {
        auto r = parvel(sb, std::string("C:\\IN\\") + c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        // Gathers every name the case expects, so that the listing check below also fails on a
        // file nobody asked for.
        std::vector<std::string> names;
        for (const auto &f : c.files) {
            names.push_back(f.first);
            EXPECT_EQ(sb.read("OUT/" + f.first), f.second) << c.input << ": " << f.first;
        }
        for (const auto &d : c.descs) {
            names.push_back(d.first);
            EXPECT_NE(sb.read("OUT/" + d.first).find(d.second), std::string::npos) << c.input << ": " << d.first;
        }
        // The description names were added after the file names, while the listing is compared in
        // order. For mixed.m, data.bin, pic.gif, data.dsc becomes data.bin, data.dsc, pic.gif.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(sb.list("OUT"), names) << c.input;
        if (c.box)
            EXPECT_NE(r.err.find(c.box), std::string::npos) << c.input << r.err;
        else
            EXPECT_EQ(r.err, "") << c.input;
        // The cases share one sandbox. Without this, the files of mixed.m would still be listed
        // when nested.m is checked.
        std::filesystem::remove_all(sb.host("OUT"));
    }
}

// The payload spans all three parts: 30000 bytes make 527 base64 lines at 57 bytes a line, and the
// script cuts the message into three nearly equal groups of lines. A part missing or joined out of
// order would therefore change split.bin.
TEST_F(ParvelPeer, PartialSeriesInAnyOrder) {
    // Each inner list is one scenario and each string in it the command line of one run, which may
    // name several parts.
    const std::vector<std::vector<std::string>> runs_list = {
        {"C:\\IN\\part2.m C:\\IN\\part3.m C:\\IN\\part1.m"},        // one run
        {"C:\\IN\\part3.m", "C:\\IN\\part1.m", "C:\\IN\\part2.m"},  // three runs
        {"C:\\IN\\part2.m", "C:\\IN\\part1.m C:\\IN\\part3.m"},     // two runs
    };
    for (const auto &runs : runs_list) {
        for (size_t i = 0; i < runs.size(); i++) {
            auto r = parvel(sb, runs[i]);
            EXPECT_EQ(r.err, "") << runs[i];
            // The file must appear with the last run and not before. For three runs the expected
            // values are false, false, true. The empty err above means that an incomplete series
            // raises no message either.
            EXPECT_EQ(sb.exists("OUT/split.bin"), i + 1 == runs.size()) << runs[i];
        }
        EXPECT_EQ(sb.read("OUT/split.bin"), data(30000));
        EXPECT_NE(sb.read("OUT/split.dsc").find("Split description."), std::string::npos);
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << "parts directory left behind";
        // The next scenario expects split.bin to be absent after its first runs, so the old one
        // has to go.
        std::filesystem::remove_all(sb.host("OUT"));
    }
}

// The files in C:\ENC that mime makes of payload (as round.bin), with the segment line given.
std::vector<std::string> encoded(const Sandbox &sb, const std::string &payload, const std::string &segment) {
    sb.write("SRC/round.bin", payload);
    std::filesystem::create_directories(sb.host("ENC"));
    // The arguments are joined with one option to a line, so segment must be empty or end in a
    // line break; otherwise it would run into -o.
    auto e = sb.run_module(
        "mime",
        ovtest::module_path("mime.exe") + "\n-s <No Subject>\n" + segment + "-o C:\\ENC\\round.m\nC:\\SRC\\round.bin\n",
        "", 1);
    // An ASSERT cannot be used in a function that returns a value, so a failed encoding still
    // returns a listing. The callers check that list before they rely on it.
    EXPECT_EQ(e.status, 0) << e.err;
    return sb.list("ENC");
}

// Our own encoder, when it is built: what mime writes, parvel reads back, whole or in segments.
TEST(ParvelRoundTrip, MimeToParvel) {
    if (!std::filesystem::exists(ovtest::bin_dir() / "mime")) GTEST_SKIP() << "mime not built";
    for (const char *segment : {"", "-m20000\n"}) {
        // A new sandbox per pass keeps the unsegmented message out of the ENC listing of the
        // segmented pass.
        Sandbox sb;
        const std::string payload = ovtest::random_bytes(70000, 5);
        std::string args;
        // All names go into one command line, so a segmented series is joined within a single run.
        for (const auto &f : encoded(sb, payload, segment)) args += "C:\\ENC\\" + f + " ";
        ASSERT_FALSE(args.empty());
        auto r = parvel(sb, args);
        EXPECT_EQ(sb.read("OUT/round.bin"), payload) << segment << r.out << r.err;
        // The word comes from the message that the badmd5.m case expects, so a checksum mismatch
        // would show here.
        EXPECT_EQ(r.err.find("corrupted"), std::string::npos);
        EXPECT_TRUE(sb.list("TMP/parts").empty());
    }
}

// A long series decodes in one run: 2 MB at the 64K preset makes 42 segments, all of which the
// shell's Quick Find names in one command line.
TEST(ParvelRoundTrip, LongSeriesInOneRun) {
    if (!std::filesystem::exists(ovtest::bin_dir() / "mime")) GTEST_SKIP() << "mime not built";
    Sandbox sb;
    const std::string payload = ovtest::random_bytes(2000000, 7);
    std::vector<std::string> files = encoded(sb, payload, "-m65536\n");
    // Stops the test if the segment count changes, because the length of the command line built
    // from these names is what is being tried.
    ASSERT_EQ(files.size(), 42u);
    std::string args;
    for (const auto &f : files) args += "C:\\ENC\\" + f + " ";
    auto r = parvel(sb, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read("OUT/round.bin"), payload);
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

// A series the encoder wrote, handed over one file a run, last file first: nothing is decoded
// until the last segment arrives, then the file is whole and the parts folder is gone.
TEST(ParvelRoundTrip, MimeSeriesOverSeparateRuns) {
    if (!std::filesystem::exists(ovtest::bin_dir() / "mime")) GTEST_SKIP() << "mime not built";
    // One sandbox serves all the runs, since the segments already read have to last from one run
    // to the next.
    Sandbox sb;
    const std::string payload = ovtest::random_bytes(70000, 6);
    std::vector<std::string> files = encoded(sb, payload, "-m20000\n");
    // With three or more segments, at least one run neither starts the series nor completes it.
    ASSERT_GE(files.size(), 3u);
    // Counts down with an unsigned index: the test comes before the decrement, so four files give
    // 3, 2, 1, 0 and the loop ends without wrapping.
    for (size_t i = files.size(); i-- > 0;) {
        EXPECT_FALSE(sb.exists("OUT/round.bin")) << "decoded before " << files[i];
        auto r = parvel(sb, "C:\\ENC\\" + files[i]);
        // A run that leaves the series incomplete still has to report success.
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(sb.read("OUT/round.bin"), payload);
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

}  // namespace
