// The launch sequence every module command ends in: the command line in szCmdLine, the command
// file, the start under the console host, the counters.
#pragma once

#include <cstdint>

#include "frame/cmdfile.h"
#include "frame/modtable.h"
#include "win16/windows.h"

// The module command line while it is built; then the text given to WinExec.
extern char szCmdLine[COMMAND_LINE_MAX + 1];

// Appends to szCmdLine.  An addition that does not fit whole is left out, false is answered,
// and the next LaunchModule refuses the line (message 23019) instead of starting a cut one.
bool AppendCmdLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A new, empty command line, for a module whose line names no program (the segment filter).
void NewCmdLine();
// A new command line: the module folder, the module's program file and szAfter.
void StartCmd(ModuleName module, const char *szAfter);
// The option words of the menu commands, from the option settings and lSegmentSize.
void AddConfirmAndQuit();
void AddUUEncodeOptions();
void AddSHIPEncodeOptions();
void AddBTOAEncodeOptions();
// The MIME encoder's lines from "-c" to the segment size, the content-type dialog included.
void AddMIMEEncodeOptions(HWND hWnd);
// Quick Find: the inputs of a MIME series (name.01, .02 ...; a whole message *.M; the clipboard
// file) or of a ship series (PART0001, PART0002 ...) appended to szCmdLine.  name is changed.
// False after message 23023 for a name outside the naming.
bool AddMIMEQuickFind(HWND hWnd, char *name, bool bClipboard);
bool AddSHIPQuickFind(HWND hWnd, char *name);
// The BinHex decoder's output name: the path without the extension of its file name (a '.' in
// a folder's name stays); the decoder adds the extension of each file it writes.
void CutExtension(char *path);
// Writes szCmdLine into a new command file and starts the module on it.
void LaunchModule(HWND hWnd, ModuleName module);
// The name after "begin <mode>" in the first 51 lines of the file, into out (PATH_ROOM bytes): 1, else 0.
int GetBeginLine(const char *szPath, char *out);
