// The conversion wizard: its step dialogs, the answers they keep, the encode driver
// (ProcessWizard) and the decode branch (check_path2) with its detection of the encoding.
#pragma once

#include <cstdint>

#include "shell_limits.h"
#include "win16/windows.h"

// Step dialogs and their controls.
enum {
    IDD_WIZ_ENCODEORDECODE = 18600,
    IDD_WIZ_METHOD = 18700,
    IDD_WIZ_MIMEOPTIONS = 18109,
    IDD_WIZ_SEGMENTATION = 18750,
    IDD_WIZ_FILETOENCODE = 18650,
    IDD_WIZ_DESTINATION = 18101,
    IDD_WIZ_DECODESOURCE = 28001,
    IDD_WIZ_DECODEDESTINATION = 28002,

    IDC_WIZ_NEXT = 1103,
    IDC_WIZ_CANCEL = 1104,
    IDC_WIZ_BROWSE = 1118,
    IDC_WIZ_BACK = 1125,
    IDC_WIZ_ENCODE = 1123,
    IDC_WIZ_DECODE = 1124,
    IDC_WIZ_UUENCODE = 1117,
    IDC_WIZ_MIMEENCODE = 1116,
    IDC_WIZ_BTOAENCODE = 1114,
    IDC_WIZ_SHIPENCODE = 1115,
    IDC_WIZ_SUBJECT = 1105,
    IDC_WIZ_DESCRIPTION = 1106,
    IDC_WIZ_NOSEGMENTATION = 1112,
    IDC_WIZ_SMALL = 1113,
    IDC_WIZ_MEDIUM = 1110,
    IDC_WIZ_LARGE = 1111,
    IDC_WIZ_FILETOENCODE = 1122,
    IDC_WIZ_DESTFILE = 1121,
    IDC_WIZ_DECODEFILE = 1119,
};

// The answers; the numbers are -1 until a run sets them.
extern int16_t iwEncodingDecoding;     // 1 encode, 2 decode
extern int16_t iwConversionMethod;     // 1 uuencode, 2 MIME, 3 btoa, 4 ship
extern int16_t iwSegmentationEnabled;  // 1 segmented, 2 not
extern int16_t iwSegmentSize;          // 1 small, 2 medium, 3 large
// The source (the file to encode or to decode) and the destination.
extern char szwFileToConvert[WIZARD_PATH_ROOM];
extern char szwOutput[WIZARD_PATH_ROOM];
extern char szwMimeSubject[256];
extern char szwMimeDescriptionFile[WIZARD_PATH_ROOM];

// Segment bytes of iwSegmentSize 1 to 3 (0 for anything else).
int32_t WizardSegmentBytes(int iSize);

BOOL CALLBACK ENCODEORDECODEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SELECTMETHODDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK MIMEOPTIONSDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SEGMENTATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FILETOENCODEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DESTINATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DECODESOURCEDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DECODEDESTINATIONDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Encoding types of the detection.
enum { ENC_UNKNOWN = -1, ENC_UU = 1, ENC_MIME = 2, ENC_BTOA = 3, ENC_SHIP = 4, ENC_BINHEX = 5 };
// How the file was encoded: from its name, else from its first lines; ENC_UNKNOWN when neither tells.
// iSourceUnreadable is 1 after a detection that needed the content and could not open the file.
int16_t DetectEncoding(const char *szPath);
extern int16_t iSourceUnreadable;

// The decode branch of the wizard, run when iEncodingDecoding (the first step's answer) is 2:
// the source step (skipped for the clipboard's text), the detection of its encoding, the
// destination step (none for MIME), then the decoder.  -99 when the user went Back from the
// source step, else 0 (also for any other iEncodingDecoding, which does nothing).
int check_path2(int16_t iEncodingDecoding, HWND hWnd);
// Moves one file (copy, then delete the source), replacing the destination: 0, else -1.
int sfrmove(const char *szSource, const char *szDestination, HWND hWnd);
