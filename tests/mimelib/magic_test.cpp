/*
 * Checks three small helpers: the type guess from a stream's first bytes, the string compares that
 * ignore case, and the allocation wrappers that end the program instead of returning null.
 */
#include "mimelib/magic.h"
#include "mimelib/mstring.h"
#include "mimelib/xmalloc.h"

#include "mimelib_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Magic, Guesses) {
    // Signatures are matched byte for byte, so lower-case gif89a falls to the default type, as
    // does a stream shorter than its signature. Heads with zero bytes carry an explicit length, or
    // the literal would end at the first one.
    const struct {
        std::string head;
        const char *type;
    } cases[] = {
        {"GIF89a....", "image/gif"},
        {"gif89a", "application/octet-stream"},
        {"\xff\xd8\xff\xe0rest", "image/jpeg"},
        {std::string("\0\0\1\xb3xx", 6), "video/mpeg"},
        {std::string("\0\0\1\xba", 4), "application/octet-stream"},
        {"%!", "application/postscript"},
        {"%!PS-Adobe", "application/postscript"},
        {"", "application/octet-stream"},
        {"G", "application/octet-stream"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        FILE *f = mimetest::stream_of(c.head);
        EXPECT_STREQ(magic_look(f), c.type);
        // The stream is back at its start.
        EXPECT_EQ(getc(f), c.head.empty() ? EOF : static_cast<unsigned char>(c.head[0]));
        fclose(f);
    }
}

// Reduces a compare result to -1, 0 or 1, so the tests fix its sign and not its size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Magic, CaseInsensitiveCompare) {
    const struct {
        const char *a, *b;
        int n;  // -1: cistrcmp, else cistrncmp over n
        int sign;
    } cases[] = {
        {"Content-Type", "content-type", -1, 0},
        {"a", "b", -1, -1},
        {"ab", "a", -1, 1},
        {"", "", -1, 0},
        {"\xe4", "\xc4", -1, 1},  // no folding above 127
        {"multipart/mixed", "MULTIPART/", 10, 0},
        {"text", "text/", 5, -1},
        {"abc", "xyz", 0, 0},
        {"abc", "ABD", 2, 0},
        {"abc", "ABD", 3, -1},
        {"abc", "abc", 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " / " << c.n);
        // The test for a negative n comes before the cast, which would turn -1 into a huge length.
        int r = c.n < 0 ? cistrcmp(c.a, c.b) : cistrncmp(c.a, c.b, static_cast<size_t>(c.n));
        EXPECT_EQ(sign(r), c.sign);
    }
}

TEST(Magic, CheckedAllocation) {
    char *copy = strsave("header value");
    EXPECT_STREQ(copy, "header value");
    // The block may move when it grows, so only the returned pointer is used from here on.
    copy = static_cast<char *>(xrealloc(copy, 4000));
    EXPECT_STREQ(copy, "header value");
    free(copy);
    free(xrealloc(nullptr, 10));
}

TEST(Magic, AllocationFailureEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator reports a huge request itself";
#endif
#endif
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. Half
    // the address range is more than malloc can supply.
    EXPECT_EXIT(xmalloc(SIZE_MAX / 2), testing::ExitedWithCode(1),
                "Critical Error:  There is no more memory available.");
}

}  // namespace
