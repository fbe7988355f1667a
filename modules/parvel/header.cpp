// Header blocks: reading one from the part reader, and the small parsers of field values.
// Lenient throughout: what is not understood yields "none", never a failure.
#include <cstring>

#include "win16/windows.h"

#include "frame/module.h"
#include "mimelib/mstring.h"
#include "parvel.h"
#include "mimelib/xmalloc.h"

static char *headers;  // "\n" + the header lines as read; valid until the next block
static int32_t alloced;

static char *cbuf;  // ParseContent's copy of the Content-Type field
static int32_t calloced;
static char **param;
static int32_t palloced;

// A field ends at a newline that is not followed by a blank or a tab.
static bool field_ends(const char *p) { return *p == '\n' && p[1] != ' ' && p[1] != '\t'; }

void SkipWhitespace(char **s) {
    char *p = *s;
    if (p == NULL) return;
    while (*p != '\0' && (is_space7(static_cast<unsigned char>(*p)) || *p == '(')) {
        if (*p == '\n') {
            p++;
            if (*p != ' ' && *p != '\t') {
                *s = NULL;
                return;
            }
        } else if (*p == '(') {
            int level = 1;
            p++;
            while (level > 0) {
                if (*p == '\0' || field_ends(p)) {
                    *s = NULL;
                    return;
                }
                if (*p == '\\') {
                    p++;
                    if (*p == '\0') {
                        *s = NULL;
                        return;
                    }
                } else if (*p == '(') {
                    level++;
                } else if (*p == ')') {
                    level--;
                }
                p++;
            }
        } else {
            p++;
        }
    }
    *s = *p == '\0' ? NULL : p;
}

// The run of header-name characters at s, when a ":" follows it: its length; else 0.
static size_t field_name_length(const char *s) {
    size_t n = 0;
    while (static_cast<unsigned char>(s[n]) >= 33 && static_cast<unsigned char>(s[n]) <= 126 && s[n] != ':') n++;
    return n > 0 && s[n] == ':' ? n : 0;
}

// part_gets without the NUL bytes: a NUL in a header line would end the line's text early, and
// the line would lose its end (and the next line be read as its continuation).  A line of NULs
// alone, read from a line's start, is no empty line either: it goes whole.
static char *header_gets(char *s, int n, part *inpart, bool line_start) {
    int stored = 0;
    bool dropped = false;
    while (stored < n - 1) {
        int c = part_getc(inpart);
        if (c == -1) break;
        if (c == '\0') {
            dropped = true;
            continue;
        }
        s[stored++] = static_cast<char>(c);
        if (c != '\n') continue;
        if (stored > 1 || !dropped || !line_start) break;
        stored = 0;
        dropped = false;
    }
    if (stored == 0) return NULL;
    s[stored] = '\0';
    return s;
}

char *ParseHeaders(part *inpart, char **subjectp, char **contentTypep, int *contentEncodingp,
                   char **contentDispositionp, char **contentMD5p) {
    if (headers == NULL) {
        alloced = 1000;
        headers = static_cast<char *>(xmalloc(alloced));
    }
    headers[0] = '\n';
    int32_t len = 1;         // bytes kept, the leading newline included
    bool line_start = true;  // the next piece starts a line
    bool first = true;       // no line kept yet
    bool full = false;       // HEADERS_MAX reached: the rest of the block is read and dropped
    char scratch[1024];
    for (;;) {
        int32_t room = alloced - 1 - len;  // the read takes at most room - 1 characters
        char *piece = full ? scratch : headers + len;
        if (header_gets(piece, full ? static_cast<int>(sizeof scratch) : static_cast<int>(room), inpart, line_start) ==
            NULL)
            break;
        int32_t n = static_cast<int32_t>(strlen(piece));
        bool starts = line_start;
        line_start = n > 0 && piece[n - 1] == '\n';
        if (starts) {
            if (n == 1 && piece[0] == '\n') break;
            if (field_name_length(piece) == 0 && (first || (piece[0] != ' ' && piece[0] != '\t'))) {
                part_ungets(piece, inpart);
                break;
            }
        }
        first = false;
        if (full) continue;
        len += n;
        if (alloced - 1 - len < 100) {
            if (alloced + 1000 <= HEADERS_MAX) {
                alloced += 1000;
                headers = static_cast<char *>(xrealloc(headers, alloced));
            } else {
                full = true;
            }
        }
    }
    if (full && headers[len - 1] != '\n') headers[len++] = '\n';
    headers[len] = '\0';

    *subjectp = *contentTypep = *contentDispositionp = *contentMD5p = NULL;
    *contentEncodingp = enc_none;
    static const char *const names[] = {
        "Subject:", "Content-Type:", "Content-Transfer-Encoding:", "Content-Disposition:", "Content-MD5:"};
    char **places[] = {subjectp, contentTypep, NULL, contentDispositionp, contentMD5p};
    for (char *p = headers; (p = strchr(p, '\n')) != NULL;) {
        p++;
        for (int i = 0; i < 5; i++) {
            size_t nlen = strlen(names[i]);
            if (cistrncmp(p, names[i], nlen) != 0) continue;
            char *value = p + nlen;
            if (places[i] == NULL) {
                *contentEncodingp = parseEncoding(value);
            } else {
                SkipWhitespace(&value);
                if (value != NULL) *places[i] = value;
            }
            break;
        }
    }
    return headers;
}

int parseEncoding(char *s) {
    static const struct {
        const char *name;
        int encoding;
    } known[] = {{"7bit", enc_none},
                 {"8bit", enc_none},
                 {"base64", enc_base64},
                 {"binary", enc_none},
                 {"quoted-printable", enc_qp}};
    SkipWhitespace(&s);
    if (s == NULL) return enc_none;
    // The end of the text also ends a name: a header that runs into a delimiter or the end of
    // the input loses its last newline, and "base64" there is still base64.
    for (const auto &k : known) {
        size_t n = strlen(k.name);
        if (cistrncmp(s, k.name, n) == 0 &&
            (is_space7(static_cast<unsigned char>(s[n])) || s[n] == '(' || s[n] == '\0'))
            return k.encoding;
    }
    module_box("Ignoring unknown content transfer\nencoding.", MB_OK | MB_ICONEXCLAMATION);
    return enc_none;
}

char **ParseContent(char **contentTypep) {
    char *start = *contentTypep;
    char *end = start + 1;
    while (*end != '\0' && !(*end == '\n' && !is_space7(static_cast<unsigned char>(end[1])))) end++;
    int32_t n = static_cast<int32_t>(end - start);
    if (cbuf == NULL) {
        calloced = 200;
        cbuf = static_cast<char *>(xmalloc(calloced));
    }
    if (n + 1 > calloced) {
        calloced = n + 1;
        cbuf = static_cast<char *>(xrealloc(cbuf, calloced));
    }
    memcpy(cbuf, start, n);
    cbuf[n] = '\0';
    *contentTypep = cbuf;

    // The bare type: everything but blanks, folded breaks and comments, up to a ";".
    char *src = cbuf, *dst = cbuf;
    while (*src != '\0' && *src != ';') {
        if (is_space7(static_cast<unsigned char>(*src)) || *src == '(') {
            SkipWhitespace(&src);
            if (src == NULL) break;
        } else {
            *dst++ = *src++;
        }
    }
    if (src == NULL || *src == '\0') {
        *dst = '\0';
        return NULL;
    }
    char *p = src + 1;
    *dst = '\0';

    int32_t count = 0;
    bool ended = false;
    while (!ended) {
        SkipWhitespace(&p);
        if (p == NULL) break;
        if (count + 2 > palloced) {
            palloced += 10;
            param = static_cast<char **>(xrealloc(param, palloced * sizeof *param));
        }
        param[count++] = p;
        while (*p != '\0' && *p != ';') {
            if (*p == '"') {
                p++;
                while (*p != '\0' && *p != '"') {
                    if (*p == '\\' && p[1] != '\0') p++;
                    p++;
                }
                if (*p != '\0') p++;
            } else if (*p == '(') {
                char *q = p;
                SkipWhitespace(&q);
                char *stop = q != NULL ? q : p + strlen(p);
                memset(p, ' ', stop - p);
                p = stop;
                if (q == NULL) {
                    ended = true;
                    break;
                }
            } else {
                p++;
            }
        }
        if (*p == ';')
            *p++ = '\0';
        else
            break;
    }
    if (palloced == 0) {
        palloced = 10;
        param = static_cast<char **>(xmalloc(palloced * sizeof *param));
    }
    param[count] = NULL;
    return param;
}

// Copies the value at p into *buf (grown by 100 bytes at a time).  A quoted value runs to its
// closing quote, "\\" quoting the next character; unclosed gives none.  An unquoted one ends at
// white space or the end, or also at "(" and ";" when stop_at_special.  Nothing beyond limit.
static char *copy_value(const char *p, const char *limit, char **buf, int32_t *size, bool stop_at_special) {
    int32_t n = 0;
    auto put = [&](char c) {
        if (n + 1 >= *size) {
            *size += 100;
            *buf = static_cast<char *>(xrealloc(*buf, *size));
        }
        (*buf)[n++] = c;
    };
    if (*buf == NULL) {
        *size = 100;
        *buf = static_cast<char *>(xmalloc(*size));
    }
    if (*p == '"') {
        p++;
        for (;;) {
            if (p >= limit || *p == '\0') return NULL;
            if (*p == '"') break;
            if (*p == '\\') {
                p++;
                if (p >= limit || *p == '\0') return NULL;
            }
            put(*p++);
        }
    } else {
        while (p < limit && *p != '\0' && !is_space7(static_cast<unsigned char>(*p)) &&
               !(stop_at_special && (*p == '(' || *p == ';')))
            put(*p++);
    }
    put('\0');
    return *buf;
}

char *getParam(char **contentParams, const char *key) {
    static char *value;
    static int32_t size;
    if (contentParams == NULL) return NULL;
    size_t klen = strlen(key);
    for (char **e = contentParams; *e != NULL; e++) {
        char *p = *e;
        if (cistrncmp(p, key, klen) != 0 || (p[klen] != '=' && !is_space7(static_cast<unsigned char>(p[klen]))))
            continue;
        p += klen;
        while (is_space7(static_cast<unsigned char>(*p))) p++;
        if (*p != '=') return NULL;
        p++;
        while (is_space7(static_cast<unsigned char>(*p))) p++;
        if (*p == '\0') return NULL;
        return copy_value(p, p + strlen(p), &value, &size, false);
    }
    return NULL;
}

char *getDispositionFilename(char *disposition) {
    static char *value;
    static int32_t size;
    if (disposition == NULL) return NULL;
    char *end = disposition;
    while (*end != '\0' && !field_ends(end)) end++;
    char *p = disposition;
    for (;;) {
        // The next ";" outside quoted strings and comments.
        while (p < end && *p != ';') {
            if (*p == '"') {
                for (p++; p < end && *p != '"'; p++)
                    if (*p == '\\' && p + 1 < end) p++;
                if (p < end) p++;
            } else if (*p == '(') {
                int level = 1;
                for (p++; p < end && level > 0; p++) {
                    if (*p == '\\' && p + 1 < end)
                        p++;
                    else if (*p == '(')
                        level++;
                    else if (*p == ')')
                        level--;
                }
            } else {
                p++;
            }
        }
        if (p >= end) return NULL;
        p++;
        SkipWhitespace(&p);
        if (p == NULL || p >= end) return NULL;
        if (cistrncmp(p, "filename", 8) != 0 ||
            !(is_space7(static_cast<unsigned char>(p[8])) || p[8] == '=' || p[8] == '('))
            continue;
        p += 8;
        SkipWhitespace(&p);
        if (p == NULL || p >= end) return NULL;
        if (*p != '=') {
            p++;
            continue;
        }
        p++;
        SkipWhitespace(&p);
        if (p == NULL || p >= end) return NULL;
        return copy_value(p, end, &value, &size, true);
    }
}
