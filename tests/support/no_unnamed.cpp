// Runs a program where the host makes no unnamed files: no_unnamed PROGRAM ARGS...
#include "faults.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2 || !ovtest::refuse_unnamed_files()) {
        fprintf(stderr, "no_unnamed: cannot refuse unnamed files here\n");
        return 126;
    }
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
