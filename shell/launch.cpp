// Module commands: File-menu conversions that write a command file and start a module.
#include "launch.h"

#include "shell.h"

#include "dos/dos.h"
#include "frame/helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Serves twice in a launch: first it gathers the text of the command file, then LaunchModule
// overwrites it with the line that starts the program.
char szCmdLine[COMMAND_LINE_MAX + 1];

// The status display's count of each program's starts; the segment filter's are not counted.
static int32_t *Counter(ModuleName module) {
    switch (module) {
    case MODULE_OZT: return &lFilesUUEncoded;
    case MODULE_EKH: return &lFilesUUDecoded;
    case MODULE_MIME: return &lFilesMIMEEncoded;
    case MODULE_PARVEL: return &lFilesMIMEDecoded;
    case MODULE_SHIP: return &lFilesSHIPEncoded;
    case MODULE_TAVRIX: return &lFilesSHIPDecoded;
    case MODULE_BTOA: return &lFilesBTOAEncoded;
    case MODULE_FENX: return &lFilesBTOADecoded;
    case MODULE_HOXL: return &lFilesHOXLDecoded;
    case MODULE_FILTER:
    case MODULE_COUNT: break;
    }
    // LaunchModule takes null to mean that neither a counter nor the total changes.
    return nullptr;
}

// Set when an addition to szCmdLine did not fit; the command then starts nothing.
static int16_t iCmdLineFull = 0;

// Adds a piece whole or not at all. After the first piece that does not fit, each later one is
// refused too, even a shorter one, so the text never has a gap in the middle.
static bool AppendV(const char *fmt, va_list ap) {
    if (iCmdLineFull) return false;
    size_t n = strlen(szCmdLine);
    int w = vsnprintf(szCmdLine + n, sizeof szCmdLine - n, fmt, ap);
    // vsnprintf answers the length it wanted to write, without the terminator. With 10 bytes left,
    // 9 characters fit; an answer of 10 means the piece was cut, and the text goes back to its old
    // end.
    if (w < 0 || static_cast<size_t>(w) >= sizeof szCmdLine - n) {
        szCmdLine[n] = '\0';
        iCmdLineFull = 1;
        return false;
    }
    return true;
}

// The command builders here ignore the answer: iCmdLineFull remembers a failure until LaunchModule
// refuses the command.
bool AppendCmdLine(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    bool ok = AppendV(fmt, ap);
    va_end(ap);
    return ok;
}

// Text and flag are cleared together; a flag left standing would refuse every piece of the new
// command.
void NewCmdLine() {
    szCmdLine[0] = '\0';
    iCmdLineFull = 0;
}

// Puts the program's path first. szAfter is empty where the following pieces bring their own
// leading blank, and a line end for MIME, whose pieces each end their own line.
void StartCmd(ModuleName module, const char *szAfter) {
    NewCmdLine();
    AppendCmdLine("%s%s%s", gszServerPath, module_table[module].program, szAfter);
}

static void Cursor(LPCSTR which) { SetCursor(LoadCursor(nullptr, which)); }

// Writes the gathered text to a command file and starts the module with that file's name as its
// argument, which module_start reads as argv[1]. Failures are shown in a box and not reported to
// the caller.
void LaunchModule(HWND hWnd, ModuleName module) {
    const ModuleRow &row = module_table[module];
    // Appended to message 23019: the program file, "  OZT.EXE".
    char szFailure[32];
    snprintf(szFailure, sizeof szFailure, "  %s", row.program);
    AnsiUpper(szFailure);
    // A line cut short would decode only part of a series: refuse it whole.
    if (iCmdLineFull) {
        iCmdLineFull = 0;
        ResMessageBox(hWnd, IDS_EXEC_ERROR, szFailure);
        return;
    }
    char szTemp[256], szFull[256];
    if (!command_file_name(szTemp, sizeof szTemp)) {
        ResMessageBox(hWnd, IDS_TEMP_CREATE, "");
        return;
    }
    if (!write_command_file(szTemp, row.form, szCmdLine)) {
        ResMessageBox(hWnd, IDS_TEMP_ACCESS, szTemp);
        return;
    }
    // If no full path can be made, the name is passed on as it stands.
    if (!_fullpath(szFull, szTemp, sizeof szFull)) snprintf(szFull, sizeof szFull, "%s", szTemp);
    // This overwrites the gathered arguments, so it must come after write_command_file has stored
    // them.
    snprintf(szCmdLine, sizeof szCmdLine, "%s%s %s", gszServerPath, row.program, szFull);

    Cursor(IDC_WAIT);
    UINT result = WinExec(szCmdLine, static_cast<UINT>(iShowMode));
    Cursor(IDC_ARROW);

    if (int32_t *plCounter = Counter(module)) {
        ++*plCounter;
        ++lTotalConversions;
        // Has the window repainted, so that the new counts show.
        InvalidateRect(hWnd, nullptr, TRUE);
    }
    // WinExec answers a value above 31 on success; 31 and below are error codes.
    if (result <= 31) ResMessageBox(hWnd, IDS_EXEC_ERROR, szFailure);
}

// Looks for the file name on a BEGIN line near the top of a file. Answers 1 with the name in out,
// which needs PATH_ROOM bytes, or 0 with out untouched.
int GetBeginLine(const char *szPath, char *out) {
    FILE *f = dos_fopen_file(szPath, "r");
    if (!f) return 0;
    char line[511];
    int found = 0;
    // Reads at most 51 pieces of up to 510 characters; a longer line counts as several pieces.
    for (int i = 0; i < 51 && fgets(line, sizeof line, f); ++i) {
        // The line is upper-cased in place, so BEGIN is found in any case and the name copied
        // below is in upper case as well.
        upper_copy(line, line, sizeof line);
        if (!strstr(line, "BEGIN")) continue;
        if (strlen(line) > 9) {
            size_t o = 0;
            for (const char *p = line + 9; *p && o < PATH_ROOM - 1; ++p)
                if (*p != '\n' && *p != '\r') out[o++] = *p;
            out[o] = '\0';
            found = 1;
        }
        // Only the first line holding BEGIN is considered, even when it is too short to carry a
        // name.
        break;
    }
    fclose(f);
    return found;
}

// ---- sources and destinations ----

// The source of a command into src (PATH_ROOM bytes): a pending dropped file, for decoders a pending
// clipboard file, else the dialog.  False on Cancel.
static bool GetSource(HWND hWnd, char *src, const char *szPrompt, int iType, bool bClipboard) {
    // Each pending flag is cleared as it is used, so one drop or clipboard file feeds one command.
    // When both are pending, the drop is taken and the clipboard file keeps waiting.
    if (iDoDrop == 1) {
        iDoDrop = 0;
        snprintf(gszFilename, sizeof gszFilename, "%s", szDragFile);
    } else if (bClipboard && iDecodingFromClipboard == 1) {
        iDecodingFromClipboard = 0;
        snprintf(gszFilename, sizeof gszFilename, "%s", szClipFile);
    } else if (!GetName(hWnd, szPrompt, OFN_SET_SOURCE, GETNAME_OPEN, iType)) {
        return false;
    }
    // The name dialogs share gszFilename, so the source is copied out before the destination
    // dialog replaces it.
    snprintf(src, PATH_ROOM, "%s", gszFilename);
    return true;
}

// Encoders and decoders pass different OFN_SET values to the dialog. On Cancel the answer is false
// and dest is left alone.
static bool GetDestination(HWND hWnd, char *dest, bool bEncoder) {
    if (!GetName(hWnd, "Select Destination", bEncoder ? OFN_SET_ENCODE_DEST : OFN_SET_DEST, GETNAME_SAVE, 1))
        return false;
    snprintf(dest, PATH_ROOM, "%s", gszFilename);
    return true;
}

// For the blank-separated commands only; AddMIMEEncodeOptions writes the same two options as
// lines.
void AddConfirmAndQuit() {
    if (iConfirmOverwrites) AppendCmdLine(" -c");
    if (iQuickTermination) AppendCmdLine(" --quicktermination");
}

// Files chosen one by one with the numbered prompt, each appended; with bStopAtMessage a name
// holding ".M" (a whole message) ends the asking.  Answers how many were chosen.
static int AskFiles(HWND hWnd, const char *szFormat, bool bStopAtMessage) {
    int n = 0;
    // Once the line is full no further name could be added, so the asking stops.
    while (!iCmdLineFull) {
        snprintf(gszBuffer, sizeof gszBuffer, szFormat, n + 1);
        if (!GetName(hWnd, gszBuffer, OFN_SET_SOURCE, GETNAME_OPEN, 1)) break;
        // Counted before it is appended: a name that does not fit still makes the answer nonzero,
        // so the caller goes on to LaunchModule, which reports the refusal.
        ++n;
        AppendCmdLine(" %s", gszFilename);
        if (bStopAtMessage && (strstr(gszFilename, ".M") || strstr(gszFilename, ".m"))) break;
    }
    return n;
}

// Appends every existing file of a series, numbered from 1, until the first missing one.
static void AddSeries(const char *szBase, const char *szFormat) {
    char name[300];
    for (int n = 1; !iCmdLineFull; ++n) {
        snprintf(name, sizeof name, szFormat, szBase, n);
        // A gap ends the series: with .01, .02 and .04 present, .03 is missing and .04 is not
        // added.
        if (FileExists(name) != 1) break;
        AppendCmdLine(" %s", name);
    }
}

// Turns one name into the files to decode. PIC.01 is cut to PIC in the caller's buffer, then
// PIC.01, PIC.02 and so on are added; a name with .M is added alone. Any other name gets a box and
// false.
bool AddMIMEQuickFind(HWND hWnd, char *name, bool bClipboard) {
    char upper[520];
    // Two bytes are held back so that the ".M" added below still fits.
    upper_copy(upper, name, sizeof upper - 2);
    if (bClipboard) strcat(upper, ".M");  // the clipboard file is one whole message
    if (strstr(upper, ".01")) {
        strrpl(name, ".01", "", -1);
        AddSeries(name, "%s.%02d");
    } else if (strstr(upper, ".M")) {
        AppendCmdLine(" %s", name);
    } else {
        ResMessageBox(hWnd, IDS_QUICK_FIND, "MIME.  (IE:  *.01)");
        return false;
    }
    return true;
}

// Cuts the part name off in the caller's buffer: C:\IN\PART0001 becomes C:\IN\, from which
// AddSeries builds PART0001, PART0002 and so on. A name without PART0001 gets a box and false.
bool AddSHIPQuickFind(HWND hWnd, char *name) {
    char upper[520];
    upper_copy(upper, name, sizeof upper);
    if (!strstr(upper, "PART0001")) {
        ResMessageBox(hWnd, IDS_QUICK_FIND, "SHIP.  (IE: PART0001)");
        return false;
    }
    strrpl(name, "PART0001", "", -1);
    strrpl(name, "Part0001", "", -1);
    strrpl(name, "part0001", "", -1);
    AddSeries(name, "%sPART%04d");
    return true;
}

// ---- the nine commands ----

// The common end: source, destination, start.  The btoa encoder cannot segment and says so.
static void SourceAndDestination(HWND hWnd, ModuleName module, const char *szPrompt, int iType, bool bDecoder) {
    // The caller has already put the program and its options in the line. Cancel at either dialog
    // returns before anything is written or started.
    char src[PATH_ROOM], dest[PATH_ROOM];
    if (!GetSource(hWnd, src, szPrompt, iType, bDecoder)) return;
    AppendCmdLine(" %s", src);
    if (!GetDestination(hWnd, dest, !bDecoder)) return;
    // The box only informs; the encoding still goes ahead, unsegmented.
    if (module == MODULE_BTOA && lSegmentSize > 0) ResMessageBox(hWnd, IDS_BTOA_SEGMENTS, "");
    AppendCmdLine(" %s", dest);
    LaunchModule(hWnd, module);
}

void AddUUEncodeOptions() {
    if (iOZTFullPathSpecification) AppendCmdLine(" -f");
    if (iOZTUseTables) AppendCmdLine(" -t");
    if (iUnixLineTermination) AppendCmdLine(" -u");
    AddConfirmAndQuit();
    // The size is divided by 62 and the remainder dropped: 62100 gives -s1001. A size of zero
    // sends no option.
    if (lSegmentSize > 0) AppendCmdLine(" -s%ld", static_cast<long>(lSegmentSize / 62));
}

static void UUEncode(HWND hWnd) {
    StartCmd(MODULE_OZT, "");
    AddUUEncodeOptions();
    SourceAndDestination(hWnd, MODULE_OZT, "UUEncode File", 1, false);
}

// Does not use SourceAndDestination, because the source has to be searched for a name before the
// destination is asked.
static void UUDecode(HWND hWnd) {
    char src[PATH_ROOM], dest[PATH_ROOM];
    StartCmd(MODULE_EKH, "");
    AddConfirmAndQuit();
    if (!GetSource(hWnd, src, "UUDecode File", 2, true)) return;
    AppendCmdLine(" %s", src);
    if (GetBeginLine(src, NameInDest) == 1) iFoundName = 1;
    bool ok = GetDestination(hWnd, dest, false);
    // The flag is up only while the destination dialog runs. It is lowered before the Cancel
    // check, so that an early return cannot leave it set for a later command.
    iFoundName = 0;
    if (!ok) return;
    AppendCmdLine(" %s", dest);
    LaunchModule(hWnd, MODULE_EKH);
}

// This module reads its command file by lines, so each option and name ends with a line end, and a
// subject with blanks stays in one piece.
static void MIMEEncode(HWND hWnd) {
    char src[PATH_ROOM], dest[PATH_ROOM];
    StartCmd(MODULE_MIME, "\n");
    if (!GetSource(hWnd, src, "MIME-Encode File", 1, false)) return;
    if (!GetDestination(hWnd, dest, true)) return;
    if (iMIMEIncludeSubject) {
        ResetPositionalStructures(hWnd);
        if (DialogBox(ghInstance, MAKEINTRESOURCE(IDD_SUBJECT), hWnd, SUBJECTDLGPROC) == 1)
            AppendCmdLine("-s \"%s\"\n", gszBuffer);
        else
            AppendCmdLine("-s <No Subject>\n");
    } else {
        // A subject line is sent in every case, with this text when the setting is off or the
        // dialog is cancelled.
        AppendCmdLine("-s <No Subject>\n");
    }
    // Cancel here leaves out only the description. The dialog reuses gszFilename, which is why src
    // and dest are held in local copies.
    if (iMIMEIncludeDescription && GetName(hWnd, "Description File", OFN_SET_SOURCE, GETNAME_OPEN, 7))
        AppendCmdLine("-d %s\n", gszFilename);
    AddMIMEEncodeOptions(hWnd);
    AppendCmdLine("-o %s\n%s\n", dest, src);
    LaunchModule(hWnd, MODULE_MIME);
}

void AddMIMEEncodeOptions(HWND hWnd) {
    if (iConfirmOverwrites) AppendCmdLine("-c\n");
    if (iQuickTermination) AppendCmdLine("--quicktermination\n");
    if (iMIMESetContentType) {
        ResetPositionalStructures(hWnd);
        if (DialogBox(ghInstance, MAKEINTRESOURCE(IDD_CONTENT), hWnd, CONTENTDLGPROC) == 1)
            AppendCmdLine("-t \"%s\"\n", gszBuffer);
    }
    if (iUnixLineTermination) AppendCmdLine("-u\n");
    // Here the size goes out undivided: 50000 gives -m50000.
    if (lSegmentSize > 0) AppendCmdLine("-m%ld\n", static_cast<long>(lSegmentSize));
}

// Asks for no destination. A clipboard file, a drop or the quick find setting supplies one name
// that AddMIMEQuickFind expands; otherwise the parts are chosen one by one.
static void MIMEDecode(HWND hWnd) {
    StartCmd(MODULE_PARVEL, "");
    AddConfirmAndQuit();
    if (iDecodingFromClipboard == 1 || iDoDrop == 1 || iMIMEQF) {
        char name[256];
        // The clipboard goes before a drop here, the reverse of GetSource.
        bool clip = iDecodingFromClipboard == 1;
        if (clip) {
            snprintf(name, sizeof name, "%s", szClipFile);  // a pending drop waits for the next command
        } else if (iDoDrop == 1) {
            iDoDrop = 0;
            snprintf(name, sizeof name, "%s", szDragFile);
        } else if (GetName(hWnd, "MIME-Decode File (Quick Find)", OFN_SET_SOURCE, GETNAME_OPEN, 4)) {
            snprintf(name, sizeof name, "%s", gszFilename);
        } else {
            return;
        }
        if (clip) iDecodingFromClipboard = 0;
        if (!AddMIMEQuickFind(hWnd, name, clip)) return;
    } else if (AskFiles(hWnd, "MIME-Decode File (#%d/Cancel = Done)", true) == 0) {
        return;
    }
    LaunchModule(hWnd, MODULE_PARVEL);
}

void AddSHIPEncodeOptions() {
    if (iSHIPFastMode) AppendCmdLine(" -f");
    if (iUnixLineTermination) AppendCmdLine(" -u");
    AddConfirmAndQuit();
    // As with UUEncode but divided by 75: 75000 gives -s1000.
    if (lSegmentSize > 0) AppendCmdLine(" -s%ld", static_cast<long>(lSegmentSize / 75));
}

static void SHIPEncode(HWND hWnd) {
    StartCmd(MODULE_SHIP, "");
    AddSHIPEncodeOptions();
    SourceAndDestination(hWnd, MODULE_SHIP, "SHIP-Encode File", 1, false);
}

// Gathers the parts first and names the destination last. Unlike MIMEDecode, a pending drop goes
// before the clipboard.
static void SHIPDecode(HWND hWnd) {
    char dest[PATH_ROOM];
    StartCmd(MODULE_TAVRIX, "");
    AddConfirmAndQuit();
    if (iDoDrop == 1 || iDecodingFromClipboard == 1 || iSHIPQF) {
        char name[256];
        bool series = true;
        if (iDoDrop == 1) {
            iDoDrop = 0;
            snprintf(name, sizeof name, "%s", szDragFile);
        } else if (iDecodingFromClipboard == 1) {
            iDecodingFromClipboard = 0;
            AppendCmdLine(" %s", szClipFile);
            // The clipboard file is added as it is; its name need not hold PART0001, so the series
            // search is skipped.
            series = false;
        } else if (GetName(hWnd, "SHIP-Decode File (Quick Find)", OFN_SET_SOURCE, GETNAME_OPEN, 5)) {
            snprintf(name, sizeof name, "%s", gszFilename);
        } else {
            return;
        }
        if (series && !AddSHIPQuickFind(hWnd, name)) return;
    } else if (AskFiles(hWnd, "SHIP-Decode File (#%d/Cancel = Done)", false) == 0) {
        return;
    }
    if (iCmdLineFull) {
        LaunchModule(hWnd, MODULE_TAVRIX);  // refuses before the destination is asked in vain
        return;
    }
    if (!GetDestination(hWnd, dest, false)) return;
    AppendCmdLine(" %s", dest);
    LaunchModule(hWnd, MODULE_TAVRIX);
}

// Sends no segment option whatever lSegmentSize holds; SourceAndDestination tells the user.
void AddBTOAEncodeOptions() {
    if (iUnixLineTermination) AppendCmdLine(" -u");
    AddConfirmAndQuit();
}

static void BTOAEncode(HWND hWnd) {
    StartCmd(MODULE_BTOA, "");
    AddBTOAEncodeOptions();
    SourceAndDestination(hWnd, MODULE_BTOA, "BTOA-Encode File", 1, false);
}

// Passing true for a decoder lets a pending clipboard file be the source and selects the decoders'
// destination dialog.
static void BTOADecode(HWND hWnd) {
    StartCmd(MODULE_FENX, "");
    AddConfirmAndQuit();
    SourceAndDestination(hWnd, MODULE_FENX, "BTOA-Decode File", 3, true);
}

// Cuts at the last dot of the name part only, so C:\A.B\FILE stays whole and C:\A.B\FILE.TXT loses
// .TXT.
void CutExtension(char *path) {
    // The offset from path gives a pointer through which the caller's buffer can be changed.
    char *name = path + (name_part(path) - path);
    if (char *dot = strrchr(name, '.')) *dot = '\0';
}

static void BinHexDecode(HWND hWnd) {
    char src[PATH_ROOM], dest[PATH_ROOM];
    StartCmd(MODULE_HOXL, "");
    AddConfirmAndQuit();
    if (!GetSource(hWnd, src, "BinHex-Decode File", 9, true)) return;
    if (!GetDestination(hWnd, dest, false)) return;
    CutExtension(dest);
    // The order differs from the other decoders: the destination, without its extension, follows
    // -n and the source comes last.
    AppendCmdLine(" -n %s %s", dest, src);
    LaunchModule(hWnd, MODULE_HOXL);
}

// Runs one menu command from its dialogs to the module's start; an unknown id does nothing.
void LaunchCommand(HWND hWnd, int id) {
    switch (id) {
    case IDM_UUENCODE: UUEncode(hWnd); break;
    case IDM_UUDECODE: UUDecode(hWnd); break;
    case IDM_MIMEENCODE: MIMEEncode(hWnd); break;
    case IDM_MIMEDECODE: MIMEDecode(hWnd); break;
    case IDM_SHIPENCODE: SHIPEncode(hWnd); break;
    case IDM_SHIPDECODE: SHIPDecode(hWnd); break;
    case IDM_BTOAENCODE: BTOAEncode(hWnd); break;
    case IDM_BTOADECODE: BTOADecode(hWnd); break;
    case IDM_BINHEXDECODE: BinHexDecode(hWnd); break;
    default: break;
    }
    iCmdLineFull = 0;  // a command that ended early leaves nothing for the next line
}
