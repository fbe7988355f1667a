// The shell's resources: main menu, accelerators, dialog templates, message table, icon, help
// cursor and the status picture.
#include "shellres.h"

#include "shell.h"
#include "splash.h"
#include "win16/resources.h"

static const ResMenuItem kMainMenu[] = {
    {MF_POPUP, 0, "&File"},
        {0, IDM_UUENCODE, "&UUEncode File..."},
        {0, IDM_UUDECODE, "UU&Decode File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_MIMEENCODE, "&MIME-Encode File..."},
        {0, IDM_MIMEDECODE, "M&IME-Decode File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_SHIPENCODE, "S&HIP-Encode File..."},
        {0, IDM_SHIPDECODE, "SHI&P-Decode File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_BTOAENCODE, "&BTOA-Encode File..."},
        {0, IDM_BTOADECODE, "BTO&A-Decode File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_BINHEXDECODE, "BinHex-Decode File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_CLIPBOARD, "Decode From &Clipboard..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_WIZARD, "Conversion &Wizard..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_EXIT, "E&xit"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Segmentation"},
        {MF_POPUP, 0, "&Preset Segment Size"},
            {0, IDM_SIZE8K, "8K\tCtrl+F1"},
            {0, IDM_SIZE16K, "16K\tCtrl+F2"},
            {0, IDM_SIZE24K, "24K\tCtrl+F3"},
            {0, IDM_SIZE32K, "32K\tCtrl+F4"},
            {0, IDM_SIZE40K, "40K\tCtrl+F5"},
            {0, IDM_SIZE48K, "48K\tCtrl+F6"},
            {MF_SEPARATOR, 0, nullptr},
            {0, IDM_SIZE64K, "64K\tCtrl+F7"},
            {0, IDM_SIZE128K, "128K\tCtrl+F8"},
            {0, IDM_SIZE256K, "256K\tCtrl+F9"},
            {0, IDM_SIZE512K, "512K\tCtrl+F10"},
            {0, IDM_SIZE1024K, "1024K\tCtrl+F11"},
            {MF_SEPARATOR, 0, nullptr},
            {0, IDM_SIZE720K, "720K"},
            {0, IDM_SIZE144MB, "1.44MB"},
        {MF_END, 0, nullptr},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_USERDEFINED, "&User Defined...\tCtrl+U"},
        {MF_SEPARATOR, 0, nullptr},
        {MF_CHECKED, IDM_NOSEGMENTATION, "&No Segmentation\tCtrl+N"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Maintenance"},
        {0, IDM_SPLIT, "Split &File..."},
        {0, IDM_JOIN, "&Join File..."},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_APPLYFILTER, "Apply Filte&r..."},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Options"},
        {MF_POPUP, 0, "&UUEncode"},
            {0, IDM_OZTFULLPATH, "&Full Path Specification"},
            {0, IDM_OZTTABLES, "&Generate Table"},
        {MF_END, 0, nullptr},
        {MF_POPUP, 0, "S&HIP-Encode"},
            {MF_CHECKED, IDM_SHIPFASTMODE, "&Fast Mode"},
        {MF_END, 0, nullptr},
        {MF_POPUP, 0, "&MIME-Encode"},
            {MF_CHECKED, IDM_MIMESUBJECT, "Su&bject"},
            {MF_CHECKED, IDM_MIMEDESCRIPTION, "&Descritpion"},
            {0, IDM_MIMECONTENTTYPE, "&Specify Content-Type"},
        {MF_END, 0, nullptr},
        {MF_POPUP, 0, "MIME-&Decode"},
            {MF_CHECKED, IDM_MIMEQF, "&Quick Find"},
        {MF_END, 0, nullptr},
        {MF_POPUP, 0, "SHI&P-Decode"},
            {MF_CHECKED, IDM_SHIPQF, "&Quick Find"},
        {MF_END, 0, nullptr},
        {MF_POPUP, 0, "&Client Execution Mode"},
            {0, IDM_HIDDEN, "&Hidden"},
            {0, IDM_MINIMIZED, "&Minimized"},
            {0, IDM_BACKGROUND, "&Background Window"},
            {MF_CHECKED, IDM_FOREGROUND, "&Foreground Window"},
            {MF_SEPARATOR, 0, nullptr},
            {MF_CHECKED, IDM_QUICKTERMINATION, "&Quick Termination"},
        {MF_END, 0, nullptr},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_UNIXLINES, "UNI&X Line Termination"},
        {MF_CHECKED, IDM_CONFIRMOVERWRITES, "&Overwrite Confirmation"},
        {MF_CHECKED, IDM_AUTOSAVE, "AutoSa&ve Options"},
        {MF_SEPARATOR, 0, nullptr},
        {MF_CHECKED, IDM_AUTOWIZARD, "Clipboard Auto&Wizard"},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_SAVEOPTIONS, "&Save Options"},
        {0, IDM_SAVEOPTIONSAS, "Save Options &As..."},
        {0, IDM_LOADOPTIONS, "&Load Options..."},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "&Help"},
        {0, IDM_HELPCONTENTS, "&Contents\tF1"},
        {0, IDM_HELPSEARCH, "&Search..."},
        {0, IDM_HELPINDEX, "&Index"},
        {MF_SEPARATOR, 0, nullptr},
        {0, IDM_HELPUSING, "&Using Help"},
    {MF_END, 0, nullptr},
};

// F1 and Ctrl+F2 to Ctrl+F7 by key, Ctrl+U and Ctrl+N by their character codes.
static const ResAccel kAccelerators[] = {
    {FVIRTKEY, VK_F1, IDM_HELPCONTENTS},
    {FVIRTKEY | FCONTROL, VK_F2, IDM_SIZE8K},
    {FVIRTKEY | FCONTROL, VK_F3, IDM_SIZE16K},
    {FVIRTKEY | FCONTROL, VK_F4, IDM_SIZE24K},
    {FVIRTKEY | FCONTROL, VK_F5, IDM_SIZE32K},
    {FVIRTKEY | FCONTROL, VK_F6, IDM_SIZE40K},
    {FVIRTKEY | FCONTROL, VK_F7, IDM_SIZE48K},
    {0, 21, IDM_USERDEFINED},
    {0, 14, IDM_NOSEGMENTATION},
};

// Styles of the templates (the style names come from several enumerations, so they meet as DWORDs).
static const DWORD kDialogStyle = DWORD(DS_MODALFRAME) | WS_POPUP | WS_CAPTION | WS_SYSMENU;
static const DWORD kEditStyle = DWORD(ES_LEFT) | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
static const DWORD kDefButton = DWORD(BS_DEFPUSHBUTTON) | WS_TABSTOP;
static const DWORD kButton = DWORD(BS_PUSHBUTTON) | WS_TABSTOP;

static const ResControl kUserDefinedControls[] = {
    {"STATIC", "Please select the size (in bytes) that each segment", -1, SS_LEFT, 8, 8, 176, 8},
    {"STATIC", "will use when the file to be encoded is processed:", -1, SS_LEFT, 8, 16, 176, 8},
    {"STATIC", "Segment Size:", -1, SS_LEFT, 8, 34, 48, 8},
    {"EDIT", "", IDC_SIZE, kEditStyle, 64, 32, 40, 12},
    {"STATIC", "Bytes", -1, SS_LEFT, 108, 34, 24, 8},
    {"BUTTON", "OK", IDOK, kDefButton, 8, 56, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 72, 56, 50, 14},
    {"BUTTON", "Help", IDC_HELP, kButton, 136, 56, 50, 14},
};

static const ResControl kSubjectControls[] = {
    {"STATIC", "Please enter the subject of the newly encoded data", -1, SS_LEFT, 8, 8, 176, 8},
    {"STATIC", "file.  The subject may contain spaces and other", -1, SS_LEFT, 8, 16, 176, 8},
    {"STATIC", "punctuation, but should not exceed fifty characters", -1, SS_LEFT, 8, 24, 176, 8},
    {"STATIC", "in length.", -1, SS_LEFT, 8, 32, 176, 8},
    {"EDIT", "", IDC_SUBJECT, kEditStyle, 8, 48, 176, 12},
    {"BUTTON", "OK", IDOK, kDefButton, 8, 64, 50, 14},
    {"BUTTON", "No Subject", IDCANCEL, kButton, 72, 64, 50, 14},
    {"BUTTON", "Help", IDC_HELP, kButton, 136, 64, 50, 14},
};

static const ResControl kContentControls[] = {
    {"STATIC", "You have decided to specify the content-type of the", -1, SS_LEFT, 8, 8, 184, 8},
    {"STATIC", "newly encoded data file.  The content-type that you", -1, SS_LEFT, 8, 16, 184, 8},
    {"STATIC", "specify must be a subtype of application, audio,", -1, SS_LEFT, 8, 24, 184, 8},
    {"STATIC", "image, or video.", -1, SS_LEFT, 8, 32, 184, 8},
    {"EDIT", "", IDC_CONTENT, kEditStyle, 8, 48, 176, 12},
    {"BUTTON", "OK", IDOK, kDefButton, 8, 72, 50, 14},
    {"BUTTON", "Automatic", IDCANCEL, kButton, 72, 72, 50, 14},
    {"BUTTON", "Help", IDC_HELP, kButton, 136, 72, 50, 14},
};

static const ResControl kDropControls[] = {
    {"STATIC", "What would you like to do with the file that you", -1, SS_LEFT, 8, 8, 176, 8},
    {"STATIC", "dropped on Ovarine?", -1, SS_LEFT, 8, 16, 80, 8},
    {"STATIC", "File:", -1, SS_LEFT, 8, 34, 16, 8},
    {"EDIT", "", IDC_DROPFILE, kEditStyle | ES_READONLY, 24, 32, 160, 12},
    {"STATIC", "I would like to", -1, SS_LEFT, 8, 56, 48, 8},
    {"COMBOBOX", "", IDC_DROPLIST, DWORD(CBS_DROPDOWNLIST) | WS_VSCROLL | WS_TABSTOP, 64, 56, 80, 33},
    {"STATIC", "this file.", -1, SS_LEFT, 152, 56, 32, 8},
    {"BUTTON", "OK", IDOK, kDefButton, 12, 88, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 72, 88, 50, 14},
    {"BUTTON", "Help", IDC_HELP, kButton, 132, 88, 50, 14},
};

static const ResControl kFilterControls[] = {
    {"STATIC", "There are many ways to segment a file that has been", -1, SS_LEFT, 8, 8, 196, 8},
    {"STATIC", "encoded.  Unfortunately, each of these ways is slightly", -1, SS_LEFT, 8, 16, 196, 8},
    {"STATIC", "different.  If you find that Ovarine cannot process a file", -1, SS_LEFT, 8, 24, 196, 8},
    {"STATIC", "as it is, you can pass the file through a filter.  There are", -1, SS_LEFT, 8, 32, 196, 8},
    {"STATIC", "several filters included with Ovarine.  If one of the", -1, SS_LEFT, 8, 40, 196, 8},
    {"STATIC", "included filters does not meet your needs, you can", -1, SS_LEFT, 8, 48, 196, 8},
    {"STATIC", "create a custom filter using the fields below.", -1, SS_LEFT, 8, 56, 196, 8},
    {"STATIC", "This process usually only applies to files that have been", -1, SS_LEFT, 8, 72, 196, 8},
    {"STATIC", "UUEncoded.  The other file conversion methods have not", -1, SS_LEFT, 8, 80, 196, 8},
    {"STATIC", "been so badly corrupted.", -1, SS_LEFT, 8, 88, 196, 8},
    {"STATIC", "Description:", -1, SS_LEFT, 8, 106, 46, 8},
    {"EDIT", "", IDC_FILTER_DESCRIPTION, kEditStyle, 56, 104, 136, 12},
    {"STATIC", "Data Start:", -1, SS_LEFT, 8, 122, 46, 8},
    {"EDIT", "", IDC_FILTER_START, kEditStyle, 56, 120, 104, 12},
    {"STATIC", "Instance:", -1, SS_LEFT, 8, 138, 46, 8},
    {"EDIT", "", IDC_FILTER_START_INSTANCE, kEditStyle, 56, 136, 16, 12},
    {"STATIC", "Data End:", -1, SS_LEFT, 8, 154, 46, 8},
    {"EDIT", "", IDC_FILTER_END, kEditStyle, 56, 152, 104, 12},
    {"STATIC", "Instance:", -1, SS_LEFT, 8, 170, 46, 8},
    {"EDIT", "", IDC_FILTER_END_INSTANCE, kEditStyle, 56, 168, 16, 12},
    {"BUTTON", "Load Filter", IDC_LOADFILTER, kButton, 19, 192, 64, 14},
    {"BUTTON", "Save Filter", IDC_SAVEFILTER, kButton, 126, 192, 64, 14},
    {"BUTTON", "OK", IDOK, kDefButton, 19, 208, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 79, 208, 50, 14},
    {"BUTTON", "Help", IDC_HELP, kButton, 140, 208, 50, 14},
};

const ShellString kShellStrings[] = {
    {23001, "Install Error!  The source file could\nnot be opened:\n"},
    {23002, "Install Error!  The destination file could\nnot be opened:\n"},
    {23003, "Install Error!  The destination drive may\nbe full."},
    {23008, "The file specified is not an\nOvarine filter file:\n"},
    {23009, "The filter file specified\ncould not be opened:\n"},
    {23010, "There was an error while\nattempting to save the\noptions file:\n"},
    {23011, "Your options have not been\nsaved.  Do you really want to\nquit?"},
    {23012, "You must select a segment size\nbefore you can perform this\naction."},
    {23013, "The source file is not\nresponding to input\nrequests."},
    {23014, "An existing file will be overwritten if\nyou continue.  Should the file be\noverwritten?"},
    {23015, "There was an error while\nwriting to the output\nfile:\n"},
    {23016, "The destination file could not be\nopened:\n"},
    {23017, "The source file could not be\nopened:\n"},
    {23018, "There was an error while\nwriting to the output\nfile or reading from then\nsource file:\n"},
    {23019, "There was an error while\nattempting to execute the\nclient application:\n"},
    {23020, "The temporary file could not\nbe accessed:\n"},
    {23021, "The temporary file could not\nbe created."},
    {23022, "The BTOA/FENX Binary -> ASCII conversion\nmethod cannot create segmented output.  If\nyou need to segment "
            "the output, you may use\nthe \"Split File\" command."},
    {23023, "To use the Quick Find feature of Ovarine,\nyou must select a file that conforms to the\nnaming standard "
            "naming standard of the UNIX\nimplementation of "},
    {23025, "There is no help available\nfor this unimplemented feature."},
};
const size_t kShellStringCount = sizeof kShellStrings / sizeof kShellStrings[0];

// The class icon: a page of binary digits beside an envelope, on the picture's silver.
static const char *const kIconRows[32] = {
    "................................",
    "..0000000000000.................",
    "..0FFFFFFFFFF0F0................",
    "..0F444F4F44F0FF0...............",
    "..0F4F4F4F4FF00000..............",
    "..0F444F4F44FFFFF0..............",
    "..0FFFFFFFFFFFFFF0..............",
    "..0F4F44F444F4F4F0..............",
    "..0F4F4FF4F4F4F4F0..............",
    "..0F4F44F444F4F4F0..............",
    "..0FFFFFFFFFFFFFF0..............",
    "..0F44F4F44F444FF0....99........",
    "..0F4FF4F4FF4F4FF0....9999......",
    "..0F44F4F44F444FF099999999999...",
    "..0FFFFFFFFFFFFFF099999999999...",
    "..0F4F444F4F44FFF0....9999......",
    "..0F4F4F4F4F4FFFF0....99........",
    "..0FFFFFFFFFFFFFF0..............",
    "..0000000000000000..............",
    "................................",
    "..............000000000000000000",
    "..............0BB3BBBBBBBBB3BB90",
    "..............0BBB3BBBBBBB3BBB90",
    "..............0BBBB3BBBBB3BBBBB0",
    "..............0BBBBB3BBB3BBBBBB0",
    "..............0BBBBBB3B3BBBBBBB0",
    "..............0BBBBBBB3BBBBBBBB0",
    "..............0BFFFFFFFFFFFFFFB0",
    "..............0BF0000000000FFFB0",
    "..............0BF000000FFFFFFFB0",
    "..............0BFFFFFFFFFFFFFFB0",
    "..............000000000000000000",
};

// The help cursor: the arrow with a question mark beside it; the hot spot is the arrow's tip.
static const char *const kHelpCursorRows[32] = {
    "0...............................",
    "00..............................",
    "0F0.............................",
    "0FF0............................",
    "0FFF0...........000000..........",
    "0FFFF0.........00FFFF00.........",
    "0FFFFF0.......00FF00FF00........",
    "0FFFFFF0......0FF0..0FF0........",
    "0FFFFFFF0.....0000..0FF0........",
    "0FFFFFFFF0.........0FF00........",
    "0FFFFF00000.......0FF00.........",
    "0FF0FF0..........0FF00..........",
    "0F00FF0..........0FF0...........",
    "00..0FF0.........0000...........",
    "0...0FF0.........0FF0...........",
    ".....0FF0........0FF0...........",
    ".....0FF0........0000...........",
    "......00........................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

void RegisterShellResources() {
    for (size_t i = 0; i < kShellStringCount; ++i) ResAddString(kShellStrings[i].id, kShellStrings[i].text);
    ResAddMenu("MAINMENU", kMainMenu);
    ResAddAccelerators(MAKEINTRESOURCE(IDA_MAIN), kAccelerators);
    ResAddDialog(MAKEINTRESOURCE(IDD_USERDEFINED), {kDialogStyle, 20, 20, 194, 75, "Ovarine", 8, "MS Sans Serif"},
                 kUserDefinedControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_SUBJECT), {kDialogStyle, 20, 20, 194, 83, "Ovarine", 8, "MS Sans Serif"},
                 kSubjectControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_CONTENT), {kDialogStyle, 20, 20, 194, 88, "Ovarine", 8, "MS Sans Serif"},
                 kContentControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_DROP), {kDialogStyle, 20, 20, 194, 105, "Ovarine", 8, "MS Sans Serif"}, kDropControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_FILTER), {kDialogStyle, 5, 18, 209, 225, "Ovarine", 8, "MS Sans Serif"},
                 kFilterControls);
    ResAddIcon(MAKEINTRESOURCE(IDI_OVARINE), {32, 32, kIconRows, nullptr, 0, 0});
    ResAddCursor(MAKEINTRESOURCE(IDC_HELPCURSOR), {32, 32, kHelpCursorRows, nullptr, 0, 0});
    ResAddBitmap("SPLASH16", {SPLASH_WIDTH, SPLASH_HEIGHT, kSplashRows, nullptr, 0, 0});
}
