// The btoa decoder fenx and the btoa encoder with an older output present: killed at any moment,
// kept from reading their input or from writing their output, they leave the older file and say
// why; a new output keeps the case of its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "btoa_samples.h"
#include "tests/support/output_faults.h"
#include "tests/support/sandbox.h"

namespace fs = std::filesystem;
using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

std::string file_box(const std::string &tag, const std::string &name) {
    return "Ovarine [" + tag + "]: There was an error while\nattempting to read or write to\nthe following file:\n" +
           name;
}

// A file of n bytes and its btoa text as the encoder writes it, many of the programs' blocks long.
struct Pair {
    std::string bytes, text;
};
Pair btoa_pair(size_t n) {
    Sandbox sb;
    sb.write("A.BIN", ovtest::random_bytes(n, 7));
    RunResult r = sb.run_module("btoa", module_path("btoa.exe") + " -u C:\\A.BIN C:\\A.B2A");
    EXPECT_EQ(r.status, 0) << r.err;
    return {sb.read("A.BIN"), sb.read("A.B2A")};
}

// The decoder reads a btoa text and writes bytes, the encoder the other way round.
struct Program {
    const char *name, *tag;
    std::string Pair::*input;
    const char *in, *out;  // extensions of the input and of the output
    std::string command(const std::string &from, const std::string &to) const {
        return module_path(std::string(name) + ".exe") + " " + from + " " + to;
    }
};
const Program kPrograms[] = {{"fenx", "FENX", &Pair::text, "B2A", "BIN"}, {"btoa", "BTOA", &Pair::bytes, "BIN", "B2A"}};

TEST(BtoaProgramsFaults, KilledRunLeavesTheOlderFileOrTheWholeNewOne) {
    const Pair pair = btoa_pair(6 << 20);
    for (const Program &p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string &input = pair.*p.input, in = std::string("BIG.") + p.in, out = std::string("BIG.") + p.out;
        ovtest::expect_kills_leave_old_or_new({p.name,
                                               p.command("C:\\IN\\" + in, "C:\\OUT\\" + out),
                                               0,
                                               [&](const Sandbox &sb) { sb.write("IN/" + in, input); },
                                               {"OUT/" + out}});
    }
}

// A read error is no end of the input: said, status 1, the older output untouched.
TEST(BtoaProgramsFaults, ReadErrorOfTheInput) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is not installed";
    const Pair pair = btoa_pair(3 << 20);
    for (const Program &p : kPrograms) {
        const std::string in = std::string("BIG.") + p.in, out = std::string("BIG.") + p.out;
        const std::string message =
            std::string(p.name) == "fenx" ? file_box(p.tag, "C:\\IN\\" + in) : "C:\\IN\\" + in + ": read error\n";
        for (int nth : {1, 2, 5}) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(nth));
            Sandbox sb;
            sb.write("IN/" + in, pair.*p.input);
            sb.write("OUT/" + out, "older");
            sb.wrap(ovtest::read_error_at(sb.host("IN/" + in), nth));
            RunResult r = sb.run_module(p.name, p.command("C:\\IN\\" + in, "C:\\OUT\\" + out));
            sb.wrap({});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            EXPECT_EQ(sb.read("OUT/" + out), "older");
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{out});
        }
    }
}

// An output that cannot be made or put under its name: the box, status 1, nothing new.
TEST(BtoaProgramsFaults, OutputThatCannotBeWritten) {
    for (const Program &p : kPrograms) {
        for (const ovtest::Unwritable &u : ovtest::kUnwritable) {
            SCOPED_TRACE(std::string(p.name) + ", " + u.what);
            Sandbox sb;
            sb.write("IN.B2A", kTen);
            sb.write("IN.BIN", "0123456789");
            ovtest::prepare_unwritable(sb, {"R.OUT"});
            const std::string out = std::string("C:\\OUT\\") + u.folder + "\\R.OUT";
            RunResult r;
            if (!ovtest::run_unwritable(sb, u, p.name, p.command(std::string("C:\\IN.") + p.in, out), 0, r))
                GTEST_SKIP() << "no read-only folder here";
            EXPECT_EQ(r.status, 1);
            const std::string message =
                u.at_open ? "Ovarine [" + std::string(p.tag) + "]: File opening error!" : file_box(p.tag, out);
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            ovtest::expect_unwritable_untouched(sb, {"R.OUT"});
        }
    }
}

// A new output takes its name as typed; an existing one is found in any case and keeps its own
// name.  The progress line shows the name in capitals either way.
TEST(BtoaProgramsNames, OutputKeepsTheCaseTyped) {
    struct Case {
        const char *existing;  // host name in C:\OUT, or none
        const char *typed;     // the output's file name
        const char *after;     // the one entry of C:\OUT afterwards
    } cases[] = {
        {nullptr, "back.out", "back.out"},
        {nullptr, "Back.Out", "Back.Out"},
        {"BACK.OUT", "back.out", "BACK.OUT"},
        {"back.out", "BACK.OUT", "back.out"},
    };
    for (const Program &p : kPrograms) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(p.name) + " " + c.typed);
            Sandbox sb;
            sb.write("IN.B2A", kHello);
            sb.write("IN.BIN", std::string(kHelloBytes, sizeof kHelloBytes - 1));
            fs::create_directories(sb.host("OUT"));
            if (c.existing) sb.write(std::string("OUT/") + c.existing, "older");
            RunResult r =
                sb.run_module(p.name, p.command(std::string("c:\\in.") + p.in, "c:\\out\\" + std::string(c.typed)));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("Reading:  C:\\IN." + std::string(p.in) + "\nWriting:  C:\\OUT\\BACK.OUT\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{c.after});
            EXPECT_EQ(sb.read(std::string("OUT/") + c.after), std::string(p.name) == "fenx"
                                                                  ? std::string(kHelloBytes, sizeof kHelloBytes - 1)
                                                                  : ovtest::crlf(kHello));
        }
    }
}

}  // namespace
