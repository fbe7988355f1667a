// Split File and Join File: the segment series on disk, the boxes, the counters.
#include "shell_fixture.h"

#include <deque>
#include <filesystem>
#include <map>
#include <string>

using namespace shelltest;
using win16_test::Kind;
namespace fs = std::filesystem;

namespace {

// The tests append the path directly to these texts. This one has no line break at its end, so the
// path is expected right after the question mark, while the two below put it on a line of its own.
const char kOverwrite[] = "An existing file will be overwritten if\nyou continue.  Should the file be\noverwritten?";
const char kDestOpen[] = "The destination file could not be\nopened:\n";
const char kSourceOpen[] = "The source file could not be\nopened:\n";

}  // namespace

// Scripts whole split and join commands: a test fills `files` and `yes`, calls commands(), then
// compares met(), the counters and the folders on disk. Both queues are used up in the order in
// which the shell opens its windows, so a dialog too many or too few shifts the answers after it.
class ShellSplitJoin : public ShellTest {
protected:
    // File dialogs take the next of `files`, Yes/No boxes the next of `yes` (none left: No).
    std::deque<bool> yes;

    // Runs the commands one after another with the segment size and confirmation given.
    void commands(std::vector<int> ids, int32_t size, int16_t confirm) {
        // Set anew on each call; it reads the queues through `this` at the time a window opens, so
        // they may be filled before or after this assignment but must be ready before run_shell.
        answer = [this](win16_test::Opened &o) {
            if (next_file(o)) return;
            if (o.kind == Kind::Box && (o.style & MB_YESNO)) {
                // An empty queue answers No, so an overwrite question that a test did not plan for
                // cannot replace a file.
                o.answer = !yes.empty() && yes.front() ? IDYES : IDNO;
                if (!yes.empty()) yes.pop_front();
            }
        };
        // The settings go in as the first step, inside the run, so they are in place before the
        // first command whatever WinMain has done by then.
        std::vector<std::function<void()>> steps{[size, confirm] {
            lSegmentSize = size;
            iConfirmOverwrites = confirm;
        }};
        for (int id : ids) steps.push_back([id] { win16_test::command(static_cast<WORD>(id)); });
        // The run number serves as the label; without it, the cases of one test would write their
        // pictures under the same names.
        run_shell(steps, "", std::to_string(++runs));
        // A leftover answer means that a file dialog the test counted on did not open. Leftovers
        // in `yes` are not checked here; a missing box shows up in met() instead.
        EXPECT_TRUE(files.empty()) << "file answers left";
    }

    // What the user met: file dialogs as "open:Title"/"save:Title", boxes as their text.
    static std::vector<std::string> met() {
        std::vector<std::string> out;
        for (const win16_test::Opened &o : win16_test::seen()) {
            if (o.kind == Kind::Box)
                out.push_back(o.text);
            else if (o.kind == Kind::OpenFile)
                out.push_back("open:" + o.title);
            else if (o.kind == Kind::SaveFile)
                out.push_back("save:" + o.title);
            else
                out.push_back("dialog:" + o.name);
        }
        return out;
    }

    // Files of a folder below C:\ with their contents.
    std::map<std::string, std::string> folder(const std::string &rel) {
        std::map<std::string, std::string> out;
        // The map sorts by name, so comparisons do not depend on the order in which the folder is
        // listed.
        for (const std::string &name : sb.list(rel)) out[name] = sb.read(rel + "\\" + name);
        return out;
    }

    // Counts on through a test's cases, since the cases share one fixture object.
    int runs = 0;
};

// Sizes of segments, the names of the series, and the join back to the source.
TEST_F(ShellSplitJoin, SplitSeriesAndJoinBack) {
    // Segments are full-sized except for the last, which takes the remainder: 2 * 8192 + 100 bytes
    // give 8192, 8192 and 100, and 9000 bytes give 8192 and 808. An exact multiple, 16384, gives
    // two segments and no empty third.
    const struct Case {
        const char *name;
        const char *source;  // a path below drive C
        int32_t size;
        size_t length;
        // The number replaces the last extension, so A.TAR.GZ becomes A.TAR.1. Without an
        // extension it is added to the name, README1, and a dot in the folder name, as in MY.DIR,
        // does not count as one.
        std::vector<std::pair<const char *, size_t>> segments;  // below C:\, in order
    } cases[] = {
        {"8K-two-and-some",
         "DATA\\ARCHIVE.ZIP",
         8192,
         2 * 8192 + 100,
         {{"DATA\\ARCHIVE.1", 8192}, {"DATA\\ARCHIVE.2", 8192}, {"DATA\\ARCHIVE.3", 100}}},
        {"720K-one-and-a-half",
         "DATA\\DISK.IMG",
         716800,
         716800 + 358400,
         {{"DATA\\DISK.1", 716800}, {"DATA\\DISK.2", 358400}}},
        {"exact-multiple", "DATA\\EVEN.BIN", 8192, 16384, {{"DATA\\EVEN.1", 8192}, {"DATA\\EVEN.2", 8192}}},
        {"one-byte-segments", "DATA\\TINY.TXT", 1, 3, {{"DATA\\TINY.1", 1}, {"DATA\\TINY.2", 1}, {"DATA\\TINY.3", 1}}},
        {"no-extension", "DATA\\README", 8192, 9000, {{"DATA\\README1", 8192}, {"DATA\\README2", 808}}},
        {"dot-in-folder", "MY.DIR\\README", 8192, 10, {{"MY.DIR\\README1", 10}}},
        {"two-dots", "DATA\\A.TAR.GZ", 8192, 10, {{"DATA\\A.TAR.1", 10}}},
    };
    // Made once for the whole table, as each case joins into a file named after itself.
    fs::create_directories(sb.host("OUT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        std::string bytes = ovtest::random_bytes(c.length, static_cast<unsigned>(c.length));
        sb.write(c.source, bytes);
        // The join is given the last segment, so it has to find its way back to the first by
        // itself.
        std::string last = std::string("C:\\") + c.segments.back().first;
        std::string joined = std::string("OUT\\") + c.name;
        // Three dialogs in order: the source to split, a segment to join, the destination of the
        // join.
        files = {std::string("C:\\") + c.source, last, "C:\\" + joined};
        commands({IDM_SPLIT, IDM_JOIN}, c.size, 1);
        EXPECT_EQ(lFilesSplit, 1);
        EXPECT_EQ(lFilesJoined, 1);
        // No box may appear, although confirmation is on: neither the segments nor the destination
        // exist beforehand.
        EXPECT_EQ(met(), (std::vector<std::string>{"open:Split File", "open:Join File", "save:Select Destination"}));
        std::string together;
        for (const auto &[name, size] : c.segments) {
            // Stops the whole test, not just this case, before a missing segment is read.
            ASSERT_TRUE(sb.exists(name)) << name;
            std::string part = sb.read(name);
            EXPECT_EQ(part.size(), size) << name;
            together += part;
        }
        EXPECT_EQ(together, bytes);
        // No segment beyond the last.
        std::string after = std::string(c.segments.back().first);
        // Raises the final digit, ARCHIVE.3 to ARCHIVE.4 or README2 to README3. This works while a
        // series in the table ends below 9.
        after.back() = static_cast<char>(after.back() + 1);
        EXPECT_FALSE(sb.exists(after));
        // Compared as a bool so that a mismatch prints two sizes and not the contents, which reach
        // 1075200 bytes.
        EXPECT_TRUE(sb.read(joined) == bytes) << "joined " << sb.read(joined).size() << " bytes of " << bytes.size();
    }
}

// Everything that stops or refuses a split, with its boxes and what stays on disk.
TEST_F(ShellSplitJoin, SplitFailures) {
    // Together these make a source of 8202 bytes, which a size of 8192 splits into exactly `full`
    // and `rest`; the different letters show which part landed where.
    const std::string full(8192, 'a'), rest(10, 'b');
    const struct Case {
        const char *name;
        int32_t size;
        // With 0 there is no overwrite question, yet an existing segment is not replaced: the
        // shell reports that the destination could not be opened and the old file stays.
        int16_t confirm;
        std::map<std::string, std::string> before;  // DATA\ before the split (ARCHIVE.ZIP added)
        std::vector<std::string> files;
        // One answer for each existing segment met. With {true, false}, ARCHIVE.1 is replaced by
        // `full` and ARCHIVE.2 keeps "old": a No ends the split but does not undo the segments
        // already written.
        std::deque<bool> yes;
        std::vector<std::string> met;
        // Not a count of successes: once a source has been chosen the counter goes up, even if the
        // split is then refused. It stays 0 without a segment size or after a cancelled dialog.
        int32_t counted;
        // Leaves out ARCHIVE.ZIP, which the loop adds, because the source must survive every
        // outcome.
        std::map<std::string, std::string> after;  // DATA\ afterwards
    } cases[] = {
        {"no-segment-size",
         0,
         1,
         {},
         {},
         {},
         {"You must select a segment size\nbefore you can perform this\naction."},
         0,
         {}},
        {"dialog-cancelled", 8192, 1, {}, {""}, {}, {"open:Split File"}, 0, {}},
        {"negative-size",
         -5,
         1,
         {},
         {"C:\\DATA\\ARCHIVE.ZIP"},
         {},
         {"open:Split File", kSourceOpen + std::string("C:\\DATA\\ARCHIVE.ZIP")},
         1,
         {}},
        {"exists-confirmation-off",
         8192,
         0,
         {{"ARCHIVE.1", "old"}},
         {"C:\\DATA\\ARCHIVE.ZIP"},
         {},
         {"open:Split File", kDestOpen + std::string("C:\\DATA\\ARCHIVE.1")},
         1,
         {{"ARCHIVE.1", "old"}}},
        {"no-for-the-second",
         8192,
         1,
         {{"ARCHIVE.1", "old"}, {"ARCHIVE.2", "old"}},
         {"C:\\DATA\\ARCHIVE.ZIP"},
         {true, false},
         {"open:Split File", kOverwrite + std::string("C:\\DATA\\ARCHIVE.1"),
          kOverwrite + std::string("C:\\DATA\\ARCHIVE.2")},
         1,
         {{"ARCHIVE.1", full}, {"ARCHIVE.2", "old"}}},
        {"yes-to-all",
         8192,
         1,
         {{"ARCHIVE.2", "old"}},
         {"C:\\DATA\\ARCHIVE.ZIP"},
         {true},
         {"open:Split File", kOverwrite + std::string("C:\\DATA\\ARCHIVE.2")},
         1,
         {{"ARCHIVE.1", full}, {"ARCHIVE.2", rest}}},
        {"empty-source", 8192, 1, {{"ARCHIVE.ZIP", ""}}, {"C:\\DATA\\ARCHIVE.ZIP"}, {}, {"open:Split File"}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        // Segments left by the case before would bring up overwrite questions in this one.
        fs::remove_all(sb.host("DATA"));
        std::string source = full + rest;
        // A case can bring its own ARCHIVE.ZIP; the empty-source case uses this, and `source` must
        // follow it for the final comparison.
        if (c.before.count("ARCHIVE.ZIP")) source = c.before.at("ARCHIVE.ZIP");
        sb.write("DATA\\ARCHIVE.ZIP", source);
        for (const auto &[name, bytes] : c.before) sb.write("DATA\\" + name, bytes);
        files.assign(c.files.begin(), c.files.end());
        yes = c.yes;
        commands({IDM_SPLIT}, c.size, c.confirm);
        EXPECT_EQ(met(), c.met);
        EXPECT_EQ(lFilesSplit, c.counted);
        std::map<std::string, std::string> want = c.after;
        want["ARCHIVE.ZIP"] = source;
        // Comparing the whole folder also catches segments that should not have been written.
        EXPECT_EQ(folder("DATA"), want);
        for (const win16_test::Opened &o : seen(Kind::Box)) {
            EXPECT_EQ(o.title, "Ovarine");
            // Keeps just the two icon bits, so a box must carry exactly one of them: the question
            // mark for Yes/No, the information sign otherwise.
            EXPECT_EQ(o.style & (MB_ICONINFORMATION | MB_ICONQUESTION),
                      o.style & MB_YESNO ? MB_ICONQUESTION : MB_ICONINFORMATION);
        }
    }
}

// Join: which segments go in, in what order, and what each refusal leaves.
TEST_F(ShellSplitJoin, JoinCases) {
    const struct Case {
        const char *name;
        // Contents name their segment, so the joined text shows both choice and order. With 1, 2
        // and 4 present and 4 chosen, the result is "<1><2>": the join starts at 1 and stops at
        // the first gap, even before the chosen segment.
        std::vector<int> present;  // ARCHIVE.n in DATA\ ("<n>" its contents)
        // A folder of that name exists but cannot be read as a file, which sets it apart from a
        // gap: the user gets a box, and the "<1>" already written stays.
        bool folder2;              // ARCHIVE.2 is a folder
        int16_t confirm;
        const char *dest_before;  // OUT\JOINED before, nullptr none
        std::vector<std::string> files;
        std::deque<bool> yes;
        std::vector<std::string> met;
        // Cancelling either dialog still counts as 1. The counter stays 0 when an existing
        // destination is kept, be it through a No or because confirmation is off.
        int32_t counted;
        // An empty string differs from nullptr: without a first segment the destination is created
        // but stays empty, whereas a cancelled dialog creates no file.
        const char *dest_after;  // nullptr: no OUT\JOINED
    } cases[] = {
        {"chosen-third-of-four",
         {1, 2, 3, 4},
         false,
         1,
         nullptr,
         {"C:\\DATA\\ARCHIVE.3", "C:\\OUT\\JOINED"},
         {},
         {"open:Join File", "save:Select Destination"},
         1,
         "<1><2><3><4>"},
        {"third-missing",
         {1, 2, 4},
         false,
         1,
         nullptr,
         {"C:\\DATA\\ARCHIVE.4", "C:\\OUT\\JOINED"},
         {},
         {"open:Join File", "save:Select Destination"},
         1,
         "<1><2>"},
        {"no-first-segment",
         {2, 3},
         false,
         1,
         nullptr,
         {"C:\\DATA\\ARCHIVE.2", "C:\\OUT\\JOINED"},
         {},
         {"open:Join File", "save:Select Destination"},
         1,
         ""},
        {"segment-dialog-cancelled", {1}, false, 1, nullptr, {""}, {}, {"open:Join File"}, 1, nullptr},
        {"destination-cancelled",
         {1},
         false,
         1,
         nullptr,
         {"C:\\DATA\\ARCHIVE.1", ""},
         {},
         {"open:Join File", "save:Select Destination"},
         1,
         nullptr},
        {"existing-no",
         {1},
         false,
         1,
         "keep",
         {"C:\\DATA\\ARCHIVE.1", "C:\\OUT\\JOINED"},
         {false},
         {"open:Join File", "save:Select Destination", kOverwrite + std::string("C:\\OUT\\JOINED")},
         0,
         "keep"},
        {"existing-yes",
         {1, 2},
         false,
         1,
         "old",
         {"C:\\DATA\\ARCHIVE.1", "C:\\OUT\\JOINED"},
         {true},
         {"open:Join File", "save:Select Destination", kOverwrite + std::string("C:\\OUT\\JOINED")},
         1,
         "<1><2>"},
        {"existing-confirmation-off",
         {1},
         false,
         0,
         "keep",
         {"C:\\DATA\\ARCHIVE.1", "C:\\OUT\\JOINED"},
         {},
         {"open:Join File", "save:Select Destination", kDestOpen + std::string("C:\\OUT\\JOINED")},
         0,
         "keep"},
        {"segment-unreadable",
         {1, 3},
         true,
         1,
         nullptr,
         {"C:\\DATA\\ARCHIVE.1", "C:\\OUT\\JOINED"},
         {},
         {"open:Join File", "save:Select Destination", kSourceOpen + std::string("C:\\DATA\\ARCHIVE.2")},
         1,
         "<1>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        fs::remove_all(sb.host("DATA"));
        // OUT is emptied too, since every case uses the same destination name and an old JOINED
        // would change the boxes.
        fs::remove_all(sb.host("OUT"));
        fs::create_directories(sb.host("OUT"));
        for (int n : c.present) sb.write("DATA\\ARCHIVE." + std::to_string(n), "<" + std::to_string(n) + ">");
        if (c.folder2) fs::create_directories(sb.host("DATA\\ARCHIVE.2"));
        if (c.dest_before) sb.write("OUT\\JOINED", c.dest_before);
        files.assign(c.files.begin(), c.files.end());
        yes = c.yes;
        // Size 0 is deliberate here: a split refuses it, but a join has no need of a segment size.
        commands({IDM_JOIN}, 0, c.confirm);
        EXPECT_EQ(met(), c.met);
        EXPECT_EQ(lFilesJoined, c.counted);
        if (c.dest_after) {
            EXPECT_EQ(sb.read("OUT\\JOINED"), c.dest_after);
        } else {
            EXPECT_FALSE(sb.exists("OUT\\JOINED"));
        }
        // The segments are only read, so each must hold its old contents even after a refusal.
        for (int n : c.present) EXPECT_EQ(sb.read("DATA\\ARCHIVE." + std::to_string(n)), "<" + std::to_string(n) + ">");
    }
}

// A name without extension carries its segment number glued on: the join takes the series that
// holds the chosen file, whichever of its segments was chosen, beside other series whose names
// begin the same.
TEST_F(ShellSplitJoin, JoinWithoutExtension) {
    // Builds the names in numeric order. With twelve segments this matters: sorted as text,
    // README10 would come before README2.
    auto numbered = [](const std::string &stem, int count) {
        std::vector<std::string> names;
        for (int n = 1; n <= count; ++n) names.push_back(stem + std::to_string(n));
        return names;
    };
    // Two series side by side, stem LOG and stem LOG2024, each with segments 1 and 2. LOG20241
    // could also be read as number 20241 of LOG, so the name alone does not settle the split
    // between stem and number; the files present do.
    const std::vector<std::string> logs{"LOG1", "LOG2", "LOG20241", "LOG20242"};
    const struct {
        const char *what;
        std::vector<std::string> present;
        const char *chosen;
        // The chosen file need not be in it. BACKUP1 is the source itself, and its series is
        // BACKUP11 and BACKUP12; LOG20243 lies behind a gap, so only LOG20241 is joined, and not
        // LOG1 and LOG2.
        std::vector<std::string> joined;  // in order
    } cases[] = {
        {"last of twelve", numbered("README", 12), "README12", numbered("README", 12)},
        {"first of twelve", numbered("README", 12), "README1", numbered("README", 12)},
        {"first of three", numbered("README", 3), "README1", numbered("README", 3)},
        {"stem ending in zeros", numbered("FILE2000", 2), "FILE20002", numbered("FILE2000", 2)},
        {"stem ending in a digit", numbered("A1", 3), "A12", numbered("A1", 3)},
        {"longer base beside a shorter one", logs, "LOG20241", {"LOG20241", "LOG20242"}},
        {"its second segment", logs, "LOG20242", {"LOG20241", "LOG20242"}},
        {"the shorter base's own", logs, "LOG2", {"LOG1", "LOG2"}},
        {"the file the series was split from",
         {"BACKUP1", "BACKUP11", "BACKUP12"},
         "BACKUP1",
         {"BACKUP11", "BACKUP12"}},
        {"a gap before the chosen segment", {"LOG1", "LOG2", "LOG20241", "LOG20243"}, "LOG20243", {"LOG20241"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restore_start_values();
        fs::remove_all(sb.host("DATA"));
        fs::remove_all(sb.host("OUT"));
        fs::create_directories(sb.host("OUT"));
        for (const std::string &name : c.present) sb.write("DATA\\" + name, "<" + name + ">");
        std::string want;
        // Each file holds its own name in brackets, so a file from the neighbouring series or a
        // wrong order shows in the text.
        for (const std::string &name : c.joined) want += "<" + name + ">";
        files = {"C:\\DATA\\" + std::string(c.chosen), "C:\\OUT\\JOINED"};
        commands({IDM_JOIN}, 0, 1);
        EXPECT_EQ(sb.read("OUT\\JOINED"), want);
    }
}

// A destination that is itself a segment of the series is refused before anything is deleted:
// the join would otherwise destroy that segment or read its own output while it grows.
TEST_F(ShellSplitJoin, JoinIntoItsOwnSeries) {
    // The last path is ARCHIVE.2 in lower case: names on the drive ignore case, so a plain string
    // comparison would miss that it is the same file.
    for (const char *dest : {"C:\\DATA\\ARCHIVE.1", "C:\\DATA\\ARCHIVE.2", "C:\\data\\archive.2"}) {
        SCOPED_TRACE(dest);
        restore_start_values();
        fs::remove_all(sb.host("DATA"));
        for (int n : {1, 2, 3}) sb.write("DATA\\ARCHIVE." + std::to_string(n), "<" + std::to_string(n) + ">");
        files = {"C:\\DATA\\ARCHIVE.3", dest};
        // A Yes is held ready so that, if the overwrite question did come up, the join would go
        // ahead and the checks below would fail.
        yes = {true};
        commands({IDM_JOIN}, 0, 1);
        // The box repeats the destination as it was entered, lower case included.
        EXPECT_EQ(met(), (std::vector<std::string>{"open:Join File", "save:Select Destination",
                                                   kDestOpen + std::string(dest)}));
        EXPECT_EQ(lFilesJoined, 0);
        for (int n : {1, 2, 3}) EXPECT_EQ(sb.read("DATA\\ARCHIVE." + std::to_string(n)), "<" + std::to_string(n) + ">");
    }
}

// A source in a folder with a blank travels as the folder's short alias; the segments land
// beside it in the real folder.
TEST_F(ShellSplitJoin, FolderWithBlank) {
    std::string bytes = ovtest::random_bytes(20000, 7);
    sb.write("My Files\\big archive.zip", bytes);
    fs::path folder = sb.host("My Files");
    files = {(folder / "big archive.zip").string(), (folder / "big archive.zip").string(),
             (folder / "joined.bin").string()};
    commands({IDM_SPLIT, IDM_JOIN}, 8192, 1);
    EXPECT_EQ(met(), (std::vector<std::string>{"open:Split File", "open:Join File", "save:Select Destination"}));
    std::vector<std::string> names = sb.list("My Files");
    // The source, the joined file and three segments, as 20000 bytes at 8192 make 8192, 8192 and
    // 3616.
    ASSERT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    size_t segments = 0;
    // Adds 1 for a name with '~' and no blank. That picks out the segments, named after the short
    // alias: the source has a blank in its name, and joined.bin has no '~'.
    for (const std::string &n : names) segments += n.find('~') != std::string::npos && n.find(' ') == std::string::npos;
    EXPECT_EQ(segments, 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(sb.read("My Files\\joined.bin"), bytes);
}
