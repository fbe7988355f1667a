// MIME-Decode with -c, where a decoded file's name is the message being read: the Yes of the
// overwrite question must not replace the message (it is refused before the question).
#include <gtest/gtest.h>

#include "parvel_util.h"
#include "tests/support/samefile.h"

namespace {

using parveltest::b64;

TEST(ParvelSameFile, DecodedFileIsTheInput) {
    const std::string bin = ovtest::random_bytes(300, 9);
    struct Case {
        const char *what;
        std::string message;
    } cases[] = {
        {"MIME attachment",
         "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_b\"\n\n--=_b\n"
         "Content-Type: application/octet-stream; name=\"Msg\"\nContent-Transfer-Encoding: base64\n\n" +
             b64(bin) + "--=_b--\n"},
        {"uuencoded body", "Subject: file\n\nbegin 644 Msg\n#86)C\n`\nend\n"},
    };
    for (const Case &c : cases) {
        for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
            ovtest::Sandbox sb;
            std::string rel = std::string(f.host) + "/MSG";
            for (const std::string &in : ovtest::same_file_names(sb, std::string(f.dos) + "\\MSG")) {
                SCOPED_TRACE(std::string(c.what) + ": " + in);
                sb.write(rel, c.message);
                auto r = sb.run_module("parvel", ovtest::module_path("parvel.exe") + " -c " + in, "yes", 0, f.host);
                EXPECT_EQ(r.status, 1);  // the file was not decoded
                EXPECT_EQ(r.err, ovtest::same_file_box("PARVEL"));
                EXPECT_EQ(sb.read(rel), c.message);
            }
        }
    }
}

// A message that decodes to the name of a later input of the same run: that input is still to
// be read, so it is not replaced either.
TEST(ParvelSameFile, DecodedFileIsALaterInput) {
    ovtest::Sandbox sb;
    const std::string first = "Subject: file\n\nbegin 644 second\n#86)C\n`\nend\n";
    const std::string second = "Subject: other\n\nbegin 644 third\n#86)C\n`\nend\n";
    sb.write("IN/FIRST", first);
    sb.write("IN/SECOND", second);
    auto r =
        sb.run_module("parvel", ovtest::module_path("parvel.exe") + " -c C:\\IN\\FIRST C:\\IN\\SECOND", "yes", 0, "IN");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, ovtest::same_file_box("PARVEL"));
    EXPECT_EQ(sb.read("IN/SECOND"), second);
    EXPECT_EQ(sb.read("IN/third"), "abc");  // the second input was still read
}

}  // namespace
