// SHIP-Encode and SHIP-Decode with an output that is an input: refused before the output is
// opened, which would empty the input.
#include "tests/support/samefile.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using ovtest::module_path;

// For each folder, one loop encodes a file onto itself and the other decodes a ship text onto
// itself, under every spelling same_file_names returns.
TEST(ShipSameFile, OutputIsTheInput) {
    const std::string bytes = ovtest::random_bytes(3000, 3);
    for (const ovtest::SameFileFolder &f : ovtest::kSameFileFolders) {
        ovtest::Sandbox sb;
        std::string folder = f.host;
        std::string dos = std::string("C:\\") + f.dos + "\\";
        // A ship text to decode, made by the encoder.
        std::filesystem::create_directories(sb.host("GEN"));
        sb.write("DATA.BIN", bytes);
        // The encoder takes only the folder from C:\GEN\X and names its output part0001, which is
        // why that name is read back.
        ASSERT_EQ(sb.run_module("ship", module_path("ship.exe") + " C:\\DATA.BIN C:\\GEN\\X").status, 0);
        const std::string text = sb.read("GEN/part0001");
        ASSERT_NE(text.find("ship DATA.BIN"), std::string::npos);

        // The input must be called PART0001 to collide, since that is the part the encoder would
        // create in the destination folder.
        for (const std::string &in : ovtest::same_file_names(sb, std::string(f.dos) + "\\PART0001")) {
            SCOPED_TRACE("ship " + in);
            // Written anew for each spelling, so damage done under one cannot carry over to the
            // next.
            sb.write(folder + "/PART0001", bytes);
            auto r = sb.run_module("ship", module_path("ship.exe") + " " + in + " " + dos + "X");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, ovtest::same_file_box("SHIP"));
            EXPECT_EQ(sb.read(folder + "/PART0001"), bytes);
        }
        // The decoder writes to the very name it is given, so here the output's spelling varies
        // while the input's stays fixed.
        for (const std::string &out : ovtest::same_file_names(sb, std::string(f.dos) + "\\X.SHP")) {
            SCOPED_TRACE("tavrix " + out);
            sb.write(folder + "/X.SHP", text);
            auto r = sb.run_module("tavrix", module_path("tavrix.exe") + " " + dos + "X.SHP " + out);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, ovtest::same_file_box("TAVRIX"));
            EXPECT_EQ(sb.read(folder + "/X.SHP"), text);
        }
    }
}

}  // namespace
