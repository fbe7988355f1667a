/*
 * Runs the base64 encoder and the MD5 helpers over temporary streams and compares the results with
 * fixed tables and with coreutils base64. The budget tests pin how the encoder's answer steers its
 * caller: 1 asks for another call on the same streams, while 0 or a larger number says the input
 * is finished. The block test joins both halves, with one MD5 context following the input through
 * repeated calls.
 */
#include "mimelib/codes.h"

#include "mimelib_test.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

using mimetest::contents;
using mimetest::stream_of;

namespace {

// A full line is 54 input bytes as 72 characters plus a newline, so 73 against the budget. An
// answer of 1 cannot be mistaken for a count, since the shortest non-empty output is 5 characters.
struct Budget {
    size_t input;    // bytes
    int32_t limit;   // to64 budget
    int result;      // what to64 answers
    size_t written;  // characters it wrote
};

TEST(Codes, BudgetRules) {
    // A limit of 0 sets no bound: 55 bytes give 73 + 5 = 78. Other limits are cut to whole lines,
    // so 145 allows one line and 72 or -5 none.
    const Budget cases[] = {
        {0, 0, 0, 0},        {1, 0, 5, 5},       {2, 0, 5, 5},       {3, 0, 5, 5},      {54, 0, 73, 73},
        {55, 0, 78, 78},     {1000, 72, 1, 0},   {1000, -5, 1, 0},   {1000, 73, 1, 73}, {1000, 145, 1, 73},
        {1000, 146, 1, 146}, {10, 1000, 17, 17}, {108, 146, 1, 146},  // budget and input end together: still 1
        {109, 146, 1, 146},
    };
    for (const Budget &c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " limit " << c.limit);
        FILE *in = stream_of(ovtest::random_bytes(c.input, 7));
        FILE *out = tmpfile();
        EXPECT_EQ(to64(in, out, c.limit), c.result);
        std::string text = contents(out);
        EXPECT_EQ(text.size(), c.written);
        // Full lines only, except a short last one; never an empty line.
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            ASSERT_NE(nl, std::string::npos);
            EXPECT_GT(nl - pos, 0u);
            EXPECT_LE(nl - pos, 72u);
            if (nl + 1 < text.size()) {
                EXPECT_EQ(nl - pos, 72u);
            }
            pos = nl + 1;
        }
        fclose(in);
        fclose(out);
    }
}

// The first call writes two lines, 2 * 73 = 146, and answers 1 although no input is left; the call
// after it answers 0 and adds nothing.
TEST(Codes, BudgetUsedUpAsInputEnds) {
    FILE *in = stream_of(std::string(108, 'x'));
    FILE *out = tmpfile();
    EXPECT_EQ(to64(in, out, 146), 1);
    EXPECT_EQ(to64(in, out, 0), 0);
    EXPECT_EQ(contents(out).size(), 146u);
    fclose(in);
    fclose(out);
}

// One, two and three bytes give two, one and no padding characters. FF FE FD splits into the
// six-bit values 63, 63, 59 and 61, written as /, /, 7 and 9.
TEST(Codes, PaddingAndAlphabet) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"M", "TQ==\n"},
        {"Ma", "TWE=\n"},
        {"Man", "TWFu\n"},
        {"\xff\xfe\xfd", "//79\n"},
        {std::string(1, '\0'), "AA==\n"},
    };
    for (const auto &c : cases) {
        FILE *in = stream_of(c.in);
        FILE *out = tmpfile();
        to64(in, out, 0);
        EXPECT_EQ(contents(out), c.out);
        fclose(in);
        fclose(out);
    }
}

// What coreutils base64 writes with 72-character lines is what to64 writes.
TEST(Codes, MatchesCoreutils) {
    if (!ovtest::have_program("base64")) GTEST_SKIP() << "base64 not installed";
    ovtest::Sandbox sb;
    // 185 full lines take 9990 of the 10000 bytes; the last 10 make a short line padded with ==.
    std::string data = ovtest::random_bytes(10000, 3);
    sb.write("in.bin", data);
    std::string expect;
    ASSERT_EQ(ovtest::run_host("base64 -w 72 in.bin", sb.c(), &expect), 0);
    FILE *in = stream_of(data);
    FILE *out = tmpfile();
    to64(in, out, 0);
    EXPECT_EQ(contents(out), expect);
    fclose(in);
    fclose(out);
}

// Inputs and budgets around the encoder's block of 512 lines (27,648 bytes): one budget after
// another, the lines are those coreutils base64 writes, each call writes its budget's whole lines,
// and the digest taken on the way is that of the input (Python's hashlib over random_bytes(size,
// size)).
TEST(Codes, LinesAndDigestAcrossBlocks) {
    if (!ovtest::have_program("base64")) GTEST_SKIP() << "base64 not installed";
    const size_t block = 512 * 54;
    const struct {
        size_t size;
        const char *md5;
    } inputs[] = {
        {block - 1, "qzWAMAwyuFjqjUjUcVkYDw=="}, {block, "lJC7tZpLAldf3P4goceupA=="},
        {block + 1, "DR3jRIYZtqVYtm8KJunwQA=="}, {block + 54, "RF7sX5ffUaYHrV84/9hByw=="},
        {2 * block, "DOi+jQcmWblgHXK+ZwvCkA=="}, {2 * block + 55, "Uf8SmmLeRA7Ni40wkEjzhA=="},
    };
    // 512 * 73 - 1 = 37375 holds only 511 lines, one short of a block. A budget here must be 0 or
    // at least 73, since a smaller one writes nothing and answers 1, and the loop below would not
    // end.
    const int32_t budgets[] = {0, 146, 512 * 73 - 1, 512 * 73, 513 * 73, 1024 * 73 + 72};
    ovtest::Sandbox sb;
    for (const auto &[size, want_text] : inputs) {
        std::string data = ovtest::random_bytes(size, static_cast<unsigned>(size));
        sb.write("in.bin", data);
        std::string expect;
        ASSERT_EQ(ovtest::run_host("base64 -w 72 in.bin", sb.c(), &expect), 0);
        for (int32_t budget : budgets) {
            SCOPED_TRACE(testing::Message() << "input " << size << " budget " << budget);
            FILE *in = stream_of(data);
            FILE *out = tmpfile();
            // Set up once per budget, outside the loop, because the digest has to cover the input
            // of all the calls together.
            MD5_CTX ctx;
            MD5Init(&ctx);
            size_t before = 0;
            int r;
            do {
                r = to64_digest(in, out, budget, &ctx);
                size_t now = contents(out).size();
                // With a budget of 37375, an answer of 1 means 37375 / 73 * 73 = 37303 characters
                // more; another answer is itself the count.
                EXPECT_EQ(now - before, r == 1 ? static_cast<size_t>(budget / 73 * 73) : static_cast<size_t>(r));
                before = now;
            } while (r == 1);
            EXPECT_EQ(contents(out), expect);
            char *text = md5contextTo64(&ctx);
            EXPECT_STREQ(text, want_text);
            free(text);
            fclose(in);
            fclose(out);
        }
    }
}

// Digests of RFC 1321's test suite and one of many 64-byte blocks (Python's hashlib), in base64.
TEST(Codes, Md5Digest) {
    const struct {
        std::string in, md5;
    } cases[] = {
        {"", "1B2M2Y8AsgTpgAmY7PhCfg=="},
        {"a", "DMF1ucDxtqgxw5niaXcmYQ=="},
        {"abc", "kAFQmDzST7DWlj99KOF/cg=="},
        {"message digest", "+WtpfXy3k41SWi8xqvFh0A=="},
        {"abcdefghijklmnopqrstuvwxyz", "w/zT12GS5AB9+0lsymfhOw=="},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "0XSrmNJ32fWlYRwsn0Gdnw=="},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "V+30oivjyVWsSdouIQe2eg=="},
        {std::string(2500, 'a'), "AsxdXeLlO17T8JqWW9d3AA=="},
    };
    for (const auto &c : cases) {
        FILE *in = stream_of(c.in);
        // Starts at -1 so that a length left unset shows, even for an input of no bytes.
        int32_t len = -1;
        char *text = md5digest(in, &len);
        EXPECT_EQ(len, static_cast<int32_t>(c.in.size()));
        EXPECT_STREQ(text, c.md5.c_str());
        // The stream reads from its start again.
        if (!c.in.empty()) {
            EXPECT_EQ(getc(in), static_cast<unsigned char>(c.in[0]));
        }
        // The same bytes hashed in one MD5Update must agree with the digest read from the stream.
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, reinterpret_cast<const uint8_t *>(c.in.data()), c.in.size());
        char *direct = md5contextTo64(&ctx);
        EXPECT_STREQ(direct, c.md5.c_str());
        free(direct);
        free(text);
        fclose(in);
    }
}

}  // namespace
