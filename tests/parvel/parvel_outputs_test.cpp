// Decoded files as faults meet them: a run killed or its window closed over an older file, an
// input whose read fails, two runs making one name, links planted in the output folder, numbered
// names that run out, attachments that cannot be made, and descriptions that belong to their
// message.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "mimelib/limits.h"
#include "parvel_child.h"
#include "parvel_util.h"
#include "tests/support/sandbox.h"

using namespace parveltest;
using ovtest::RunResult;
using ovtest::Sandbox;
namespace fs = std::filesystem;

namespace {

// One base64 attachment of a multipart message, named as given.
std::string attached(const std::string &name, const std::string &bytes) {
    return "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"" +
           name + "\"\n\n" + b64(bytes);
}

std::string described(const std::string &text) { return "--b\nContent-Type: text/plain\n\n" + text + "\n"; }

std::string message(const std::string &parts) {
    return "Subject: files\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n" + parts + "--b--\n";
}

// A run killed, or its window closed, over an older file at any of its writes: the name holds the
// old bytes or the whole new file, its description comes only with the new file, whole, and
// nothing else is left in the folder.
TEST(ParvelOutputs, KilledOverAnOlderFile) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    const std::string older = "older bytes\n", newer = ovtest::random_bytes(3 << 20, 5);
    for (const char *sig : {"KILL", "TERM"}) {
        for (int nth : {1, 2, 3, 4, 6, 9, 10, 11}) {
            SCOPED_TRACE(std::string(sig) + " at write " + std::to_string(nth));
            Sandbox sb;
            sb.write("OUT/data.bin", older);
            sb.write("IN/m", message(described("About it.") + attached("data.bin", newer)));
            sb.wrap(ovtest::signal_at("write", nth, sig));
            RunResult r = parvel(sb, "-c C:\\IN\\m", "yes");
            sb.wrap({});
            std::string now = sb.read("OUT/data.bin");
            EXPECT_TRUE(now == older || now == newer) << now.size() << " bytes";
            std::vector<std::string> left = sb.list("OUT");
            if (sb.exists("OUT/data.dsc")) {
                EXPECT_EQ(now, newer) << "a description without its file";
                EXPECT_EQ(sb.read("OUT/data.dsc"), "About it.");
                EXPECT_EQ(left, (std::vector<std::string>{"data.bin", "data.dsc"}));
            } else {
                EXPECT_EQ(left, std::vector<std::string>{"data.bin"});
            }
        }
    }
}

// A read of the input that fails is said with the input's name, ends the run with status 1, and
// places nothing: an older file stays.
TEST(ParvelOutputs, ReadErrorOnTheInput) {
    if (!ovtest::have_strace()) GTEST_SKIP() << "no strace";
    const std::string bytes = ovtest::random_bytes(400000, 6);  // several reads of the input
    for (bool older : {false, true}) {
        for (int nth : {1, 2, 4}) {
            SCOPED_TRACE(std::string(older ? "over an older file" : "a new file") + ", read " + std::to_string(nth));
            Sandbox sb;
            if (older) sb.write("OUT/data.bin", "older");
            sb.write("IN/m", message(described("About it.") + attached("data.bin", bytes)));
            sb.wrap(ovtest::read_error_at(sb.host("IN/m"), nth));
            RunResult r = parvel(sb, "-c C:\\IN\\m", "yes");
            sb.wrap({});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("C:\\IN\\m: Input/output error\n"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("does not contain encoded data"), std::string::npos);
            if (older) {
                EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"data.bin"});
                EXPECT_EQ(sb.read("OUT/data.bin"), "older");
            } else {
                EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{});
            }
        }
    }
}

// Two runs writing one attachment name at once: the second to finish finds the name taken since
// it looked.  Without -c it takes the next numbered name and says so, and both files are kept;
// with -c the overwrite question decides, and No ends the run leaving the other run's file.
TEST(ParvelOutputs, TwoRunsOneName) {
    const std::string a = ovtest::random_bytes(12 << 20, 7), b = ovtest::random_bytes(5000, 8);
    const struct {
        const char *opts, *answers;
        std::vector<std::pair<std::string, std::string>> files;
        const char *said;  // on standard output, or the box
    } cases[] = {
        {"", "", {{"same.1", a}, {"same.bin", b}}, "Writing:  same.1 (application/octet-stream)\n"},
        {"-c ", "no", {{"same.bin", b}}, "An existing file will be overwritten"},
        {"-c ", "yes", {{"same.bin", a}}, "An existing file will be overwritten"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.opts) + c.answers);
        Sandbox sb;
        sb.write("IN/a", message(attached("same.bin", a)));
        sb.write("IN/b", message(attached("same.bin", b)));
        // The first run is held while it writes, the second runs to its end meanwhile.
        Child first = start(sb, std::string(c.opts) + "C:\\IN\\a", 0, nullptr, {}, c.answers);
        ASSERT_TRUE(wait_for([&] { return ovtest::writing_unnamed(first.pid, sb.host("OUT")); }));
        kill(first.pid, SIGSTOP);
        EXPECT_FALSE(sb.exists("OUT/same.bin")) << "placed before the test could hold it";
        RunResult second = parvel(sb, std::string(c.opts) + "C:\\IN\\b");
        EXPECT_EQ(second.status, 0) << second.err;
        kill(first.pid, SIGCONT);
        RunResult r = finish(first);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        std::vector<std::string> names;
        for (const auto &[name, bytes] : c.files) {
            names.push_back(name);
            EXPECT_EQ(sb.read("OUT/" + name), bytes) << name;
        }
        EXPECT_EQ(sb.list("OUT"), names);
    }
    // And let loose together, round after round: both files, whole.
    for (int round = 0; round < 5; round++) {
        Sandbox sb;
        const std::string x = ovtest::random_bytes(1 << 20, 10 + round), y = ovtest::random_bytes(1 << 20, 20 + round);
        sb.write("IN/x", message(attached("same.bin", x)));
        sb.write("IN/y", message(attached("same.bin", y)));
        Child one = start(sb, "C:\\IN\\x"), two = start(sb, "C:\\IN\\y");
        EXPECT_EQ(finish(one).status, 0);
        EXPECT_EQ(finish(two).status, 0);
        std::set<std::string> got;
        for (const auto &f : sb.list("OUT")) got.insert(sb.read("OUT/" + f));
        EXPECT_EQ(got, (std::set<std::string>{x, y})) << round;
    }
}

// Links planted in the output folder are never followed: what they lead to stays as it was.
TEST(ParvelOutputs, PlantedLinks) {
    const std::string bytes = "attached bytes";
    const struct {
        const char *what, *link, *target, *attachment;
        bool description;
        int status;
        std::vector<std::pair<std::string, std::string>> files;  // in C:\OUT afterwards, links aside
    } cases[] = {
        {"a dangling link under the name",
         "new.txt",
         "../victim/created.txt",
         "new.txt",
         false,
         0,
         {{"new.txt", bytes}}},
        {"a link to a folder on the name's way", "sub", "../victim", "sub/inner.txt", false, 1, {}},
        {"a link under the old scratch name",
         "~tempdesc.txt",
         "../victim/kept.txt",
         "d.bin",
         true,
         0,
         {{"d.bin", bytes}, {"d.dsc", "About it."}}},
        {"a link under the description's name", "d.dsc", "../victim/kept.txt", "d.bin", true, 0, {{"d.bin", bytes}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write("victim/kept.txt", "precious\n");
        fs::create_directories(sb.host("OUT"));
        fs::create_symlink(c.target, sb.host(std::string("OUT/") + c.link));
        sb.write("IN/m", message((c.description ? described("About it.") : "") + attached(c.attachment, bytes)));
        RunResult r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(sb.list("victim"), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(sb.read("victim/kept.txt"), "precious\n");
        std::vector<std::string> names;
        for (const auto &[name, want] : c.files) {
            names.push_back(name);
            EXPECT_FALSE(fs::is_symlink(sb.host("OUT/" + name))) << name;
            EXPECT_EQ(sb.read("OUT/" + name), want) << name;
        }
        std::vector<std::string> files;
        for (const auto &f : sb.list("OUT"))
            if (!fs::is_symlink(sb.host("OUT/" + f))) files.push_back(f);
        EXPECT_EQ(files, names);
        if (c.status != 0) {
            EXPECT_NE(r.err.find("sub\\inner.txt: "), std::string::npos) << r.err;
        }
    }
}

// With every numbered name of a taken name taken (the last number a run gives included), the run
// says so and skips that body only: it ends, and the message's next attachment is written.
TEST(ParvelOutputs, EveryNumberedNameTaken) {
    const struct {
        const char *what, *attachment, *said;
        std::string (*numbered)(int);
    } cases[] = {
        {"a name of the message", "f.bin", "f.bin: File exists\n", [](int n) { return "f." + std::to_string(n); }},
        {"a generated name", "***", "part: File exists\n", [](int n) { return "part" + std::to_string(n); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.time_limit(120);
        sb.write("OUT/f.bin", "first");
        for (int n = 1; n <= NUMBERED_MAX; n++) sb.write("OUT/" + c.numbered(n), "");
        sb.write("IN/m", message(attached(c.attachment, "lost") + attached("after.bin", "after")));
        RunResult r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err.substr(0, 300);
        EXPECT_EQ(sb.read("OUT/after.bin"), "after");
        EXPECT_EQ(sb.read("OUT/f.bin"), "first");
        EXPECT_EQ(sb.list("OUT").size(), static_cast<size_t>(NUMBERED_MAX) + 2);
    }
}

// An attachment that cannot be made skips its own body part only: the run names it and ends with
// status 1, the message's later attachment is written, and the description that came with the
// failed one goes with it, not to the next file.
TEST(ParvelOutputs, AttachmentThatCannotBeMade) {
    const struct {
        const char *what, *attachment, *said;
        void (*setup)(const Sandbox &);
    } cases[] = {
        {"a folder of that name", "taken.bin",
         "taken.bin: ", [](const Sandbox &sb) { fs::create_directories(sb.host("OUT/taken.bin")); }},
        {"a name that cleans to a dot", "...", ".: ", [](const Sandbox &) {}},
        {"a name whose folder is a file", "afile/x.bin",
         "afile\\x.bin: ", [](const Sandbox &sb) { sb.write("OUT/afile", "a file"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        fs::create_directories(sb.host("OUT"));
        c.setup(sb);
        sb.write("IN/m", message(described("About the lost one.") + attached(c.attachment, "lost") +
                                 attached("after.bin", "x")));
        RunResult r = parvel(sb, "C:\\IN\\m");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(sb.read("OUT/after.bin"), "x");
        EXPECT_FALSE(sb.exists("OUT/after.dsc"));
    }
}

// A description belongs to the message that brought it: the text of a plain quoted-printable mail
// never becomes the description of a later mail's file, in the same run or a later one.
TEST(ParvelOutputs, DescriptionBelongsToItsMessage) {
    const std::string text =
        "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nabout=\nnothing\n";
    const std::string file =
        "Content-Type: application/octet-stream; name=f.bin\nContent-Transfer-Encoding: base64\n\n" + b64("bytes");
    for (bool one_run : {false, true}) {
        SCOPED_TRACE(one_run ? "one run" : "two runs");
        Sandbox sb;
        sb.write("IN/text.m", text);
        sb.write("IN/file.m", file);
        if (one_run) {
            EXPECT_EQ(parvel(sb, "C:\\IN\\text.m C:\\IN\\file.m").status, 0);
        } else {
            EXPECT_EQ(parvel(sb, "C:\\IN\\text.m").status, 0);
            EXPECT_EQ(parvel(sb, "C:\\IN\\file.m").status, 0);
        }
        EXPECT_EQ(sb.list("OUT"), std::vector<std::string>{"f.bin"});
    }
}

}  // namespace
