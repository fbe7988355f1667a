// Names under which a user can give a module's output that are one of its inputs: the input's
// own text, the same in other letter case, and the same file through a second drive.
// Modules must see through all of them before they open the output.
#pragma once

#include "sandbox.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace ovtest {

// The box every module shows in place of writing over an input.
inline std::string same_file_box(const std::string &tag) {
    return "Ovarine [" + tag + "]: The output file is the same as an\ninput file.  Nothing was written. [ok]\n";
}

// Host folders the cases put their inputs in: a plain one, and one with a blank, which DOS names
// only by its alias.
struct SameFileFolder {
    const char *host;  // below C:\ on the host
    const char *dos;   // its DOS name
};
inline const SameFileFolder kSameFileFolders[] = {{"IN", "IN"}, {"My Docs", "MYDOCS~1"}};

// Other spellings of C:\<dosrel> (dosrel in DOS form, '\' separators, no blank).  The last one
// is on drive D, which this maps onto C's folder for the programs run afterwards.
inline std::vector<std::string> same_file_names(const Sandbox &sb, const std::string &dosrel) {
    std::string drives = "C=" + sb.c().string() + ";D=" + sb.c().string() + ";Z=/";
    setenv("OVARINE_DRIVES", drives.c_str(), 1);
    std::string lower = "c:\\" + dosrel;
    for (char &ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return {"C:\\" + dosrel, lower, "D:\\" + dosrel};
}

}  // namespace ovtest
