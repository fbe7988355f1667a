// Subjects of posted files, the end of a posting's description, and single data lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modules/parvel/parvel.h"

namespace {

struct SubjectCase {
    std::string subject;
    int result;
    const char *name;  // nullptr: no name set
    int part, nparts;  // when result is 0
};

TEST(ParvelUuSubject, Forms) {
    const SubjectCase cases[] = {
        {"foo.zip (1/3)", 0, "foo.zip", 1, 3},
        {"foo.zip 2 of 3", 0, "foo.zip", 2, 3},
        {"foo.zip 2-of-3", 0, "foo.zip", 2, 3},
        {"foo.zip 2 / 3", 0, "foo.zip", 2, 3},
        {"foo.zip 2o3", 0, "foo.zip", 2, 3},
        {"foo.zip [2/3]", 0, "foo.zip", 2, 3},
        {"foo.zip 2 OF 3", 1, "foo.zip", 0, 0},
        {"Re: foo.zip (1/3)", 1, nullptr, 0, 0},
        {"re:foo.zip (1/3)", 1, nullptr, 0, 0},
        {"Repost: foo.zip [2/3]", 0, "foo.zip", 2, 3},
        {"REPOST - foo.zip 2 of 3", 0, "foo.zip", 2, 3},
        {"v12i034: foo.zip, part 01/02", 0, "foo.zip", 1, 2},
        {"My pictures 2/3 cat.gif", 1, "cat.gif", 0, 0},
        {"Pictures version 1.2 (1/2)", 0, "Pictures", 1, 2},
        {"foo.zip 3 parts, part 1", 0, "foo.zip", 1, 3},
        {"foo.zip (0/3)", 0, "foo.zip", 0, 3},
        {"foo.zip (4/3)", 1, "foo.zip", 0, 0},
        {"foo.zip (2/?)", 1, "foo.zip", 0, 0},
        {"foo.zip", 1, "foo.zip", 0, 0},
        {"foo.zip\nX-Next: header", 1, "foo.zip", 0, 0},
        {"--- foo.zip (1/2)", 0, "foo.zip", 1, 2},
        {"[ data.bin ] (001/004)", 0, "data.bin", 1, 4},
        {"pics v2 foo.gif part 3 of 9", 0, "foo.gif", 3, 9},
        // A version is passed over; the character right after it is no second version.
        {"foo.zip v2/3", 1, "foo.zip", 0, 0},
        {"foo.zip v1v2/3", 0, "foo.zip", 2, 3},
        {"foo.zip v1part 2 of 3", 0, "foo.zip", 2, 3},
        {"", 1, "", 0, 0},
        // Numbers past the 16-bit range name no part.
        {"foo.zip (1/32767)", 0, "foo.zip", 1, 32767},
        {"foo.zip (1/32768)", 1, "foo.zip", 0, 0},
        {"foo.zip (40000/50000)", 1, "foo.zip", 0, 0},
        {"foo.zip (1/99999999999999999999)", 1, "foo.zip", 0, 0},
        // Control characters and bytes above 127 where a name could start are passed over.
        {"[\tfoo.zip] (1/2)", 0, "foo.zip", 1, 2},
        {"\xc2\xab"
         "foo.zip\xc2\xbb (1/2)",
         0, "foo.zip", 1, 2},
        {"v1i2:\x01\x7f\xff"
         "foo.zip (2/2)",
         0, "foo.zip", 2, 2},
        {"\xe9\xe9\xe9", 1, "", 0, 0},
        {"caf\xe9.zip (1/2)", 0, ".zip", 1, 2},
    };
    for (const auto &c : cases) {
        std::string text = c.subject;
        char *name = nullptr;
        int16_t part = -7, nparts = -7;
        int r = parseSubject(text.data(), &name, &part, &nparts);
        EXPECT_EQ(r, c.result) << c.subject;
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.subject;
        else if (name != nullptr)
            EXPECT_STREQ(name, c.name) << c.subject;
        else
            ADD_FAILURE() << c.subject << ": no name";
        if (c.result == 0) {
            EXPECT_EQ(part, c.part) << c.subject;
            EXPECT_EQ(nparts, c.nparts) << c.subject;
        } else {
            EXPECT_EQ(part, -7) << c.subject << ": results left alone on failure";
            EXPECT_EQ(nparts, -7) << c.subject;
        }
    }
    char *name = nullptr;
    int16_t part = 0, nparts = 0;
    EXPECT_EQ(parseSubject(nullptr, &name, &part, &nparts), 1);
}

TEST(ParvelUuSubject, DescriptionEnd) {
    const std::pair<const char *, int> cases[] = {
        {"---\n", 1},    {"--\n", 0},        {"#!/bin/sh\n", 1},  {"# comment\n", 0},
        {"PART=1\n", 1}, {"part=2\n", 1},    {"Begin here\n", 1}, {"begin 644 x\n", 1},
        {" begin\n", 0}, {"About it.\n", 0}, {"\n", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(descEnd(c.first), c.second) << c.first;
}

std::string decode_line(const std::string &line) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    uudecodeline(line.c_str(), out);
    fclose(out);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(ParvelUuSubject, DataLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"#0V%T\n", "Cat"},
        {"#0V%T`z\n", "Cat"},  // a check character after the data is never read
        {"\"0V%T\n", "Ca"},    // the count stops inside a group
        {"`\n", ""},           // grave accent and blank both count 0
        {" \n", ""},
        {"\n", ""},
        {"#0V\n", std::string("C`\0", 3)},  // missing characters count as blanks
        {"!\n", std::string(1, '\0')},
        {"M" + std::string(60, ' ') + "\n", std::string(45, '\0')},
        {"M" + std::string(60, '`') + "\n", std::string(45, '\0')},
    };
    for (const auto &c : cases) EXPECT_EQ(decode_line(c.first), c.second) << c.first;
    // "M" with only 40 characters: 45 bytes, the last ones from missing (zero) characters.
    std::string half = decode_line("M" + std::string(40, '_') + "\n");
    ASSERT_EQ(half.size(), 45u);
    EXPECT_EQ(half.substr(0, 30), std::string(30, '\xff'));
    EXPECT_EQ(half.substr(30), std::string(15, '\0'));
    // Bytes above 127 and control characters are taken modulo 64; nothing is rejected.
    EXPECT_EQ(decode_line("\xe3\x01\x01\x01\x01\n").size(), 3u);
}

}  // namespace
