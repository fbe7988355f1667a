// Body decoders on in-memory bodies: bytes written and the Content-MD5 digest computed.
#include <gtest/gtest.h>

#include <md5.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mimelib/codes.h"
#include "modules/parvel/parvel.h"
#include "parvel_util.h"

using namespace std::string_literals;

namespace {

// The memory stream reads straight from the string held in keep, so that copy has to outlive the
// stream. A test closes one reader before it opens the next, because growth of the vector can move
// the bytes of a short string.
part *reader(const std::string &text) {
    static std::vector<std::string> keep;
    keep.push_back(text);
    return part_init(fmemopen(keep.back().data(), keep.back().size(), "r"));
}

std::string md5of(const std::string &bytes) { return parveltest::md5b64(bytes); }

// For both from64 and fromqp a last argument of 1 drops CRs from the output, so B64_NOCR pairs
// with QP, and B64 with QP_KEEPCR.
enum Decoder { B64, B64_NOCR, QP, QP_KEEPCR, NONE };

struct Result {
    std::string out, digest;
};

// The output stream is closed before buf and len are read, since open_memstream settles both only
// on a flush or close. The result is built with len, which keeps NUL bytes in the decoded data.
Result decode(Decoder which, const std::string &body) {
    part *p = reader(body);
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    char *digest = nullptr;
    switch (which) {
    case B64: from64(p, out, &digest, 0); break;
    case B64_NOCR: from64(p, out, &digest, 1); break;
    case QP: fromqp(p, out, &digest, 1); break;
    case QP_KEEPCR: fromqp(p, out, &digest, 0); break;
    case NONE: fromnone(p, out, &digest); break;
    }
    fclose(out);
    part_close(p);
    Result r{std::string(buf, len), digest ? digest : ""};
    free(buf);
    free(digest);
    return r;
}

// Output and digest are checked apart because they differ. In "=41=3D=0D=\nx\n" the encoded CR is
// dropped from the output but digested, the soft break adds nothing, and the bare line feed is
// digested as CR LF: "A=x\n" is written, "A=\rx\r\n" digested.
TEST(ParvelBody, Decoders) {
    struct Case {
        Decoder which;
        std::string body, out, digested;
    } cases[] = {
        {B64, "SGVsbG8s\nIHdvcmxk\n", "Hello, world", "Hello, world"},
        {B64, "SGVs bG8s\r\nIHdv*cmxk", "Hello, world", "Hello, world"},
        {B64, "QQ==\nignored text QUJD\n", "A", "A"},
        {B64, "QUI=", "AB", "AB"},
        {B64, "====QUJD", "", ""},
        {B64, "QUJDRE", "ABC", "ABC"},  // cut in a group: the complete groups only
        {B64_NOCR, "YQ0KYg0K", "a\nb\n", "a\r\nb\r\n"},
        {B64, "YQ0KYg0K", "a\r\nb\r\n", "a\r\nb\r\n"},
        {QP, "=41=3D=0D=\nx\n", "A=x\n", "A=\rx\r\n"},
        {QP_KEEPCR, "=41=0D=0A=00=FF\nx=0D\n", "A\r\n\x00\xff\nx\r\n"s, "A\r\n\x00\xff\r\nx\r\r\n"s},
        {QP, "=4", "\x7f", "\x7f"},
        {QP, "a=zz", "a\xff", "a\xff"},
        {NONE, "a\nb\n", "a\nb\n", "a\r\nb\r\n"},
        {NONE, "", "", ""},
        {B64, "", "", ""},
    };
    for (const auto &c : cases) {
        Result r = decode(c.which, c.body);
        EXPECT_EQ(r.out, c.out) << c.body;
        EXPECT_EQ(r.digest, md5of(c.digested)) << c.body;
        // An MD5 digest has 16 bytes, which base64 writes as six groups of four, even for an empty
        // body.
        EXPECT_EQ(r.digest.size(), 24u);
    }
}

// Bodies many times the decoder's blocks, CRs spread through them and lines of every length
// that base64 writers use: the bytes and the digest come out as a byte-at-a-time decoder gives them.
TEST(ParvelBody, LargeBase64BodiesAcrossBlocks) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The sizes sit on and beside 8192 and 65536 and leave 0, 1 and 2 bytes after the last group
    // of three, so bodies end with no "=", with "==" and with "=".
    for (size_t size : {8191u, 8192u, 8193u, 40000u, 65535u, 65536u, 65537u, 3u * 65536u + 1u}) {
        for (size_t width : {4u, 76u, 1024u}) {
            std::string bytes;
            for (size_t i = 0; i < size; ++i) bytes += (i % 7 == 3) ? '\r' : static_cast<char>((i * 131) & 0xFF);
            std::string body;
            size_t col = 0;
            for (size_t i = 0; i < size; i += 3) {
                unsigned v = (unsigned char)bytes[i] << 16;
                if (i + 1 < size) v |= (unsigned char)bytes[i + 1] << 8;
                if (i + 2 < size) v |= (unsigned char)bytes[i + 2];
                // A single left-over 'A' (0x41) gives v = 0x410000, so both digits are number 16
                // and the group is "QQ==".
                char group[5] = {digits[v >> 18], digits[(v >> 12) & 63], i + 1 < size ? digits[(v >> 6) & 63] : '=',
                                 i + 2 < size ? digits[v & 63] : '=', 0};
                body += group;
                if ((col += 4) >= width) {
                    body += "\r\n";
                    col = 0;
                }
            }
            std::string nocr;
            for (char c : bytes)
                if (c != '\r') nocr += c;
            Result r = decode(B64, body);
            EXPECT_EQ(r.out, bytes) << size << " " << width;
            EXPECT_EQ(r.digest, md5of(bytes)) << size << " " << width;
            r = decode(B64_NOCR, body);
            EXPECT_EQ(r.out, nocr) << size << " " << width;
            EXPECT_EQ(r.digest, md5of(bytes)) << size << " " << width;
        }
    }
}

// The line feed before "--b" belongs to the delimiter, so from64 sees its input end after "QUJD".
// It leaves the delimiter line for part_readboundary, after which reading goes on at "rest".
TEST(ParvelBody, StopsAtTheEnclosingBoundary) {
    part *p = reader("QUJD\n--b\nrest\n");
    part_addboundary(p, "b");
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    from64(p, out, nullptr, 0);
    fclose(out);
    EXPECT_EQ(std::string(buf, len), "ABC");
    EXPECT_EQ(part_readboundary(p), 0);
    char line[64];
    ASSERT_NE(part_gets(line, sizeof line, p), nullptr);
    EXPECT_STREQ(line, "rest\n");
    part_close(p);
    free(buf);
}

}  // namespace
