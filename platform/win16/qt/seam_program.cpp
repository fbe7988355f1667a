// The test seam's stand-in for argv[0]: a test runs the program as if started as another file.
#include "internal.h"

#include "win16/ddeseam.h"

namespace win16_test {

void set_program_path(const std::string &argv0) { win16qt::g_argv0 = argv0; }

}  // namespace win16_test
