// hoxl as the shell starts it: BinHex 4.0 from macutils binhex and from hand-built texts, the hex
// and compressed forms, every failure with its message and exit status.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "dos/dos.h"

#include "hoxl_samples.h"
#include "modules/hoxl/hoxlcore.h"
#include "tests/support/samefile.h"
#include "tests/support/sandbox.h"

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;
using namespace hoxltest;

namespace {

// Searched for as a substring of stderr, so it may follow other lines. The stream edge cases
// expect it with status 2, both where the data breaks off and where no start of the data is found.
const char kEnded[] = "The file being decoded ended unexpectedly.\n";

// Joins the pieces without quoting: opts must bring its own leading blank, as " -c" does, and
// neither name nor input may hold a blank. answers goes to the sandbox as a comma-separated list,
// such as "yes,no" for two questions in turn.
RunResult hoxl(const Sandbox &sb, const std::string &opts, const std::string &name, const std::string &input,
               const std::string &answers = "") {
    return sb.run_module("hoxl", module_path("hoxl.exe") + opts + " -n " + name + " " + input, answers);
}

// A MacBinary-style header file for macutils binhex.
std::string info_for(const std::string &name, size_t dlen, size_t rlen) {
    // Each replace below swaps a span for one of equal length, so the header stays at 128 bytes.
    // The name starts at 2 and the type at 65, which leaves room for 63 characters; a longer name
    // would be partly overwritten by the type and creator.
    std::string info(128, '\0');
    info[1] = (char)name.size();
    info.replace(2, name.size(), name);
    info.replace(65, 8, "APPLWXYZ");
    // The high byte of the flags. The round trip below does not compare it, so nothing there
    // depends on how it comes back.
    info[73] = 0x21;
    // The fork lengths are big-endian and must match the sizes of t.data and t.rsrc, which the
    // caller writes beside this header.
    info.replace(83, 4, be((uint32_t)dlen, 4));
    info.replace(87, 4, be((uint32_t)rlen, 4));
    return info;
}

// A round trip against an independent encoder, so an error shared by hoxl and the hand-built
// samples would still show. Without binhex on the machine the test is skipped, not failed.
TEST(Hoxl, MacutilsBinhexDecodesToIdenticalForks) {
    if (!ovtest::have_program("binhex")) GTEST_SKIP() << "macutils binhex is not installed";
    // A run's count is one byte, so 300 equal bytes cannot be one run. The 0x90 bytes, five
    // together and one alone, make the encoder escape its own run marker; the zeros are a long run
    // of the byte that also serves as the escape's second half.
    std::string runs = std::string(300, 'a') + std::string(5, '\x90') + "b\x90" + std::string(1000, '\0');
    struct Case {
        const char *name;
        std::string data, rsrc;
    } cases[] = {
        {"both forks", ovtest::random_bytes(100000, 1), ovtest::random_bytes(3000, 2)},
        {"runs and 0x90", runs, runs + "tail"},
        {"empty data fork", "", ovtest::random_bytes(77, 3)},
        {"empty resource fork", ovtest::random_bytes(1, 4), ""},
        {"both empty", "", ""},
        {"larger than the blocks read and written, runs across them",
         [] {
             std::string d = ovtest::random_bytes(700000, 5);
             // Each replace keeps the length at 700000. The first run covers 262044 to 262643 and
             // so crosses 262144; the second covers 524281 to 524880 and crosses 524288. Being
             // 0x90 itself, the repeated byte also puts escapes near those borders.
             for (size_t at : {262144 - 100, 524288 - 7}) d.replace(at, 600, 600, '\x90');
             d.replace(400000, 5000, 5000, 'r');
             return d;
         }(),
         ovtest::random_bytes(300000, 6)},
    };
    Sandbox sb;
    std::filesystem::create_directories(sb.host("OUT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sb.write("t.info", info_for("Some file", c.data.size(), c.rsrc.size()));
        sb.write("t.data", c.data);
        sb.write("t.rsrc", c.rsrc);
        // ASSERT ends the whole test here: without a fresh T.HQX the comparisons below would say
        // nothing about the decoder.
        ASSERT_EQ(ovtest::run_host("binhex t.info > T.HQX", sb.c()), 0);
        RunResult r = hoxl(sb, "", "C:\\OUT\\PIC", "C:\\T.HQX");
        ASSERT_EQ(r.status, 0) << r.err;
        // Compared whole, so any extra warning on stderr fails the case.
        EXPECT_EQ(r.err, "Converting C:\\T.HQX ==> C:\\OUT\\PIC.{info,data,rsrc}\n");
        // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of
        // binary bytes.
        EXPECT_TRUE(sb.read("OUT/PIC.data") == c.data);
        EXPECT_TRUE(sb.read("OUT/PIC.rsrc") == c.rsrc);
        std::string info = sb.read("OUT/PIC.info");
        ASSERT_EQ(info.size(), 128u);
        // The name field holds the output path given with -n, not the "Some file" that went into
        // the encoder. C:\OUT\PIC has 10 characters, hence the length byte 0x0a; with the zero
        // byte before it and the one after the path this makes 13 bytes.
        EXPECT_EQ(info.substr(0, 13), std::string("\0\x0a", 2) + "C:\\OUT\\PIC" + '\0');
        EXPECT_EQ(info.substr(65, 8), "APPLWXYZ");
        EXPECT_EQ(info.substr(83, 8), be((uint32_t)c.data.size(), 4) + be((uint32_t)c.rsrc.size(), 4));
    }
}

TEST(Hoxl, HeaderFileFields) {
    Sandbox sb;
    std::string data = "Hello";
    // Put together by hand because q_stream has no parameter for the flags. The order matters: the
    // check value runs over the plain bytes, and only then is the part escaped, check value
    // included.
    std::string text =
        q_text(escape(with_crc(header_bytes("x", data, "R", 0x8120))) + escape(with_crc(data)) + escape(with_crc("R")));
    sb.write("A.HQX", text);
    struct stat st;
    // Taken before the run, since the input's modification time is what the header file's two time
    // fields are checked against.
    ASSERT_EQ(stat(sb.host("A.HQX").c_str(), &st), 0);
    RunResult r = hoxl(sb, "", "C:\\MY_PIC", "C:\\A.HQX");
    ASSERT_EQ(r.status, 0) << r.err;
    // Underscores of the name become blanks in the header file only.
    std::string info = sb.read("MY_PIC.info");
    ASSERT_EQ(info.size(), 128u);
    // C:\MY_PIC is 9 characters long; turning the underscore into a blank leaves the length alone.
    EXPECT_EQ(info.substr(0, 2), std::string("\0\x09", 2));
    EXPECT_EQ(info.substr(2, 10), std::string("C:\\MY PIC") + '\0');
    EXPECT_EQ(info.substr(65, 10), std::string("TEXTMACA\x01\x20", 10));  // bit 15 of the flags cleared
    EXPECT_EQ(info.substr(83, 8), be(5, 4) + be(1, 4));
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    // The input's time, shifted by a constant and by the local zone's present distance from UTC,
    // then cut to 32 bits. The zone is read at the time of the test, which fits because the input
    // was written moments before.
    std::string mac = be((uint32_t)(st.st_mtim.tv_sec + 2082844800L + local.tm_gmtoff), 4);
    // The same four bytes stand twice, at 91 and at 95.
    EXPECT_EQ(info.substr(91, 8), mac + mac);
    // 99 + 29 = 128: the rest of the header must be zero.
    EXPECT_EQ(info.substr(99), std::string(29, '\0'));
    EXPECT_EQ(sb.read("MY_PIC.data"), "Hello");
    EXPECT_EQ(sb.read("MY_PIC.rsrc"), "R");
}

// Runs one table of texts through the decoder, good and broken. The failures show how far the work
// gets: a bad header leaves no data file, a bad data fork check value leaves the decoded file, and
// the header file appears only after full success.
TEST(Hoxl, BinHex4StreamEdges) {
    std::string data_crc_ok = "xyz";
    // Besides "-" for no file, a data of "?" means that the data fork is not looked at, for cases
    // that stop partway through it. An empty message matches any stderr.
    struct Case {
        const char *name;
        std::string text;
        int status;
        std::string data;  // expected data fork; "-" for no file
        std::string message;
    } cases[] = {
        {"0x90 0x00 is one 0x90, 0x90 0x03 two more",
         q_text(q_stream("n", {"\x90\x90\x90", std::string("\x90\x00\x90\x03", 4)}, {"", ""})), 0, "\x90\x90\x90", ""},
        {"a byte and 0x90 0x04 stand four times", q_text(q_stream("n", {"aaaa", "a\x90\x04"}, {"", ""})), 0, "aaaa",
         ""},
        {"a byte and 0x90 0x01 stand once",
         q_text(q_stream("n",
                         {"ab",
                          "a\x90\x01"
                          "b"},
                         {"", ""})),
         0, "ab", ""},
        {"runs carry into the check value bytes", q_text(q_stream("n", {"zzz", "z\x90\x03"}, {"q", ""})), 0, "zzz", ""},
        {"text after the final colon is not read", q_text(q_stream("n", {"abc", ""}, {"", ""})) + "junk 7 ~~~\n", 0,
         "abc", ""},
        {"blanks, tabs and CR anywhere in the data",
         [] {
             std::string t = q_text(q_stream("n", {"abcdefgh", ""}, {"", ""}));
             // The text before the opening colon takes 47 characters, so the data starts at 48.
             // Position 60 is then after 12 data characters and 52 after 4, both between groups of
             // four. The later insertion comes first so that it does not move the earlier place.
             t.insert(60, " \t\r\n ");
             t.insert(52, "\t");
             return t;
         }(),
         0, "abcdefgh", ""},
        {"mail text before, a colon inside a line does not start the data",
         "Subject: a: b\n(This file must be converted with BinHex 4.0)\nnote: this\n" +
             six_bits(q_stream("n", {"abc", ""}, {"", ""})),
         0, "abc", ""},
        {"character without a value",
         [] {
             std::string t = q_text(q_stream("n", {std::string(200, 'k'), ""}, {"", ""}));
             // '7' is not in the BinHex alphabet. The 40 characters after it hold about 28 bytes,
             // far more than the 4 bytes of check values that close the stream, so it lands inside
             // the 200-byte data fork.
             t.insert(t.size() - 40, "7");
             return t;
         }(),
         2, "?", "Invalid Character Discovered: '7'\n" + std::string(kEnded)},
        {"data ends inside the data fork",
         [] {
             std::string t = q_text(q_stream("n", {ovtest::random_bytes(300, 9), ""}, {"", ""}));
             // The 200 characters cut off stand for about 146 bytes, and just 4 of those are the
             // closing check values, so the break falls among the 300 data bytes. The new colon
             // ends the data in the regular way; what is missing is bytes, not the end mark.
             return t.substr(0, t.size() - 200) + ":\n";
         }(),
         2, "?", kEnded},
        {"data ends inside the header",
         q_text(std::string("\x05"
                            "ab",
                            3)),
         3, "-",
         "CRC Error\n---------\n"
         "Actual CRC:\t0xffff\n"},
        {"header check value wrong: no file created", q_text(q_stream("n", {"abc", ""}, {"", ""}, 1)), 3, "-",
         "CRC Error\n---------\n"},
        {"data fork check value wrong: the file stays", q_text(q_stream("n", {"abc", ""}, {"", ""}, 0, 1)), 3, "abc",
         "CRC Error\n---------\nActual CRC:\t0x"},
        {"no (This file line", six_bits(q_stream("n", {"abc", ""}, {"", ""})), 2, "-", kEnded},
        {"no data line after it", "(This file must be converted with BinHex 4.0)\nnothing: here\n", 2, "-", kEnded},
    };
    Sandbox sb;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs of the case before would satisfy or spoil the existence checks below. Removing a
        // file that is not there is no error.
        for (const char *f : {"P.data", "P.rsrc", "P.info"}) std::filesystem::remove(sb.host(f));
        sb.write("IN.HQX", c.text);
        RunResult r = hoxl(sb, "", "C:\\P", "C:\\IN.HQX");
        // An exit status keeps the low 8 bits, so a -1 in the table would be seen as 255.
        EXPECT_EQ(r.status, c.status == -1 ? 255 : c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.data == "-") {
            EXPECT_FALSE(sb.exists("P.data"));
        } else if (c.data != "?") {
            EXPECT_EQ(sb.read("P.data"), c.data);
        }
        // The header file doubles as the sign of success: a run that failed in any of these ways
        // must not leave one.
        EXPECT_EQ(sb.exists("P.info"), c.status == 0);
    }
}

// The hex form: pairs of upper-case hex digits, a byte sum check in its low 8 bits.
std::string hex_line(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // The high half comes first: 0x90 becomes "90". The loop variable has to be unsigned, or bytes
    // from 0x80 up could index before the digits.
    for (unsigned char c : bytes) s += {digits[c >> 4], digits[c & 15]};
    return s + "\n";
}

// The compressed form: a count byte and the bytes in a 6-bit code of characters 0x20 + value.
std::string comp_line(const std::string &bytes) {
    // The count tells data from the zeros added to fill a group of three. "A" becomes 01 41 00,
    // whose 6-bit values 0, 20, 4, 0 give " 4$ ". No bytes at all still give a line, of four
    // blanks. The count is one byte, so a line can hold 255 bytes at most.
    std::string raw = (char)bytes.size() + bytes;
    while (raw.size() % 3) raw += '\0';
    std::string s;
    for (size_t i = 0; i < raw.size(); i += 3) {
        uint32_t v = (unsigned char)raw[i] << 16 | (unsigned char)raw[i + 1] << 8 | (unsigned char)raw[i + 2];
        for (int k = 0; k < 4; k++) s += (char)(0x20 + ((v >> (18 - 6 * k)) & 0x3F));
    }
    return s + "\n";
}

// Order does not matter to this sum, and zero bytes leave it alone. The hex form compares its low
// 8 bits, so callers with longer data mask the result with 0xFF before they write it.
uint16_t hex_sum(const std::string &s) {
    uint16_t crc = 0;
    for (unsigned char c : s) crc = (uint16_t)(crc + c);
    return crc;
}

// Adds the byte, then rotates the 16-bit value left by 3, so the order of bytes counts and even a
// zero byte changes a nonzero value. For "Hi!" it goes 0x0240, 0x1548, 0xAB48.
uint16_t comp_sum(const std::string &s) {
    uint16_t crc = 0;
    for (unsigned char c : s) {
        crc = (uint16_t)(crc + c);
        // Both shifts work on the value promoted to int; the cast then drops what went above 16
        // bits, while crc >> 13 brings those three bits back in at the bottom.
        crc = (uint16_t)(crc << 3 | crc >> 13);
    }
    return crc;
}

// Upper case, without prefix or leading zeros: a check value of 2 is written as "2", not "02".
std::string hexnum(unsigned v) {
    char buf[16];
    snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// Without the "4.0" this line announces the older forms; q_text writes the other one.
const char kOld[] = "(This file must be converted with BinHex)\n";

// Covers both old forms with one table. The check value runs on over the sections in file order,
// and a ***COMPRESSED line before the data selects the 6-bit code and the rotating sum in place of
// hex digits and the plain sum.
TEST(Hoxl, OldHexAndCompressedForms) {
    // The length is given because of the leading zero byte. 0x90 must come through untouched here,
    // as the old forms have no run marker.
    std::string d = "Hello, world\n", rs = std::string("\x00\x90\xff\x01", 4);
    std::string both = d + rs;
    // The sum of both forks is 0x602, so the line written is ***CHECKSUM:2.
    std::string hexfile = std::string(kOld) + "#TEXTMACA$0100\n***DATA\n" + hex_line(d) + "***END\n***RESOURCE\n" +
                          hex_line(rs) + "***END\n***CHECKSUM:" + hexnum(hex_sum(both) & 0xFF) + "\n";
    std::string b1 = std::string(100, 'q'), b2 = "\x01\x02\x03";
    // The empty line in the middle must add nothing and must not end the section. The flags $8001
    // are expected back as 0x0001, again with bit 15 cleared.
    std::string compfile = std::string(kOld) + "#APPLWXYZ$8001\n***COMPRESSED\n***DATA\n" + comp_line(b1) +
                           comp_line("") + comp_line(b2) + "***END\n***CRC:" + hexnum(comp_sum(b1 + b2)) + "\n";
    // Forks larger than the blocks the decoder writes, in lines as the tools write them.
    std::string big = ovtest::random_bytes(300000, 11), bighex, bigcomp;
    // 32 bytes make 64 digits a line. In the loop below, 45 bytes and their count are padded to
    // 48, which also gives 64 characters.
    for (size_t i = 0; i < big.size(); i += 32) bighex += hex_line(big.substr(i, 32));
    for (size_t i = 0; i < big.size(); i += 45) bigcomp += comp_line(big.substr(i, 45));
    // A line that lost its trailing blanks in transit: "\x05" gives a last group "  " to lose.
    std::string lost = comp_line(std::string("ab\x00\x00\x00", 5));
    while (lost[lost.size() - 2] == ' ') lost.erase(lost.size() - 2, 1);
    // data, rsrc, type and flags describe the three outputs; message is a part of stderr. A
    // failing case is judged by status, message and, unless marked "?", its data fork, so its
    // other fields are fillers.
    struct Case {
        const char *name;
        std::string text;
        int status;
        std::string data, rsrc, type, message;
        uint16_t flags;
    } cases[] = {
        {"hex form", hexfile, 0, d, rs, "TEXTMACA", "", 0x0100},
        {"compressed form", compfile, 0, b1 + b2, "", "APPLWXYZ", "", 0x0001},
        {"compressed line that lost its blanks",
         std::string(kOld) + "#APPLWXYZ$0000\n***COMPRESSED\n***DATA\n" + lost +
             "***END\n***CRC:" + hexnum(comp_sum(std::string("ab\0\0\0", 5))) + "\n",
         0, std::string("ab\0\0\0", 5), "", "APPLWXYZ", "", 0},
        {"short header line sets only the flags",
         std::string(kOld) + "#ABC$0100\n***DATA\n" + hex_line("A") + "***END\n***CHECKSUM:41\n", 0, "A", "",
         std::string(8, '\0'), "", 0x0100},
        {"resource section only",
         std::string(kOld) + "#TEXTMACA$0000\n***RESOURCE\n" + hex_line("zz") +
             "***END\n***CHECKSUM:" + hexnum(2 * 'z') + "\n",
         0, "", "zz", "TEXTMACA", "", 0},
        {"a second data section starts the fork again",
         std::string(kOld) + "#TEXTMACA$0000\n***DATA\n" + hex_line("A") + "***END\n***DATA\n" + hex_line("B") +
             "***END\n***CHECKSUM:83\n",
         0, "B", "", "TEXTMACA", "", 0},
        {"checksum differing above its low 8 bits",
         std::string(kOld) + "#TEXTMACA$0000\n***DATA\n" + hex_line("A") + "***END\n***CHECKSUM:1F41\n", 0, "A", "",
         "TEXTMACA", "", 0},
        {"***COMPRESSED after ***DATA has no effect",
         std::string(kOld) + "#TEXTMACA$0000\n***DATA\n" + hex_line("A") + "***END\n***COMPRESSED\n***CHECKSUM:41\n", 0,
         "A", "", "TEXTMACA", "", 0},
        {"hex form larger than the output block",
         std::string(kOld) + "#TEXTMACA$0000\n***DATA\n" + bighex +
             "***END\n***CHECKSUM:" + hexnum(hex_sum(big) & 0xFF) + "\n",
         0, big, "", "TEXTMACA", "", 0},
        {"compressed form larger than the output block",
         std::string(kOld) + "#TEXTMACA$0000\n***COMPRESSED\n***DATA\n" + bigcomp +
             "***END\n***CRC:" + hexnum(comp_sum(big)) + "\n",
         0, big, "", "TEXTMACA", "", 0},
        {"illegal digit after a block was written: what was decoded stays",
         std::string(kOld) + "#TEXTMACA$0000\n***DATA\n" + bighex + "414G42\n***END\n***CHECKSUM:0\n", 4, big + "A", "",
         "", "An illegal hex digit was found: G", 0},
        {"lower-case hex digit", std::string(kOld) + "#TEXTMACA$0000\n***DATA\n4a\n***END\n***CHECKSUM:4A\n", 4, "?",
         "", "", "An illegal hex digit was found: a", 0},
        {"hex file closed by ***CRC:", std::string(kOld) + "#TEXTMACA$0000\n***DATA\n41\n***END\n***CRC:41\n", 3, "A",
         "", "", "The CRC (error checking information) is missing.\n", 0},
        {"compressed file closed by ***CHECKSUM:",
         std::string(kOld) + "#X$0000\n***COMPRESSED\n***DATA\n" + comp_line("A") + "***END\n***CHECKSUM:41\n", 3, "A",
         "", "", "The CRC (error checking information) is missing.\n", 0},
        {"check value differs", std::string(kOld) + "#TEXTMACA$0000\n***DATA\n41\n***END\n***CHECKSUM:42\n", 3, "A", "",
         "", "CRC Error\n---------\nActual CRC:\t0x42\nExpected CRC:\t0x41\n", 0},
    };
    Sandbox sb;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *f : {"P.data", "P.rsrc", "P.info"}) std::filesystem::remove(sb.host(f));
        sb.write("IN.HEX", c.text);
        RunResult r = hoxl(sb, "", "C:\\P", "C:\\IN.HEX");
        EXPECT_EQ(r.status, c.status);
        // In the check value report, "Actual" is the number read from the text and "Expected" the
        // one summed from the decoded bytes: ***CHECKSUM:42 after an "A" gives 0x42 and 0x41.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(sb.exists("P.info"), c.status == 0);
        if (c.data != "?" && c.data != "-") {
            // This holds for failed runs too. With "414G42" after the large block, 41 is decoded
            // and the G then stops the run, so the file must hold the block plus one "A": bytes
            // still waiting to be written are not lost. With two data sections, the fork restarts
            // while the sum goes on: 0x41 + 0x42 = 0x83.
            EXPECT_EQ(sb.read("P.data"), c.data);
        }
        // The header file is missing after a failure, so there is nothing more to compare.
        if (c.status != 0) continue;
        EXPECT_EQ(sb.read("P.rsrc"), c.rsrc);
        std::string info = sb.read("P.info");
        EXPECT_EQ(info.substr(65, 8), c.type);
        EXPECT_EQ(info.substr(73, 2), be(c.flags, 2));
        EXPECT_EQ(info.substr(83, 8), be((uint32_t)c.data.size(), 4) + be((uint32_t)c.rsrc.size(), 4));
    }
}

TEST(Hoxl, InputLookupAndFrame) {
    Sandbox sb;
    std::string good = q_text(q_stream("n", {"abc", ""}, {"", ""}));
    std::string other = q_text(q_stream("n", {"other", ""}, {"", ""}));

    // FILE is tried as FILE.hqx first; FILE.HQX as FILE.HQX.hqx before FILE.HQX itself.
    sb.write("FILE.hqx", good);
    RunResult r = hoxl(sb, "", "C:\\P", "C:\\FILE");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.read("P.data"), "abc");
    sb.write("FILE.HQX.hqx", other);
    r = hoxl(sb, "", "C:\\P", "C:\\FILE.HQX");
    EXPECT_EQ(sb.read("P.data"), "other");
    // Position 0 means that this is the first thing on stderr, and the name shown is the file that
    // was opened, not the one typed.
    EXPECT_EQ(r.err.find("Converting C:\\FILE.HQX.hqx ==> "), 0u) << r.err;

    // No candidate: the error line for the name itself, status -1.
    r = hoxl(sb, " --quicktermination", "C:\\P", "C:\\NOPE");
    // 255 is the status -1 as the shell sees it. The quit message below must come in spite of the
    // failure.
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("C:\\NOPE: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);

    // A success with quick termination posts the quit message too.
    r = hoxl(sb, " --quicktermination", "C:\\P", "C:\\FILE");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("[quit 0]"), std::string::npos);
    // The whole of stdout is the banner; the line about the conversion belongs to stderr.
    EXPECT_EQ(r.out, "Ovarine 7.5 (PC)\n\n");

    // -c: each existing output is asked about just before it is written.  No for the resource fork
    // leaves the new data fork and writes no header file.
    sb.write("FILE.hqx", q_text(q_stream("n", {"new", ""}, {"res", ""})));
    // Earlier runs left P.data, so the "yes" answers for that file and the "no" for this one.
    // P.info is removed next because the runs before wrote one, which would hide that this run
    // does not.
    sb.write("P.rsrc", "old");
    std::filesystem::remove(sb.host("P.info"));
    r = hoxl(sb, " -c", "C:\\P", "C:\\FILE", "yes,no");
    // Declining to overwrite is the user's choice, not an error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sb.read("P.data"), "new");
    EXPECT_EQ(sb.read("P.rsrc"), "old");
    EXPECT_FALSE(sb.exists("P.info"));
    EXPECT_NE(r.err.find("Ovarine [HOXL]: An existing file will be overwritten if"), std::string::npos);

    // An output folder that does not exist: the error line for the fork's path.
    r = hoxl(sb, "", "C:\\NODIR\\P", "C:\\FILE");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("C:\\NODIR\\P.data: "), std::string::npos) << r.err;

    // Started by hand; a command file that cannot be opened.
    r = sb.run("hoxl", {});
    // With no argument the program prints its notice to stderr, leaves stdout empty and counts as
    // successful; a command file that fails to open gives 1 instead.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Ovarine [HOXL]: This is an Ovarine module."), std::string::npos);
    r = sb.run("hoxl", {"C:\\TMP\\VRL77.$$$"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ovarine [HOXL]: The temporary command file could"), std::string::npos);
    // Checked at the end, so it covers leftovers of every run above.
    EXPECT_TRUE(sb.list("TMP").empty());
}

TEST(Hoxl, StandardInput) {
    Sandbox sb;
    // Standard input is read as a text-mode stream was: CR LF line ends decode as well.
    std::string text = std::string(kOld) + "#TEXTMACA$0000\r\n***COMPRESSED\r\n***DATA\r\n" + comp_line("Hi!");
    // comp_line ends in a bare line feed, and size() - 1 is its position, so this turns it into CR
    // LF like the lines around it.
    text.insert(text.size() - 1, "\r");
    text += "***END\r\n***CRC:" + hexnum(comp_sum("Hi!")) + "\r\n";
    sb.write("IN.TXT", text);
    std::string cmd = sb.command_file(module_path("hoxl.exe") + " -n C:\\S -");
    std::string out;
    // Started through the host shell because the input has to be redirected. The single quotes
    // keep the shell from changing backslashes or dollar signs in the command file's name, and
    // 2>&1 brings the messages into out.
    int status = ovtest::run_host((ovtest::bin_dir() / "hoxl").string() + " '" + cmd + "' < IN.TXT 2>&1", sb.c(), &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Converting stdin ==> C:\\S.{info,data,rsrc}"), std::string::npos) << out;
    EXPECT_EQ(sb.read("S.data"), "Hi!");

    // BinHex 4.0 with CR LF line ends, long enough that groups are cut by line ends throughout.
    std::string data = ovtest::random_bytes(20000, 8);
    // The first line holds the colon and 63 characters, that is 15 groups of four and three
    // characters of the next. Later lines hold 64, so the cut keeps falling after the third
    // character of a group, and CR LF stands in the middle of it.
    std::string q = q_text(q_stream("n", {data, ""}, {"R", ""})), crlf;
    for (char c : q) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    sb.write("IN.TXT", crlf);
    cmd = sb.command_file(module_path("hoxl.exe") + " -n C:\\Q -");
    status = ovtest::run_host((ovtest::bin_dir() / "hoxl").string() + " '" + cmd + "' < IN.TXT 2>&1", sb.c(), &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(sb.read("Q.data") == data);
    EXPECT_EQ(sb.read("Q.rsrc"), "R");
}

// One run of the decoder in this process, without a name from the command line; its exit status.
int decode_in_process(const char *input) {
    // The decoder ends a run through hoxl_catch instead of leaving the process. Keep objects with
    // destructors out of this function: a jump back to setjmp over them would be undefined.
    jmp_buf env;
    hoxl_catch = &env;
    // Zero is the first pass, which does the decoding; a jump back arrives with another value and
    // goes on to the cleanup. setjmp must come before the first decoder call, since until then env
    // has nothing to return to.
    if (setjmp(env) == 0) {
        // The decoder's state is global and outlives a run, so the second and later inputs need
        // this reset.
        hoxl_reset();
        setup_files(input, "");
        process_forks();
        forge_info();
        hoxl_end(0);
    }
    // env dies with this function, and a pointer left to it would dangle.
    hoxl_catch = NULL;
    // A run may end with the input still open. Clearing ifp afterwards keeps the next call from
    // closing the same stream twice.
    if (ifp != NULL) fclose(ifp);
    ifp = NULL;
    return hoxl_status;
}

// The name in a BinHex header is received data: whatever it holds, the outputs stay in the
// current folder.
TEST(Hoxl, HeaderNameCannotLeaveTheFolder) {
    const char *names[] = {"../../escape", "..\\..\\escape", "C:\\WINDOWS\\evil", "Z:/tmp/evil", "a:b/c\\d e", ".."};
    Sandbox sb;
    std::filesystem::create_directories(sb.host("WORK"));
    // The decoder runs in this process and writes relative to its current folder, so that folder
    // has to be set here before the first run.
    ASSERT_EQ(dos_chdir("C:\\WORK"), 0);
    for (const char *name : names) {
        SCOPED_TRACE(name);
        sb.write("IN.HQX", q_text(q_stream(name, {"abc", ""}, {"", ""})));
        EXPECT_EQ(decode_in_process("C:\\IN.HQX"), 0);
        // Only the three files, and only in the current folder.
        std::vector<std::string> entries = sb.list("WORK");
        EXPECT_EQ(entries.size(), 3u);
        for (const std::string &e : entries) {
            EXPECT_EQ(e.find_first_of("/\\:"), std::string::npos) << e;
            // Emptied after each name, so that the count of three is about one run alone.
            std::filesystem::remove(sb.host("WORK/" + e));
        }
    }
    EXPECT_EQ(sb.list(""), (std::vector<std::string>{"IN.HQX", "TMP", "WORK"}));
    char base[64];
    // With true the text is treated as a received name: separators become underscores along with
    // blanks. With false, below, it is a path from the command line, which keeps its folders and
    // loses only the blank.
    output_base("../x y/z", true, base, sizeof base);
    EXPECT_STREQ(base, ".._x_y_z");
    output_base("C:\\OUT\\A B", false, base, sizeof base);
    EXPECT_STREQ(base, "C:\\OUT\\A_B");
}

// Control characters of a header name are dropped from the file names, so they never reach the
// console either; the header file's name field keeps the name as the file gave it.
TEST(Hoxl, HeaderNameLosesItsControlCharacters) {
    // In the first name ESC and BEL go while the printable "[2J" stays; in the second 0x7f is
    // dropped like the codes below the blank.
    struct Case {
        std::string name, base;
    } cases[] = {{"a\x1b[2Jb\x07", "a[2Jb"}, {"\x01x\x7fy\r\n", "xy"}};
    Sandbox sb;
    std::filesystem::create_directories(sb.host("WORK"));
    ASSERT_EQ(dos_chdir("C:\\WORK"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        sb.write("IN.HQX", q_text(q_stream(c.name, {"abc", ""}, {"", ""})));
        testing::internal::CaptureStderr();
        int status = decode_in_process("C:\\IN.HQX");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << err;
        // An exact comparison, so a control character echoed anywhere on stderr fails it.
        EXPECT_EQ(err, "Converting C:\\IN.HQX ==> " + c.base + ".{info,data,rsrc}\n");
        EXPECT_EQ(sb.list("WORK"), (std::vector<std::string>{c.base + ".data", c.base + ".info", c.base + ".rsrc"}));
        std::string info = sb.read("WORK/" + c.base + ".info");
        // The length byte counts the name as received: 7 for the first case, though its base has 5
        // characters.
        EXPECT_EQ(info.substr(1, c.name.size() + 1), std::string(1, (char)c.name.size()) + c.name);
        for (const std::string &e : sb.list("WORK")) std::filesystem::remove(sb.host("WORK/" + e));
    }
}

// Each of the three outputs named as the input: refused before it is opened, which would empty
// the input; what came before it is written.
TEST(HoxlSameFile, OutputIsTheInput) {
    const std::string text = q_text(q_stream("x", {"Data fork", ""}, {"Resources", ""}));
    for (const char *ext : {"data", "rsrc", "info"}) {
        for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
            Sandbox sb;
            std::string folder = f.host;
            std::string base = std::string("C:\\") + f.dos + "\\S";
            for (const std::string &in : ovtest::same_file_names(sb, std::string(f.dos) + "\\S." + ext)) {
                SCOPED_TRACE(in);
                // Written anew for each spelling, so a copy damaged by one run cannot affect the
                // next.
                sb.write(folder + "/S." + ext, text);
                RunResult r = hoxl(sb, "", base, in);
                EXPECT_EQ(r.status, 255);  // as after an output that cannot be opened
                EXPECT_NE(r.err.find(ovtest::same_file_box("HOXL")), std::string::npos) << r.err;
                EXPECT_EQ(sb.read(folder + "/S." + ext), text);
                // The data fork is written first, so it is complete by the time the resource or
                // header file is refused. When the data fork is itself the input, nothing comes
                // before it.
                if (std::string(ext) != "data") {
                    EXPECT_EQ(sb.read(folder + "/S.data"), "Data fork");
                }
            }
        }
    }
}

}  // namespace
