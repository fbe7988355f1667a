// The conversion wizard: step dialogs that store their answers and end with the button pressed,
// and two drivers that choose the next step and launch the module the answers call for.
#include "wizard.h"

#include "launch.h"
#include "shell.h"

#include "dos/dos.h"
#include "frame/helpers.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

int16_t iwEncodingDecoding = -1;
int16_t iwConversionMethod = -1;
int16_t iwSegmentationEnabled = -1;
int16_t iwSegmentSize = -1;
char szwFileToConvert[WIZARD_PATH_ROOM];
char szwOutput[WIZARD_PATH_ROOM];
char szwMimeSubject[256] = "<No Subject>";
char szwMimeDescriptionFile[WIZARD_PATH_ROOM];

static const char szNoSubject[] = "<No Subject>";

int32_t WizardSegmentBytes(int iSize) {
    switch (iSize) {
    case 1: return 46080;
    case 2: return 131072;
    case 3: return 524288;
    default: return 0;
    }
}

// ---- the steps ----

// The parts every step shares: centring, filling on opening, and the four buttons.  `store`
// keeps the step's answer before the step ends with the button's id; false refuses the button.
static BOOL StepMessage(HWND hDlg, UINT message, WPARAM wParam, void (*fill)(HWND), bool (*store)(HWND, int)) {
    int common = CommonDialogMessage(hDlg, message, wParam, 0, 0);
    if (message == WM_INITDIALOG) fill(hDlg);
    if (common >= 0) return common;
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDC_WIZ_CANCEL || id == IDCANCEL) {
        EndDialog(hDlg, IDC_WIZ_CANCEL);
        return TRUE;
    }
    if (id == IDC_WIZ_NEXT || id == IDC_WIZ_BACK || id == IDC_WIZ_BROWSE) {
        if (store(hDlg, id)) EndDialog(hDlg, id);
        return TRUE;
    }
    return FALSE;
}

// The radio button of a group that is checked, or 0.
static int Checked(HWND hDlg, const int *ids, int n) {
    for (int i = 0; i < n; ++i)
        if (IsDlgButtonChecked(hDlg, ids[i]) == BST_CHECKED) return ids[i];
    return 0;
}

BOOL CALLBACK ENCODEORDECODEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return StepMessage(
        hDlg, message, wParam,
        [](HWND h) {
            CheckRadioButton(h, IDC_WIZ_ENCODE, IDC_WIZ_DECODE,
                             iwEncodingDecoding == 2 ? IDC_WIZ_DECODE : IDC_WIZ_ENCODE);
        },
        [](HWND h, int) {
            iwEncodingDecoding = IsDlgButtonChecked(h, IDC_WIZ_ENCODE) == BST_CHECKED ? 1 : 2;
            return true;
        });
}

// Radio buttons of the methods, in the order of iwConversionMethod 1 to 4.
static const int kMethodButtons[4] = {IDC_WIZ_UUENCODE, IDC_WIZ_MIMEENCODE, IDC_WIZ_BTOAENCODE, IDC_WIZ_SHIPENCODE};

BOOL CALLBACK SELECTMETHODDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return StepMessage(
        hDlg, message, wParam,
        [](HWND h) {
            int m = iwConversionMethod >= 2 && iwConversionMethod <= 4 ? iwConversionMethod : 1;
            CheckRadioButton(h, IDC_WIZ_BTOAENCODE, IDC_WIZ_UUENCODE, kMethodButtons[m - 1]);
        },
        [](HWND h, int) {
            int on = Checked(h, kMethodButtons, 4);
            for (int i = 0; i < 4; ++i)
                if (on && kMethodButtons[i] == on) iwConversionMethod = static_cast<int16_t>(i + 1);
            return true;
        });
}

BOOL CALLBACK MIMEOPTIONSDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return StepMessage(
        hDlg, message, wParam,
        [](HWND h) {
            SetDlgItemText(h, IDC_WIZ_SUBJECT, szwMimeSubject);
            SetDlgItemText(h, IDC_WIZ_DESCRIPTION, szwMimeDescriptionFile);
        },
        [](HWND h, int) {
            GetDlgItemText(h, IDC_WIZ_SUBJECT, szwMimeSubject, sizeof szwMimeSubject);
            GetDlgItemText(h, IDC_WIZ_DESCRIPTION, szwMimeDescriptionFile, sizeof szwMimeDescriptionFile);
            return true;
        });
}

// Radio buttons of the segmentation step, in the order of iwSegmentSize 1 to 3.
static const int kSizeButtons[3] = {IDC_WIZ_SMALL, IDC_WIZ_MEDIUM, IDC_WIZ_LARGE};

BOOL CALLBACK SEGMENTATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return StepMessage(
        hDlg, message, wParam,
        [](HWND h) {
            int on = IDC_WIZ_NOSEGMENTATION;
            if (iwSegmentationEnabled == 1) on = kSizeButtons[iwSegmentSize == 2 ? 1 : iwSegmentSize == 3 ? 2 : 0];
            CheckRadioButton(h, IDC_WIZ_MEDIUM, IDC_WIZ_SMALL, on);
        },
        [](HWND h, int) {
            int on = Checked(h, kSizeButtons, 3);
            if (IsDlgButtonChecked(h, IDC_WIZ_NOSEGMENTATION) == BST_CHECKED || !on) {
                iwSegmentationEnabled = 2;
                iwSegmentSize = -1;
            } else {
                iwSegmentationEnabled = 1;
                iwSegmentSize = static_cast<int16_t>(on == IDC_WIZ_SMALL ? 1 : on == IDC_WIZ_MEDIUM ? 2 : 3);
            }
            return true;
        });
}

// The four steps with one file name: the edit, the answer it fills and the refusal of an empty
// Next.  Back and Browse store the text as it is.
struct FileStep {
    int edit;
    char *answer;
    const char *refusal;
};
static const FileStep kFileToEncode = {IDC_WIZ_FILETOENCODE, szwFileToConvert, "You must select a file to encode."};
static const FileStep kDestination = {IDC_WIZ_DESTFILE, szwOutput, "You must supply a destination name."};
static const FileStep kDecodeSource = {IDC_WIZ_DECODEFILE, szwFileToConvert, "You must select a file to decode."};

static BOOL FileStepMessage(HWND hDlg, UINT message, WPARAM wParam, const FileStep &step) {
    static const FileStep *current;  // the step whose messages these are (one step is open at a time)
    current = &step;
    return StepMessage(
        hDlg, message, wParam, [](HWND h) { SetDlgItemText(h, current->edit, current->answer); },
        [](HWND h, int id) {
            char text[WIZARD_PATH_ROOM];
            GetDlgItemText(h, current->edit, text, sizeof text);
            if (id == IDC_WIZ_NEXT && !text[0]) {
                MessageBox(h, current->refusal, szAppName, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            memcpy(current->answer, text, sizeof text);
            return true;
        });
}

BOOL CALLBACK FILETOENCODEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return FileStepMessage(hDlg, message, wParam, kFileToEncode);
}

BOOL CALLBACK DESTINATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return FileStepMessage(hDlg, message, wParam, kDestination);
}

BOOL CALLBACK DECODESOURCEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return FileStepMessage(hDlg, message, wParam, kDecodeSource);
}

BOOL CALLBACK DECODEDESTINATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    return FileStepMessage(hDlg, message, wParam, kDestination);
}

// Each step with its procedure and its Browse dialog (title nullptr: no Browse).
struct Step {
    int dialog;
    DLGPROC proc;
    const char *browse;
    DWORD flags;
    int mode;
    char *answer;
};
static const Step kSteps[] = {
    {IDD_WIZ_ENCODEORDECODE, ENCODEORDECODEDLGPROC, nullptr, 0, 0, nullptr},
    {IDD_WIZ_METHOD, SELECTMETHODDLGPROC, nullptr, 0, 0, nullptr},
    {IDD_WIZ_MIMEOPTIONS, MIMEOPTIONSDLGPROC, "Description File", OFN_SET_SOURCE, GETNAME_OPEN, szwMimeDescriptionFile},
    {IDD_WIZ_SEGMENTATION, SEGMENTATIONDLGPROC, nullptr, 0, 0, nullptr},
    {IDD_WIZ_FILETOENCODE, FILETOENCODEDLGPROC, "File To Convert", OFN_SET_SOURCE, GETNAME_OPEN, szwFileToConvert},
    {IDD_WIZ_DESTINATION, DESTINATIONDLGPROC, "New Plain-Text File", OFN_SET_ENCODE_DEST, GETNAME_SAVE, szwOutput},
    {IDD_WIZ_DECODESOURCE, DECODESOURCEDLGPROC, "File To Convert", OFN_SET_SOURCE, GETNAME_OPEN, szwFileToConvert},
    {IDD_WIZ_DECODEDESTINATION, DECODEDESTINATIONDLGPROC, "New File", OFN_SET_DEST, GETNAME_SAVE, szwOutput},
};

// Shows a step until it ends with Next, Back or Cancel; Browse opens the file dialog and shows
// the step again.  Anything but Next and Back counts as Cancel.
static int ShowStep(HWND hWnd, int iDialog) {
    const Step *step = nullptr;
    for (const Step &s : kSteps)
        if (s.dialog == iDialog) step = &s;
    if (!step) return IDC_WIZ_CANCEL;
    for (;;) {
        ResetPositionalStructures(hWnd);
        int r = DialogBox(ghInstance, MAKEINTRESOURCE(iDialog), hWnd, step->proc);
        if (r == IDC_WIZ_BROWSE && step->browse) {
            if (GetName(hWnd, step->browse, step->flags, step->mode, 1))
                snprintf(step->answer, sizeof szwOutput, "%s", gszFilename);
            continue;
        }
        return r == IDC_WIZ_NEXT || r == IDC_WIZ_BACK ? r : IDC_WIZ_CANCEL;
    }
}

// ---- the encode branch ----

// Moves the ship encoder's part files to their upper-case names in the destination folder.  The
// encoder writes them into the folder of the destination it is given, so that is where they are
// looked for; sfrmove turns a move within one folder into a change of case.
static void MoveShipParts(HWND hWnd) {
    char folder[sizeof szwOutput + 2];
    snprintf(folder, sizeof folder, "%s\\", szwOutput);
    strrpl(folder, "\\\\", "\\", -1);
    size_t n = strlen(folder);
    if (n && folder[n - 1] == '\\') folder[n - 1] = '\0';
    if (char *last = strrchr(folder, '\\')) *last = '\0';

    MessageBox(hWnd,
               "When the conversion operation is complete, press the \"OK\" button to move the encoded files to the "
               "destination you selected.",
               szAppName, MB_OK | MB_ICONINFORMATION);

    char part[sizeof folder + 16], dest[sizeof folder + 16];
    for (int i = 1; i <= SHIP_PARTS_MAX; ++i) {
        snprintf(part, sizeof part, "%s\\part%04d", folder, i);
        strrpl(part, "\\\\", "\\", -1);
        if (FileExists(part) != 1) break;
        snprintf(dest, sizeof dest, "%s\\PART%04d", folder, i);
        sfrmove(part, dest, hWnd);  // a part that cannot be moved stays where it is
    }
}

static void LaunchEncoder(HWND hWnd) {
    // The size reaches only this launch: command 62 puts the shell's own back afterwards.
    lSegmentSize = iwSegmentationEnabled == 1 ? WizardSegmentBytes(iwSegmentSize) : 0;
    switch (iwConversionMethod) {
    case 2:
        StartCmd(MODULE_MIME, "\n");
        if (szwMimeSubject[0])
            AppendCmdLine("-s \"%s\"\n", szwMimeSubject);
        else
            AppendCmdLine("-s %s\n", szNoSubject);
        if (szwMimeDescriptionFile[0]) AppendCmdLine("-d %s\n", szwMimeDescriptionFile);
        AddMIMEEncodeOptions(hWnd);
        AppendCmdLine("-o %s\n%s\n", szwOutput, szwFileToConvert);
        LaunchModule(hWnd, MODULE_MIME);
        break;
    case 3:
        StartCmd(MODULE_BTOA, "");
        AddBTOAEncodeOptions();
        AppendCmdLine(" %s %s", szwFileToConvert, szwOutput);
        LaunchModule(hWnd, MODULE_BTOA);
        break;
    case 4:
        StartCmd(MODULE_SHIP, "");
        AddSHIPEncodeOptions();
        AppendCmdLine(" %s %s", szwFileToConvert, szwOutput);
        LaunchModule(hWnd, MODULE_SHIP);
        MoveShipParts(hWnd);
        break;
    default:
        StartCmd(MODULE_OZT, "");
        AddUUEncodeOptions();
        AppendCmdLine(" %s %s", szwFileToConvert, szwOutput);
        LaunchModule(hWnd, MODULE_OZT);
        break;
    }
}

enum { RUN_ENDED, RUN_RESTART };

// The encode steps from the method on; RUN_RESTART when the user went Back from the method step.
static int EncodeSteps(HWND hWnd) {
    int step = IDD_WIZ_METHOD;
    for (;;) {
        int r = ShowStep(hWnd, step);
        if (r == IDC_WIZ_CANCEL) return RUN_ENDED;
        bool next = r == IDC_WIZ_NEXT;
        switch (step) {
        case IDD_WIZ_METHOD:
            if (!next) return RUN_RESTART;
            step = iwConversionMethod == 2   ? IDD_WIZ_MIMEOPTIONS
                   : iwConversionMethod == 3 ? IDD_WIZ_FILETOENCODE
                                             : IDD_WIZ_SEGMENTATION;
            break;
        case IDD_WIZ_MIMEOPTIONS: step = next ? IDD_WIZ_SEGMENTATION : IDD_WIZ_METHOD; break;
        case IDD_WIZ_SEGMENTATION:
            step = next ? IDD_WIZ_FILETOENCODE : iwConversionMethod == 2 ? IDD_WIZ_MIMEOPTIONS : IDD_WIZ_METHOD;
            break;
        case IDD_WIZ_FILETOENCODE:
            step = next ? IDD_WIZ_DESTINATION : iwConversionMethod == 3 ? IDD_WIZ_METHOD : IDD_WIZ_SEGMENTATION;
            break;
        default:  // the destination
            if (!next) {
                step = IDD_WIZ_FILETOENCODE;
                break;
            }
            LaunchEncoder(hWnd);
            return RUN_ENDED;
        }
    }
}

void ProcessWizard(HWND hWnd) {
    iwEncodingDecoding = iwConversionMethod = iwSegmentationEnabled = iwSegmentSize = -1;
    szwFileToConvert[0] = szwOutput[0] = szwMimeDescriptionFile[0] = '\0';
    snprintf(szwMimeSubject, sizeof szwMimeSubject, "%s", szNoSubject);
    for (;;) {
        if (iDecodingFromClipboard == 1) {
            check_path2(2, hWnd);
            return;
        }
        if (ShowStep(hWnd, IDD_WIZ_ENCODEORDECODE) != IDC_WIZ_NEXT) return;
        if (iwEncodingDecoding == 2) {
            if (check_path2(2, hWnd) == -99) continue;
            return;
        }
        if (EncodeSteps(hWnd) != RUN_RESTART) return;
    }
}

// ---- moving a file ----

// Whether two names lead to one entry (names are matched ignoring case): copying one onto the
// other would empty the file.
int sfrmove(const char *szSource, const char *szDestination, HWND) {
    if (dos_same_file(szSource, szDestination) == 1) return dos_rename(szSource, szDestination) == 0 ? 0 : -1;

    FILE *in = dos_fopen_file(szSource, "rb");
    if (!in) return -1;
    // Written unnamed, the copy replaces what is there only when whole.
    FILE *out = dos_output_open(szDestination, "wb");
    if (!out) {
        fclose(in);
        return -1;
    }
    if (CopyStream(in, out) != COPY_DONE) return -1;
    dos_remove(szSource);
    return 0;
}

// ---- the decode branch ----

static bool ContainsAny(const char *text, std::initializer_list<const char *> marks) {
    for (const char *m : marks)
        if (strstr(text, m)) return true;
    return false;
}

static int16_t NameEncoding(const char *szPath) {
    char upper[sizeof szwFileToConvert];
    upper_copy(upper, szPath, sizeof upper);
    int16_t type = ENC_UNKNOWN;  // every group is tested: a later match wins
    if (ContainsAny(upper, {".OZT", ".UAA"})) type = ENC_UU;
    if (ContainsAny(upper, {".M", ".MIM", ".MIME", ".01"})) type = ENC_MIME;
    if (ContainsAny(upper, {".B2A", ".BTOA"})) type = ENC_BTOA;
    if (ContainsAny(upper, {".SHP", ".SHIP", "PART0001"})) type = ENC_SHIP;
    if (ContainsAny(upper, {".HQX", ".HCX", ".HEX"})) type = ENC_BINHEX;
    return type;
}

// The markers of the formats in the first 51 lines (a longer line counts as several).
int16_t iSourceUnreadable = 0;

static int16_t ContentEncoding(const char *szPath) {
    FILE *f = dos_fopen_file(szPath, "r");
    if (!f) {
        iSourceUnreadable = 1;
        return ENC_UNKNOWN;
    }
    char line[128];
    int16_t type = ENC_UNKNOWN;
    for (int pass = 0; pass < 51 && type == ENC_UNKNOWN && fgets(line, sizeof line, f); ++pass) {
        if (ContainsAny(line, {"begin ", "Begin ", "BEGIN "})) {
            if (!fgets(line, sizeof line, f)) break;
            if (line[0] == 'M') {
                type = ENC_UU;
                break;
            }
        }
        if (ContainsAny(line, {"content-type", "Content-Type", "CONTENT-TYPE"})) {
            type = ENC_MIME;
        } else if (ContainsAny(line, {"xbtoa Begin", "xbtoa begin", "XBTOA BEGIN"})) {
            type = ENC_BTOA;
        } else if (ContainsAny(line, {"BinHex 4.0", "(This file must be converted"})) {
            // The notice as BinHex writers word it, some of them without the version.
            type = ENC_BINHEX;
        } else if (strstr(line, "ship ")) {
            // A full data line of the fast mode: 79 characters and the line end.
            if (fgets(line, sizeof line, f) && strlen(line) == 80 && line[79] == '\n') type = ENC_SHIP;
        }
    }
    fclose(f);
    return type;
}

int16_t DetectEncoding(const char *szPath) {
    iSourceUnreadable = 0;
    int16_t type = NameEncoding(szPath);
    return type != ENC_UNKNOWN ? type : ContentEncoding(szPath);
}

// Starts the decoder of the type on szwFileToConvert; bClipboard: the source is the clipboard file.
static void LaunchDecoder(HWND hWnd, int16_t type, bool bClipboard) {
    char name[sizeof szwFileToConvert];
    snprintf(name, sizeof name, "%s", szwFileToConvert);
    switch (type) {
    case ENC_BINHEX:
        CutExtension(szwOutput);
        StartCmd(MODULE_HOXL, " ");
        if (iConfirmOverwrites) AppendCmdLine("-c ");
        AppendCmdLine("-n %s %s ", szwOutput, szwFileToConvert);
        LaunchModule(hWnd, MODULE_HOXL);
        break;
    case ENC_UU:
    case ENC_BTOA:
        StartCmd(type == ENC_UU ? MODULE_EKH : MODULE_FENX, "");
        AddConfirmAndQuit();
        AppendCmdLine(" %s %s", szwFileToConvert, szwOutput);
        if (type == ENC_UU) iFoundName = 0;
        LaunchModule(hWnd, type == ENC_UU ? MODULE_EKH : MODULE_FENX);
        break;
    case ENC_MIME:
        StartCmd(MODULE_PARVEL, "");
        AddConfirmAndQuit();
        if (!AddMIMEQuickFind(hWnd, name, bClipboard)) return;
        LaunchModule(hWnd, MODULE_PARVEL);
        break;
    case ENC_SHIP:
        StartCmd(MODULE_TAVRIX, "");
        AddConfirmAndQuit();
        // The clipboard file holds the whole series, as for the SHIP-Decode command.
        if (bClipboard)
            AppendCmdLine(" %s", szClipFile);
        else if (!AddSHIPQuickFind(hWnd, name))
            return;
        AppendCmdLine(" %s", szwOutput);
        LaunchModule(hWnd, MODULE_TAVRIX);
        break;
    default: break;
    }
}

int check_path2(int16_t iEncodingDecoding, HWND hWnd) {
    if (iEncodingDecoding != 2) return 0;
    bool clipboard = false;
    bool askSource = true;
    if (iDecodingFromClipboard == 1) {
        snprintf(szwFileToConvert, sizeof szwFileToConvert, "%s", szClipFile);
        iDecodingFromClipboard = 0;
        clipboard = true;
        askSource = false;
    }
    int16_t type;
    for (;;) {
        if (askSource) {
            int r = ShowStep(hWnd, IDD_WIZ_DECODESOURCE);
            if (r == IDC_WIZ_CANCEL) return 0;
            if (r == IDC_WIZ_BACK) return -99;
            clipboard = false;
        }
        type = DetectEncoding(szwFileToConvert);
        // A file that cannot be read has no encoding to report: the destination step follows.
        if (type == ENC_UNKNOWN && !iSourceUnreadable)
            MessageBox(hWnd,
                       "The conversion wizard was unable to determine how the selected plain-text file was encoded.  "
                       "If you know how the file was encoded, please use the appropriate command under the \"File\" "
                       "menu.",
                       szAppName, MB_OK | MB_ICONSTOP);
        if (type == ENC_MIME) break;
        int r = ShowStep(hWnd, IDD_WIZ_DECODEDESTINATION);
        if (r == IDC_WIZ_CANCEL) return 0;
        if (r == IDC_WIZ_NEXT) break;
        askSource = true;
    }
    if (type != ENC_UNKNOWN) LaunchDecoder(hWnd, type, clipboard);
    return 0;
}
