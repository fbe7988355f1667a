// The segment filter with an older output present: killed at any moment, or kept from reading an
// input to its end, it leaves the older file and says why.
#include "filter_test.h"
#include "tests/support/output_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filtertest;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

// A mail whose data lines between the markers make some megabytes.
std::string big_mail(unsigned seed) {
    std::string data = ovtest::random_bytes(3 << 20, seed), mail = "From: a\nSubject: big\n\nBEGIN\n";
    for (size_t i = 0; i < data.size(); i += 45) {
        std::string line = "M";
        for (size_t k = i; k < i + 45 && k < data.size(); ++k) line += static_cast<char>(' ' + (data[k] & 0x3F));
        mail += line + "\n";
    }
    return mail + "END\n-- \nsignature\n";
}

const Fields kMarkers = {"BEGIN", "END", "Big", "0", "0"};

TEST(FilterFaults, KilledRunLeavesTheOlderFileOrTheWholeNewOne) {
    const std::string one = big_mail(1), two = big_mail(2);
    ovtest::expect_kills_leave_old_or_new(
        {"filter",
         command_text(kMarkers, {"C:\\IN\\ONE.TXT", "C:\\IN\\TWO.TXT"}, "C:\\OUT\\R.UUE"),
         2,
         [&](const Sandbox &sb) {
             sb.write("IN/ONE.TXT", one);
             sb.write("IN/TWO.TXT", two);
         },
         {"OUT/R.UUE"}});
}

// A read error on an input is no end of it: the box naming that input, status 1, and the older
// output as it was, though the inputs before it were copied.
TEST(FilterFaults, ReadErrorOfAnInput) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is not installed";
    const std::string one = big_mail(1), two = big_mail(2);
    for (int nth : {1, 2, 5}) {
        SCOPED_TRACE(nth);
        Sandbox sb;
        sb.write("IN/ONE.TXT", one);
        sb.write("IN/TWO.TXT", two);
        sb.write("OUT/R.UUE", "older");
        sb.wrap(ovtest::read_error_at(sb.host("IN/TWO.TXT"), nth));
        RunResult r = run_filter(sb, command_text(kMarkers, {"C:\\IN\\ONE.TXT", "C:\\IN\\TWO.TXT"}, "C:\\OUT\\R.UUE"));
        sb.wrap({});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, box("There was an error while\nattempting to read or write to\nthe following file:\n"
                             "C:\\IN\\TWO.TXT") +
                             "ok]\n");
        EXPECT_EQ(sb.read("OUT/R.UUE"), "older");
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"R.UUE"});
    }
}

}  // namespace
