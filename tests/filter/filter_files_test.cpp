// The filter files we ship: each is a well-formed filter file, and each, applied as Apply Filter
// applies it to the mail or news layout it is made for, yields uuencoded text that decodes to the
// original file (with GNU uudecode and with our uudecoder, when they are there).
#include "filter_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace filtertest;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The six lines of a filter file, each with its CR LF; fails the test on a bad form.
std::vector<std::string> flt_lines(const std::string &name) {
    std::string text = slurp(fs::path(FILTER_FILES) / (name + ".flt"));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << name << ": last line has no CR LF";
            break;
        }
        std::string line = text.substr(pos, end - pos);
        EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": bare line end";
        lines.push_back(line);
        pos = end + 2;
    }
    return lines;
}

std::string strip_empty_marker(std::string s) {
    for (size_t p; (p = s.find("<!EMPTYLINE>")) != std::string::npos;) s.erase(p, 12);
    return s;
}

// The editor's fields after Load Filter, which OK hands on as the option lines.
Fields load_filter(const std::string &name) {
    std::vector<std::string> l = flt_lines(name);
    if (l.size() != 6) {
        ADD_FAILURE() << name << ": " << l.size() << " lines";
        return {};
    }
    return {strip_empty_marker(l[2]), strip_empty_marker(l[3]), l[1], l[4], l[5]};
}

TEST(FilterFiles, ElevenFilesInTheFilterFileForm) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(FILTER_FILES)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 11u);
    for (const auto &file : names) {
        SCOPED_TRACE(file);
        // 8.3 names, lower case like every distribution file.
        ASSERT_GT(file.size(), 4u);
        std::string stem = file.substr(0, file.size() - 4);
        EXPECT_EQ(file.substr(file.size() - 4), ".flt");
        EXPECT_LE(stem.size(), 8u);
        for (char c : stem)
            EXPECT_TRUE(islower(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)));

        std::vector<std::string> l = flt_lines(stem);
        ASSERT_EQ(l.size(), 6u);
        EXPECT_EQ(l[0], "[Ovarine Filter]");
        EXPECT_FALSE(l[1].empty());
        EXPECT_LE(l[1].size(), 126u);  // the editor's read limits
        for (int i : {2, 3}) {
            EXPECT_FALSE(l[i].empty()) << "an empty marker is written as <!EMPTYLINE>";
            EXPECT_LE(strip_empty_marker(l[i]).size(), 59u);
        }
        for (int i : {4, 5}) {
            EXPECT_FALSE(l[i].empty()) << "an empty instance is written as 0";
            EXPECT_LE(l[i].size(), 59u);
            for (char c : l[i]) EXPECT_TRUE(isdigit(static_cast<unsigned char>(c))) << l[i];
        }
    }
}

struct Layout {
    const char *filter;
    std::vector<std::string> samples;  // in tests/filter/samples, in part order
    const char *absent;                // a line of the mail that must not reach the output
};

const Layout kLayouts[] = {
    {"cuthere", {"cuthere-1.txt", "cuthere-2.txt", "cuthere-3.txt"}, "CUT HERE"},
    {"cutlines", {"cutlines.txt"}, "cut here"},
    {"mailbody", {"mailbody-1.txt", "mailbody-2.txt", "mailbody-3.txt"}, "Subject:"},
    {"textpara", {"textpara-1.txt", "textpara-2.txt", "textpara-3.txt"}, "Repost on request."},
    {"mimeuu", {"mimeuu.txt"}, "--=-=-=sep"},
    {"sigdash", {"sigdash.txt"}, "Sam Poster  |"},
    {"forward", {"forward.txt"}, "not-this.bin"},
    {"sections", {"sections-1.txt", "sections-2.txt", "sections-3.txt"}, "sum -r/size"},
    {"listfoot", {"listfoot-1.txt", "listfoot-2.txt", "listfoot-3.txt"}, "mailing list"},
    {"equals", {"equals-1.txt", "equals-2.txt"}, "Subj :"},
    {"dashes", {"dashes-1.txt", "dashes-2.txt"}, "Subject:"},
};

void PrintTo(const Layout &c, std::ostream *os) { *os << c.filter; }

class FilterFilesLayout : public testing::TestWithParam<Layout> {};

TEST_P(FilterFilesLayout, ExtractsDataThatDecodes) {
    const Layout &c = GetParam();
    Sandbox sb;
    std::vector<std::string> inputs;
    for (const auto &s : c.samples) {
        sb.write("MAIL\\" + s, slurp(fs::path(FILTER_SAMPLES) / s));
        inputs.push_back("C:\\MAIL\\" + s);
    }
    Fields f = load_filter(c.filter);
    RunResult r = run_filter(sb, command_text(f, inputs, "C:\\DATA.UUE"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "no box expected";
    EXPECT_NE(r.out.find("* Applying Filter:  " + f.description + "\n"), std::string::npos) << r.out;
    ASSERT_TRUE(sb.exists("DATA.UUE"));
    std::string uue = sb.read("DATA.UUE");
    EXPECT_EQ(uue.find(c.absent), std::string::npos) << uue;
    EXPECT_EQ(count(uue, "begin 644 data.bin\r\n"), 1u) << uue;
    EXPECT_EQ(count(uue, "\r\nend\r\n"), 1u) << uue;

    const std::string payload = slurp(fs::path(FILTER_SAMPLES) / "payload.bin");
    ASSERT_EQ(payload.size(), 500u);
    if (ovtest::have_program("uudecode")) {
        EXPECT_EQ(ovtest::run_host("uudecode -o gnu.bin DATA.UUE", sb.c()), 0);
        EXPECT_TRUE(sb.read("gnu.bin") == payload) << "GNU uudecode gave other bytes";
    }
    if (fs::exists(ovtest::bin_dir() / "ekh")) {
        RunResult d = sb.run_module("ekh", ovtest::module_path("ekh.exe") + " C:\\DATA.UUE C:\\EKH.BIN");
        EXPECT_EQ(d.status, 0) << d.err;
        EXPECT_TRUE(sb.exists("EKH.BIN") && sb.read("EKH.BIN") == payload) << d.out << d.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, FilterFilesLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout> &i) { return std::string(i.param.filter); });

// The split layouts need the filter: the parts as they came do not decode to the file.
TEST(FilterFiles, SplitPartsDoNotDecodeUnfiltered) {
    if (!ovtest::have_program("uudecode")) GTEST_SKIP() << "GNU uudecode not installed";
    const std::string payload = slurp(fs::path(FILTER_SAMPLES) / "payload.bin");
    for (const char *stem : {"cuthere", "mailbody", "sections", "listfoot", "equals"}) {
        Sandbox sb;
        std::string joined;
        for (int i = 1; i <= 3; ++i) {
            fs::path p = fs::path(FILTER_SAMPLES) / (std::string(stem) + "-" + std::to_string(i) + ".txt");
            if (fs::exists(p)) joined += slurp(p);
        }
        sb.write("RAW.UUE", joined);
        ovtest::run_host("uudecode -o raw.bin RAW.UUE 2>/dev/null", sb.c());
        EXPECT_FALSE(sb.exists("raw.bin") && sb.read("raw.bin") == payload) << stem;
    }
}

}  // namespace
