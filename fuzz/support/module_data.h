// Put in front of every source of the system's module code in the fuzz build (-include): its
// globals go to sections of their own, which the module runner saves once and puts back before
// every run, so that each run of a module's main starts from the program's start state.
#pragma clang section bss = "ovmod_bss" data = "ovmod_data"
