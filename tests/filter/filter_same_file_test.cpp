// Apply Filter with an output that is one of the segments: refused before it is opened, which
// would empty that segment.
#include "filter_test.h"
#include "tests/support/samefile.h"

#include <gtest/gtest.h>

namespace {

using namespace filtertest;

TEST(FilterSameFile, OutputIsASegment) {
    const std::string segment = "head\n\nbegin 644 x\n#86)C\nend\n\ntail\n";
    for (const char *target : {"A.TXT", "B.TXT"}) {
        for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
            ovtest::Sandbox sb;
            std::string dos = std::string("C:\\") + f.dos + "\\";
            for (const std::string &out : ovtest::same_file_names(sb, std::string(f.dos) + "\\" + target)) {
                SCOPED_TRACE(out);
                for (const char *name : {"A.TXT", "B.TXT"}) sb.write(std::string(f.host) + "/" + name, segment);
                auto r = run_filter(sb, command_text({}, {dos + "A.TXT", dos + "B.TXT"}, out));
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, ovtest::same_file_box("FILTER"));
                for (const char *name : {"A.TXT", "B.TXT"})
                    EXPECT_EQ(sb.read(std::string(f.host) + "/" + name), segment);
            }
        }
    }
}

}  // namespace
