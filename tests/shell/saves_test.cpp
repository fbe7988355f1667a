// The shell's own writes on a disk that fills up: the failure is reported with the shell's
// message, and the file that was there keeps its bytes, with nothing left beside it.
#include "shell_fixture.h"

#include "tests/support/faults.h"
#include "shell/wizard/wizard.h"

#include "dos/dos.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

class ShellSaves : public ShellTest {};

TEST_F(ShellSaves, FullDiskKeepsTheOldFiles) {
    const std::string segment(8192, 's');
    const struct Case {
        const char *name;
        size_t room;                                // bytes left free on the disk C:\FULL
        std::map<std::string, std::string> before;  // in C:\FULL before it is filled
        std::vector<std::function<void()>> steps;   // in the shell
        std::deque<bool> yes;                       // the answers to the overwrite questions
        std::vector<std::string> boxes;             // the boxes, by the start of their texts
    } cases[] = {
        // Drive C is the small disk: the clipboard file is in its root.
        {"clipboard file",
         0,
         {{"CLIP", "old clip"}},
         {[this] {
              std::string drives = "C=" + sb.host("FULL").string() + ";Z=/";
              setenv("OVARINE_DRIVES", drives.c_str(), 1);
              dos_reset();
              win16_test::set_clipboard_text("begin 644 a\n#0V%T\n`\nend\n");
              win16_test::command(IDM_CLIPBOARD);
          },
          [this] {
              std::string drives = "C=" + sb.c().string() + ";Z=/";
              setenv("OVARINE_DRIVES", drives.c_str(), 1);
              dos_reset();
          }},
         {},
         {"The temporary clipboard storage file could not be created."}},
        // Room for the first segment: the second fails, and the new first one goes with it.
        {"split segments",
         12288,
         {{"ARCHIVE.ZIP", std::string(20000, 'n')}, {"ARCHIVE.1", "old 1"}, {"ARCHIVE.2", "old 2"}},
         {[] {
             lSegmentSize = 8192;
             iConfirmOverwrites = 1;
             iDoDrop = 1;
             snprintf(szDragFile, sizeof szDragFile, "C:\\FULL\\ARCHIVE.ZIP");
             win16_test::command(IDM_SPLIT);
         }},
         {true, true},
         {"An existing file will be overwritten", "An existing file will be overwritten",
          "There was an error while\nwriting to the output\nfile:\nC:\\FULL\\ARCHIVE.2"}},
        {"joined file",
         12288,
         {{"JOINED", "old joined"}},
         {[this, segment] {
             sb.write("DATA\\A.1", segment);
             sb.write("DATA\\A.2", segment);
             iConfirmOverwrites = 1;
             iDoDrop = 1;
             snprintf(szDragFile, sizeof szDragFile, "C:\\DATA\\A.1");
             files = {"C:\\FULL\\JOINED"};
             win16_test::command(IDM_JOIN);
         }},
         {true},
         {"An existing file will be overwritten",
          "There was an error while\nwriting to the output\nfile or reading from then\nsource file:\n"}},
        {"wizard's part move",
         0,
         {{"PART0001", "old part"}},
         {[this, segment] {
             sb.write("ENC\\part0001", segment);
             EXPECT_EQ(sfrmove("C:\\ENC\\part0001", "C:\\FULL\\PART0001", nullptr), -1);
             EXPECT_TRUE(sb.read("ENC\\part0001") == segment) << "the source stays";
         }},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        ovtest::SmallDisk disk(sb.host("FULL"), 64 * 1024);
        if (!disk.ok()) GTEST_SKIP() << "no small disk can be mounted here";
        for (const auto &[name, bytes] : c.before) sb.write("FULL\\" + name, bytes);
        fill_up(sb.host("FULL"), c.room);
        std::deque<bool> yes = c.yes;
        answer = [this, &yes](Opened &o) {
            if (next_file(o) || o.kind != Kind::Box || !(o.style & MB_YESNO)) return;
            o.answer = !yes.empty() && yes.front() ? IDYES : IDNO;
            if (!yes.empty()) yes.pop_front();
        };
        run_shell(c.steps, "", c.name);
        std::vector<Opened> boxes = seen(Kind::Box);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text.rfind(c.boxes[i], 0), 0u) << boxes[i].text;
        std::vector<std::string> names{"FILLER"};
        for (const auto &[name, bytes] : c.before) {
            EXPECT_TRUE(sb.read("FULL\\" + name) == bytes) << name << " holds " << sb.read("FULL\\" + name).size();
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(sb.list("FULL"), names);
    }
}
