// Split a file into segments and join segments into one file.
//
// A series for the path P: the base B is P without the extension after the last '.' of the
// file name (the '.' kept; a name without '.' gives B = P); segment n is B followed by n in
// decimal.  Segments hold the bytes of the file in order, nothing else.
#include "shell.h"

#include "dos/dos.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void Cursor(LPCSTR which) { SetCursor(LoadCursor(nullptr, which)); }

// B of the series that path belongs to, into base (BASE_NAME bytes).
static void SeriesBase(const char *path, char *base) {
    snprintf(base, BASE_NAME, "%s", path);
    char *name = base;
    for (char *p = base; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    if (char *dot = strrchr(name, '.')) dot[1] = '\0';
}

static void SegmentName(char *out, const char *base, long n) { snprintf(out, SEGMENT_NAME, "%s%ld", base, n); }

// How many segments of base's series exist, counted from 1 up to the first missing one.
static long SeriesLength(const char *base) {
    char segment[SEGMENT_NAME];
    long n = 0;
    for (;;) {
        SegmentName(segment, base, n + 1);
        if (FileExists(segment) != 1) return n;
        ++n;
    }
}

// The base of the series a chosen segment belongs to.  A name with an extension has its base.  A
// name without one may carry its segment number glued on (README12), or be the file a series was
// split from (README): of its readings, those whose series, counted from 1 up to its first gap,
// holds the chosen file; of these the longest series, the name itself on a tie, else the longest
// base.  So README12 of README1..README12 is README's, not README1's (README11, README12), and
// LOG20241 beside LOG1 and LOG2 is LOG2024's.  When no series holds it, the longest base that has
// a segment 1, else the name itself.
static void JoinBase(const char *segment, char *base) {
    SeriesBase(segment, base);
    size_t len = strlen(base);
    if (len == 0 || base[len - 1] == '.') return;
    long longest = SeriesLength(base);  // the name itself, as the file a series was split from
    size_t best = len, first = len;
    size_t digits = len;
    while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
    for (size_t cut = len - 1; cut >= digits && cut > 0; --cut) {
        if (base[cut] == '0' || strchr("\\/:", base[cut - 1])) continue;
        // The number the chosen file would be; one of more than nine digits no series reaches.
        long number = len - cut > 9 ? LONG_MAX : strtol(base + cut, nullptr, 10);
        char candidate[BASE_NAME];
        snprintf(candidate, sizeof candidate, "%.*s", static_cast<int>(cut), base);
        long length = SeriesLength(candidate);
        if (length > 0 && first == len) first = cut;
        if (length >= number && length > longest) {
            longest = length;
            best = cut;
        }
    }
    if (longest > 0)
        base[best] = '\0';
    else
        base[first] = '\0';
}

// The owner of the boxes of NameTaken.
static HWND hTakenOwner;

// A name that was free when its file was opened and that another program took before the file
// was put there: with confirmation the overwrite question, else it stays as the other program
// left it, as an existing file would, and message 23016 names it.
static int NameTaken(char *path, size_t) {
    if (iConfirmOverwrites == 1)
        return ResYNMessageBox(hTakenOwner, IDS_OVERWRITE, path) == IDYES ? DOS_TAKEN_REPLACE : DOS_TAKEN_KEEP;
    ResMessageBox(hTakenOwner, IDS_DEST_OPEN, path);
    return DOS_TAKEN_KEEP;
}

// Reads up to want bytes; answers the count, -1 on a read error.
static long ReadFull(FILE *f, char *buf, long want) {
    long got = 0;
    while (got < want) {
        size_t n = fread(buf + got, 1, static_cast<size_t>(want - got), f);
        if (n == 0) break;
        got += static_cast<long>(n);
    }
    return ferror(f) ? -1 : got;
}

void SplitFile(HWND hWnd) {
    if (lSegmentSize == 0) {
        ResMessageBox(hWnd, IDS_NO_SEGMENT_SIZE, "");
        return;
    }
    if (iDoDrop == 1) {
        iDoDrop = 0;
        snprintf(gszFilename, sizeof gszFilename, "%s", szDragFile);
    } else if (!GetName(hWnd, "Split File", OFN_SET_SOURCE, GETNAME_OPEN, 1)) {
        return;
    }
    char szSource[256];
    snprintf(szSource, sizeof szSource, "%s", gszFilename);

    Cursor(IDC_WAIT);
    FILE *in = dos_fopen_file(szSource, "rb");
    char *buffer = lSegmentSize > 0 ? static_cast<char *>(malloc(static_cast<size_t>(lSegmentSize) + 1)) : nullptr;
    if (!in || !buffer) {
        ResMessageBox(hWnd, IDS_SOURCE_OPEN, szSource);
    } else {
        // The segments wait unnamed and are put under their names together when the split ends:
        // an old series of the same names is never left mixed with a new one.  A read or write
        // error drops the new series whole; a stop at a question or an existing segment keeps the
        // segments written before it.
        char base[BASE_NAME], segment[SEGMENT_NAME], first[SEGMENT_NAME];
        SeriesBase(szSource, base);
        SegmentName(first, base, 1);
        bool failed = false;
        for (long n = 1;; ++n) {
            long got = ReadFull(in, buffer, lSegmentSize);
            if (got < 0) {
                ResMessageBox(hWnd, IDS_SOURCE_NOT_RESPONDING, "");
                failed = true;
                break;
            }
            if (got == 0) break;
            SegmentName(segment, base, n);
            // A segment is always a new file: without confirmation nothing existing is replaced.
            FILE *out = nullptr;
            if (FileExists(segment) != 1 || iConfirmOverwrites == 1) {
                if (FileExists(segment) == 1 && ResYNMessageBox(hWnd, IDS_OVERWRITE, segment) != IDYES) break;
                out = dos_output_open(segment, "wb");
            }
            if (!out) {
                ResMessageBox(hWnd, IDS_DEST_OPEN, segment);
                break;
            }
            if (fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
                dos_output_discard(out);
                ResMessageBox(hWnd, IDS_WRITE_ERROR, segment);
                failed = true;
                break;
            }
            if (dos_output_finish(out) != 0) {
                ResMessageBox(hWnd, IDS_WRITE_ERROR, segment);
                failed = true;
                break;
            }
        }
        hTakenOwner = hWnd;
        if (failed)
            dos_output_discard_all();  // nothing else is being written while the shell splits
        else if (dos_output_place(NameTaken) != 0)
            ResMessageBox(hWnd, IDS_WRITE_ERROR, first);
    }
    free(buffer);
    if (in) fclose(in);
    ++lFilesSplit;
    InvalidateRect(hWnd, nullptr, TRUE);
    Cursor(IDC_ARROW);
}

// Whether the destination is one of the segments the join would read.
static bool DestinationInSeries(const char *base, const char *dest) {
    if (FileExists(dest) != 1) return false;
    char segment[SEGMENT_NAME];
    for (long n = 1;; ++n) {
        SegmentName(segment, base, n);
        if (FileExists(segment) != 1) return false;
        if (dos_same_file(segment, dest) == 1) return true;
    }
}

// Appends the whole segment to out; false after a read or write error.
static bool CopySegment(FILE *in, FILE *out) {
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, n, out) != n) return false;
    return !ferror(in);
}

void JoinFile(HWND hWnd) {
    char szSegment[256], szDest[256];
    if (iDoDrop == 1) {
        iDoDrop = 0;
        snprintf(gszFilename, sizeof gszFilename, "%s", szDragFile);
    } else if (!GetName(hWnd, "Join File", OFN_SET_SOURCE, GETNAME_OPEN, 1)) {
        ++lFilesJoined;
        InvalidateRect(hWnd, nullptr, TRUE);
        return;
    }
    snprintf(szSegment, sizeof szSegment, "%s", gszFilename);
    if (!GetName(hWnd, "Select Destination", OFN_SET_ENCODE_DEST, GETNAME_SAVE, 1)) {
        ++lFilesJoined;
        InvalidateRect(hWnd, nullptr, TRUE);
        return;
    }
    snprintf(szDest, sizeof szDest, "%s", gszFilename);

    Cursor(IDC_WAIT);
    char base[BASE_NAME];
    JoinBase(szSegment, base);
    // Joining into a segment of the series would destroy it, or read the output while it grows.
    if (DestinationInSeries(base, szDest)) {
        ResMessageBox(hWnd, IDS_DEST_OPEN, szDest);
        Cursor(IDC_ARROW);
        return;
    }
    // The joined file is written unnamed and replaces an existing one only when whole.
    bool replace = false;
    if (iConfirmOverwrites == 1 && FileExists(szDest) == 1) {
        if (ResYNMessageBox(hWnd, IDS_OVERWRITE, szDest) != IDYES) {
            Cursor(IDC_ARROW);
            return;
        }
        replace = true;
    }
    FILE *out = FileExists(szDest) == 1 && !replace ? nullptr : dos_output_open(szDest, "wb");
    if (!out) {
        ResMessageBox(hWnd, IDS_DEST_OPEN, szDest);
        Cursor(IDC_ARROW);
        return;
    }

    // A segment that cannot be opened ends the join with what came before it, as a series that
    // ends there would; a read or write error drops the joined file.
    char segment[SEGMENT_NAME];
    bool failed = false;
    for (long n = 1;; ++n) {
        SegmentName(segment, base, n);
        if (FileExists(segment) != 1) break;
        FILE *in = dos_fopen_file(segment, "rb");
        if (!in) {
            ResMessageBox(hWnd, IDS_SOURCE_OPEN, segment);
            break;
        }
        bool copied = CopySegment(in, out);
        fclose(in);
        if (!copied) {
            char where[2 * SEGMENT_NAME];
            snprintf(where, sizeof where, "%s\n%s", segment, szDest);
            ResMessageBox(hWnd, IDS_READ_WRITE_ERROR, where);
            failed = true;
            break;
        }
    }
    hTakenOwner = hWnd;
    if (failed)
        dos_output_discard(out);
    else if (dos_output_commit(out, NameTaken) < 0)
        ResMessageBox(hWnd, IDS_READ_WRITE_ERROR, szDest);
    ++lFilesJoined;
    InvalidateRect(hWnd, nullptr, TRUE);
    Cursor(IDC_ARROW);
}
