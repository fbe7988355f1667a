// The options record and the options file: written in full, read line by line, every key found
// by substring search.
#include "shell.h"

#include "dos/dos.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Holds the shell's option settings as globals and moves them between memory, a text file and the
// menu's check marks. SaveOptions writes one "key = value" line per setting. LoadOptions reads a
// file line by line into the shared gszBuffer, and ParseString works on that buffer, so the line
// must be there before the call. The initial values here stay in force for any key a file lacks.
// ResetCheckMarks then redraws the menu from the globals, while HangleToggle changes one flag and
// its mark together.
int16_t iAutoSaveOptions = 1;
int16_t iQuickTermination = 1;
int16_t iShowMode = SW_SHOWNORMAL;
int16_t iUnixLineTermination = 0;
int16_t iConfirmOverwrites = 1;
int16_t iOZTFullPathSpecification = 0;
int16_t iOZTUseTables = 1;
int16_t iMIMEIncludeSubject = 1;
int16_t iMIMEIncludeDescription = 0;
int16_t iMIMESetContentType = 0;
int16_t iMIMEQF = 1;
int16_t iAutoWizard = 1;
int16_t iSHIPFastMode = 1;
int16_t iSHIPQF = 1;
// Bytes per segment; 0 means no segmentation.
int32_t lSegmentSize = 0;
// No segmentation at a fresh start, so that the menu mark, the size in force and the first
// options file written all say the same.
int16_t iSizeIdentifier = IDM_NOSEGMENTATION;
// Tells which of the two size settings counts: 1 for a size of the user's own in lSegmentSize, 0
// for a preset named by iSizeIdentifier, from which lSegmentSize follows.
int16_t iUserDefined = 0;

// Rows are found by id, so their order is free. The 720K row holds 700 x 1024 = 716800 bytes and
// the 1.44MB row 1400 x 1024 = 1433600, both below the plain product of their labels.
const PresetSize PresetSegmentSizes[] = {
    {12, "8K", 8192},        {13, "16K", 16384},         {14, "24K", 24576},     {15, "32K", 32768},
    {16, "40K", 40960},      {17, "48K", 49152},         {18, "64K", 65536},     {19, "128K", 131072},
    {20, "256K", 262144},    {21, "512K", 524288},       {22, "1024K", 1048576}, {23, "720K", 716800},
    {24, "1.44MB", 1433600}, {26, "No Segmentation", 0},
};
// The presets from 8K to 1.44MB have consecutive ids, which gives 24 - 12 + 1 = 13 rows; the extra
// one is "No Segmentation", whose id 26 stands apart.
static_assert(std::size(PresetSegmentSizes) == IDM_SIZE144MB - IDM_SIZE8K + 2, "a row for every preset of the menu");

int32_t PresetBytes(int id) {
    for (const PresetSize &p : PresetSegmentSizes)
        if (p.id == id) return p.bytes;
    // An unknown id, such as a damaged number from an options file, ends up as no segmentation.
    return 0;
}

static const char *yesno(int16_t flag) { return flag ? "YES" : "NO"; }

// The keys written here must match the ones ParseString searches for. Some differ from their
// variables: iMIMEQF is stored as iMIMEQuickFind, iAutoWizard as iAutoWizardOnClip.
void SaveOptions(HWND hWnd, const char *szFile) {
    // Put under its name only when whole: a full disk or a crash leaves the old options.
    FILE *f = dos_output_open(szFile, "w");
    if (!f) {
        ResMessageBox(hWnd, IDS_SAVE_OPTIONS, szFile);
        return;
    }
    fprintf(f, "[Ovarine]\n");
    fprintf(f, "[iVersionMajor=6]\n");
    fprintf(f, "[iVersionMinor=4]\n");
    fprintf(f, "[iRevision=0]\n");
    fprintf(f, "[This file should not be altered manually.]\n");
    fprintf(f, "[Format:  typeVariableName <space> = <space> <value>]\n");
    fprintf(f, "[<value> = YES, NO, NUMERIC, PATHNAME -- NO ABBREVIATIONS.]\n");
    fprintf(f, "iAutoSaveOptions = %s\n", yesno(iAutoSaveOptions));
    fprintf(f, "iQuickTermination = %s\n", yesno(iQuickTermination));
    fprintf(f, "szServerPath = %s\n", gszServerPath);
    // Only one of the two size keys is written, and the key itself restores iUserDefined on
    // loading.
    if (iUserDefined == 1)
        fprintf(f, "lSegmentSize = %ld\n", static_cast<long>(lSegmentSize));
    else
        fprintf(f, "lPresetSegmentSize = %d\n", iSizeIdentifier);
    fprintf(f, "iShowMode = %d\n", iShowMode);
    fprintf(f, "iUnixLineTermination = %s\n", yesno(iUnixLineTermination));
    fprintf(f, "iConfirmOverwrites = %s\n", yesno(iConfirmOverwrites));
    fprintf(f, "iOZTFullPathSpecification = %s\n", yesno(iOZTFullPathSpecification));
    fprintf(f, "iOZTUseTables = %s\n", yesno(iOZTUseTables));
    fprintf(f, "iMIMEIncludeSubject = %s\n", yesno(iMIMEIncludeSubject));
    fprintf(f, "iMIMEIncludeDescription = %s\n", yesno(iMIMEIncludeDescription));
    fprintf(f, "iMIMESetContentType = %s\n", yesno(iMIMESetContentType));
    fprintf(f, "iMIMEQuickFind = %s\n", yesno(iMIMEQF));
    fprintf(f, "iAutoWizardOnClip = %s\n", yesno(iAutoWizard));
    fprintf(f, "iSHIPFastMode = %s\n", yesno(iSHIPFastMode));
    fprintf(f, "iSHIPQuickFind = %s\n", yesno(iSHIPQF));
    // A full disk may show only here.
    if (dos_output_commit(f) != 0) ResMessageBox(hWnd, IDS_SAVE_OPTIONS, szFile);
}

// Blanks out everything but digits, in place and without changing the length, so that first_number
// can skip to the value. "iShowMode = 7" becomes spaces and a 7. A minus sign is blanked as well.
void MangleBuffer() {
    for (char *p = gszBuffer; *p; ++p)
        if (!isdigit(static_cast<unsigned char>(*p))) *p = ' ';
}

// The run-time's atol as a 16-bit machine had it: no digits give 0, and the value wraps to 32 bits.
static int32_t first_number() { return static_cast<int32_t>(strtoll(gszBuffer, nullptr, 10)); }

struct FlagKey {
    const char *key;
    int16_t *flag;
};

// Tests the line in gszBuffer against every key. The number branches destroy the text through
// MangleBuffer, so the tests after them no longer find a key in that line.
void ParseString() {
    // Key, "=" and value must all be present; with an empty value sscanf finds two words and the
    // old path stays.
    if (strstr(gszBuffer, "szServerPath")) {
        char w1[256], w2[256], w3[256];
        if (sscanf(gszBuffer, "%255s %255s %255s", w1, w2, w3) == 3)
            snprintf(gszServerPath, sizeof gszServerPath, "%s", w3);
    }
    static const FlagKey flags[] = {
        {"iAutoSaveOptions", &iAutoSaveOptions},
        {"iSHIPQuickFind", &iSHIPQF},
        {"iMIMEQuickFind", &iMIMEQF},
        {"iQuickTermination", &iQuickTermination},
        {"iOZTFullPathSpecification", &iOZTFullPathSpecification},
        {"iOZTUseTables", &iOZTUseTables},
        {"iUnixLineTermination", &iUnixLineTermination},
        {"iConfirmOverwrites", &iConfirmOverwrites},
        {"iAutoWizardOnClip", &iAutoWizard},
        {"iMIMEIncludeSubject", &iMIMEIncludeSubject},
        {"iMIMEIncludeDescription", &iMIMEIncludeDescription},
        {"iMIMESetContentType", &iMIMESetContentType},
        {"iSHIPFastMode", &iSHIPFastMode},
    };
    // A line with the key but without a capital "YES" clears the flag.
    for (const FlagKey &k : flags)
        if (strstr(gszBuffer, k.key)) *k.flag = strstr(gszBuffer, "YES") ? 1 : 0;
    if (strstr(gszBuffer, "iShowMode")) {
        MangleBuffer();
        iShowMode = static_cast<int16_t>(first_number());
    }
    // This does not catch the preset line: in "lPresetSegmentSize" the text "SegmentSize" follows
    // a "t", not an "l".
    if (strstr(gszBuffer, "lSegmentSize")) {
        MangleBuffer();
        lSegmentSize = first_number();
        iUserDefined = 1;
    }
    if (strstr(gszBuffer, "EXTENSION")) ReadExtension();
    // The file stores the menu id, not the bytes: "lPresetSegmentSize = 18" gives 65536 through
    // PresetBytes.
    if (strstr(gszBuffer, "lPresetSegmentSize")) {
        iUserDefined = 0;
        MangleBuffer();
        iSizeIdentifier = static_cast<int16_t>(first_number());
        lSegmentSize = PresetBytes(iSizeIdentifier);
    }
}

void ResetCheckMarks(HWND hWnd) {
    HMENU hMenu = GetMenu(hWnd);
    // Marks are only ever set further down, so old ones have to be cleared first.
    for (int id = IDM_SIZE8K; id <= IDM_NOSEGMENTATION; ++id) CheckMenuItem(hMenu, id, MF_BYCOMMAND | MF_UNCHECKED);
    for (int id = IDM_HIDDEN; id <= IDM_OZTTABLES; ++id) CheckMenuItem(hMenu, id, MF_BYCOMMAND | MF_UNCHECKED);
    auto mark = [hMenu](int id) { CheckMenuItem(hMenu, id, MF_BYCOMMAND | MF_CHECKED); };
    mark(iUserDefined == 1 ? int(IDM_USERDEFINED) : iSizeIdentifier);
    if (iQuickTermination) mark(IDM_QUICKTERMINATION);
    if (iAutoSaveOptions) mark(IDM_AUTOSAVE);
    // A show mode outside these four leaves the group without a mark.
    switch (iShowMode) {
    case SW_HIDE: mark(IDM_HIDDEN); break;
    case SW_SHOWMINNOACTIVE: mark(IDM_MINIMIZED); break;
    case SW_SHOWNA: mark(IDM_BACKGROUND); break;
    case SW_SHOWNORMAL: mark(IDM_FOREGROUND); break;
    default: break;
    }
    if (iOZTFullPathSpecification) mark(IDM_OZTFULLPATH);
    if (iOZTUseTables) mark(IDM_OZTTABLES);
    if (iUnixLineTermination) mark(IDM_UNIXLINES);
    if (iConfirmOverwrites) mark(IDM_CONFIRMOVERWRITES);
    if (iMIMEIncludeSubject) mark(IDM_MIMESUBJECT);
    if (iAutoWizard) mark(IDM_AUTOWIZARD);
    if (iMIMEIncludeDescription) mark(IDM_MIMEDESCRIPTION);
    if (iMIMESetContentType) mark(IDM_MIMECONTENTTYPE);
    if (iSHIPFastMode) mark(IDM_SHIPFASTMODE);
    if (iSHIPQF) mark(IDM_SHIPQF);
    if (iMIMEQF) mark(IDM_MIMEQF);
}

// If the file cannot be opened the current settings stay, and the menu is still brought into line
// with them. The previous content of gszBuffer is lost.
void LoadOptions(HWND hWnd, const char *szFile) {
    if (FILE *f = dos_fopen_file(szFile, "r")) {
        while (fgets(gszBuffer, sizeof gszBuffer - 1, f)) ParseString();
        fclose(f);
    }
    ResetCheckMarks(hWnd);
}

// Flips the flag and its menu mark in one step, so the two cannot drift apart. Any nonzero flag
// counts as set and becomes 0. Nothing is written to the options file here.
void HangleToggle(HWND hWnd, int16_t &flag, int item) {
    HMENU hMenu = GetMenu(hWnd);
    if (flag) {
        CheckMenuItem(hMenu, item, MF_BYCOMMAND | MF_UNCHECKED);
        flag = 0;
    } else {
        CheckMenuItem(hMenu, item, MF_BYCOMMAND | MF_CHECKED);
        flag = 1;
    }
}
