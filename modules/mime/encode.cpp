#include "encode.h"
#include "mime_limits.h"

#include "mimelib/codes.h"
#include "dos/dos.h"
#include "mimelib/dosos.h"
#include "mimelib/magic.h"
#include "frame/helpers.h"
#include "frame/module.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

int16_t just_cr = 0;

namespace {
// Distribution host of the preamble's third line; OVARINE_DISTHOST overrides it.
const char kDistHost[] = "ftp.ovarine.org";

// The boundary: the single character '-', so "---" opens a body part and "-----" closes.
const char kBoundary[] = "-";

// The host file system takes writes of half a megabyte several times faster than writes of 64 KiB.
enum { IO_BUF = 1 << 19 };

// What stands in the first file where its digest goes until the input has been read to its end:
// the text of a digest of zero bits, which no input is known to have, so that a message that kept
// it would fail the check of its reader rather than pass for whole.
const char kDigestPlace[] = "AAAAAAAAAAAAAAAAAAAAAA==";
static_assert(sizeof kDigestPlace == 25, "a Content-MD5 text is 24 characters");

// The first file's buffer and the one of the files after it: the first stays open to the end.
char outbuf[2][IO_BUF];

const char *dist_host() {
    const char *host = getenv("OVARINE_DISTHOST");
    return host && *host ? host : kDistHost;
}

void write_preamble(FILE *out) {
    fputs("This is a MIME-Encoded message, created by Ovarine.  It can be decoded\n", out);
    fputs("with GRUMLEN, Ovarine, or any other MIME-Capable software package.  GRUMLEN\n", out);
    fprintf(out, "is available VIA anonymous FTP on %s in the pub/zindo/\n", dist_host());
    fputs("directory.\n", out);
}

// The description body part; returns the characters of its lines as written, or -1 when the
// description file could not be read.
int32_t write_description(FILE *out, FILE *descfile) {
    int32_t written = 0;
    char line[DESC_LINE];
    fprintf(out, "--%s\n\n", kBoundary);
    while (fgets(line, sizeof line, descfile)) {
        // Leading dashes shrink to one, so that no line passes for a delimiter.
        char *text = line;
        while (text[0] == '-' && text[1] == '-') ++text;
        fputs(text, out);
        written += static_cast<int32_t>(strlen(text));
    }
    if (ferror(descfile)) return -1;
    fputs("\n", out);
    return written;
}

// The description's length as it reads, for the part count; -1 when it could not be read.
int32_t description_size(FILE *descfile) {
    MD5_CTX context;
    MD5Init(&context);
    int64_t count = md5feed(descfile, &context);
    bool bad = ferror(descfile) != 0;
    rewind(descfile);
    return bad ? -1 : static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// The input's length, for the part count (a file beyond 2 GiB counts INT32_MAX).
int32_t input_size(FILE *infile) {
    long size = fseek(infile, 0, SEEK_END) == 0 ? ftell(infile) : 0;
    rewind(infile);
    return size < 0 ? 0 : static_cast<int32_t>(std::min<long>(size, INT32_MAX));
}

// Name of file number of a series: the name up to the first dot of its file-name part (a dot
// in a folder name stays), a dot and the number in at least two digits.
void series_name(char *out, size_t outroom, const char *outfname, int number) {
    const char *base = name_part(outfname);
    const char *dot = strchr(base, '.');
    int cut = static_cast<int>(dot ? dot - outfname : static_cast<long>(strlen(outfname)));
    snprintf(out, outroom, "%.*s.%02d", cut, outfname, number);
}

// Name of file k of a run of numparts: the destination itself when there is one file.
void file_name(char *out, size_t outroom, const char *outfname, int32_t k, int32_t numparts) {
    if (numparts == 1)
        snprintf(out, outroom, "%s", outfname);
    else
        series_name(out, outroom, outfname, static_cast<int>(k));
}

// The series' ids: the first part's Message-ID and the last three, for the References lines.
struct References {
    char *ids[4] = {nullptr, nullptr, nullptr, nullptr};
    ~References() {
        for (char *id : ids) free(id);
    }
};

// The headers of the message that carries file k: for a series, those of a message/partial.
void write_message_headers(FILE *out, int32_t k, int32_t numparts, const char *subject, const char *seriesid,
                           References &refs) {
    char *id = os_genid();
    fprintf(out, "Message-ID: <%s>\n", id);
    fputs("Mime-Version: 1.0\n", out);
    if (numparts == 1) {
        free(id);
        return;
    }
    fprintf(out, "Subject: %s (%02d/%02d)\n", subject, static_cast<int>(k), static_cast<int>(numparts));
    if (k == 1) {
        refs.ids[0] = id;
    } else {
        fprintf(out, "References: <%s>\n", refs.ids[0]);
        for (int i = 1; i < 4; ++i)
            if (refs.ids[i]) fprintf(out, "\t <%s>\n", refs.ids[i]);
        free(refs.ids[1]);
        refs.ids[1] = refs.ids[2];
        refs.ids[2] = refs.ids[3];
        refs.ids[3] = id;
    }
    fprintf(out, "Content-Type: message/partial; number=%d; total=%d;\n", static_cast<int>(k),
            static_cast<int>(numparts));
    fprintf(out, "\t id=\"%s\"\n\n", seriesid);
}

// The multipart message's own headers, its preamble and the description; returns the
// characters they count against the first file's size, or -1 when the description could not be
// read.
int32_t write_multipart_start(FILE *out, int32_t numparts, const char *subject, const char *seriesid, FILE *descfile) {
    if (numparts > 1) {
        fprintf(out, "Message-ID: <%s>\n", seriesid);
        fputs("MIME-Version: 1.0\n", out);
    }
    fprintf(out, "Subject: %s\n", subject);
    fprintf(out, "Content-Type: multipart/mixed; boundary=\"%s\"\n\n", kBoundary);
    write_preamble(out);
    int32_t written = 300;
    if (descfile) {
        int32_t desc = write_description(out, descfile);
        if (desc < 0) return -1;
        written += desc;
    }
    fprintf(out, "--%s\n", kBoundary);
    return written;
}
}  // namespace

const char *descfname = nullptr;

int encode(FILE *infile, FILE *, const char *fname, FILE *descfile, const char *subject, const char *, int32_t maxsize,
           const char *typeoverride, const char *outfname) {
    const char *base = name_part(fname);
    const char *type = typeoverride ? typeoverride : magic_look(infile);
    int32_t size = input_size(infile);
    // The digest is taken as the input is encoded; its place in the first file is filled in
    // when the input has been read to its end.
    MD5_CTX context;
    MD5Init(&context);
    char *seriesid = os_genid();

    int result = 0;
    int32_t numparts = 1;
    if (maxsize > 0) {
        // 64 bits: the estimate of a file near 2 GiB does not fit 32.
        int64_t estimate = static_cast<int64_t>(size / 54) * 73;
        if (descfile) {
            int32_t desclen = description_size(descfile);
            if (desclen < 0) {
                os_perror(descfname);
                result = 1;
            }
            estimate += desclen;
        }
        int64_t n = (estimate - 1000) / maxsize + 1;
        numparts = n < 1 ? 1 : static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
    }

    References refs;
    bool data_header = false;
    char name[OUT_NAME_ROOM];
    FILE *first = nullptr;  // the file with the data header, open until its digest is written
    char firstname[OUT_NAME_ROOM] = "";
    long digest_at = -1;  // where in it the digest goes
    // Every name of the series is checked before the first file is written, so that "Nothing
    // was written." holds.
    const char *inputs[2] = {fname, descfname};
    for (int32_t k = 1; k <= numparts && result == 0; ++k) {
        file_name(name, sizeof name, outfname, k, numparts);
        if (output_is_input(name, inputs, 2)) result = 1;
    }
    // The files are written where no one sees them and put under their names together at the
    // end: a run that fails or is killed leaves an older series of these names as it was.
    for (int32_t k = 1; k <= numparts && result == 0; ++k) {
        int32_t written = 0;
        file_name(name, sizeof name, outfname, k, numparts);
        if (!confirm_overwrite(name)) {
            result = numparts == 1 ? 1 : -1;
            break;
        }
        FILE *out = dos_output_open(name, just_cr ? "wb" : "w");
        if (!out) {
            os_perror(name);
            result = 1;
            break;
        }
        setvbuf(out, outbuf[k == 1 ? 0 : 1], _IOFBF, IO_BUF);

        write_message_headers(out, k, numparts, subject, seriesid, refs);
        if (k == 1) {
            written = write_multipart_start(out, numparts, subject, seriesid, descfile);
            if (written < 0) {
                os_perror(descfname);
                result = 1;
                break;
            }
        }
        if (!data_header) {
            fprintf(out, "Content-Type: %s; name=\"%s\"\n", type, base);
            fputs("Content-Transfer-Encoding: base64\n", out);
            fprintf(out, "Content-Disposition: inline; filename=\"%s\"\n", base);
            fputs("Content-MD5: ", out);
            digest_at = fflush(out) == 0 ? ftell(out) : -1;
            if (digest_at < 0) {
                os_perror(name);
                result = 1;
                break;
            }
            fprintf(out, "%s\n\n", kDigestPlace);
            written += 80;
            data_header = true;
        }
        if (written == maxsize) written = maxsize - 1;  // a budget of 0 would mean no limit
        to64_digest(infile, out, k == numparts ? 0 : maxsize - written, &context);
        // A read error is no end of the input: the message would carry only what was read.
        if (ferror(infile)) {
            os_perror(fname);
            result = 1;
            break;
        }
        if (k == numparts) fprintf(out, "\n--%s--\n", kBoundary);
        if (k == 1) {
            // Kept open until its digest is known.  A full disk shows here, before the next file.
            first = out;
            snprintf(firstname, sizeof firstname, "%s", name);
            if (fflush(out) != 0 || ferror(out)) {
                os_perror(name);
                result = 1;
            }
            continue;
        }
        // A file cut short by a full disk: said so, and no further file of the series is begun.
        if (dos_output_finish(out) != 0) {
            os_perror(name);
            result = 1;
        }
    }
    // The first file gets its digest and joins the others.  Refused at a later file, the files
    // before it stand: they are placed as well.
    if (first && result != 1) {
        // The digest covers the whole input, also when the series stopped early.
        if (!feof(infile)) md5feed(infile, &context);
        if (ferror(infile)) {
            os_perror(fname);
            result = 1;
        } else {
            char *digest = md5contextTo64(&context);
            bool put = fseek(first, digest_at, SEEK_SET) == 0 && fputs(digest, first) >= 0;
            free(digest);
            // A single message is synced on its own: a sync of the whole disk for one file
            // would wait for every other program's writes too.
            int ended = !put ? -1 : numparts == 1 ? output_commit(first) : dos_output_finish(first);
            if (ended < 0 || (numparts > 1 && output_place() != 0)) {
                os_perror(firstname);
                result = 1;
            } else if (ended == 1) {
                result = 1;  // another run took the name meanwhile, and the user kept its file
            }
        }
    }
    // Anything left unplaced after a failure is dropped by the end of the run.
    free(seriesid);
    return result;
}
