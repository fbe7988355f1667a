// The channel between a module and the console host (ovcon) that runs it.
//
// The host starts the module with OVCON_CHANNEL set to the number of an inherited socket.  The
// module sends one line per request and, for a box, reads one line back:
//   "BOX\t<style>\t<caption>\t<text>\n"   answered by "<button id>\n"
//   "QUIT\t<code>\n"                        no answer; the host closes its window when the module ends
// Texts are escaped: backslash as "\\", line end as "\n", tab as "\t".
//
// Between WinExec and the host it starts: OVCON_READY names an inherited pipe on which the host
// writes one byte when its window is up (WinExec waits for it, as Windows' WinExec waited for the
// program's first message), and OVCON_ICON carries the starting program's icon (a PNG, base64),
// which the host's window wears.  Neither reaches the module.
#pragma once

#include <string>

namespace win16_channel {

constexpr const char *kEnv = "OVCON_CHANNEL";
constexpr const char *kReadyEnv = "OVCON_READY";
constexpr const char *kIconEnv = "OVCON_ICON";

std::string escape(const std::string &s);
std::string unescape(const std::string &s);

}  // namespace win16_channel
