// parvel started in the background in C:\OUT, as the shell starts it, so that a test can hold
// it, kill it or run another beside it.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/background.h"

namespace parveltest {

using ovtest::Child;
using ovtest::finish;
using ovtest::kill_child;
using ovtest::running;
using ovtest::wait_for;

// Starts parvel on args.  fsize, when not 0, caps every file it writes (a full disk); before runs
// once the command file is written; wrap, when given, is a command that starts parvel (its words
// come first); answers go to its boxes.
inline Child start(const ovtest::Sandbox &sb, const std::string &args, rlim_t fsize = 0,
                   const std::function<void()> &before = nullptr, std::vector<std::string> wrap = {},
                   const std::string &answers = "") {
    return ovtest::start(sb, "parvel", ovtest::module_path("parvel.exe") + " " + args,
                         {.cwd = "OUT", .answers = answers, .fsize = fsize, .wrap = std::move(wrap), .before = before});
}

}  // namespace parveltest
