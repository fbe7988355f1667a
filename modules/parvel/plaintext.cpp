// Plain top-level text: uuencoded files posted in one message or spread over several, a BinHex
// upload, or MIME headers standing inside the body.  The first line that shows where the data
// begin hands the rest of the body to its handler; the free text before the data of part 1
// describes the posted file.
#include <cstring>

#include "mimelib/dosos.h"
#include "mimelib/mstring.h"
#include "parvel.h"

// Characters of a multipart boundary.
static unsigned char bchar[256];

static void init_bchar() {
    if (bchar[static_cast<unsigned char>('a')]) return;
    for (const char *c = " '()+,-./:=?_#"; *c != '\0'; c++) bchar[static_cast<unsigned char>(*c)] = 1;
    for (int c = '0'; c <= '9'; c++) bchar[c] = 1;
    for (int c = 'A'; c <= 'Z'; c++) bchar[c] = bchar[c + 'a' - 'A'] = 1;
}

static bool is_headerchar(int c) { return c >= '!' && c <= '~' && c != ':'; }
static bool begins(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

static bool header_shaped(const char *s) {
    const char *p = s;
    while (is_headerchar(static_cast<unsigned char>(*p))) p++;
    return p > s && *p == ':';
}

// A number of a posting line; 0 (no part) for none and for one past the 16-bit range.
static int16_t line_number(const char *s, const char **endp) {
    int32_t n = read_number(s, endp);
    return n > INT16_MAX ? 0 : static_cast<int16_t>(n);
}

// The name that begins at p and ends at the next blank, which becomes its end mark; null when no
// blank follows.  *after is the place of that blank.
static char *name_to_blank(char *p, char **after) {
    char *blank = strchr(p, ' ');
    if (blank == NULL) return NULL;
    *after = blank;
    return p;
}

// "x-part: 3": leading white space, a sign, digits; 0 for anything not above 0 or too big.
static int16_t header_number(const char *s) {
    while (is_space7(static_cast<unsigned char>(*s))) s++;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    int16_t n = line_number(s, NULL);
    return negative ? 0 : n;
}

// Where a posting line hands over: the name, part and total it names.
struct posting {
    char *name;
    int16_t part, nparts;
};

// A posting line names part n of m (m 0: no total) of the file whose name ends at blank.
static int found(posting *p, char *blank, int16_t n, int16_t m) {
    *blank = '\0';
    p->part = n;
    p->nparts = m;
    return 1;
}

// Rules for the posting lines: 1 when the line names a part (p is filled), 0 when the line
// is taken and skipped, -1 when the line is not of these forms, -2 for a "section N" line of
// no known form (only the boundary and description rules see it).  An end mark is written
// where the name ends.
static int posting_line(char *buf, posting *p) {
    const char *q;
    char *blank;
    if (begins(buf, "section ") && is_digit7(static_cast<unsigned char>(buf[8]))) {
        int16_t n = line_number(buf + 8, &q);
        if (n == 0) return 0;
        if (begins(q, " of ")) {
            char *file = strstr(const_cast<char *>(q) + 4, " of file ");
            if (file == NULL || (p->name = name_to_blank(file + 9, &blank)) == NULL) return 0;
            return found(p, blank, n, 0);
        }
        if (q[0] == '/' && is_digit7(static_cast<unsigned char>(q[1]))) {
            int16_t m = line_number(q + 1, &q);
            while (is_space7(static_cast<unsigned char>(*q))) q++;
            if (m == 0 || n > m || !begins(q, "file ") ||
                (p->name = name_to_blank(const_cast<char *>(q) + 5, &blank)) == NULL)
                return 0;
            return found(p, blank, n, m);
        }
        return -2;  // neither: only the boundary and description rules see it
    }
    if (begins(buf, "POST V")) {
        char *start = strchr(buf + 6, ' ');
        if (start == NULL || (p->name = name_to_blank(start + 1, &blank)) == NULL || !begins(blank, " (Part "))
            return 0;
        int16_t n = line_number(blank + 7, &q);
        if (n == 0 || *q != '/') return 0;
        int16_t m = line_number(q + 1, &q);
        if (m == 0 || n > m || *q != ')') return 0;
        return found(p, blank, n, m);
    }
    if (begins(buf, "File: ")) {
        if ((p->name = name_to_blank(buf + 6, &blank)) == NULL || !begins(blank, " -- part ")) return 0;
        int16_t n = line_number(blank + 9, &q);
        if (n == 0 || !begins(q, " of ")) return 0;
        int16_t m = line_number(q + 4, &q);
        if (m == 0 || n > m || !begins(q, " -- ")) return 0;
        return found(p, blank, n, m);
    }
    if (begins(buf, "[Section: ")) {
        int16_t n = line_number(buf + 10, &q);
        if (n == 0) return 0;
        if (*q != '\0') q++;
        int16_t m = line_number(q, &q);
        while (is_space7(static_cast<unsigned char>(*q))) q++;
        if (m == 0 || n > m || !begins(q, "File: ") ||
            (p->name = name_to_blank(const_cast<char *>(q) + 6, &blank)) == NULL)
            return 0;
        return found(p, blank, n, m);
    }
    if (buf[0] == '[') {
        if ((p->name = name_to_blank(buf + 1, &blank)) == NULL) return 0;
        const char *at = blank + 1;
        while (at != NULL && !begins(at, "- part ")) at = *at != '\0' ? strchr(at + 1, '-') : NULL;
        if (at == NULL) return 0;
        int16_t n = line_number(at + 7, &q);
        if (n == 0 || !begins(q, " of ")) return 0;
        int16_t m = line_number(q + 4, &q);
        if (m == 0 || n > m || *q != ']') return 0;
        return found(p, blank, n, m);
    }
    return -1;
}

// A "--" line of boundary characters: the boundary's length (1 to 70), else 0.
static size_t boundary_line(const char *buf) {
    if (!begins(buf, "--")) return 0;
    const char *p = buf + 2;
    while (bchar[static_cast<unsigned char>(*p)]) p++;
    if (*p != '\n') return 0;
    while (p > buf + 2 && p[-1] == ' ') p--;
    size_t end = static_cast<size_t>(p - buf);
    return end >= 3 && end <= 72 ? end - 2 : 0;
}

static void close_desc(FILE **descfile) {
    if (*descfile != NULL) endDescFile(*descfile);
    *descfile = NULL;
}

// A piece of a posting split by line count may hold only the end of the data: the short last
// line, the zero line and "end", or the last two, or "end" alone.  Reads ahead as far as it must
// and puts back what it read.
static bool data_end(const char *line, part *inpart) {
    if (end_line(line)) return true;
    if (!zero_line(line) && !short_data_line(line)) return false;
    char next[LINE], after[LINE];
    if (part_gets(next, sizeof next, inpart) == NULL) return false;
    bool found;
    if (zero_line(line)) {
        found = uu_data_end(line, next, NULL);
    } else {
        found = zero_line(next) && part_gets(after, sizeof after, inpart) != NULL;
        if (found) {
            found = uu_data_end(line, next, after);
            part_ungets(after, inpart);
        }
    }
    part_ungets(next, inpart);
    return found;
}

// What one call knows of the posted file: from the subject and the header lines of the body,
// and the description of part 1 (awaited, then open).
struct posted {
    char *fname;
    char fnamebuf[FNAME_ROOM];
    int16_t part, nparts;
    bool wantdescfile;
    FILE *descfile;
};

bool begin_line(const char *buf) {
    return begins(buf, "begin ") && is_digit7(static_cast<unsigned char>(buf[6])) &&
           is_digit7(static_cast<unsigned char>(buf[7])) && is_digit7(static_cast<unsigned char>(buf[8])) &&
           buf[9] == ' ';
}

// The data of a part the subject or the headers named begin here.
static bool data_start(const char *buf, part *inpart, const posted *ps) {
    return ps->fname != NULL && ps->part > 0 && ps->part <= ps->nparts &&
           (begins(buf, "BEGIN") || begins(buf, "--- BEGIN ---") || (buf[0] == 'M' && strlen(buf) == 62) ||
            data_end(buf, inpart));
}

// The header lines that name the posted file, its part and total, or its description: true when
// the line was one of them.
static bool posting_header(const char *buf, posted *ps) {
    if (cistrncmp(buf, "x-file-name: ", 13) == 0) {
        size_t n = 0;
        for (const char *s = buf + 13; *s != '\0' && !is_space7(static_cast<unsigned char>(*s)) && n < FNAME_ROOM - 1;
             s++)
            ps->fnamebuf[n++] = *s;
        ps->fnamebuf[n] = '\0';
        ps->fname = ps->fnamebuf;
        return true;
    }
    if (cistrncmp(buf, "x-part: ", 8) == 0) {
        int16_t n = header_number(buf + 8);
        if (n > 0) ps->part = n;
        return true;
    }
    if (cistrncmp(buf, "x-part-total: ", 14) == 0) {
        int16_t n = header_number(buf + 14);
        if (n > 0) ps->nparts = n;
        return true;
    }
    if (ps->part == 1 && ps->fname != NULL && ps->descfile == NULL && cistrncmp(buf, "x-file-desc: ", 13) == 0) {
        // The header's text is the whole description.
        FILE *f = startDescFile(ps->fname);
        if (f != NULL) {
            fputs(buf + 13, f);
            endDescFile(f);
        }
        return true;
    }
    return false;
}

// "Content-...:" in the body: the body's own header block.
static bool body_header(const char *buf) {
    if (cistrncmp(buf, "content-", 8) != 0) return false;
    const char *p = buf + 8;
    while (is_headerchar(static_cast<unsigned char>(*p))) p++;
    return *p == ':';
}

// A boundary line followed by a header: a multipart body without its header, which is put back
// in front of the line.  The line after it is read ahead and put back.
static bool headless_multipart(const char *buf, part *inpart) {
    char buf2[LINE];
    size_t blen = boundary_line(buf);
    if (blen == 0 || part_gets(buf2, sizeof buf2, inpart) == NULL) return false;
    part_ungets(buf2, inpart);
    if (!header_shaped(buf2)) return false;
    char header[LINE];
    snprintf(header, sizeof header, "Content-type: multipart/mixed; boundary=\"%.*s\"\n\n", static_cast<int>(blen),
             buf + 2);
    part_ungets(buf, inpart);
    part_ungets(header, inpart);
    return true;
}

// The free text before the data of part 1: awaited past empty lines and "x-" headers, then
// written until a line ends it.
static void description_line(const char *buf, posted *ps) {
    if (ps->wantdescfile && ps->descfile == NULL) {
        const char *p = buf;
        while (is_space7(static_cast<unsigned char>(*p))) p++;
        if (*p == '\0') return;
        if (cistrncmp(p, "x-", 2) == 0 && header_shaped(p)) return;
        if (!descEnd(buf)) {
            ps->descfile = startDescFile(ps->fname);
            if (ps->descfile != NULL) fputs(buf, ps->descfile);
        }
        ps->wantdescfile = false;
    } else if (ps->descfile != NULL) {
        if (descEnd(buf))
            close_desc(&ps->descfile);
        else
            fputs(buf, ps->descfile);
    }
}

// Hands the rest of the body to the collection as that part.  A part that gives no total ends
// at its end line: files may follow it in the same body, each a single file of its own, as
// one after another in a body without posting lines.  A failure ends it there, so that the
// parts it left are not replaced.
static int16_t to_parts(part *inpart, const char *fname, int16_t part, int16_t nparts, const char *firstline) {
    int16_t result = saveUuFile(inpart, fname, part, nparts, firstline);
    char buf[LINE];
    while (result == 0 && writefailed == 0 && part_gets(buf, sizeof buf, inpart) != NULL)
        if (begin_line(buf)) result = saveUuFile(inpart, NULL, 1, 0, buf);
    return result;
}

// Each line is tested against the rules in turn, until one shows where the data begin and hands
// the rest of the body over (the description is closed first).
int16_t handleUuencode(part *inpart, char *subject, int16_t extractText) {
    char buf[LINE];
    posted ps = {};
    init_bchar();

    if (parseSubject(subject, &ps.fname, &ps.part, &ps.nparts) != 0) {
        ps.part = -1;
        ps.nparts = 0;
    }
    if (ps.part == 0) return saveUuFile(inpart, ps.fname, 0, ps.nparts, NULL);
    ps.wantdescfile = ps.part == 1;

    while (part_gets(buf, sizeof buf, inpart) != NULL) {
        if (begin_line(buf)) {
            close_desc(&ps.descfile);
            if (ps.part == -1) return to_parts(inpart, NULL, 1, 0, buf);
            return to_parts(inpart, ps.fname, ps.part, ps.nparts, buf);
        }

        posting post;
        int form = posting_line(buf, &post);
        if (form == 1) {
            close_desc(&ps.descfile);
            return to_parts(inpart, post.name, post.part, post.nparts, NULL);
        }
        if (form == 0) continue;

        if (form == -1) {
            if (data_start(buf, inpart, &ps)) {
                close_desc(&ps.descfile);
                return to_parts(inpart, ps.fname, ps.part, ps.nparts, buf);
            }
            if (posting_header(buf, &ps)) continue;
            if (strcmp(buf, kBinHexMarker) == 0) {
                close_desc(&ps.descfile);
                return static_cast<int16_t>(os_binhex(inpart, 1, 1));
            }
            if (body_header(buf)) {
                close_desc(&ps.descfile);
                part_ungets(buf, inpart);
                return static_cast<int16_t>(handleMessage(inpart, "text/plain", 0, extractText));
            }
        }

        if (headless_multipart(buf, inpart)) {
            close_desc(&ps.descfile);
            return static_cast<int16_t>(handleMessage(inpart, "text/plain", 0, extractText));
        }
        description_line(buf, &ps);
    }
    close_desc(&ps.descfile);
    return 0;
}
