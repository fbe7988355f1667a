// An output that names an input (any spelling) is refused before it is opened: opening it for
// writing would empty the input.
#include "samefile.h"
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
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.err, ovtest::same_file_box(std::string(c.program) == "ozt" ? "OZT" : "EKH"));
                EXPECT_EQ(sb.read(folder + "/" + c.input), c.content);
                for (const auto &[name, text] : c.parts) EXPECT_EQ(sb.read(folder + "/" + name), text);
            }
        }
    }
}

}  // namespace
