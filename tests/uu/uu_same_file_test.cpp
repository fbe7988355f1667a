// An output that names an input (any spelling) is refused before it is opened: opening it for
// writing would empty the input.
#include "tests/support/samefile.h"
#include "uu_test.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

using namespace uutest;

struct Case {
    const char *what;
    const char *program;  // "ozt" or "ekh"
    const char *opts;
    const char *input;  // file name of the input in the case's folder
    const char *content;
    const char *output;  // the file of the folder the output is spelled as
    // Part files the input's include lines lead to, one after the other (ekh).
    std::vector<std::pair<const char *, const char *>> parts;
};

const std::string kBytes(45 * 12, 'q');
const char kUu[] = "begin 644 x\n#86)C\n`\nend\n";
const char kPartA[] = "begin 644 x\n#86)C\ninclude DATA.UAB\n";
const char kPartB[] = "begin part b x\n#86)C\n`\nend\n";
const char kPartBOn[] = "begin part b x\n#86)C\ninclude DATA.UAC\n";
const char kPartC[] = "begin part c x\n#86)C\n`\nend\n";

TEST(UuSameFile, OutputIsAnInput) {
    const Case cases[] = {
        {"encoded file is the input", "ozt", "", "DATA.OZT", kBytes.c_str(), "DATA.OZT", {}},
        {"second part file is the input", "ozt", "-s10", "DATA.UAB", kBytes.c_str(), "DATA.UAB", {}},
        {"decoded file is the input", "ekh", "", "DATA.UUE", kUu, "DATA.UUE", {}},
        {"decoded file is an included part", "ekh", "", "DATA.UAA", kPartA, "DATA.UAB", {{"DATA.UAB", kPartB}}},
        // The whole chain is looked through, not only the input's own include line.
        {"decoded file is a part further down the chain",
         "ekh",
         "",
         "DATA.UAA",
         kPartA,
         "DATA.UAC",
         {{"DATA.UAB", kPartBOn}, {"DATA.UAC", kPartC}}},
    };
    for (const Case &c : cases) {
        for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
            UuSandbox sb;
            for (const std::string &out : ovtest::same_file_names(sb, std::string(f.dos) + "\\" + c.output)) {
                std::string folder = f.host;
                sb.write(folder + "/" + c.input, c.content);
                for (const auto &[name, text] : c.parts) sb.write(folder + "/" + name, text);
                std::string in = "C:\\" + std::string(f.dos) + "\\" + c.input;
                std::string line =
                    std::string(c.program) == "ozt" ? ozt_line(c.opts, in, out) : ekh_line(c.opts, in, out);
                auto r = sb.run_module(c.program, line);
                SCOPED_TRACE(std::string(c.what) + ": " + in + " -> " + out);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, ovtest::same_file_box(std::string(c.program) == "ozt" ? "OZT" : "EKH"));
                EXPECT_EQ(sb.read(folder + "/" + c.input), c.content);
                for (const auto &[name, text] : c.parts) EXPECT_EQ(sb.read(folder + "/" + name), text);
            }
        }
    }
}

// The include lines are found where the decoder reads them, line by line in pieces of at most 255
// characters with CR LF as LF: at a line's start, at the start of a piece of a long line, at the
// end of the file, and on either side of the blocks the search reads; never inside a line.
TEST(UuSameFile, IncludeLinesWhereverTheyStand) {
    const std::string include = "include DATA.UAB";
    // Lines of filler before the include line, so that it starts near offset 'at' of the file.
    auto after = [&](size_t at, const std::string &end) {
        std::string text = "begin 644 x\n";
        while (text.size() + 61 < at) text += std::string(60, 'M') + "\n";
        text += std::string(at - text.size() - 1, 'M') + "\n";
        return text + include + end;
    };
    const struct {
        std::string what, input;
        bool refused;
    } cases[] = {
        {"CR LF line ends", crlf("begin 644 x\n#86)C\n" + include + "\n"), true},
        {"after a long line", "begin 644 x\n" + std::string(300, 'M') + "\n" + include + "\n", true},
        {"at the start of a long line's second piece", "begin 644 x\n" + std::string(255, 'M') + include + "\n", true},
        {"the same with CR LF", crlf("begin 644 x\n" + std::string(255, 'M') + include + "\n"), true},
        {"inside a long line", "begin 644 x\n" + std::string(254, 'M') + include + "\n", false},
        {"inside a line", "begin 644 x\nM" + include + "\n", false},
        {"at the end, without a line end", "begin 644 x\n#86)C\n" + include, true},
        {"before the search's first block ends", after(65536 - 600, "\n"), true},
        {"across the end of what the search takes of a block", after(65536 - 515, "\n"), true},
        {"across the end of the first block", after(65536 - 5, "\n"), true},
        {"at the start of the second block", after(65536, "\n"), true},
        {"in the second block, at the end of the file", after(65536 + 700, ""), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UuSandbox sb;
        sb.write("IN/DATA.UAA", c.input);
        sb.write("IN/DATA.UAB", kPartB);
        auto r = sb.run_module("ekh", ekh_line("", "C:\\IN\\DATA.UAA", "C:\\IN\\DATA.UAB"));
        EXPECT_EQ(r.err == ovtest::same_file_box("EKH"), c.refused) << r.err;
        EXPECT_EQ(sb.read("IN/DATA.UAB") == kPartB, c.refused);
    }
}

}  // namespace
