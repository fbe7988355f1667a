// Installer mode: the program started as install.exe asks for a folder, moves the distribution
// into it, offers a Program Manager group, writes the first options file and quits.
#include "shell.h"

#include "dos/dos.h"
#include "frame/helpers.h"
#include "frame/modtable.h"
#include "win16/ddeml.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

// The conversation with the Program Manager.
DWORD idInst = 0;
PFNCALLBACK fnDdeCallBack = nullptr;
HSZ hszService = nullptr, hszTopic = nullptr, hszItem = nullptr;
HCONV hConv = nullptr;
HDDEDATA hData = nullptr;

struct DistributionFile {
    const char *from;
    const char *to;
};

// After the programs of the module table, in the order they are moved; the shell itself goes
// last, so a failure leaves the installer.
static const DistributionFile kDistribution[] = {
    {"ovarine.hl_", "ovarine.hlp"},   {"cuthere.fl_", "cuthere.flt"},   {"cutlines.fl_", "cutlines.flt"},
    {"dashes.fl_", "dashes.flt"},     {"equals.fl_", "equals.flt"},     {"forward.fl_", "forward.flt"},
    {"listfoot.fl_", "listfoot.flt"}, {"mailbody.fl_", "mailbody.flt"}, {"mimeuu.fl_", "mimeuu.flt"},
    {"sections.fl_", "sections.flt"}, {"sigdash.fl_", "sigdash.flt"},   {"textpara.fl_", "textpara.flt"},
    {"ovarine.txt", "ovarine.txt"},   {"readme.txt", "readme.txt"},     {"install.exe", "ovarine.exe"},
};

// The platform's console host, which every module runs in: moved with the programs, before the
// shell itself.
static const DistributionFile kPlatformFiles[] = {{"ovcon.ex_", "ovcon.exe"}};

enum { DISTRIBUTION_MOVES = MODULE_COUNT + std::size(kDistribution) + std::size(kPlatformFiles) };

// The distribution's names of the module table's programs: "ozt.exe" is carried as "ozt.ex_".
static char szPackedPrograms[MODULE_COUNT][16];

// Every move in its order: the programs, the system's other files, the platform's files, then
// the shell itself (the system's last).
static void DistributionMoves(DistributionFile (&moves)[DISTRIBUTION_MOVES]) {
    int n = 0;
    for (int i = 0; i < MODULE_COUNT; ++i) {
        char *szPacked = szPackedPrograms[i];
        snprintf(szPacked, sizeof szPackedPrograms[i], "%s", module_table[i].program);
        szPacked[strlen(szPacked) - 1] = '_';
        moves[n++] = {szPacked, module_table[i].program};
    }
    for (size_t i = 0; i + 1 < std::size(kDistribution); ++i) moves[n++] = kDistribution[i];
    for (const DistributionFile &f : kPlatformFiles) moves[n++] = f;
    moves[n++] = kDistribution[std::size(kDistribution) - 1];
}

bool IsInstaller(const char *szPath) {
    return strstr(szPath, "INSTALL.EXE") || strstr(szPath, "install.exe") || strstr(szPath, "Install.exe");
}

BOOL CALLBACK INSTALLDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SHOWWINDOW: CenterDialog(hDlg); return TRUE;
    case WM_INITDIALOG: SetDlgItemText(hDlg, IDC_INSTALL_PATH, "C:\\OVARINE"); return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            GetDlgItemText(hDlg, IDC_INSTALL_PATH, gszBuffer, INSTALL_FOLDER_ROOM);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

int16_t frmove(const char *szFrom, const char *szTo, HWND hWnd) {
    FILE *in = dos_fopen_file(szFrom, "rb");
    if (!in) {
        ResMessageBox(hWnd, IDS_INSTALL_SOURCE, szFrom);
        return -1;
    }
    // Written unnamed, the copy replaces an older target only when whole; a target that cannot
    // be opened for writing (read-only) is replaced as well, so it is never deleted first.
    FILE *out = dos_output_open(szTo, "wb");
    if (!out) {
        ResMessageBox(hWnd, IDS_INSTALL_DEST, szTo);
        fclose(in);
        return -1;
    }
    int copied = CopyStream(in, out);
    if (copied == COPY_WRITE_FAILED) {
        ResMessageBox(hWnd, IDS_INSTALL_FULL, "");
        return -1;
    }
    if (copied == COPY_READ_FAILED) {
        ResMessageBox(hWnd, IDS_INSTALL_SOURCE, szFrom);
        return -1;
    }
    dos_copy_mode(szFrom, szTo);  // a moved program stays runnable
    dos_remove(szFrom);
    return 0;
}

HDDEDATA CALLBACK DDECALLBACKPROC(UINT uType, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    if (uType == XTYP_DISCONNECT)
        MessageBox(nullptr, "The server forced a premature disconnection!", szAppName, MB_ICONEXCLAMATION);
    return nullptr;
}

// The group and its item, through the Program Manager's execute commands.
static void CreateProgramGroup(HWND hWnd, const char *szItemCommand) {
    idInst = 0;
    fnDdeCallBack = MakeProcInstance(DDECALLBACKPROC, ghInstance);
    if (DdeInitialize(&idInst, fnDdeCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        MessageBox(hWnd,
                   "The program manager group for Ovarine\ncannot be created due to an unexpected\nerror.  You will be "
                   "required to create\nit manually.",
                   szAppName, MB_ICONEXCLAMATION);
        FreeProcInstance(fnDdeCallBack);
        return;
    }
    hszService = DdeCreateStringHandle(idInst, "PROGMAN", CP_WINANSI);
    hszTopic = DdeCreateStringHandle(idInst, "PROGMAN", CP_WINANSI);
    hszItem = DdeCreateStringHandle(idInst, "", CP_WINANSI);
    hConv = DdeConnect(idInst, hszService, hszTopic, nullptr);
    if (!hConv) {
        MessageBox(hWnd, "There was an error while\nattempting to create the\nOvarine program group.", szAppName,
                   MB_ICONEXCLAMATION);
    } else {
        const char *szCommands[2] = {"[CreateGroup(Ovarine)]", szItemCommand};
        for (const char *szCommand : szCommands) {
            hData = DdeCreateDataHandle(idInst, reinterpret_cast<const BYTE *>(szCommand),
                                        static_cast<DWORD>(strlen(szCommand) + 1), 0, hszItem, CF_TEXT, 0);
            if (hData)
                DdeClientTransaction(reinterpret_cast<const BYTE *>(hData), 0xFFFFFFFF, hConv, nullptr, 0, XTYP_EXECUTE,
                                     1000, nullptr);
        }
        DdeDisconnect(hConv);
    }
    DdeFreeStringHandle(idInst, hszService);
    DdeFreeStringHandle(idInst, hszTopic);
    DdeFreeStringHandle(idInst, hszItem);
    FreeProcInstance(fnDdeCallBack);
    DdeUninitialize(idInst);
    hConv = nullptr;
    hData = nullptr;
}

// A folder the installer can put a program group's item on: a drive letter, a colon and a
// backslash first, so the module folder in the options file holds from any current folder.
static bool IsFullFolder(const char *szFolder) {
    return isalpha(static_cast<unsigned char>(szFolder[0])) && szFolder[1] == ':' && szFolder[2] == '\\';
}

// A folder whose name holds a blank cannot travel in command lines or in the options file: the
// existing folder is named by its short alias instead (C:\MY PROGS\ becomes C:\MYPROG~1\).
static void ShortFolderName(char *szFolder, size_t room) {
    if (!strpbrk(szFolder, " \t")) return;
    std::string host;
    char szShort[DOS_MAX_PATH];
    if (!dos_to_host(szFolder, host) || !host_to_dos(host.c_str(), szShort, sizeof szShort)) return;
    size_t n = strlen(szShort);
    if (n + 2 > room) return;
    if (n == 0 || szShort[n - 1] != '\\') snprintf(szShort + n, sizeof szShort - n, "\\");
    snprintf(szFolder, room, "%s", szShort);
}

void RunInstaller(HWND hWnd) {
    char szSource[256], szTarget[256], szItemCommand[256];

    // The folder the installer was started from, with its trailing backslash.
    snprintf(szSource, sizeof szSource, "%s", szModuleName);
    AnsiUpper(szSource);
    char *pCut = strrchr(szSource, '\\');
    if (pCut) pCut[1] = '\0';

    for (;;) {
        ResetPositionalStructures(hWnd);
        DLGPROC lpProc = MakeProcInstance(INSTALLDLGPROC, ghInstance);
        int iResult = DialogBox(ghInstance, MAKEINTRESOURCE(IDD_INSTALL), hWnd, lpProc);
        FreeProcInstance(lpProc);
        if (iResult != 1) {
            DestroyWindow(hWnd);
            return;
        }
        snprintf(szTarget, sizeof szTarget, "%.126s\\", gszBuffer);
        strrpl(szTarget, "\\\\", "\\", -1);
        AnsiUpper(szTarget);
        if (!IsFullFolder(szTarget)) {
            MessageBox(hWnd,
                       "Please type the full name of the\nfolder, beginning with its drive,\nsuch as C:\\OVARINE.",
                       szAppName, MB_ICONEXCLAMATION);
            continue;
        }
        // The Program Manager's item command splits its arguments there.
        if (strpbrk(szTarget, ",)")) {
            MessageBox(hWnd,
                       "The folder name cannot hold a comma\nor a closing parenthesis.  Please\nchoose another folder.",
                       szAppName, MB_ICONEXCLAMATION);
            continue;
        }
        // The same folder under another spelling ("C:\DIST\.", another drive on it) counts too:
        // ovarine.txt moved onto itself would be emptied and then deleted.
        if (strcmp(szSource, szTarget) == 0 || dos_same_file(szSource, szTarget) == 1) {
            MessageBox(hWnd, "Ovarine cannot be installed in\nthe same directory as the\ninstallation program.",
                       szAppName, MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }

    char szFolder[256];
    snprintf(szFolder, sizeof szFolder, "%s", szTarget);
    check_path(szFolder);
    ShortFolderName(szTarget, sizeof szTarget);
    snprintf(gszBuffer, sizeof gszBuffer, "%s", szTarget);
    snprintf(gszServerPath, sizeof gszServerPath, "%s", szTarget);
    snprintf(szItemCommand, sizeof szItemCommand, "[AddItem(%.200s\\OVARINE.EXE,Ovarine)]", szTarget);
    strrpl(szItemCommand, "\\\\", "\\", -1);

    DistributionFile moves[DISTRIBUTION_MOVES];
    DistributionMoves(moves);
    for (const DistributionFile &move : moves) {
        char szFrom[256], szTo[256];
        snprintf(szFrom, sizeof szFrom, "%s%s", szSource, move.from);
        snprintf(szTo, sizeof szTo, "%s%s", szTarget, move.to);
        if (frmove(szFrom, szTo, hWnd) != 0) {
            MessageBox(
                hWnd,
                "The installation cannot continue.\nPlease remove all installed files\nin the destination folder, "
                "correct\nthe problem, and try again.\nIf the problem persists, please\ncontact your supplier.",
                szAppName, MB_ICONEXCLAMATION);
            DestroyWindow(hWnd);
            return;
        }
    }

    if (MessageBox(hWnd, "Do you want to create a\nprogram group for\nOvarine?", szAppName,
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
        CreateProgramGroup(hWnd, szItemCommand);

    char szOptions[PATH_ROOM];
    OptionsFilePath(szOptions);
    SaveOptions(hWnd, szOptions);
    MessageBox(hWnd, "The Ovarine installation is\ncomplete!  You may now use\nOvarine.", szAppName,
               MB_ICONEXCLAMATION);
    // Its WM_DESTROY posts the quit message.
    DestroyWindow(hWnd);
}
