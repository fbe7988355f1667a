// The channel between a module and the console host (ovcon) that runs it.
//
// The host starts the module with OVCON_CHANNEL set to the number of an inherited socket.  The
// module sends one line per request and, for a box, reads one line back:
//   "BOX\t<style>\t<caption>\t<text>\n"   answered by "<button id>\n"
//   "QUIT\t<code>\n"                        no answer; the host closes its window when the module ends
// Texts are escaped: backslash as "\\", line end as "\n", tab as "\t".
#pragma once

#include <string>

namespace win16_channel {

constexpr const char *kEnv = "OVCON_CHANNEL";

std::string escape(const std::string &s);
std::string unescape(const std::string &s);

}  // namespace win16_channel
