#include "mimelib/part.h"

#include "mimelib_test.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

part *reader(const std::string &bytes, const std::vector<std::string> &boundaries = {}) {
    part *p = part_init(mimetest::stream_of(bytes));
    for (const auto &b : boundaries) EXPECT_EQ(part_addboundary(p, b.c_str()), 0);
    return p;
}

// The bytes up to the end of the current part.
std::string body(part *p) {
    std::string s;
    for (int c; (c = part_getc(p)) != -1;) s += static_cast<char>(c);
    return s;
}

TEST(Part, PlainBytesThenEnd) {
    part *p = reader("ab\xff");
    EXPECT_EQ(part_getc(p), 'a');
    EXPECT_EQ(part_getc(p), 'b');
    EXPECT_EQ(part_getc(p), 255);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(part_getc(p), -1);
    part_close(p);
}

// One level: what the body parts read, and what each delimiter answers.
TEST(Part, DelimitersOfOneLevel) {
    const struct {
        const char *input;
        std::vector<std::string> parts;  // body of each part, in order
        std::vector<int> answers;        // part_readboundary after each part
        int depth_after;
    } cases[] = {
        {"one\n--xyz\ntwo\n", {"one", "two\n"}, {0, 1}, 1},  // end of input: still 1 at innermost
        {"one\n--xyz--\nafter\n", {"one"}, {1}, 0},
        {"one\n--xyzabc\ntwo", {"one", "two"}, {0, 1}, 1},  // prefix test
        {"one\n--xyz  \ntwo", {"one", "two"}, {0, 1}, 1},
        {"one\n--xy\ntwo", {"one\n--xy\ntwo"}, {1}, 1},  // too short: no delimiter
        {"one\n-xyz\ntwo", {"one\n-xyz\ntwo"}, {1}, 1},
        {"one\n--XYZ\ntwo", {"one\n--XYZ\ntwo"}, {1}, 1},  // case matters
        {"--xyz\ntwo", {"--xyz\ntwo"}, {1}, 1},            // no line feed before it
        {"a\n--xyz\n--xyz\nb", {"a", "", "b"}, {0, 0, 1}, 1},
        {"a\n--xyz", {"a"}, {0}, 1},  // delimiter is the last line, no LF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        part *p = reader(c.input, {"xyz"});
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(body(p), c.parts[i]);
            EXPECT_EQ(part_readboundary(p), c.answers[i]);
        }
        EXPECT_EQ(part_depth(p), c.depth_after);
        part_close(p);
    }
}

TEST(Part, CloseDelimiterThenOuterText) {
    part *p = reader("one\n--xyz--\nafter\n", {"xyz"});
    EXPECT_EQ(body(p), "one");
    EXPECT_EQ(part_readboundary(p), 1);
    EXPECT_EQ(part_depth(p), 0);
    EXPECT_EQ(body(p), "after\n");
    part_close(p);
}

TEST(Part, UngetcMakesLeadingDelimiterCount) {
    part *p = reader("--xyz\nfirst\n--xyz--\n", {"xyz"});
    part_ungetc('\n', p);
    EXPECT_EQ(body(p), "");
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "first");
    EXPECT_EQ(part_readboundary(p), 1);
    part_close(p);
}

TEST(Part, OuterDelimiterEndsInnerLevel) {
    part *p = reader("a\n--in\nb\n--out\nc\n--out--\n", {"out", "in"});
    EXPECT_EQ(body(p), "a");
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "b");
    EXPECT_EQ(part_readboundary(p), 1);  // inner level ends, line left for the outer
    EXPECT_EQ(part_depth(p), 1);
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "c");
    EXPECT_EQ(part_readboundary(p), 1);
    EXPECT_EQ(part_depth(p), 0);
    part_close(p);
}

// An outer boundary that begins an inner one ("ab" and "abc") is matched first: the line ends the
// inner level, as a delimiter of the outer one.
TEST(Part, OuterBoundaryWinsOverInnerWithSameBeginning) {
    part *p = reader("x\n--abc\ny\n", {"ab", "abc"});
    EXPECT_EQ(body(p), "x");
    EXPECT_EQ(part_readboundary(p), 1);
    EXPECT_EQ(part_depth(p), 1);
    part_close(p);
}

TEST(Part, EndOfInputEndsEveryLevel) {
    part *p = reader("a\n--l2\nb\n--l2\nc", {"l0", "l1", "l2"});
    EXPECT_EQ(body(p), "a");
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "b");
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "c");
    for (int level = 0; level < 3; ++level) EXPECT_EQ(part_readboundary(p), 1);
    EXPECT_EQ(part_getc(p), -1);
    part_close(p);
}

// A delimiter line placed at every offset around the buffer's end, for a short and the longest
// boundary, at one level and from an inner level: always recognised, the bytes around it intact.
TEST(Part, DelimiterAcrossBufferEdge) {
    for (const std::string &b : {std::string("b"), std::string(70, 'q'), std::string("=_Part_17")}) {
        for (size_t pad = 900; pad < 1130; ++pad) {
            SCOPED_TRACE(testing::Message() << "boundary " << b.size() << " pad " << pad);
            std::string head = ovtest::random_bytes(pad, static_cast<unsigned>(pad));
            for (auto &ch : head)
                if (ch == '\n') ch = 'n';  // keep the only line feed the one before the delimiter
            std::string input = head + "\n--" + b + "\r\ntail\n";
            part *p = reader(input, {b});
            ASSERT_EQ(body(p), head);
            EXPECT_EQ(part_readboundary(p), 0);
            EXPECT_EQ(body(p), "tail\n");
            part_close(p);
            // The same line met inside an inner level: it ends the inner level untouched.
            p = reader(input, {b, "inner"});
            ASSERT_EQ(body(p), head);
            EXPECT_EQ(part_readboundary(p), 1);
            EXPECT_EQ(part_readboundary(p), 0);
            EXPECT_EQ(body(p), "tail\n");
            part_close(p);
        }
    }
}

// Many short lines and delimiters, read with line reads of odd sizes: the same parts.
TEST(Part, LineReadsAcrossBufferEdges) {
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + " --bnd\n";
    std::string input = lines + "--bnd\nsecond\n--bnd--\nepilogue\n";
    // The line feed before the delimiter belongs to it.
    std::string first = lines.substr(0, lines.size() - 1);
    for (int n : {2, 3, 7, 64, 1023, 5000}) {
        SCOPED_TRACE(n);
        part *p = reader(input, {"bnd"});
        std::string got;
        std::vector<char> line(static_cast<size_t>(n));
        while (part_gets(line.data(), n, p)) got += line.data();
        EXPECT_EQ(got, first);
        EXPECT_EQ(part_readboundary(p), 0);
        EXPECT_EQ(body(p), "second");
        EXPECT_EQ(part_readboundary(p), 1);
        EXPECT_EQ(body(p), "epilogue\n");
        part_close(p);
    }
}

TEST(Part, GetsLimits) {
    part *p = reader("abcdef\nxyz");
    char buf[8] = "unused";
    EXPECT_EQ(part_gets(buf, 1, p), nullptr);
    EXPECT_EQ(part_gets(buf, 0, p), nullptr);
    EXPECT_STREQ(part_gets(buf, 4, p), "abc");
    EXPECT_STREQ(part_gets(buf, 8, p), "def\n");
    EXPECT_STREQ(part_gets(buf, 8, p), "xyz");
    EXPECT_EQ(part_gets(buf, 8, p), nullptr);
    part_close(p);
}

TEST(Part, UngetsGrowsBufferToExactSize) {
    std::string input = ovtest::random_bytes(2000, 5);
    part *p = reader(input);
    int first = part_getc(p);
    EXPECT_EQ(first, static_cast<unsigned char>(input[0]));
    int unread = p->cnt;
    std::string text(200, 'T');
    part_ungets(text.c_str(), p);
    EXPECT_EQ(p->buf_alloc, unread + 200 + 1);
    std::string got;
    for (int c; (c = part_getc(p)) != -1;) got += static_cast<char>(c);
    EXPECT_EQ(got, text + input.substr(1));
    part_close(p);
}

TEST(Part, PushBackAtStartAndAtEnd) {
    part *p = reader("");
    part_ungets("Content-Type: x\n", p);  // before anything was read
    part_ungetc('>', p);
    EXPECT_EQ(body(p), ">Content-Type: x\n");
    part_ungetc('!', p);  // after the end of input
    EXPECT_EQ(body(p), "!");
    part_close(p);
}

TEST(Part, UngetcClearsPendingBoundary) {
    part *p = reader("a\n--xyz\nb", {"xyz"});
    EXPECT_EQ(body(p), "a");
    part_ungetc('a', p);
    EXPECT_EQ(part_getc(p), 'a');
    EXPECT_EQ(part_getc(p), -1);  // the delimiter is found again
    part_close(p);
}

// A huge push-back cannot overflow the 16-bit buffer size: what does not fit is dropped.
TEST(Part, UngetsBeyondSixteenBits) {
    part *p = reader("rest");
    std::string text(100000, 'x');
    part_ungets(text.c_str(), p);
    EXPECT_GT(p->buf_alloc, 0);
    EXPECT_EQ(body(p), std::string(INT16_MAX - 1, 'x') + "rest");
    part_close(p);
}

TEST(Part, LongBoundaryIsCut) {
    std::string b(100, 'L');
    part *p = reader("a\n--" + std::string(70, 'L') + "different\nb\n", {b});
    EXPECT_EQ(p->boundary_length[0], 70);
    EXPECT_EQ(body(p), "a");
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "b\n");
    part_close(p);
}

// 100,000 nested levels asked for: the depth stops at its limit and memory stays small.
TEST(Part, NestingDepthIsBounded) {
    part *p = reader("x\n--b5\ny");
    int opened = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string b = "b" + std::to_string(i);
        if (part_addboundary(p, b.c_str()) == 0) ++opened;
    }
    EXPECT_EQ(opened, PART_MAX_DEPTH);
    EXPECT_EQ(part_depth(p), PART_MAX_DEPTH);
    EXPECT_LE(p->boundary_alloc, PART_MAX_DEPTH + PART_BOUNDARY_STEP);
    EXPECT_EQ(body(p), "x");
    // The outer level b5 stopped it: every level inside closes without consuming.
    for (int i = PART_MAX_DEPTH - 1; i > 5; --i) EXPECT_EQ(part_readboundary(p), 1);
    EXPECT_EQ(part_depth(p), 6);
    EXPECT_EQ(part_readboundary(p), 0);
    EXPECT_EQ(body(p), "y");
    part_close(p);
}

// Binary garbage with delimiters sprinkled in, read the way a multipart walker reads: it ends.
TEST(Part, GarbageEnds) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::string input = ovtest::random_bytes(20000, seed);
        for (size_t i = 0; i + 8 < input.size(); i += 97 + seed) input.replace(i, 6, seed % 2 ? "\n--a\n" : "\n--a--");
        part *p = reader(input, {"a", "", "ab"});
        size_t steps = 0;
        for (;;) {
            body(p);
            int r = part_readboundary(p);
            if (part_depth(p) == 0 || (r == 1 && p->cnt == 0)) break;
            ASSERT_LT(++steps, input.size());
        }
        part_close(p);
    }
}

}  // namespace
