// The limits of the shell.  (Not "limits.h": this folder is on the include path, and the C
// library's header of that name would be this one.)  The command line's limit is the frame's,
// shared with the modules that read it.
#pragma once

#include "frame/limits.h"  // COMMAND_LINE_MAX, LINE_PIECE

enum {
    // A path or a name as the shell keeps it, terminator included.
    PATH_ROOM = 256,
    // A message of the string table with the text appended to it.
    MESSAGE_ROOM = 256,
    // The folder typed into the installer's dialog.
    INSTALL_FOLDER_ROOM = 127,
    // Menu extensions: the slots of the File menu (commands IDM_EXTENSION on), a menu text and a
    // script's name as a slot keeps them, and a script's command template.
    MAX_EXTENSIONS = 32,
    MENU_TEXT_ROOM = 30,
    SCRIPT_NAME_ROOM = 254,
    TEMPLATE_ROOM = 1024,
    // The filter editor's fields as it reads them, terminator included.  The description goes to
    // the segment filter in a line of its own after "-d ", and a line holds 126 characters.  A
    // filter file line holds 126 characters, and its buffer has room for the line end too.
    DESCRIPTION_ROOM = LINE_PIECE - 3 + 1,
    FIELD_ROOM = 60,
    FILE_LINE_CHARS = 126,
    FILE_LINE_ROOM = 128,
    // Split and join: a base is a path; a segment name has room for any number after it.
    BASE_NAME = PATH_ROOM,
    SEGMENT_NAME = BASE_NAME + 24,
    // The wizard's answers that name files.
    WIZARD_PATH_ROOM = 512,
    // The ship encoder names its parts part0001 to part9999.
    SHIP_PARTS_MAX = 9999,
};
