// hoxl with an older set of files present: killed at any moment, kept from reading its input or
// from writing its files, it leaves the older set and says why; long and dotted output paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hoxl_samples.h"
#include "tests/support/output_faults.h"
#include "tests/support/sandbox.h"

namespace fs = std::filesystem;
using namespace hoxltest;
using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

const char *const kForks[] = {"data", "rsrc", "info"};

std::string command(const std::string &name, const std::string &input) {
    return module_path("hoxl.exe") + " -n " + name + " " + input;
}

// A BinHex 4.0 text whose data fork spans many of the decoder's blocks.
std::string big_text() {
    return q_text(q_stream("Big", {ovtest::random_bytes(4 << 20, 21), ""}, {ovtest::random_bytes(100000, 22), ""}));
}

TEST(HoxlFaults, KilledRunLeavesTheOlderSetOrTheWholeNewOne) {
    const std::string text = big_text();
    // The header file holds the input's time: a fixed one, so that every run writes the same.
    const auto at = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    ovtest::expect_kills_leave_old_or_new({"hoxl",
                                           command("C:\\OUT\\PIC", "C:\\IN\\BIG.HQX"),
                                           0,
                                           [&](const Sandbox &sb) {
                                               sb.write("IN/BIG.HQX", text);
                                               fs::last_write_time(sb.host("IN/BIG.HQX"), at);
                                           },
                                           {"OUT/PIC.data", "OUT/PIC.rsrc", "OUT/PIC.info"}});
}

// A read error is no end of the data: the error line for the input, status -1, and the older
// set as it was.
TEST(HoxlFaults, ReadErrorOfTheInput) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace is not installed";
    const std::string text = big_text();
    for (int nth : {1, 2, 5}) {
        SCOPED_TRACE(nth);
        Sandbox sb;
        sb.write("IN/BIG.HQX", text);
        for (const char *f : kForks) sb.write(std::string("OUT/PIC.") + f, "older");
        sb.wrap(ovtest::read_error_at(sb.host("IN/BIG.HQX"), nth));
        RunResult r = sb.run_module("hoxl", command("C:\\OUT\\PIC", "C:\\IN\\BIG.HQX"));
        sb.wrap({});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.err.find("C:\\IN\\BIG.HQX: Input/output error\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ended unexpectedly"), std::string::npos) << r.err;
        for (const char *f : kForks) EXPECT_EQ(sb.read(std::string("OUT/PIC.") + f), "older") << f;
        EXPECT_EQ(sb.list("OUT").size(), 3u);
    }
}

// Files that cannot be made or put under their names: the error line, status -1, the older set
// as it was and nothing new.
TEST(HoxlFaults, OutputsThatCannotBeWritten) {
    const std::string text = q_text(q_stream("n", {"new data", ""}, {"new resources", ""}));
    const std::vector<std::string> names = {"PIC.data", "PIC.rsrc", "PIC.info"};
    for (const ovtest::Unwritable &u : ovtest::kUnwritable) {
        SCOPED_TRACE(u.what);
        Sandbox sb;
        sb.write("IN.HQX", text);
        ovtest::prepare_unwritable(sb, names);
        const std::string base = std::string("C:\\OUT\\") + u.folder + "\\PIC";
        RunResult r;
        if (!ovtest::run_unwritable(sb, u, "hoxl", command(base, "C:\\IN.HQX"), 0, r))
            GTEST_SKIP() << "no read-only folder here";
        EXPECT_EQ(r.status, 255);
        // The error line for the first file that could not be made, or for the set not placed.
        const std::string why = std::string(u.folder) == "FILE.TXT" ? "Not a directory"
                                : std::string(u.folder) != "RO"     ? "No such file or directory"
                                : geteuid() == 0                    ? "Read-only file system"
                                                                    : "Permission denied";
        const std::string line = base + (u.at_open ? ".data" : ".{info,data,rsrc}") + ": " + why + "\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        ovtest::expect_unwritable_untouched(sb, names);
    }
}

// The name the shell gives is kept whole: a '.' of a folder is no extension, and a path longer
// than the header file's name field names the folder it was given in.
TEST(HoxlNames, OutputPathIsKeptWhole) {
    const std::string long_folder = "OUT\\SAVED_FILES_OF_THE_LAST_YEAR_FROM_THE_MAILBOX\\another_level";
    struct Case {
        const char *what;
        std::string folder;  // below C:\, DOS form
        std::string name;
    } cases[] = {
        {"a dotted folder", "OUT\\V1.2", "PICTURE"},
        {"an 87-character path", long_folder, "a_picture_from_a_mac"},
    };
    const std::string text = q_text(q_stream("n", {"data fork", ""}, {"resources", ""}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("IN.HQX", text);
        std::string host_folder = c.folder;
        for (char &ch : host_folder)
            if (ch == '\\') ch = '/';
        fs::create_directories(sb.host(host_folder));
        // What a cut path would have named, one folder up.
        const std::string above = host_folder.substr(0, host_folder.rfind('/'));
        sb.write(above + "/V1.data", "older");
        const std::string path = "C:\\" + c.folder + "\\" + c.name;
        if (c.name != "PICTURE") {
            EXPECT_EQ(path.size(), 87u);
        }
        RunResult r = sb.run_module("hoxl", command(path, "C:\\IN.HQX"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("==> " + path + ".{info,data,rsrc}\n"), std::string::npos) << r.err;
        EXPECT_EQ(sb.read(host_folder + "/" + c.name + ".data"), "data fork");
        EXPECT_EQ(sb.read(host_folder + "/" + c.name + ".rsrc"), "resources");
        // The header file's name field: the path's first 63 characters.
        std::string info = sb.read(host_folder + "/" + c.name + ".info");
        ASSERT_EQ(info.size(), 128u);
        size_t field = std::min<size_t>(path.size(), 63);
        EXPECT_EQ(static_cast<unsigned char>(info[1]), field);
        std::string named = path.substr(0, field);
        for (char &ch : named)
            if (ch == '_') ch = ' ';
        EXPECT_EQ(info.substr(2, field), named);
        EXPECT_EQ(sb.read(above + "/V1.data"), "older");
        EXPECT_EQ(sb.list(above).size(), 2u);  // the folder and the older file only
    }
}

}  // namespace
