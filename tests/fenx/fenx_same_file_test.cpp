// BTOA-Encode and BTOA-Decode with the destination = the source: refused before the destination
// is opened, which would empty the source.
#include "tests/support/samefile.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

namespace {

using ovtest::module_path;

TEST(FenxSameFile, DestinationIsTheSource) {
    const std::string bytes = ovtest::random_bytes(2000, 5);
    for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
        // A fresh sandbox for each folder, so nothing left by one folder's runs can affect the
        // next.
        ovtest::Sandbox sb;
        sb.write("DATA.BIN", bytes);
        // Real encoder output gives fenx a decodable input, so a refusal cannot be blamed on bad
        // text. ASSERT ends the test here, since the fenx row is useless without it.
        ASSERT_EQ(sb.run_module("btoa", module_path("btoa.exe") + " C:\\DATA.BIN C:\\DATA.BTA").status, 0);
        const std::string text = sb.read("DATA.BTA");
        struct Case {
            const char *program, *tag, *file;
            // A reference, not a copy: bytes and text must outlive the table.
            const std::string &content;
            int status;  // as after "File opening error!"
        } cases[] = {{"btoa", "BTOA", "X.BIN", bytes, 1}, {"fenx", "FENX", "X.BTA", text, 1}};
        for (const Case &c : cases) {
            // One file under two names: rel for the sandbox's own reads and writes, in for the
            // program's command line.
            std::string rel = std::string(f.host) + "/" + c.file;
            std::string in = std::string("C:\\") + f.dos + "\\" + c.file;
            for (const std::string &out : ovtest::same_file_names(sb, std::string(f.dos) + "\\" + c.file)) {
                SCOPED_TRACE(std::string(c.program) + " " + in + " " + out);
                // Written anew for each spelling, so a source damaged by one run does not fail the
                // next.
                sb.write(rel, c.content);
                auto r = sb.run_module(c.program, module_path(std::string(c.program) + ".exe") + " " + in + " " + out);
                EXPECT_EQ(r.status, c.status);
                EXPECT_EQ(r.err, ovtest::same_file_box(c.tag));
                EXPECT_EQ(sb.read(rel), c.content);
            }
        }
    }
}

}  // namespace
