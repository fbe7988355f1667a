// The shell's resources: main menu, accelerators, dialog templates, message table, icon, help
// cursor and the status picture.
#include "shellres.h"

#include "shell.h"
#include "splash.h"
#include "wizard/wizard.h"
#include "win16/resources.h"

// The indentation shows how the menus nest.
// clang-format off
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
// clang-format on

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
// One-line entry field. ES_AUTOHSCROLL lets the text run on past the visible width, so the width
// in a template does not limit what can be typed. Other styles can be added with OR, as the drop
// dialog does with ES_READONLY.
static const DWORD kEditStyle = DWORD(ES_LEFT) | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The button that Enter presses. Each template below has exactly one, because a second default
// button would leave it unclear which one Enter means.
static const DWORD kDefButton = DWORD(BS_DEFPUSHBUTTON) | WS_TABSTOP;
// The ordinary push button, reachable with Tab. The wizard's first step adds WS_DISABLED to it for
// a Back button that has nowhere to go.
static const DWORD kButton = DWORD(BS_PUSHBUTTON) | WS_TABSTOP;

// A row gives class, text, id, style, x, y, width and height in dialog units, where 8 vertical
// units are one line of text. The id -1 marks texts that no code needs to address. The order of
// the rows is also the Tab order: field, OK, Cancel, Help. The rightmost button ends at 136 + 50 =
// 186, which leaves a margin of 8 in the frame of 194 set in RegisterShellResources.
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

// The prompt is cut into single lines by hand because each STATIC is only 8 units high: with
// SS_LEFT a text too long for its width wraps, and the wrapped part falls outside the control. "No
// Subject" carries IDCANCEL, so Esc and this button reach the dialog procedure as the same answer.
// The fifty characters are wording only; no style in this table limits the field.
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

// "Automatic" sits on IDCANCEL, so leaving the dialog with Esc means the same as pressing that
// button. The code behind the dialog has to treat a cancel as a choice of its own and not as a
// wish to stop the encoding.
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

// The height of 33 for the combo box includes its opened list; closed, it takes about one line.
// That is why its rectangle may reach 56 + 33 = 89 although the button row starts at 88. The list
// has no entries here, so they must be added at run time before the user can choose. The file
// field is read-only but keeps its Tab stop, so a long path can still be scrolled through.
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

// Two fields carry the label "Instance:", and only their ids tell them apart: the one at y 136
// belongs to Data Start above it, the one at y 168 to Data End. Labels stand 2 units below the top
// of their field because a text is 8 high and a field 12, which centres one on the other; keep
// that offset when a row moves. The last button row ends at 208 + 14 = 222 in a frame of 225.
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

// The question of a script's ASK INFORMATION.
static const ResControl kInformationControls[] = {
    {"EDIT", "Question Text", IDC_INFORMATION_QUESTION, DWORD(ES_LEFT) | ES_MULTILINE | ES_READONLY | WS_BORDER, 9, 6,
     176, 32},
    {"EDIT", "", IDC_INFORMATION_ANSWER, kEditStyle, 8, 48, 176, 12},
    {"BUTTON", "OK", IDOK, kDefButton, 8, 64, 50, 14},
    {"BUTTON", "Skip", IDCANCEL, kButton, 136, 64, 50, 14},
};

// Text and path field share the right edge 272: 8 + 264 for the lines, 76 + 196 for the field. The
// two buttons are centred in the frame of 280, with 80 units left of OK and 280 - 200 = 80 right
// of Cancel. Unlike most of the other dialogs, this one has no Help button.
static const ResControl kInstallControls[] = {
    {"STATIC", "This program will install Ovarine on your computer.  The installation", -1, SS_LEFT, 8, 8, 264, 8},
    {"STATIC", "process is automatic, and leaves your system files completely", -1, SS_LEFT, 8, 16, 264, 8},
    {"STATIC", "untouched.", -1, SS_LEFT, 8, 24, 264, 8},
    {"STATIC", "The text field shown below contains the name of the folder in which", -1, SS_LEFT, 8, 40, 264, 8},
    {"STATIC", "Ovarine will be installed.  If you would prefer to install Ovarine", -1, SS_LEFT, 8, 48, 264, 8},
    {"STATIC", "elsewhere, you may do so.  Please note that Ovarine cannot be", -1, SS_LEFT, 8, 56, 264, 8},
    {"STATIC", "installed in the same directory as the installation program.  When", -1, SS_LEFT, 8, 64, 264, 8},
    {"STATIC", "typing a pathname, please do not type a trailing backslash.", -1, SS_LEFT, 8, 72, 264, 8},
    {"STATIC", "The installation of Ovarine will require 1.1 megabytes of free space.", -1, SS_LEFT, 8, 88, 264, 8},
    {"STATIC", "Installation Path:", -1, SS_LEFT, 8, 106, 64, 8},
    {"EDIT", "", IDC_INSTALL_PATH, kEditStyle, 76, 104, 196, 12},
    {"BUTTON", "OK", IDOK, kDefButton, 80, 126, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, kButton, 150, 126, 50, 14},
};

// ---- the conversion wizard's steps: the same frame and button row, "Next >" or "Finish" ----

static const DWORD kWizText = DWORD(SS_LEFTNOWORDWRAP);
// With the automatic style, Windows itself clears the other radio buttons of the group when one is
// chosen, so no code has to do it.
static const DWORD kWizRadio = DWORD(BS_AUTORADIOBUTTON) | WS_TABSTOP;
// WS_GROUP opens a group that lasts until the next control with that style. Use it for the first
// radio button of a step only: on a second one it would split the choices into two sets, and two
// answers could be selected at once.
static const DWORD kWizFirstRadio = kWizRadio | WS_GROUP;
// One line of wizard text, from x 10 to 268 in a frame of 275. The style does not wrap, so a text
// that is too long is cut at the right edge. The macro ends without a comma; the table that uses
// it supplies one.
#define WIZ_LINE(y, text) \
    { "STATIC", text, -1, kWizText, 10, y, 258, 8 }
// Expands to three rows, Back, Next and Cancel, again without a final comma. Only the caption of
// the middle button varies; its id stays IDC_WIZ_NEXT even when it reads "Finish", so the dialog
// procedure has to know from the step, not from the id, that the answers are complete. Back ends
// where Next begins (96 + 50 = 146), while Cancel stands 16 units apart.
#define WIZ_BUTTONS(next)                                               \
    {"BUTTON", "< Back", IDC_WIZ_BACK, kButton, 96, 192, 50, 14},       \
        {"BUTTON", next, IDC_WIZ_NEXT, kDefButton, 146, 192, 50, 14}, { \
        "BUTTON", "Cancel", IDC_WIZ_CANCEL, kButton, 212, 192, 50, 14   \
    }
// A file field with its Browse button. The button is 14 high and the field 12, so it starts one
// unit higher to sit centred: for y = 92 the field covers 92 to 104 and the button 91 to 105. The
// Browse id is the same in every step, so a template can hold only one such pair, and the handler
// must work out from the step which field to fill.
#define WIZ_FILE_FIELD(y, id) \
    {"EDIT", "", id, kEditStyle, 10, y, 196, 12}, { "BUTTON", "Browse...", IDC_WIZ_BROWSE, kButton, 212, y - 1, 50, 14 }
// The text that both last steps share. It fills y 32 to 56 and 104 to 136 and leaves the gap
// between for the step's own question at 66 and its file field at 78. A line added to the first
// block must stay above 66.
#define WIZ_DESTINATION_TEXT                                                                                \
    WIZ_LINE(32, "You may select a name that does not exist, but the destination location"),                \
        WIZ_LINE(40, "must be an existing folder.  If you select a name that exists, you will be"),         \
        WIZ_LINE(48, "asked if the existing file should be overwritten."),                                  \
        WIZ_LINE(104, "These are all the answers the conversion wizard needs!  To begin the"),              \
        WIZ_LINE(112, "conversion, please click on the \"Finish\" button.  If you do not want to perform"), \
        WIZ_LINE(120, "the conversion, you can click the \"Cancel\" button.  If you want to change the"),   \
        WIZ_LINE(128, "answers to some of the questions you were asked, click on the \"Back\" button.")

// The button row is written out here because Back is disabled in the first step, which WIZ_BUTTONS
// cannot express. If a position or size changes in that macro, change it here too, or the buttons
// will jump between the first step and the second. The radio buttons are one line high, so the
// rest of each caption follows in a STATIC, indented to x 27 to line up with the caption's text.
static const ResControl kWizEncodeOrDecodeControls[] = {
    WIZ_LINE(8, "The conversion wizard will enable you to quickly convert an application,"),
    WIZ_LINE(16, "picture, complex document, or sound file to plain-text so that it can easily"),
    WIZ_LINE(24, "be transmitted over a computer network.  It will also help you return a"),
    WIZ_LINE(32, "plain-text message to its original state."),
    WIZ_LINE(48, "The conversion wizard will ask you a series of questions.  It will attempt"),
    WIZ_LINE(56, "to supply the answers to these questions for you or guide you to suitable"),
    WIZ_LINE(64, "default responses if it cannot determine the correct response itself."),
    WIZ_LINE(82, "Do you want to convert to plain-text, or restore from plain-text?"),
    {"BUTTON", "I want to convert an application, picture, complex document, or", IDC_WIZ_ENCODE, kWizFirstRadio, 14,
     98, 254, 10},
    {"STATIC", "sound file to plain-text.", -1, kWizText, 27, 108, 240, 8},
    {"BUTTON", "I want to return a previously converted application, sound file, complex", IDC_WIZ_DECODE, kWizRadio,
     14, 124, 254, 10},
    {"STATIC", "document or sound file to its original state.", -1, kWizText, 27, 134, 240, 8},
    {"BUTTON", "< Back", IDC_WIZ_BACK, kButton | WS_DISABLED, 96, 192, 50, 14},
    {"BUTTON", "Next >", IDC_WIZ_NEXT, kDefButton, 146, 192, 50, 14},
    {"BUTTON", "Cancel", IDC_WIZ_CANCEL, kButton, 212, 192, 50, 14},
};

// Each choice is a bare 10 x 10 radio button with the name at x 28 and the remark at x 90 as
// separate texts, which keeps the two columns aligned. The texts start one unit below the button
// to centre 8 on 10. Rows are 18 units apart; the MIME remark needs a second line, so the row
// after it comes 26 units later, at 110 instead of 102.
static const ResControl kWizMethodControls[] = {
    WIZ_LINE(8, "The next step in creating a plain-text file is to select a conversion method."),
    WIZ_LINE(24, "There are many conversion methods supported by Ovarine, but you do not"),
    WIZ_LINE(32, "need to know very much about them to use Ovarine effectively."),
    WIZ_LINE(48, "Please select a conversion method from the list below:"),
    {"BUTTON", "", IDC_WIZ_UUENCODE, kWizFirstRadio, 14, 66, 10, 10},
    {"STATIC", "UUEncode", -1, kWizText, 28, 67, 56, 8},
    {"STATIC", "Fast; supported on every computer platform.", -1, kWizText, 90, 67, 172, 8},
    {"BUTTON", "", IDC_WIZ_MIMEENCODE, kWizRadio, 14, 84, 10, 10},
    {"STATIC", "MIME-Encode", -1, kWizText, 28, 85, 56, 8},
    {"STATIC", "Slower; supported on most modern computer", -1, kWizText, 90, 85, 172, 8},
    {"STATIC", "platforms.", -1, kWizText, 90, 93, 172, 8},
    {"BUTTON", "", IDC_WIZ_BTOAENCODE, kWizRadio, 14, 110, 10, 10},
    {"STATIC", "BTOA-Encode", -1, kWizText, 28, 111, 56, 8},
    {"STATIC", "Fast; popular on most UNIX platforms.", -1, kWizText, 90, 111, 172, 8},
    {"BUTTON", "", IDC_WIZ_SHIPENCODE, kWizRadio, 14, 128, 10, 10},
    {"STATIC", "SHIP-Encode", -1, kWizText, 28, 129, 56, 8},
    {"STATIC", "Slow; popular on the HP UNIX platform.", -1, kWizText, 90, 129, 172, 8},
    WIZ_BUTTONS("Next >"),
};

// For methods that can carry a subject and a description. The subject field spans 10 to 262, the
// same right edge as the Browse button and Cancel.
static const ResControl kWizMimeOptionsControls[] = {
    WIZ_LINE(8, "The conversion method you have selected allows you to specify a subject"),
    WIZ_LINE(16, "for the newly created plain-text file.  You may also, if you wish, specify a"),
    WIZ_LINE(24, "description file to embed within the newly created plain-text file."),
    WIZ_LINE(44, "What is the subject of the newly created plain-text file?"),
    {"EDIT", "", IDC_WIZ_SUBJECT, kEditStyle, 10, 56, 252, 12},
    WIZ_LINE(80, "What is the name of the description file for the newly created plain-text file?"),
    WIZ_FILE_FIELD(92, IDC_WIZ_DESCRIPTION),
    WIZ_BUTTONS("Next >"),
};

// The four radio buttons form one group, opened by the first. The template names the sizes only in
// words; how many bytes small, medium and large stand for is not settled here. The two spaces
// before each caption set it off from the circle.
static const ResControl kWizSegmentationControls[] = {
    WIZ_LINE(8, "If you know that the mail software you are using does not support very large"),
    WIZ_LINE(16, "messages, you should enable segmentation (the process of splitting a large file"),
    WIZ_LINE(24, "into several small files) so that your mail package can send the newly created"),
    WIZ_LINE(32, "plaint-text file without trouble."),
    WIZ_LINE(48, "If you are using a modern mail package, you should not be required to enable"),
    WIZ_LINE(56, "segmentation."),
    WIZ_LINE(74, "How large do you want file segments to be?"),
    {"BUTTON", "  No Segmentation", IDC_WIZ_NOSEGMENTATION, kWizFirstRadio, 14, 90, 120, 10},
    {"BUTTON", "  Small", IDC_WIZ_SMALL, kWizRadio, 14, 104, 120, 10},
    {"BUTTON", "  Medium", IDC_WIZ_MEDIUM, kWizRadio, 14, 118, 120, 10},
    {"BUTTON", "  Large", IDC_WIZ_LARGE, kWizRadio, 14, 132, 120, 10},
    WIZ_BUTTONS("Next >"),
};

// The start of the encoding branch. It differs from the decoding source step in its field id, so
// the two file names can be told apart although the Browse button has the same id in both.
static const ResControl kWizFileToEncodeControls[] = {
    WIZ_LINE(8, "The first step in creating a plain-text file is to select the file you want to"),
    WIZ_LINE(16, "convert.  This file can be an application, picture, complex document"),
    WIZ_LINE(24, "or sound file."),
    WIZ_LINE(40, "If you select a document that is already plain-text (known as a simple"),
    WIZ_LINE(48, "document) it will be converted just as if you had selected a complex"),
    WIZ_LINE(56, "document."),
    WIZ_LINE(72, "Before selecting the document to conver to plain-text, ensure that it is"),
    WIZ_LINE(80, "not currently open in the application that created it."),
    WIZ_LINE(98, "What is the name of the document to be converted to plain-text?"),
    WIZ_FILE_FIELD(110, IDC_WIZ_FILETOENCODE),
    WIZ_BUTTONS("Next >"),
};

// Last step of the encoding branch. The shared text comes between this step's own lines in the
// table, but position on the screen depends only on the y values. As STATIC controls take no Tab
// stop, that order does not disturb the keyboard path either.
static const ResControl kWizDestinationControls[] = {
    WIZ_LINE(8, "The last step in creating a plain-text file is to select the name and location of"),
    WIZ_LINE(16, "the newly created plain-text file."),
    WIZ_DESTINATION_TEXT,
    WIZ_LINE(66, "What is the name of the newly created plain-text file?"),
    WIZ_FILE_FIELD(78, IDC_WIZ_DESTFILE),
    WIZ_BUTTONS("Finish"),
};

// The four list entries are written out because WIZ_LINE fixes x at 10. They are indented to 20
// and made 10 units narrower, so 20 + 248 = 268 keeps the same right edge as the other lines.
static const ResControl kWizDecodeSourceControls[] = {
    WIZ_LINE(8, "The first step in decoding a plain-text file is to select the name and location of"),
    WIZ_LINE(16, "the first encoded segment.  If there is only one encoded segment, select"),
    WIZ_LINE(24, "that segment."),
    WIZ_LINE(40, "The conversion wizard will analyze the segment you select to determine:"),
    {"STATIC", "a) the names of other segments (if any).", -1, kWizText, 20, 52, 248, 8},
    {"STATIC", "b) the method of encoding that was used to create the segment.", -1, kWizText, 20, 60, 248, 8},
    {"STATIC", "c) the most suitable method of decoding the encoded segment.", -1, kWizText, 20, 68, 248, 8},
    {"STATIC", "d) the proper name of the decoded and assembled file (if available).", -1, kWizText, 20, 76, 248, 8},
    WIZ_LINE(94, "What is the name of the first (or only) segment of the encoded plain-text file?"),
    WIZ_FILE_FIELD(106, IDC_WIZ_DECODEFILE),
    WIZ_BUTTONS("Next >"),
};

// Last step of the decoding branch, laid out like the encoding one and using the same field id
// IDC_WIZ_DESTFILE. The field may hold the name of a plain-text file or of a restored file, so
// code that reads it has to know which branch it is in.
static const ResControl kWizDecodeDestinationControls[] = {
    WIZ_LINE(8, "The last step in decoding a plain-text file is to select the name and location of"),
    WIZ_LINE(16, "the restored binary (machine readable) file."),
    WIZ_DESTINATION_TEXT,
    WIZ_LINE(66, "What do you want to name of the restored binary (machine readable) file?"),
    WIZ_FILE_FIELD(78, IDC_WIZ_DESTFILE),
    WIZ_BUTTONS("Finish"),
};

#undef WIZ_LINE
#undef WIZ_BUTTONS
#undef WIZ_FILE_FIELD
#undef WIZ_DESTINATION_TEXT

// Registers the eight wizard steps, all with the same frame, title and font. A control added to a
// step must fit into 275 x 213, and above the button row at y 192, since enlarging the frame for
// one step alone would shift its buttons.
static void RegisterWizardDialogs() {
    // One size for every step, the method step too: centred alike, their button rows stand in one
    // place as the user goes from step to step.
    const ResDialog step = {kDialogStyle, 10, 10, 275, 213, "Conversion Wizard", 8, "MS Sans Serif"};
    // The pairing of dialog id and control table is made only in these calls. Their order is not
    // the order in which the user meets the steps: by its own text, choosing the file to encode
    // comes first and choosing the method after it.
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_ENCODEORDECODE), step, kWizEncodeOrDecodeControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_METHOD), step, kWizMethodControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_MIMEOPTIONS), step, kWizMimeOptionsControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_SEGMENTATION), step, kWizSegmentationControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_FILETOENCODE), step, kWizFileToEncodeControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_DESTINATION), step, kWizDestinationControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_DECODESOURCE), step, kWizDecodeSourceControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_WIZ_DECODEDESTINATION), step, kWizDecodeDestinationControls);
}

// The message texts, identified by their number and not by their place in the table, so the gaps
// in the numbering do no harm. The line breaks are set by hand to shape the message box. Texts
// that end in a colon and a line break are worded so that a name, such as that of the file
// concerned, can follow directly. The numbers are referred to elsewhere, for example 23019 and
// 23023 in shell/launch.h, so do not renumber.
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
    {23022,
     "The BTOA/FENX Binary -> ASCII conversion\nmethod cannot create segmented output.  If\nyou need to segment "
     "the output, you may use\nthe \"Split File\" command."},
    {23023,
     "To use the Quick Find feature of Ovarine,\nyou must select a file that conforms to the\nnaming standard "
     "naming standard of the UNIX\nimplementation of "},
    {23025, "There is no help available\nfor this unimplemented feature."},
};
// Total size divided by the size of one row, at present 20, so the count follows the table when a
// message is added or removed.
const size_t kShellStringCount = sizeof kShellStrings / sizeof kShellStrings[0];

// The class icon: a page of binary digits beside an envelope, on the picture's silver.
static const char *const kIconRows[32] = {
    "................................", "..0000000000000.................", "..0FFFFFFFFFF0F0................",
    "..0F444F4F44F0FF0...............", "..0F4F4F4F4FF00000..............", "..0F444F4F44FFFFF0..............",
    "..0FFFFFFFFFFFFFF0..............", "..0F4F44F444F4F4F0..............", "..0F4F4FF4F4F4F4F0..............",
    "..0F4F44F444F4F4F0..............", "..0FFFFFFFFFFFFFF0..............", "..0F44F4F44F444FF0....99........",
    "..0F4FF4F4FF4F4FF0....9999......", "..0F44F4F44F444FF099999999999...", "..0FFFFFFFFFFFFFF099999999999...",
    "..0F4F444F4F44FFF0....9999......", "..0F4F4F4F4F4FFFF0....99........", "..0FFFFFFFFFFFFFF0..............",
    "..0000000000000000..............", "................................", "..............000000000000000000",
    "..............0BB3BBBBBBBBB3BB90", "..............0BBB3BBBBBBB3BBB90", "..............0BBBB3BBBBB3BBBBB0",
    "..............0BBBBB3BBB3BBBBBB0", "..............0BBBBBB3B3BBBBBBB0", "..............0BBBBBBB3BBBBBBBB0",
    "..............0BFFFFFFFFFFFFFFB0", "..............0BF0000000000FFFB0", "..............0BF000000FFFFFFFB0",
    "..............0BFFFFFFFFFFFFFFB0", "..............000000000000000000",
};

// The help cursor: the arrow with a question mark beside it; the hot spot is the arrow's tip.
static const char *const kHelpCursorRows[32] = {
    "0...............................", "00..............................", "0F0.............................",
    "0FF0............................", "0FFF0...........000000..........", "0FFFF0.........00FFFF00.........",
    "0FFFFF0.......00FF00FF00........", "0FFFFFF0......0FF0..0FF0........", "0FFFFFFF0.....0000..0FF0........",
    "0FFFFFFFF0.........0FF00........", "0FFFFF00000.......0FF00.........", "0FF0FF0..........0FF00..........",
    "0F00FF0..........0FF0...........", "00..0FF0.........0000...........", "0...0FF0.........0FF0...........",
    ".....0FF0........0FF0...........", ".....0FF0........0000...........", "......00........................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

// Hands the tables of this file to the Win16 layer under the names and ids by which they are later
// requested. It has to run before the first menu, dialog, message, icon or cursor is asked for.
// The control tables and pixel rows have static storage, so pointers to them stay valid for the
// whole run.
void RegisterShellResources() {
    for (size_t i = 0; i < kShellStringCount; ++i) ResAddString(kShellStrings[i].id, kShellStrings[i].text);
    // The menu is a flat list in which each MF_POPUP row opens a level and the matching MF_END row
    // closes it, so a missing MF_END would pull the following menus into the one before. The
    // MF_CHECKED marks are only a starting state; ResetCheckMarks replaces them with marks taken
    // from the options.
    ResAddMenu("MAINMENU", kMainMenu);
    // Accelerators send the same command ids as the menu items, so one handler serves both. The
    // two rows without FVIRTKEY match control characters: a letter's code minus 64, so U (85)
    // gives 21 and N (78) gives 14.
    ResAddAccelerators(MAKEINTRESOURCE(IDA_MAIN), kAccelerators);
    // A frame lists style, x, y, width, height, title, point size and font. The frame is kept
    // apart from its control table, so a control that moves further down or right needs the size
    // here raised as well. In this dialog the buttons end at 56 + 14 = 70 of 75.
    ResAddDialog(MAKEINTRESOURCE(IDD_USERDEFINED), {kDialogStyle, 20, 20, 194, 75, "Ovarine", 8, "MS Sans Serif"},
                 kUserDefinedControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_SUBJECT), {kDialogStyle, 20, 20, 194, 83, "Ovarine", 8, "MS Sans Serif"},
                 kSubjectControls);
    // Five units higher than the subject dialog, because the button row starts at 72 instead of 64
    // and ends at 86.
    ResAddDialog(MAKEINTRESOURCE(IDD_CONTENT), {kDialogStyle, 20, 20, 194, 88, "Ovarine", 8, "MS Sans Serif"},
                 kContentControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_DROP), {kDialogStyle, 20, 20, 194, 105, "Ovarine", 8, "MS Sans Serif"},
                 kDropControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_FILTER), {kDialogStyle, 5, 18, 209, 225, "Ovarine", 8, "MS Sans Serif"},
                 kFilterControls);
    ResAddDialog(MAKEINTRESOURCE(IDD_INSTALL),
                 {kDialogStyle, 20, 20, 280, 148, "Ovarine Installation", 8, "MS Sans Serif"}, kInstallControls);
    // The same frame as the subject dialog, since field and buttons stand at the same heights in
    // both.
    ResAddDialog(MAKEINTRESOURCE(IDD_INFORMATION), {kDialogStyle, 20, 20, 194, 83, "Ovarine", 8, "MS Sans Serif"},
                 kInformationControls);
    // Width and height must agree with the picture: 32 strings of 32 characters, one character for
    // each pixel. A row that is too short would be read past its end.
    ResAddIcon(MAKEINTRESOURCE(IDI_OVARINE), {32, 32, kIconRows, nullptr, 0, 0});
    // The last two numbers are the hot spot, column 0 and row 0, where the tip of the arrow is
    // drawn. If the arrow moves within the picture, they must move with it, or clicks will land
    // beside the tip.
    ResAddCursor(MAKEINTRESOURCE(IDC_HELPCURSOR), {32, 32, kHelpCursorRows, nullptr, 0, 0});
    // Registered under a text name, as the main menu is, and not under a number, so it has to be
    // requested by exactly this string. The dimensions come from the same header as the rows.
    ResAddBitmap("SPLASH16", {SPLASH_WIDTH, SPLASH_HEIGHT, kSplashRows, nullptr, 0, 0});
    RegisterWizardDialogs();
}
