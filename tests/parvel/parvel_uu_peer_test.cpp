// Interoperation: uuencoded postings written by uuenview (uudeview) and uuencode (sharutils).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parvel_uu_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::Sandbox;

namespace {

// Real encoder output is fed through parvel, and the decoded files must equal these bytes exactly.
// The fixture has uuenview encode them twice, once into part files and once as news articles, and
// joins each article's subject to the matching part's text, giving four messages. One test
// delivers these in several orders, over separate runs and then in one. The other builds whole
// files into a single message and needs no fixture, so each of its peer programs is looked for on
// its own.
const std::string kBytes = ovtest::random_bytes(30001, 21);

// uuenview splits data.bin into part files of 200 data lines (od/data.001 ...) and, posting the
// same file, writes its news articles through INEWS (art/N) with the subjects it gives the
// parts.  Each message is the article's subject over the part file's text, as a plain mail.
class ParvelUuPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ovtest::have_program("uuenview")) GTEST_SKIP() << "uuenview not installed";
        sb.write("peer/data.bin", kBytes);
        std::string art = sb.host("peer/art").string();
        // This file brings the article folder into being before the script writes there. Plain ls
        // leaves out dot names, so the count starts at 0 and the articles become a0, a1 and so on.
        sb.write("peer/art/.keep", "");
        sb.write("peer/inews.sh", "#!/bin/sh\nn=$(ls '" + art + "' | wc -l)\ncat > '" + art + "'/a$n\n");
        ASSERT_EQ(ovtest::run_host("chmod +x inews.sh && mkdir od && uuenview -u -200 -od od data.bin >/dev/null 2>&1",
                                   sb.host("peer")),
                  0);
        ASSERT_EQ(ovtest::run_host("INEWS=\"$PWD/inews.sh\" uuenview -u -200 -p alt.test data.bin >/dev/null 2>&1",
                                   sb.host("peer")),
                  0);
        for (const auto &f : sb.list("peer/art")) {
            if (f == ".keep") continue;
            std::string text = sb.read("peer/art/" + f);
            size_t at = text.find("\nSubject: ");
            ASSERT_NE(at, std::string::npos) << text.substr(0, 200);
            // The 10 skips the line break and "Subject: ", leaving the text up to the next line
            // break.
            std::string subject = text.substr(at + 10, text.find('\n', at + 1) - at - 10);
            // stoi stops at the slash, so "(001/004)" gives 1. Keying by that number makes the
            // order in which the articles were listed irrelevant.
            int n = std::stoi(subject.substr(subject.rfind('(') + 1));
            subjects[n] = subject;
        }
        // 30001 bytes at 45 to a line make 667 data lines, the last holding 31 bytes; at 200 lines
        // a part that is 200, 200, 200 and 67.
        ASSERT_EQ(subjects.size(), 4u);
        for (int n = 1; n <= 4; n++) {
            std::string part = sb.read("peer/od/data.00" + std::to_string(n));
            ASSERT_FALSE(part.empty()) << n;
            messages.push_back("From: poster@example.com\nNewsgroups: alt.test\nSubject: " + subjects[n] + "\n\n" +
                               part);
        }
    }
    Sandbox sb;
    std::map<int, std::string> subjects;
    std::vector<std::string> messages;  // parts 1 to 4
};

TEST_F(ParvelUuPeer, PartsInAnyOrderOverSeparateRuns) {
    EXPECT_EQ(subjects[1], "[ data.bin ] (001/004)");
    for (const std::vector<int> &order : std::vector<std::vector<int>>{{3, 1, 4, 2}, {4, 3, 2, 1}, {1, 2, 3, 4}}) {
        // The orders share one sandbox, so the files of the previous round must go or the check
        // for an empty folder before the last part would fail.
        std::filesystem::remove_all(sb.host("OUT"));
        for (size_t i = 0; i < order.size(); i++) {
            // Parts count from 1 and the vector from 0: order 3, 1, 4, 2 first delivers
            // messages[2] and expects "Part #3 / #4".
            std::string said = run_each(sb, {messages[order[i] - 1]});
            EXPECT_NE(said.find("Writing:  Part #" + std::to_string(order[i]) + " / #4 data.bin\n"), std::string::npos)
                << said;
            if (i + 1 < order.size()) {
                EXPECT_TRUE(sb.list("OUT").empty()) << "decoded before the last part";
                EXPECT_EQ(sb.list("TMP/parts"), std::vector<std::string>{"databin"});
            }
        }
        EXPECT_EQ(sb.read("OUT/data.bin"), kBytes);
        // uuenview's own lines before the data of part 1 are the description.
        EXPECT_NE(sb.read("OUT/data.dsc").find("Part 001 of 004 of file data.bin"), std::string::npos);
        EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"data.bin", "data.dsc"}));
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << "parts directory left behind";
    }
    // All four in one run, last part first.
    std::filesystem::remove_all(sb.host("OUT"));
    std::string args;
    for (int n : {4, 2, 3, 1}) {
        sb.write("IN/p" + std::to_string(n), messages[n - 1]);
        args += "C:\\IN\\p" + std::to_string(n) + " ";
    }
    parvel(sb, args);
    EXPECT_EQ(sb.read("OUT/data.bin"), kBytes);
    EXPECT_TRUE(sb.list("TMP/parts").empty());
}

TEST(ParvelUuPeerSingle, OneMessage) {
    struct Peer {
        const char *program, *command;
        // Listed in the order sb.list returns, not the order in the message, because the whole
        // vector is compared below.
        std::vector<std::string> files;  // each holds data.bin
    } peers[] = {
        {"uuenview", "uuenview -u data.bin > msg.body", {"data.bin"}},
        {"uuencode", "uuencode data.bin data.bin > msg.body", {"data.bin"}},
        {"uuencode",
         "uuencode data.bin data.bin > msg.body && uuencode data.bin copy.bin >> msg.body",
         {"copy.bin", "data.bin"}},
    };
    for (const auto &p : peers) {
        // A missing program drops only its own rows; the others still run.
        if (!ovtest::have_program(p.program)) continue;
        Sandbox sb;
        sb.write("peer/data.bin", kBytes);
        ASSERT_EQ(ovtest::run_host(p.command, sb.host("peer")), 0) << p.command;
        // The subject has no part numbers, and text stands on both sides of the data, so the begin
        // and end lines alone must mark off each file.
        sb.write("IN/m", mail("here is the file",
                              "Hi,\n\nthe file you asked for:\n\n" + sb.read("peer/msg.body") + "\n-- \nposter\n"));
        auto r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(r.err, "") << p.command;
        for (const auto &f : p.files) EXPECT_EQ(sb.read("OUT/" + f), kBytes) << p.command;
        EXPECT_EQ(sb.list("OUT"), p.files) << p.command;
        EXPECT_TRUE(sb.list("TMP/parts").empty()) << p.command;
    }
}

}  // namespace
