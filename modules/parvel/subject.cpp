// Subjects of files posted in several messages: "foo.zip (1/3)", "Repost: foo.zip [2/3]",
// "v12i034: foo.zip, part 01/02" ...  Parsed in place; end marks are written into the subject.
#include <cstring>

#include "mimelib/mstring.h"
#include "parvel.h"

static bool is_alpha7(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool is_print7(int c) { return c >= ' ' && c <= '~'; }
static bool is_namechar(int c) {
    return is_alpha7(c) || is_digit7(c) || c == '-' || c == '+' || c == '&' || c == '_' || c == '.';
}
static bool at_end(const char *s) { return *s == '\0' || *s == '\n'; }

int32_t read_number(const char *s, const char **endp) {
    int32_t n = 0;
    for (; is_digit7(static_cast<unsigned char>(*s)); s++)
        if (n <= NUMBER_TOO_BIG) n = n * 10 + (*s - '0');
    if (endp != NULL) *endp = s;
    return n > NUMBER_TOO_BIG ? NUMBER_TOO_BIG : n;
}

// The number whose run of digits holds the digit at p (the run cannot reach before start).
static int32_t number_around(const char *start, const char *p) {
    while (p > start && is_digit7(static_cast<unsigned char>(p[-1]))) p--;
    return read_number(p, NULL);
}

// Ends the word at p: the character there becomes the end mark; returns where parsing goes on.
static char *end_word(char *p) {
    if (*p == '\0') return p;
    bool last = *p == '\n';
    *p = '\0';
    return last ? p : p + 1;  // the subject's own end is never passed
}

// Leading blanks, tabs and "-" passed over, and a "repost" with the blanks, tabs, ":" and "-"
// after it; null for a reply, which is taken as no part of a series.
static char *subject_start(char *s) {
    while (*s == ' ' || *s == '\t' || *s == '-') s++;
    if (cistrncmp(s, "repost", 6) == 0) {
        s += 6;
        while (*s == ' ' || *s == '\t' || *s == ':' || *s == '-') s++;
    }
    return cistrncmp(s, "re:", 3) == 0 ? NULL : s;
}

// The first word, where the name starts, ended in place: where the parse goes on, or null when
// the subject ends after it (no room for numbers).  A volume and issue word such as "v12i034:"
// is passed over.
static char *first_word(char *s, char **fnamep, bool *hasdot) {
    for (;;) {
        while (!at_end(s) && is_print7(static_cast<unsigned char>(*s)) && !is_alpha7(static_cast<unsigned char>(*s)) &&
               !is_digit7(static_cast<unsigned char>(*s)) && *s != '_')
            s++;
        *fnamep = s;
        char *word = s;
        for (; is_namechar(static_cast<unsigned char>(*s)); s++)
            if (*s == '.') *hasdot = true;
        if (at_end(s)) {
            *s = '\0';
            return NULL;
        }
        if (s == word) {
            // A control character or a byte above 127: passed over like punctuation.
            s++;
            continue;
        }
        if (word[0] == 'v' && is_digit7(static_cast<unsigned char>(word[1])) && *s == ':')
            continue;  // the search goes on from the ':'
        return end_word(s);
    }
}

// A later word with a dot that is no version dot ("1.2") makes a better name than a first word
// without one: it is ended in place, and the numbers are looked for after it.  Returns where
// that search starts.
static char *dotted_name(char *subject, char *s, char **fnamep) {
    char *p = s;
    while (!at_end(p)) {
        while (is_space7(static_cast<unsigned char>(*p)) && *p != '\n') p++;
        char *w = p;
        bool counts = false;
        for (; is_namechar(static_cast<unsigned char>(*p)); p++)
            if (*p == '.' && !(p > subject && is_digit7(static_cast<unsigned char>(p[-1])) &&
                               is_digit7(static_cast<unsigned char>(p[1]))))
                counts = true;
        if (counts) {
            *fnamep = w;
            return end_word(p);
        }
        while (!at_end(p) && !is_alpha7(static_cast<unsigned char>(*p)) && !is_digit7(static_cast<unsigned char>(*p)))
            p++;
    }
    return s;
}

// After the digit of a part number: "/", " /", " of", "-of", or "o" and a digit.
static bool before_total(const char *n) {
    return *n == '/' || strncmp(n, " /", 2) == 0 || strncmp(n, " of", 3) == 0 || strncmp(n, "-of", 3) == 0 ||
           (*n == 'o' && is_digit7(static_cast<unsigned char>(n[1])));
}

// The part number and the total, from start on: "2/3", "2 of 3", "part 2", "3 parts".
static void numbers(const char *subject, const char *start, int32_t *part, int32_t *nparts) {
    const char *p = start;
    while (!at_end(p)) {
        if (*p == 'v' && is_digit7(static_cast<unsigned char>(p[1]))) {
            // A version number is no part number; the character after it is still looked at
            // below, but never as the start of another version.
            p++;
            while (is_digit7(static_cast<unsigned char>(*p))) p++;
            if (at_end(p)) break;
        }
        if (is_digit7(static_cast<unsigned char>(*p)) && before_total(p + 1)) {
            const char *n;
            *part = number_around(start, p);
            read_number(p, &n);
            while (!at_end(n) && !is_digit7(static_cast<unsigned char>(*n))) n++;
            if (is_digit7(static_cast<unsigned char>(*n))) *nparts = read_number(n, NULL);
            return;
        }
        if (cistrncmp(p, "part", 4) == 0) {
            if (p[4] == 's') {
                const char *q = p;
                while (q > subject && !is_digit7(static_cast<unsigned char>(*q))) q--;
                if (is_digit7(static_cast<unsigned char>(*q)) && q != subject) *nparts = number_around(subject, q);
            } else {
                const char *q = p + 4;
                while (!at_end(q) && !is_digit7(static_cast<unsigned char>(*q))) q++;
                if (is_digit7(static_cast<unsigned char>(*q))) {
                    *part = read_number(q, NULL);
                    p = q;  // a form of "2/3" that begins here is still found
                    continue;
                }
            }
        }
        p++;
    }
}

int16_t parseSubject(char *subject, char **fnamep, int16_t *partp, int16_t *npartsp) {
    int32_t part = -1, nparts = 0;
    bool hasdot = false;
    if (subject == NULL) return 1;
    char *s = subject_start(subject);
    if (s == NULL) return 1;
    s = first_word(s, fnamep, &hasdot);
    if (s == NULL) return 1;
    if (!hasdot) s = dotted_name(subject, s, fnamep);
    numbers(subject, s, &part, &nparts);

    // Numbers beyond the 16-bit range name no part.
    if (nparts == 0 || part < 0 || part > nparts || nparts > INT16_MAX) return 1;
    *partp = static_cast<int16_t>(part);
    *npartsp = static_cast<int16_t>(nparts);
    return 0;
}

int16_t descEnd(const char *line) {
    return strncmp(line, "---", 3) == 0 || strncmp(line, "#!", 2) == 0 || cistrncmp(line, "part=", 5) == 0 ||
           cistrncmp(line, "begin", 5) == 0;
}
