// message/partial: each part is kept in the parts directory of its id until the set is
// complete, possibly over several runs; then the joined message is decoded like any input.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "mimelib/dosos.h"
#include "frame/module.h"
#include "mimelib/mstring.h"
#include "parvel.h"

static int refuse(part *inpart, const char *text) {
    if (text != NULL) module_box(text, MB_OK | MB_ICONEXCLAMATION);
    runfailed = 1;
    ignoreMessage(inpart);
    return 1;
}

// Copies the enclosing header block without its Content- fields and Message-ID, each field
// with its continuation lines.
static void write_outer_headers(FILE *out, const char *headers) {
    bool copy = false;
    const char *line = headers + 1;  // past the block's leading newline
    while (*line != '\0') {
        const char *nl = strchr(line, '\n');
        size_t len = nl != NULL ? static_cast<size_t>(nl - line) : strlen(line);
        if (line[0] != ' ' && line[0] != '\t')
            copy = cistrncmp(line, "Content-", 8) != 0 && cistrncmp(line, "Message-ID:", 11) != 0;
        if (copy) {
            fwrite(line, 1, len, out);
            putc('\n', out);
        }
        line += nl != NULL ? len + 1 : len;
    }
}

// The encapsulated header of part 1: only its Content- fields and Message-ID are kept.  The
// empty line that ends it is written; false when the entity ended first.
static bool write_inner_headers(FILE *out, part *inpart) {
    char buf[LINE];
    bool copy = false, line_start = true;
    while (part_gets(buf, sizeof buf, inpart) != NULL) {
        bool starts = line_start;
        size_t n = strlen(buf);
        line_start = n > 0 && buf[n - 1] == '\n';
        if (starts) {
            if (buf[0] == '\n') {
                fputs(buf, out);
                return true;
            }
            if (cistrncmp(buf, "content-", 8) == 0 || cistrncmp(buf, "message-id:", 11) == 0)
                copy = true;
            else if (!is_space7(static_cast<unsigned char>(buf[0])))
                copy = false;
        }
        if (copy) fputs(buf, out);
    }
    return false;
}

static void copy_body(FILE *out, part *inpart) {
    char buf[LINE];
    while (part_gets(buf, sizeof buf, inpart) != NULL) fputs(buf, out);
}

// False when a read failed: the part is not all there.
static bool append_file(FILE *out, FILE *in) {
    char buf[LINE];
    while (fgets(buf, sizeof buf, in) != NULL) fputs(buf, out);
    return ferror(in) == 0;
}

bool parts_present(const char *dir, int nparts) {
    char name[PATH];
    for (int i = nparts; i >= 1; i--) {
        snprintf(name, sizeof name, "%s%d", dir, i);
        if (file_exists(name) != 1) return false;
    }
    return true;
}

void remove_series(const char *dir, int nparts) {
    char name[PATH];
    for (int i = 0; i <= nparts; i++) {
        snprintf(name, sizeof name, "%s%d", dir, i);
        dos_remove(name);
    }
    snprintf(name, sizeof name, "%sCT", dir);
    dos_remove(name);
    snprintf(name, sizeof name, "%s", dir);
    os_donewithdir(name);
}

bool write_count(const char *path, int n) {
    FILE *f = os_partopen(path, 0);
    if (f == NULL) return false;
    fprintf(f, "%d\n", n);
    return os_partcommit(f, path);
}

// The series being decoded (a joined message, a uuencoded posting), innermost last.
static struct {
    char dir[PARTS_DIR_ROOM];
    int nparts;
} decoding[MAX_NESTING];
static int ndecoding;
static int untracked;  // begun beyond MAX_NESTING

// The user declined to overwrite a file of a series being decoded, which ends the run: the series
// is used up, so that delivering it again makes a new one, which completes.
static void declined_while_decoding() {
    char full[PATH];
    for (int i = ndecoding - 1; i >= 0; i--) {
        snprintf(full, sizeof full, "%sFULL", decoding[i].dir);
        dos_remove(full);
        remove_series(decoding[i].dir, decoding[i].nparts);
    }
    ndecoding = 0;
}

void series_begin(const char *dir, int nparts) {
    if (ndecoding == MAX_NESTING) {
        ++untracked;
        return;
    }
    snprintf(decoding[ndecoding].dir, sizeof decoding[ndecoding].dir, "%s", dir);
    decoding[ndecoding++].nparts = nparts;
    os_declined = declined_while_decoding;
}

void series_end() {
    if (untracked > 0)
        --untracked;
    else if (ndecoding > 0)
        --ndecoding;
}

// Decodes the joined message FULL.  False when one of its files was not written whole, or it
// could not be read (reported).
static bool decode_joined(const char *full, int16_t extractText) {
    FILE *whole = dos_fopen(full, "rn");
    if (whole == NULL) {
        os_writefailed(full);
        return false;
    }
    int16_t failed_before = writefailed;
    writefailed = 0;
    decodeInput(whole, full, extractText);
    bool whole_written = writefailed == 0;
    writefailed |= failed_before;
    return whole_written;
}

// Joins the parts into FULL and decodes it.  The parts go only once the message was decoded
// without a failed write, its files placed and synced: until then delivering any part again joins
// them anew.
static int join(const char *dir, int nparts, int16_t extractText) {
    char full[PATH], name[PATH];
    snprintf(full, sizeof full, "%sFULL", dir);
    FILE *whole = os_partopen(full, 0);
    if (whole == NULL) return 1;
    for (int i = 1; i <= nparts; i++) {
        snprintf(name, sizeof name, "%s%d", dir, i);
        FILE *in = dos_fopen(name, "rn");
        bool read = in != NULL && append_file(whole, in);
        int err = errno;
        if (in != NULL) fclose(in);
        if (!read) {
            errno = err;
            os_writefailed(name);
            os_partdiscard(whole, full);
            return 1;
        }
    }
    if (!os_partcommit(whole, full)) return 1;
    series_begin(dir, nparts);
    bool done = decode_joined(full, extractText);
    series_end();
    dos_remove(full);
    if (!done) return 1;
    remove_series(dir, nparts);
    return 0;
}

// One part into its parts directory dir, which this run holds.
static int store(part *inpart, const char *dir, char *headers, char **contentParams, int16_t extractText) {
    char name[PATH], line[LINE];
    char *number = getParam(contentParams, "number");
    if (number == NULL) return refuse(inpart, "Partial message does not have\nnumber parameter.");
    int thispart = atoi(number);
    int nparts = 0;
    char *total = getParam(contentParams, "total");
    snprintf(name, sizeof name, "%sCT", dir);
    if (total != NULL) {
        nparts = atoi(total);
        if (nparts <= 0) return refuse(inpart, "Partial message has invalid\nnumber of parts.");
        if (!write_count(name, nparts)) return refuse(inpart, NULL);
    } else {
        FILE *ct = dos_fopen(name, "rn");
        if (ct != NULL) {
            if (fgets(line, sizeof line, ct) != NULL) nparts = atoi(line);
            if (nparts < 0) nparts = 0;
            fclose(ct);
        }
    }
    if (thispart <= 0 || (nparts > 0 && thispart > nparts))
        return refuse(inpart, "Partial message has invalid\nnumber.");

    int n = snprintf(line, sizeof line, "Writing: Part #%d ", thispart);
    if (nparts > 0) n += snprintf(line + n, sizeof line - n, "/ #%d ", nparts);
    snprintf(line + n, sizeof line - n, "%s", getParam(contentParams, "id"));
    chat(line);

    snprintf(name, sizeof name, "%s%d", dir, thispart);
    FILE *out = os_partopen(name, 0);
    if (out == NULL) return refuse(inpart, NULL);
    bool more = true;
    if (thispart == 1) {
        write_outer_headers(out, headers);
        more = write_inner_headers(out, inpart);
    }
    if (more) copy_body(out, inpart);
    if (part_failed(inpart)) {
        // Cut short by a failed read of the input, which its reader's owner reports.
        os_partdiscard(out, name);
        return 1;
    }
    if (!os_partcommit(out, name)) return 1;

    if (nparts == 0 || !parts_present(dir, nparts)) return 0;
    return join(dir, nparts, extractText);
}

int handlePartial(part *inpart, char *headers, char **contentParams, int16_t extractText) {
    char dir[PARTS_DIR_ROOM];
    char *id = getParam(contentParams, "id");
    if (id == NULL) return refuse(inpart, "Partial message has no\nID parameter.");
    char *d = os_idtodir(id);
    if (d == NULL) return refuse(inpart, NULL);
    snprintf(dir, sizeof dir, "%s", d);  // decoding the whole message may ask for other directories
    int result = store(inpart, dir, headers, contentParams, extractText);
    os_leavedir(dir);
    return result;
}
