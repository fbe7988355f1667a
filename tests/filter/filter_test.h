// Command files for the segment filter as Apply Filter writes them, and the console forms of its
// message boxes.
#pragma once

#include "tests/support/sandbox.h"

#include <string>
#include <vector>

namespace filtertest {

// The five fields of the filter editor, as typed (empty markers and instances allowed).
struct Fields {
    std::string start, end, description, start_instance, end_instance;
};

// What Apply Filter hands the module: the editor's five lines, "-c" and "--quicktermination"
// when on, one line per segment, "-o " and the destination.  `extra` lines go before the
// segments (the editor never writes them; "-w" is one).
inline std::string command_text(const Fields &f, const std::vector<std::string> &inputs, const std::string &output,
                                bool confirm = false, bool quick = false, const std::vector<std::string> &extra = {}) {
    auto or_default = [](const std::string &s, const char *d) { return s.empty() ? std::string(d) : s; };
    std::string t = "-s " + or_default(f.start, "<!EMPTYLINE>") + "\n-e " + or_default(f.end, "<!EMPTYLINE>") +
                    "\n-d " + f.description + "\n-cs " + or_default(f.start_instance, "0") + "\n-ce " +
                    or_default(f.end_instance, "0");
    if (confirm) t += "\n-c";
    if (quick) t += "\n--quicktermination";
    for (const auto &e : extra) t += "\n" + e;
    for (const auto &in : inputs) t += "\n" + in;
    return t + "\n-o " + output;
}

inline ovtest::RunResult run_filter(const ovtest::Sandbox &sb, const std::string &text,
                                    const std::string &answers = "") {
    return sb.run_module("filter", text, answers, 2);
}

inline std::string box(const std::string &text) { return "Ovarine [FILTER]: " + text + " ["; }

const char kNoStart[] = "The end of the inpuit file was\nreached without encountering the\ndata start identifier.";

using ovtest::crlf;

inline size_t count(const std::string &hay, const std::string &needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace filtertest
