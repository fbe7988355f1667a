// The filter editor (dialog 1400), filter files (.FLT) and the Apply Filter command that hands
// the filter on to the segment filter module.
#include "shell.h"

#include "launch.h"

#include "dos/dos.h"
#include "frame/helpers.h"

#include <cstdio>
#include <cstring>

static const char szFilterHeader[] = "[Ovarine Filter]";
static const char szEmptyLine[] = "<!EMPTYLINE>";

// The five fields as the dialog holds them, each cut to its read limit.
struct FilterFields {
    char szDescription[DESCRIPTION_ROOM];
    char szStart[FIELD_ROOM];
    char szStartInstance[FIELD_ROOM];
    char szEnd[FIELD_ROOM];
    char szEndInstance[FIELD_ROOM];
};

static void ReadFields(HWND hDlg, FilterFields &f) {
    GetDlgItemText(hDlg, IDC_FILTER_START, f.szStart, FIELD_ROOM);
    GetDlgItemText(hDlg, IDC_FILTER_END, f.szEnd, FIELD_ROOM);
    GetDlgItemText(hDlg, IDC_FILTER_DESCRIPTION, f.szDescription, DESCRIPTION_ROOM);
    GetDlgItemText(hDlg, IDC_FILTER_START_INSTANCE, f.szStartInstance, FIELD_ROOM);
    GetDlgItemText(hDlg, IDC_FILTER_END_INSTANCE, f.szEndInstance, FIELD_ROOM);
}

static const char *OrDefault(const char *s, const char *d) { return s[0] ? s : d; }

// One line of a filter file into line (FILE_LINE_ROOM bytes) without its line end, cut to 126
// characters; the rest of a longer line is skipped so that it cannot spill into the next field.
// At the end of the file the line keeps the text it had.
static void ReadFilterLine(FILE *f, char *line) {
    char piece[FILE_LINE_ROOM];
    if (!fgets(piece, sizeof piece, f)) return;
    size_t n = strlen(piece);
    if (n > 0 && piece[n - 1] == '\n') {
        piece[--n] = '\0';
    } else {
        for (int c = fgetc(f); c != EOF && c != '\n'; c = fgetc(f)) {
        }
    }
    if (n > FILE_LINE_CHARS) piece[FILE_LINE_CHARS] = '\0';
    snprintf(line, FILE_LINE_ROOM, "%s", piece);
}

// The filter file named in the Load or Save dialog, opened to read or write; nullptr after
// Cancel or the message.
static FILE *OpenFilterFile(HWND hDlg, bool bSave) {
    if (!GetName(hDlg, bSave ? "Save Filter" : "Load Filter", bSave ? OFN_SET_DEST : OFN_SET_SOURCE,
                 bSave ? GETNAME_SAVE : GETNAME_OPEN, 8))
        return nullptr;
    FILE *f = bSave ? dos_output_open(gszFilename, "w") : dos_fopen_file(gszFilename, "r");
    if (!f) ResMessageBox(hDlg, IDS_FILTER_OPEN, gszFilename);
    return f;
}

static void LoadFilter(HWND hDlg) {
    FILE *f = OpenFilterFile(hDlg, false);
    if (!f) return;
    char line[FILE_LINE_ROOM] = "";
    ReadFilterLine(f, line);
    if (!strstr(line, szFilterHeader)) {
        ResMessageBox(hDlg, IDS_NOT_FILTER, gszFilename);
        fclose(f);
        return;
    }
    static const struct {
        int id;
        bool marker;
    } kLines[] = {{IDC_FILTER_DESCRIPTION, false},
                  {IDC_FILTER_START, true},
                  {IDC_FILTER_END, true},
                  {IDC_FILTER_START_INSTANCE, false},
                  {IDC_FILTER_END_INSTANCE, false}};
    for (const auto &l : kLines) {
        ReadFilterLine(f, line);
        if (l.marker) strrpl(line, szEmptyLine, "", -1);
        SetDlgItemText(hDlg, l.id, line);
    }
    fclose(f);
}

static void SaveFilter(HWND hDlg) {
    FILE *f = OpenFilterFile(hDlg, true);
    if (!f) return;
    FilterFields ff;
    ReadFields(hDlg, ff);
    snprintf(szCmdLine, sizeof szCmdLine, "%s\n%s\n%s\n%s\n%s\n", ff.szDescription, OrDefault(ff.szStart, szEmptyLine),
             OrDefault(ff.szEnd, szEmptyLine), OrDefault(ff.szStartInstance, "0"), OrDefault(ff.szEndInstance, "0"));
    fprintf(f, "%s\n%s", szFilterHeader, szCmdLine);
    // The old filter file stays until the new one is whole.
    if (dos_output_commit(f) != 0) ResMessageBox(hDlg, IDS_WRITE_ERROR, gszFilename);
}

BOOL CALLBACK FILTERDODLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    int common = CommonDialogMessage(hDlg, message, wParam, IDC_FILTER_START, IDD_FILTER);
    if (message == WM_INITDIALOG) {
        for (int id : {IDC_FILTER_END, IDC_FILTER_DESCRIPTION, IDC_FILTER_START_INSTANCE, IDC_FILTER_END_INSTANCE})
            SetDlgItemText(hDlg, id, "");
        // No more than its command-file line can carry, typed or loaded.
        SendDlgItemMessage(hDlg, IDC_FILTER_DESCRIPTION, EM_LIMITTEXT, DESCRIPTION_ROOM - 1, 0);
    }
    if (common >= 0) return common;
    if (message != WM_COMMAND) return FALSE;
    switch (wParam) {
    case IDOK: {
        FilterFields f;
        ReadFields(hDlg, f);
        // The five lines are short: they always fit a new line.
        NewCmdLine();
        AppendCmdLine("-s %s\n-e %s\n-d %s\n-cs %s\n-ce %s", OrDefault(f.szStart, szEmptyLine),
                      OrDefault(f.szEnd, szEmptyLine), f.szDescription, OrDefault(f.szStartInstance, "0"),
                      OrDefault(f.szEndInstance, "0"));
        EndDialog(hDlg, 1);
        break;
    }
    case IDCANCEL: EndDialog(hDlg, 0); break;
    case IDC_LOADFILTER: LoadFilter(hDlg); break;
    case IDC_SAVEFILTER: SaveFilter(hDlg); break;
    default: break;
    }
    return FALSE;
}

void ApplyFilter(HWND hWnd) {
    ResetPositionalStructures(hWnd);
    if (DialogBox(ghInstance, MAKEINTRESOURCE(IDD_FILTER), hWnd, FILTERDODLGPROC) != 1) return;
    // The dialog's five lines are short; only the segment names can fill the line.
    bool fits = true;
    if (iConfirmOverwrites) fits = fits && AppendCmdLine("\n-c");
    if (iQuickTermination) fits = fits && AppendCmdLine("\n--quicktermination");
    int nSegments = 0;
    while (fits) {
        snprintf(gszBuffer, sizeof gszBuffer, "Select Segment (#%d/Cancel = Done)", nSegments + 1);
        if (!GetName(hWnd, gszBuffer, OFN_SET_SOURCE, GETNAME_OPEN, 1)) break;
        ++nSegments;
        fits = AppendCmdLine("\n%s", gszFilename);
    }
    if (fits) {
        if (!GetName(hWnd, "Select Destination", OFN_SET_DEST, GETNAME_SAVE, 1)) return;
        fits = AppendCmdLine("\n-o %s", gszFilename);
        if (fits && nSegments == 0) return;
    }
    // A full line, which would drop segments without a word, is refused there with its message.
    LaunchModule(hWnd, MODULE_FILTER);
}
