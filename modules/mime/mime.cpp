// mime: the MIME encoder.  Reads its line-form command file, checks the content type, and
// writes one MIME message or a numbered message/partial series.
#include "encode.h"
#include "mime_limits.h"

#include "dos/dos.h"
#include "mimelib/dosos.h"
#include "frame/module.h"
#include "mimelib/mstring.h"
#include "win16/windows.h"

#include <cctype>
#include <cstring>

namespace {
char subject[TEXT_ROOM];   // "-s": the Subject line
char descname[TEXT_ROOM];  // "-d": the description file
char ctype[TEXT_ROOM];     // "-t": the content type, in place of the one its bytes suggest
char outname[TEXT_ROOM];   // "-o": the message file, or the name a series' files are made of
char inname[TEXT_ROOM];    // the file to encode
int32_t segsize = 0;       // "-m": the largest message in bytes; 0, one message of any size
int16_t iShowSummary = 0;  // "-z": accepted, read by nothing
int positional = 0;

// The text of an option line after the word and its blank; quoteless drops every '"'.
void take_text(char *dest, const char *line, bool quoteless) {
    const char *text = strlen(line) > 3 ? line + 3 : "";
    size_t n = 0;
    for (; *text && n < TEXT_ROOM - 1; ++text)
        if (!quoteless || *text != '"') dest[n++] = *text;
    dest[n] = '\0';
}

const option_word kWords[] = {
    {"--quicktermination", &iQuick},
    {"-s", nullptr, [](char *line) { take_text(subject, line, true); }},
    {"-d", nullptr, [](char *line) { take_text(descname, line, false); }},
    {"-m", nullptr, [](char *line) { segsize = token_value(line); }},
    {"-t", nullptr, [](char *line) { take_text(ctype, line, true); }},
    {"-o", nullptr, [](char *line) { take_text(outname, line, false); }},
    {"-c", &confirmo},
    {"-z", &iShowSummary},
    {"-u", &just_cr},
};

void on_line(char *line, void *) {
    if (take_option(line, kWords)) return;
    if (positional == 1) snprintf(inname, sizeof inname, "%s", line);
    ++positional;
}

void refuse(const char *text) {
    module_box(text, MB_OK | MB_ICONEXCLAMATION);
    module_exit(1);
}
}  // namespace

int main(int argc, char **argv) {
    os_perror_box = 1;
    // The environment's size first: a size in the command file overrides it.
    const char *split = dos_getenv("SPLITSIZE");
    if (split && isdigit(static_cast<unsigned char>(split[0]))) segsize = text_to_long(split);
    if (!module_start(MODULE_MIME, argc, argv, on_line)) return 0;

    if (ctype[0]) {
        if (cibegins(ctype, "text/")) refuse("This program is not appropriate\nfor encoding textual data.");
        if (!cibegins(ctype, "application/") && !cibegins(ctype, "audio/") && !cibegins(ctype, "image/") &&
            !cibegins(ctype, "video/"))
            refuse("Content type must be subtype of\napplication, audio, image, or\nvideo.");
    }
    // Without a name there is nothing to write to; the shell always gives one.
    if (!outname[0]) refuse("No output file was named.");

    // Only ordinary files: a device such as /dev/zero never ends, a FIFO would hang the open
    // or, read twice, give its data to the digest and none to the message.
    FILE *infile = dos_fopen_file(inname, "rb");
    if (!infile) {
        os_perror(inname);
        module_exit(1);
    }
    // The encoder reads whole blocks of lines: a stream buffer would only copy them once more.
    setvbuf(infile, nullptr, _IONBF, 0);
    FILE *descfile = nullptr;
    if (descname[0]) {
        descfile = dos_fopen_file(descname, "r");
        if (!descfile) {
            os_perror(descname);
            module_exit(1);
        }
    }

    fputs("\n", stdout);
    if (subject[0]) printf("* Subject (%s)\n", subject);
    if (descname[0]) printf("* Description File (%s)\n", descname);
    if (segsize > 0)
        printf("* Segment Size (%ld)\n", static_cast<long>(segsize));
    else
        fputs("* Unlimited Segment Size (DEFAULT)\n", stdout);
    if (just_cr) option_echo("UNIX Line Termination Mode Enabled");
    if (confirmo) option_echo("Overwrite Confirmation Enabled");
    if (ctype[0]) printf("* Content Type (%s)\n", ctype);
    fflush(stdout);

    if (descfile) descfname = descname;
    int rc = encode(infile, nullptr, inname, descfile, subject, nullptr, segsize, ctype[0] ? ctype : nullptr, outname);
    module_exit(rc != 0 ? 1 : 0);
}
