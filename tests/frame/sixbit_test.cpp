// The six-bit tables against answers from outside this code: Python's base64 and binascii modules,
// the RFC 4648 vectors, and a file written by macutils' binhex.
#include "frame/sixbit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 48 bytes whose 6-bit groups are 0, 1, ... 63 in turn: Python's
// base64.b64decode(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").
const std::string kCounting(
    "\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
    "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
    48);

// binascii.b2a_uu(kCounting[:45]) and b2a_uu(kCounting[45:]), each without its count character
// and newline.
const char kUuAnswer[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ["
    "\\]^_";

struct KnownAnswer {
    const char *what;
    const sixbit_values *values;
    const char *alphabet;  // the encoder's, or null where the system has no encoder
    std::string text;      // whole groups of four characters
    std::string bytes;
};

std::string decoded(const sixbit_values &t, const std::string &text, bool *all_data) {
    std::string out;
    *all_data = true;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        uint32_t w = sixbit_word(t, reinterpret_cast<const unsigned char *>(text.data() + i));
        if (w & SIXBIT_NOT_DATA) *all_data = false;
        unsigned char b[3];
        sixbit_bytes(w, b);
        out.append(reinterpret_cast<const char *>(b), 3);
    }
    return out;
}

TEST(SixBit, KnownAnswers) {
    const KnownAnswer cases[] = {
        // RFC 4648, section 10.
        {"base64 foobar", &base64_values, kBase64Chars, "Zm9vYmFy", "foobar"},
        {"base64 alphabet", &base64_values, kBase64Chars,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", kCounting},
        // binascii.b2a_uu(b"Cat") is "#0V%T\n": the count character, then the group.
        {"uuencode Cat", &uu_values, kUuChars, "0V%T", "Cat"},
        {"uuencode alphabet", &uu_values, kUuChars, kUuAnswer, kCounting},
        // binascii.b2a_uu(kCounting[:45], backtick=True): the grave accent for the blank.
        {"uuencode grave accent", &uu_values, nullptr, "`!\"#", kCounting.substr(0, 3)},
        {"uuencode, no byte rejected", &uu_any_values, nullptr, kUuAnswer, kCounting},
        // macutils binhex of a file named "Cat" of type TEXT and creator MACA: its text begins
        // with the name's length, the name, the version 0 and the type and creator.
        {"BinHex header", &binhex_values, nullptr, "!d0KG!\"849K868&$",
         std::string("\x03"
                     "Cat\0TEXTMACA",
                     12)},
        // The published alphabet, in value order.
        {"BinHex alphabet", &binhex_values, nullptr,
         "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr", kCounting},
    };
    for (const KnownAnswer &c : cases) {
        SCOPED_TRACE(c.what);
        bool all_data;
        EXPECT_EQ(decoded(*c.values, c.text, &all_data), c.bytes);
        EXPECT_TRUE(all_data);
        if (c.alphabet) {
            static sixbit_pairs pairs;
            pairs = make_sixbit_pairs(c.alphabet);
            std::string text, in = c.bytes + '\0';  // sixbit_group reads a byte past its three
            for (size_t i = 0; i + 3 <= c.bytes.size(); i += 3) {
                char o[4];
                sixbit_group(pairs, reinterpret_cast<const unsigned char *>(in.data() + i), o);
                text.append(o, 4);
            }
            EXPECT_EQ(text, c.text);
        }
    }
}

struct Outside {
    const char *what;
    const sixbit_values *values;
    std::string bytes;
    int value;  // SIXBIT_NONE: no value
};

// What each reader makes of the bytes outside its alphabet.
TEST(SixBit, BytesOutsideTheAlphabet) {
    const Outside cases[] = {
        {"base64: pad, line ends, blank, stray characters, high bytes", &base64_values, "= \t\r\n-_.~\x80\xff",
         SIXBIT_NONE},
        {"uuencode: the tilde stands for the caret", &uu_values, "~^", 62},
        {"uuencode: lower case, control characters, high bytes", &uu_values, "abz{|}\x7f\t\n\r\x80\xff", SIXBIT_NONE},
        // The code minus 32, modulo 64: 0x60 + v reads as 0x20 + v, and so do 0xA0 + v and 0xE0 + v.
        {"uuencode, no byte rejected: value 1", &uu_any_values, "!a\xa1\xe1", 1},
        {"uuencode, no byte rejected: value 31", &uu_any_values, "?\x7f\xbf\xff", 31},
        {"uuencode, no byte rejected: value 0", &uu_any_values, " `\xa0\xe0", 0},
        {"BinHex: the characters it leaves out", &binhex_values, "./7:;<=>?OW\\]^_gnos~", SIXBIT_NONE},
        {"BinHex: blanks and line ends", &binhex_values, " \t\r\n", SIXBIT_NONE},
    };
    for (const Outside &c : cases)
        for (char ch : c.bytes) {
            unsigned char b = static_cast<unsigned char>(ch);
            SCOPED_TRACE(std::string(c.what) + ": byte " + std::to_string(b));
            EXPECT_EQ(c.values->value[b], c.value);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(c.values->place[k][b] == SIXBIT_NOT_DATA, c.value == SIXBIT_NONE);
        }
}

}  // namespace
