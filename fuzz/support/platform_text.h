// Put in front of every source of the platform layer in the fuzz build (-include): its code goes
// to a section of its own, so that the module runner can tell the memory the layer keeps for
// itself from the memory a module holds when it ends.
#pragma clang section text = "ovplat_text"
