// One MIME entity at a time: read its header block, pick its handler, consume its body.
#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "win16/windows.h"

#include "mimelib/dosos.h"
#include "frame/module.h"
#include "mimelib/mstring.h"
#include "parvel.h"
#include "mimelib/xmalloc.h"

int16_t iShowSummary;
int16_t quiet;

const char kBinHexMarker[] = "(This file must be converted with BinHex 4.0!)\n";
static int nesting;  // handleMessage calls open at the moment

// Sets didchat even in quiet mode, since main reads it after each input to decide whether to
// report that no encoded data was found.
void chat(const char *text) {
    didchat = 1;
    if (!quiet) printf("%s\n", text);
}

void decodeInput(FILE *infile, const char *name, int16_t extractText) {
    part *inpart = part_init(infile);
    handleMessage(inpart, "text/plain", 0, extractText);
    // A read that failed ended it early: what was being decoded then was not placed.
    if (part_failed(inpart)) {
        errno = part_failed(inpart);
        os_writefailed(name);
    }
    part_close(inpart);
}

// Reads up to the -1 that ends the current entity, leaving the reader where part_readboundary can
// take over. The result is 0, so callers add or substitute their own failure value.
int ignoreMessage(part *inpart) {
    while (part_getc(inpart) != -1) {
    }
    return 0;
}

// Whether the field at value holds a "/" before its end.
static bool has_slash(const char *value) {
    for (const char *p = value; *p != '\0'; p++) {
        if (*p == '/') return true;
        // A newline followed by a blank or tab is a fold, so the scan goes on: "text\n /plain" has
        // its slash, while "text\nSubject: a/b" stops before the next field.
        if (*p == '\n' && p[1] != ' ' && p[1] != '\t') break;
    }
    return false;
}

static void bad_encoding(const char *what) {
    char text[80];
    snprintf(text, sizeof text, "Ignoring invalid content encoding\non %s.", what);
    module_box(text, MB_OK | MB_ICONEXCLAMATION);
}

int handleMessage(part *inpart, const char *defaultContentType, int16_t inAppleDouble, int16_t extractText) {
    char *subject, *contentType, *contentDisposition, *contentMD5;
    int contentEncoding;
    // Nesting that deep is only ever an attack on the stack: skip the entity whole.
    if (nesting >= MAX_NESTING) return ignoreMessage(inpart) + 1;
    // Past this point there is a single exit, which undoes the increment; a return added in
    // between would leave the count too high for later entities.
    nesting++;
    char *headers = ParseHeaders(inpart, &subject, &contentType, &contentEncoding, &contentDisposition, &contentMD5);
    // Must precede ParseContent, which reads through the pointer. A bare "text" counts as no type,
    // so inside a digest it becomes message/rfc822. The default is not written to, as ParseContent
    // works on its own copy.
    if (contentType == NULL || !has_slash(contentType)) contentType = const_cast<char *>(defaultContentType);
    char **contentParams = ParseContent(&contentType);

    int result;
    // The two exact message types are tested before the "message/" prefix, which would otherwise
    // swallow them and discard their bodies.
    if (cistrcmp(contentType, "message/rfc822") == 0) {
        if (contentEncoding != enc_none) bad_encoding("message/rfc822");
        // The body opens with a header block of its own, read from the same reader. That call
        // reuses the static header and parameter buffers, so the pointers obtained above are stale
        // afterwards.
        result = handleMessage(inpart, "text/plain", 0, extractText);
    } else if (cistrcmp(contentType, "message/partial") == 0) {
        if (contentEncoding != enc_none) bad_encoding("message/partial");
        result = handlePartial(inpart, headers, contentParams, extractText);
    } else if (cibegins(contentType, "message/")) {
        result = ignoreMessage(inpart);
    } else if (cibegins(contentType, "multipart/")) {
        if (contentEncoding != enc_none) bad_encoding("multipart");
        result = handleMultipart(inpart, contentType, contentParams, extractText);
    } else {
        bool plain = cibegins(contentType, "text/") && getDispositionFilename(contentDisposition) == NULL &&
                     getParam(contentParams, "name") == NULL;
        // Unnamed text has three routes. At depth 0 and unencoded it goes to handleUuencode;
        // otherwise it becomes a description, unless extractText or inAppleDouble sends it to a
        // file.
        if (plain && part_depth(inpart) == 0 && contentEncoding == enc_none)
            result = handleUuencode(inpart, subject, extractText);
        else if (plain && !extractText && !inAppleDouble)
            result = handleText(inpart, contentEncoding);
        else
            result = saveToFile(inpart, inAppleDouble, contentType, contentParams, contentEncoding, contentDisposition,
                                contentMD5);
    }
    nesting--;
    return result;
}

int handleMultipart(part *inpart, char *contentType, char **contentParams, int16_t extractText) {
    const char *defaultContentType = cistrcmp(contentType, "multipart/digest") == 0 ? "message/rfc822" : "text/plain";
    int16_t inAppleDouble = cistrcmp(contentType, "multipart/appledouble") == 0 ? 1 : 0;
    char *boundary = getParam(contentParams, "boundary");
    if (boundary == NULL) {
        module_box("Multipart message has no boundary parameter.", MB_OK | MB_ICONEXCLAMATION);
        boundary = (char *)"";
    }
    if (part_addboundary(inpart, boundary) != 0) return ignoreMessage(inpart);
    // Delimiters are recognised only after a line feed; this one makes the first line count.
    part_ungetc('\n', inpart);
    ignoreMessage(inpart);
    while (part_readboundary(inpart) == 0) handleMessage(inpart, defaultContentType, inAppleDouble, extractText);
    ignoreMessage(inpart);
    os_descdrop();  // a description no file of this multipart took is dropped
    return 0;
}

int handleText(part *inpart, int contentEncoding) {
    FILE *descfile = os_descstart();
    if (contentEncoding == enc_qp)
        fromqp(inpart, descfile, NULL, 1);
    else if (contentEncoding == enc_base64)
        from64(inpart, descfile, NULL, 1);
    else
        fromnone(inpart, descfile, NULL);
    os_descend(descfile);
    // A description cut short by a failed read would travel with the next file as if whole.
    if (part_failed(inpart)) {
        os_descdrop();
        return 1;
    }
    return 0;
}

int saveToFile(part *inpart, int16_t inAppleDouble, char *contentType, char **contentParams, int contentEncoding,
               char *contentDisposition, char *contentMD5) {
    (void)inAppleDouble;
    int suppressCR = cibegins(contentType, "text/") ? 1 : 0;
    // Only text is a text file: other data keep every byte, CR and LF included, whatever the
    // transfer encoding carried them.
    int flags = suppressCR ? 0 : 1;
    char *fname = getDispositionFilename(contentDisposition);
    if (fname == NULL) fname = getParam(contentParams, "name");
    if (fname != NULL) fname = strsave(fname);
    FILE *outfile = os_newtypedfile(fname, contentType, flags, contentParams);
    free(fname);
    if (outfile == NULL) {
        ignoreMessage(inpart);
        return 1;
    }
    // The digest is taken only when there is a Content-MD5 to compare it with: it costs more than
    // the decoding.
    char *digest = NULL;
    char **digestp = contentMD5 != NULL ? &digest : NULL;
    if (contentEncoding == enc_qp)
        fromqp(inpart, outfile, digestp, suppressCR);
    else if (contentEncoding == enc_base64)
        from64(inpart, outfile, digestp, suppressCR);
    else
        fromnone(inpart, outfile, digestp);
    if (part_failed(inpart)) {
        // The data were cut short by a failed read, which the reader's owner reports: no file.
        free(digest);
        os_discardtypedfile(outfile);
        return 1;
    }
    if (contentMD5 != NULL && strncmp(contentMD5, digest, strlen(digest)) != 0) {
        os_warnMD5mismatch();
        runfailed = 1;
    }
    free(digest);
    if (os_closetypedfile(outfile) != 0) {
        write_error_box(output_fname);
        writefailed = 1;
        return 1;
    }
    return 0;
}
