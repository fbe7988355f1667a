// A module that does nothing but go through the frame: it prints what the readers hand it, so
// the tests see the frame as every module sees it.
#include "frame/helpers.h"
#include "frame/module.h"

#include <cstdio>
#include <cstring>

static const char *const words[] = {"--quicktermination", "-c", "-s"};

static void on_token(char *token, void *) {
    switch (find_option(token, words)) {
    case 0: iQuick = 1; break;
    case 1: confirmo = 1; break;
    case 2: printf("value %d\n", token_value(token)); break;
    default: printf("token [%s]\n", token);
    }
}

static void on_line(char *line, void *) { printf("line [%s]\n", line); }

int main(int argc, char **argv) {
    module_init("PROBE");
    if (argc == 1) {
        shell_only_notice();
        return 0;
    }
    module_banner();
    bool lines = argc > 2 && strcmp(argv[2], "lines") == 0;
    int rc = lines ? read_command_lines(argv[1], true, on_line, nullptr)
                   : read_command_file(argv[1], true, on_token, nullptr);
    if (rc < 0) return 1;
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    option_echo_end();
    char name[] = "c:\\out.txt";
    if (confirm_overwrite(name)) progress_writing(name, true);
    module_exit(0);
}
