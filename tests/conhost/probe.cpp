// A stand-in module for the console host tests: performs its arguments in order.
//   out:TEXT  err:TEXT  box:STYLE:TEXT (prints the answer)  quit  sleep:MS  exit:N
//   words (prints every argument it was given, each in brackets)
//   flood:N (N numbered lines of 100 characters on standard output, as fast as it can)
//   deaf (ignores SIGTERM from here on)  pid (prints its process id)
#include "win16/windows.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!strncmp(a, "out:", 4))
            printf("%s\n", a + 4), fflush(stdout);
        else if (!strncmp(a, "err:", 4))
            fprintf(stderr, "%s\n", a + 4);
        else if (!strncmp(a, "box:", 4)) {
            char *end;
            unsigned style = static_cast<unsigned>(strtoul(a + 4, &end, 10));
            printf("answer %d\n", MessageBox(nullptr, *end ? end + 1 : "", "Ovarine [PROBE]", style));
            fflush(stdout);
        } else if (!strcmp(a, "quit"))
            PostQuitMessage(0);
        else if (!strncmp(a, "sleep:", 6))
            usleep(static_cast<useconds_t>(atoi(a + 6)) * 1000);
        else if (!strncmp(a, "exit:", 5))
            return atoi(a + 5);
        else if (!strncmp(a, "flood:", 6)) {
            long lines = atol(a + 6);
            for (long n = 1; n <= lines; ++n) printf("line %09ld %-84s|\n", n, "of the flood");
            fflush(stdout);
        } else if (!strcmp(a, "deaf"))
            signal(SIGTERM, SIG_IGN);
        else if (!strcmp(a, "pid"))
            printf("pid %d\n", static_cast<int>(getpid())), fflush(stdout);
        else if (!strcmp(a, "words")) {
            for (int j = 1; j < argc; ++j) printf("[%s]", argv[j]);
            printf("\n");
            fflush(stdout);
        }
    }
    return 0;
}
