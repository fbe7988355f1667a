// Header blocks and field parsers, run on in-memory messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/parvel/parvel.h"

namespace {

// A part reader over a copy of text; part_close closes the memory stream.
part *reader(const std::string &text) {
    // Each text is kept for the life of the process because fmemopen reads from the buffer it is
    // given and makes no copy.
    static std::vector<std::string> keep;
    keep.push_back(text);
    FILE *f = fmemopen(keep.back().data(), keep.back().size(), "r");
    return part_init(f);
}

// Called after ParseHeaders, this shows exactly where the body starts, including lines that the
// header parser read and handed back.
std::string rest(part *p) {
    std::string s;
    int c;
    while ((c = part_getc(p)) != -1) s += static_cast<char>(c);
    return s;
}

std::string field(const char *value) {
    if (value == nullptr) return "<none>";
    const char *nl = strchr(value, '\n');
    return nl ? std::string(value, nl) : std::string(value);
}

struct Parsed {
    std::string subject, type, disposition, md5, body;
    int encoding;
};

// The fields are copied into strings before the body is read and the reader closed, so the result
// holds none of the pointers that ParseHeaders set.
Parsed parse(const std::string &message) {
    part *p = reader(message);
    char *subject, *type, *disp, *md5;
    Parsed r;
    ParseHeaders(p, &subject, &type, &r.encoding, &disp, &md5);
    r.subject = field(subject);
    r.type = field(type);
    r.disposition = field(disp);
    r.md5 = field(md5);
    r.body = rest(p);
    part_close(p);
    return r;
}

// A blank line ends the block and is consumed, while a line that is no header ends it and stays in
// the body: "Subject: x\nnot a header line\n" leaves the second line to read. A blank before the
// colon makes a line no header. Of two Content-Type fields the later one wins.
TEST(ParvelHeader, FieldsAndBodyStart) {
    struct Case {
        const char *message, *subject, *type, *body;
        int encoding;
    } cases[] = {
        {"\nSubject: x\n", "<none>", "<none>", "Subject: x\n", enc_none},  // empty first line
        {"From someone Mon\nSubject: s\n\nb", "<none>", "<none>", "From someone Mon\nSubject: s\n\nb", enc_none},
        {"Subject: hi\ncontent-TYPE: text/plain\n\nbody\n", "hi", "text/plain", "body\n", enc_none},
        {"Content-Type: a/b\nContent-Type: c/d\n\n", "<none>", "c/d", "", enc_none},
        {"Subject : x\nmore\n", "<none>", "<none>", "Subject : x\nmore\n", enc_none},
        {"Subject: x\nnot a header line\n", "x", "<none>", "not a header line\n", enc_none},
        {"Subject:   (a comment) real\n\n", "real", "<none>", "", enc_none},
        {"Content-Transfer-Encoding: BASE64 (yes)\n\n", "<none>", "<none>", "", enc_base64},
        {"Content-Transfer-Encoding: quoted-printable\n\n", "<none>", "<none>", "", enc_qp},
        {"Content-Transfer-Encoding:\n 8bit\n\n", "<none>", "<none>", "", enc_none},
        {"Subject: folded\n  continued\nX: y\n\nz", "folded", "<none>", "z", enc_none},
        {"Subject: eof", "eof", "<none>", "", enc_none},
        {"Content-Transfer-Encoding: base64", "<none>", "<none>", "", enc_base64},  // cut-off last line
    };
    for (const auto &c : cases) {
        Parsed r = parse(c.message);
        EXPECT_EQ(r.subject, c.subject) << c.message;
        EXPECT_EQ(r.type, c.type) << c.message;
        EXPECT_EQ(r.body, c.body) << c.message;
        EXPECT_EQ(r.encoding, c.encoding) << c.message;
    }
}

// A short field follows the long one, so the test also fails if the tail of a long line is taken
// for a new line or for the start of the body.
TEST(ParvelHeader, LongLinesStayWhole) {
    for (size_t n : {1500u, 100000u}) {
        std::string name(n, 'a');
        Parsed r = parse("Subject: " + name + "\nContent-Type: text/x\n  ; name=\"f\"\n\nbody");
        EXPECT_EQ(r.subject, name);
        EXPECT_EQ(r.type, "text/x");
        EXPECT_EQ(r.body, "body");
    }
}

TEST(ParvelHeader, OversizedBlockIsCutNotGrownForever) {
    // Ten megabytes of header: the block keeps its limit, the body still starts after it.
    std::string big = "Content-Type: text/plain\n";
    // Each filler line has 101 bytes, about 10 MB in all. Content-Type stands before them so that
    // it falls within the part of the block that is kept.
    for (int i = 0; i < 100000; i++) big += "X-Filler: " + std::string(90, 'f') + "\n";
    big += "\nthe body\n";
    Parsed r = parse(big);
    EXPECT_EQ(r.type, "text/plain");
    EXPECT_EQ(r.body, "the body\n");
}

// The pointer is moved to the next word, or set to null when the field ends first. A line feed
// followed by a blank is a fold and is skipped; one followed by text ends the field, even inside
// an open comment. Comments nest, and a backslash keeps a parenthesis from counting.
TEST(ParvelHeader, SkipWhitespace) {
    struct Case {
        const char *text, *result;
    } cases[] = {
        {"  word", "word"},
        {"(c) (nested (deeper) \\) x) word", "word"},
        {"\n continued", "continued"},
        {"\nNext: field", nullptr},
        {"(never closed", nullptr},
        {"(ends\nNext: field)", nullptr},
        {"   ", nullptr},
    };
    for (const auto &c : cases) {
        std::string copy = c.text;
        char *p = copy.data();
        SkipWhitespace(&p);
        if (c.result == nullptr)
            EXPECT_EQ(p, nullptr) << c.text;
        else
            EXPECT_STREQ(p, c.result) << c.text;
    }
}

// A null list means there was no semicolon, while "text/plain;" gives a list that is present but
// empty. A semicolon inside quotes does not split an entry, and an unclosed quote or comment runs
// to the end of the field.
TEST(ParvelHeader, ContentTypeAndParameters) {
    struct Case {
        const char *value, *type;
        std::vector<std::string> params;  // {"<null>"} for no list
    } cases[] = {
        {"text/plain\n", "text/plain", {"<null>"}},
        {"Text / Plain (comment)\n", "Text/Plain", {"<null>"}},
        {"text/plain;\n", "text/plain", {}},
        {"multipart/mixed; boundary=\"a b;c\"; x=1\n", "multipart/mixed", {"boundary=\"a b;c\"", "x=1"}},
        {"a/b;\n\tname=f (comment) ; y=2\n", "a/b", {"name=f", "y=2"}},
        {"a/b; name=f (unclosed\n", "a/b", {"name=f"}},
        {"a/b; q=\"never closed\n", "a/b", {"q=\"never closed"}},
    };
    for (const auto &c : cases) {
        std::string copy = c.value;
        char *type = copy.data();
        char **params = ParseContent(&type);
        EXPECT_STREQ(type, c.type) << c.value;
        std::vector<std::string> got;
        if (params == nullptr)
            got.push_back("<null>");
        else
            for (char **e = params; *e; e++) {
                std::string entry = *e;  // comments become blanks; trailing ones do not matter
                // For an entry of blanks alone, find_last_not_of returns npos, and npos + 1 wraps
                // to 0, so the whole string is erased.
                entry.erase(entry.find_last_not_of(' ') + 1);
                got.push_back(entry);
            }
        EXPECT_EQ(got, c.params) << c.value;
    }
}

// The key must equal the whole parameter name: "name" skips the earlier "filename=wrong" and finds
// NAME, whatever its case and the blanks around "=". Backslashes are removed from the quoted
// value. A quote left open gives null, not the text read so far.
TEST(ParvelHeader, GetParam) {
    std::string value =
        "x/y; filename=wrong; NAME = \"a \\\"q\\\" b\"; boundary=" + std::string(250, 'b') + "; open=\"x; empty=\n";
    char *type = value.data();
    char **params = ParseContent(&type);
    struct Case {
        const char *key;
        std::string result;
    } cases[] = {
        {"name", "a \"q\" b"}, {"boundary", std::string(250, 'b')}, {"open", "<none>"}, {"empty", "<none>"},
        {"missing", "<none>"},
    };
    for (const auto &c : cases) {
        char *v = getParam(params, c.key);
        EXPECT_EQ(v ? std::string(v) : "<none>", c.result) << c.key;
    }
    // ParseContent returns null for a value without a semicolon, so getParam has to accept that.
    EXPECT_EQ(getParam(nullptr, "name"), nullptr);
}

// An unquoted name ends at a blank, a parenthesis or a semicolon. Text inside quotes or comments
// is passed over, so a "filename=no" there does not count. The search goes on into a folded line
// but stops at the next field, which is why the Content-Type case gives null.
TEST(ParvelHeader, DispositionFilename) {
    struct Case {
        const char *value, *result;
    } cases[] = {
        {"attachment; filename=a.zip next\n", "a.zip"},
        {"attachment; filename=a.zip(c)\n", "a.zip"},
        {"attachment; filename=a.zip;x=1\n", "a.zip"},
        {"attachment; FileName = \"my file.txt\"\n", "my file.txt"},
        {"attachment; x=\"; filename=no\"; filename=yes\n", "yes"},
        {"attachment (; filename=no); filename=yes\n", "yes"},
        {"attachment; filenamex=no\n", nullptr},
        {"attachment\nContent-Type: a/b; filename=no\n", nullptr},
        {"attachment;\n filename=folded\n", "folded"},
        {"attachment; filename=\"unclosed\n", nullptr},
        {"inline", nullptr},
    };
    for (const auto &c : cases) {
        std::string copy = c.value;
        char *v = getDispositionFilename(copy.data());
        if (c.result == nullptr)
            EXPECT_EQ(v, nullptr) << c.value;
        else
            EXPECT_STREQ(v, c.result) << c.value;
    }
    EXPECT_EQ(getDispositionFilename(nullptr), nullptr);
}

}  // namespace
