// The MIME encoder when things go wrong: a run killed or its window closed with older files of
// the same names present, inputs that cannot be read, outputs that cannot be made, a full disk,
// and two runs in one second whose series the decoder must keep apart.
#include "tests/support/faults.h"
#include "mime_util.h"
#include "tests/parvel/parvel_util.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace mimetest;
using MimeFaults = MimeTest;

std::string file_box(const std::string &name) {
    return "Ovarine [MIME]: There was an error while\nattempting to read or write to\nthe following file:\n" + name +
           " [";
}

// A message file with its ids taken out: two runs on the same input differ in nothing else.
std::string without_ids(const std::string &text) {
    return std::regex_replace(text, std::regex("[0-9]+@pc\\.example"), "ID");
}

const char *const kSeries[] = {"A.01", "A.02", "A.03"};

// A run killed at a system call, with an older message or series of the same names present:
// each name holds its old file or the whole new one.  Until the files are placed the old ones
// stay whole and nothing else is left in the folder.  SIGTERM (a closed window) waits while a
// series is placed: all of it is new, or none.  SIGKILL between two names can leave new files
// before old ones (their ids keep the two series apart), and between a file's link and its rename
// it leaves the hidden passing name.
TEST_F(MimeFaults, KilledRunLeavesTheOlderFiles) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace not installed";
    const std::vector<std::string> kMessage{"A.M"}, kParts(kSeries, kSeries + 3);
    auto command = [](bool series, const char *folder) {
        std::vector<std::string> lines{"-s x", std::string("-o C:\\") + folder + "\\A.M", "C:\\IN\\A.BIN"};
        if (series) lines.insert(lines.begin() + 1, "-m46080");
        return lines;
    };
    // REF: the older files, NEW: what the run writes when nothing stops it.
    fs::create_directories(sb.host("REF"));
    fs::create_directories(sb.host("NEW"));
    sb.write("IN/A.BIN", ovtest::random_bytes(100000, 21));
    for (bool series : {false, true}) ASSERT_EQ(mime(command(series, "REF")).status, 0);
    sb.write("IN/A.BIN", ovtest::random_bytes(100000, 22));
    for (bool series : {false, true}) ASSERT_EQ(mime(command(series, "NEW")).status, 0);
    const struct {
        bool series;
        const char *call;
        int nth;
        const char *sig;
        bool placing;  // the call is one of those that put the files under their names
    } cases[] = {
        {true, "write", 1, "KILL", false},   {true, "write", 2, "KILL", false},    {true, "write", 3, "KILL", false},
        {true, "write", 4, "KILL", false},   {true, "write", 5, "KILL", false},    {true, "write", 6, "KILL", false},
        {true, "write", 2, "TERM", false},   {true, "write", 4, "TERM", false},    {true, "write", 6, "TERM", false},
        {true, "syncfs", 1, "KILL", false},  {true, "syncfs", 1, "TERM", false},   {true, "linkat", 1, "KILL", true},
        {true, "linkat", 2, "KILL", true},   {true, "linkat", 3, "KILL", true},    {true, "linkat", 2, "TERM", true},
        {true, "renameat", 1, "KILL", true}, {true, "renameat", 2, "KILL", true},  {true, "renameat", 3, "KILL", true},
        {true, "renameat", 1, "TERM", true}, {true, "fsync", 1, "KILL", true},     {true, "fsync", 2, "TERM", true},
        {false, "write", 2, "KILL", false},  {false, "write", 3, "KILL", false},   {false, "write", 4, "KILL", false},
        {false, "write", 3, "TERM", false},  {false, "fsync", 1, "KILL", false},   {false, "fsync", 1, "TERM", false},
        {false, "linkat", 1, "KILL", true},  {false, "renameat", 1, "KILL", true}, {false, "renameat", 1, "TERM", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.series ? "series, " : "message, ") << c.call << " " << c.nth << " "
                                        << c.sig);
        const std::vector<std::string> &files = c.series ? kParts : kMessage;
        fs::remove_all(sb.host("OUT"));
        for (const auto &f : files) sb.write("OUT/" + f, sb.read("REF/" + f));
        sb.wrap(ovtest::signal_at(c.call, c.nth, c.sig));
        auto r = mime(command(c.series, "OUT"));
        sb.wrap({});
        size_t placed = 0;  // new files, from the first on
        bool mixed = false;
        for (size_t k = 0; k < files.size(); ++k) {
            std::string text = sb.read("OUT/" + files[k]);
            bool is_new = without_ids(text) == without_ids(sb.read("NEW/" + files[k]));
            EXPECT_TRUE(is_new || text == sb.read("REF/" + files[k])) << files[k];
            if (is_new && placed == k) ++placed;
            if (is_new && placed <= k) mixed = true;
        }
        EXPECT_FALSE(mixed) << "a new file after an old one";
        const bool term = std::string(c.sig) == "TERM";
        if (term) {
            EXPECT_TRUE(placed == 0 || placed == files.size()) << placed << " placed";
        }
        std::vector<std::string> names = sb.list("OUT");
        if (c.placing && !term) std::erase_if(names, [](const std::string &n) { return n[0] == '.'; });
        EXPECT_EQ(names, files);
        if (r.status == 0) {
            EXPECT_EQ(placed, files.size());
        } else {
            EXPECT_EQ(r.status, 128 + (term ? 15 : 9));
            if (!c.placing) {
                EXPECT_EQ(placed, 0u);
            }
        }
    }
}

// A read error of the file to encode or of the description is said in the box that names the
// file, ends the run with status 1, and places nothing: the older message or series stays.
TEST_F(MimeFaults, ReadErrorsPlaceNothing) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "strace not installed";
    sb.write("IN/A.BIN", ovtest::random_bytes(100000, 23));
    sb.write("IN/DESC.TXT", "What it is.\nA second line.\n");
    const struct {
        const char *file;  // the one that fails
        bool series;
        int nth;  // the first read of it that fails
    } cases[] = {
        {"IN/A.BIN", false, 1},    {"IN/A.BIN", false, 2},    {"IN/A.BIN", false, 4},   {"IN/A.BIN", false, 6},
        {"IN/A.BIN", true, 1},     {"IN/A.BIN", true, 2},     {"IN/A.BIN", true, 4},    {"IN/A.BIN", true, 7},
        {"IN/DESC.TXT", false, 1}, {"IN/DESC.TXT", false, 2}, {"IN/DESC.TXT", true, 1}, {"IN/DESC.TXT", true, 2},
        {"IN/DESC.TXT", true, 3},  {"IN/DESC.TXT", true, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.series ? " series" : " message") << " read " << c.nth);
        fs::remove_all(sb.host("OUT"));
        std::vector<std::string> names =
            c.series ? std::vector<std::string>(kSeries, kSeries + 3) : std::vector<std::string>{"A.M"};
        for (const auto &n : names) sb.write("OUT/" + n, "old " + n);
        std::vector<std::string> lines{"-s x", "-d C:\\IN\\DESC.TXT"};
        if (c.series) lines.push_back("-m46080");
        lines.insert(lines.end(), {"-o C:\\OUT\\A.M", "C:\\IN\\A.BIN"});
        sb.wrap(ovtest::read_error_at(sb.host(c.file), c.nth));
        auto r = mime(lines);
        sb.wrap({});
        std::string dos = "C:\\" + std::regex_replace(std::string(c.file), std::regex("/"), "\\");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(file_box(dos)), std::string::npos) << r.err;
        EXPECT_EQ(sb.list("OUT"), names);
        for (const auto &n : names) EXPECT_EQ(sb.read("OUT/" + n), "old " + n);
    }
}

// An output that cannot be made is said in the box that names it and ends the run with status 1;
// a series that fails at a later file places none of its files.
TEST_F(MimeFaults, OutputsThatCannotBeMade) {
    const bool root = geteuid() == 0;
    if (root && ovtest::run_host("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "root, and no mount namespace";
    sb.write("IN/A.BIN", ovtest::random_bytes(100000, 24));
    const struct {
        const char *what;
        const char *out;  // the -o line's name
        bool series;
        const char *failed;               // the name in the box
        std::vector<std::string> before;  // what C:\OUT holds, and holds afterwards: files, folders end in '/'
    } cases[] = {
        {"folder is a file", "C:\\OUT\\F\\A.M", false, "C:\\OUT\\F\\A.M", {"F"}},
        {"folder is a file, series", "C:\\OUT\\F\\A.M", true, "C:\\OUT\\F\\A.01", {"F"}},
        {"name is a folder", "C:\\OUT\\A.M", false, "C:\\OUT\\A.M", {"A.M/"}},
        {"third name is a folder", "C:\\OUT\\A.M", true, "C:\\OUT\\A.03", {"A.01", "A.02", "A.03/"}},
        {"read-only folder", "C:\\OUT\\A.M", false, "C:\\OUT\\A.M", {"A.M"}},
        {"read-only folder, series", "C:\\OUT\\A.M", true, "C:\\OUT\\A.01", {"A.01"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sb.host("OUT"));
        fs::create_directories(sb.host("OUT"));
        std::vector<std::string> names;
        for (const auto &b : c.before) {
            if (b.ends_with("/"))
                fs::create_directories(sb.host("OUT/" + b));
            else
                sb.write("OUT/" + b, "old");
            names.push_back(b.ends_with("/") ? b.substr(0, b.size() - 1) : b);
        }
        const bool readonly = std::string(c.what).rfind("read-only", 0) == 0;
        const fs::path out = sb.host("OUT");
        if (readonly && root)
            sb.wrap({"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", out.string()});
        else if (readonly)
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        std::vector<std::string> lines{"-s x"};
        if (c.series) lines.push_back("-m46080");
        lines.insert(lines.end(), {std::string("-o ") + c.out, "C:\\IN\\A.BIN"});
        auto r = mime(lines);
        sb.wrap({});
        fs::permissions(out, fs::perms::owner_all, fs::perm_options::replace);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(file_box(c.failed)), std::string::npos) << r.err;
        EXPECT_EQ(sb.list("OUT"), names);
        for (const auto &b : c.before) {
            if (!b.ends_with("/")) {
                EXPECT_EQ(sb.read("OUT/" + b), "old") << b;
            }
        }
    }
}

// A disk that fills up at the second file of a series: said, status 1, the older series stays.
TEST_F(MimeFaults, FullDiskAtALaterFileKeepsTheOlderSeries) {
    sb.write("IN/A.BIN", ovtest::random_bytes(100000, 25));
    // Room for the old files and the new first one (46 KB), not for the second.
    ovtest::SmallDisk disk(sb.host("OUT"), 64 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here";
    for (const char *f : kSeries) sb.write(std::string("OUT/") + f, std::string("old ") + f);
    auto r = mime({"-s x", "-m46080", "-o C:\\OUT\\A.M", "C:\\IN\\A.BIN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file_box("C:\\OUT\\A.02")), std::string::npos) << r.err;
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"A.01", "A.02", "A.03"}));
    for (const char *f : kSeries) EXPECT_EQ(sb.read(std::string("OUT/") + f), std::string("old ") + f);
}

// The series id of a run's first file.
std::string series_id(const std::string &text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("\t id=\"([^\"]+)\"")) ? m[1].str() : "";
}

// Two series made in the same second, one after the other or at once, carry ids of their own:
// delivered interleaved, each decodes whole.
TEST_F(MimeFaults, TwoRunsInOneSecond) {
    const std::string a = ovtest::random_bytes(100000, 26), b = ovtest::random_bytes(100000, 27);
    sb.write("IN/A.BIN", a);
    sb.write("IN/B.BIN", b);
    auto command = [&](const char *name) {
        return ovtest::module_path("mime.exe") + "\n-s x\n-m46080\n-o C:\\MAIL\\" + name + ".M\nC:\\IN\\" + name +
               ".BIN\n";
    };
    for (bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "at once" : "one after the other");
        bool same_second = false;
        for (int attempt = 0; attempt < 5 && !same_second; ++attempt) {
            fs::remove_all(sb.host("MAIL"));
            fs::create_directories(sb.host("MAIL"));
            time_t start = time(nullptr);
            if (at_once) {
                std::string ca = sb.command_file(command("A"), 1), cb = sb.command_file(command("B"), 1);
                std::string bin = (ovtest::bin_dir() / "mime").string();
                std::string sh =
                    "'" + bin + "' '" + ca + "' >/dev/null 2>&1 & '" + bin + "' '" + cb + "' >/dev/null 2>&1 & wait";
                ASSERT_EQ(ovtest::run_host(sh, sb.c()), 0);
            } else {
                ASSERT_EQ(sb.run_module("mime", command("A"), "", 1).status, 0);
                ASSERT_EQ(sb.run_module("mime", command("B"), "", 1).status, 0);
            }
            same_second = time(nullptr) == start;
        }
        ASSERT_TRUE(same_second);
        ASSERT_EQ(sb.list("MAIL"), (std::vector<std::string>{"A.01", "A.02", "A.03", "B.01", "B.02", "B.03"}));
        EXPECT_NE(series_id(sb.read("MAIL/A.01")), series_id(sb.read("MAIL/B.01")));
        std::set<std::string> own;
        for (const auto &f : sb.list("MAIL")) own.insert(ids_in(sb.read("MAIL/" + f), "Message-ID")[0]);
        EXPECT_EQ(own.size(), 6u);
        // Delivered A1 A2 B1 A3 B2 B3, each by a run of its own.
        fs::remove_all(sb.host("OUT"));
        fs::remove_all(sb.host("TMP/parts"));
        fs::create_directories(sb.host("OUT"));
        for (const char *f : {"A.01", "A.02", "B.01", "A.03", "B.02", "B.03"}) {
            auto r = parveltest::parvel(sb, std::string("C:\\MAIL\\") + f);
            EXPECT_EQ(r.status, 0) << f << r.err;
        }
        EXPECT_EQ(sb.read("OUT/A.BIN"), a);
        EXPECT_EQ(sb.read("OUT/B.BIN"), b);
    }
}

}  // namespace
