// Resources as data.  A program provides its menus, dialog templates, strings, accelerator
// tables, bitmaps, icons and cursors as C++ tables and registers them once at start-up; then
// LoadString, LoadMenu, DialogBox, LoadAccelerators, LoadBitmap, LoadIcon and LoadCursor find
// them by name, exactly as they would find the resources compiled into a Windows program.
//
// A name is MAKEINTRESOURCE(number) or a text ("MAINMENU", compared ignoring case).  The
// instance handle passed to the loaders is not looked at: a program has one resource set.
// Registration copies the tables, so they may be temporaries.  Registering a name again
// replaces the earlier entry.
//
// In the resource file of the program:
//
//   static const ResMenuItem kMainMenu[] = {
//       {MF_POPUP, 0, "&File"},
//           {0, 1, "&UUEncode File..."},
//           {MF_SEPARATOR, 0, nullptr},
//           {0, 11, "E&xit"},
//       {MF_END, 0, nullptr},                       // closes the innermost popup
//   };
//   static const ResControl kSizeControls[] = {
//       {"STATIC", "Segment Size:", -1, SS_LEFT, 8, 34, 48, 8},
//       {"EDIT", "", 1101, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 64, 32, 40, 12},
//       {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 56, 50, 14},
//   };
//   static const ResAccel kKeys[] = {{FVIRTKEY, VK_F1, 29}, {FVIRTKEY | FCONTROL, VK_F2, 12}, {0, 21, 25}};
//   static const char *const kCursorRows[] = {"1......", "11.....", ...};   // '.' transparent
//
//   WIN16_RESOURCES {
//       ResAddString(23001, "Install Error!  ...");
//       ResAddMenu("MAINMENU", kMainMenu);
//       ResAddDialog(MAKEINTRESOURCE(1100), {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
//                                            0, 0, 194, 75, "Ovarine", 8, "MS Sans Serif"}, kSizeControls);
//       ResAddAccelerators(MAKEINTRESOURCE(7000), kKeys);
//       ResAddCursor(MAKEINTRESOURCE(6000), {32, 32, kCursorRows, nullptr, 0, 0});
//   }
//
// WIN16_RESOURCES runs its body during static initialisation, so the file must be linked into
// the program itself (its own sources, or an OBJECT library), not only into a static library
// where an unreferenced object file is dropped.  A program that prefers explicit calls may
// call the ResAdd functions itself before it loads anything.
#pragma once

#include "win16/windows.h"

#include <cstddef>

// Menu template: entries in order.  MF_POPUP opens a popup whose entries follow up to its
// MF_END entry; MF_SEPARATOR is a separator line; MF_CHECKED and MF_GRAYED set the first state.
// `\t` in a text separates the shortcut text, `&` marks the mnemonic.
struct ResMenuItem {
    UINT flags;
    UINT id;
    LPCSTR text;
};

// One control of a dialog template, in dialog units.  cls: "BUTTON", "EDIT", "STATIC",
// "LISTBOX" or "COMBOBOX"; style: the control styles (BS_*, ES_*, SS_*, LBS_*, CBS_*, WS_*).
// WS_VISIBLE and WS_CHILD are implied; WS_DISABLED starts the control disabled.  id -1 for
// statics that are never addressed.  A combo box's cy is the height with its list dropped down.
struct ResControl {
    LPCSTR cls;
    LPCSTR text;
    int id;
    DWORD style;
    int x, y, cx, cy;
};

// Dialog template head, in dialog units: x and y are relative to the owner's client area
// (DS_ABSALIGN: to the screen).  The font's base units convert dialog units to pixels: one
// horizontal unit is a quarter of the average character width, one vertical unit an eighth of
// the character height.
struct ResDialog {
    DWORD style;
    int x, y, cx, cy;
    LPCSTR caption;
    int pointSize;
    LPCSTR font;
};

// Accelerator: fVirt holds FVIRTKEY (key is a VK_ code, matched on WM_KEYDOWN with exactly the
// FSHIFT/FCONTROL/FALT modifiers given) or not (key is a character code, matched on WM_CHAR, as
// 21 for Ctrl+U).  cmd reaches the window as WM_COMMAND with HIWORD(lParam) 1.
struct ResAccel {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// A picture of up to 16 colours: `height` rows of `width` characters, top row first.  A hex
// digit is an index into `palette` (16 colours; NULL: the standard 16-colour palette — 0 black,
// 1 dark red, 2 dark green, 3 dark yellow, 4 dark blue, 5 dark magenta, 6 dark cyan, 7 light grey,
// 8 dark grey, 9 red, A green, B yellow, C blue, D magenta, E cyan, F white); '.' or ' ' is
// transparent (icons and cursors; white in a bitmap).  hotX, hotY: a cursor's hot spot.
struct ResImage {
    int width, height;
    const char *const *rows;
    const COLORREF *palette;
    int hotX, hotY;
};

void ResAddString(UINT id, LPCSTR text);
void ResAddMenu(LPCSTR name, const ResMenuItem *items, size_t count);
void ResAddDialog(LPCSTR name, const ResDialog &head, const ResControl *controls, size_t count);
void ResAddAccelerators(LPCSTR name, const ResAccel *items, size_t count);
void ResAddBitmap(LPCSTR name, const ResImage &image);
void ResAddIcon(LPCSTR name, const ResImage &image);
void ResAddCursor(LPCSTR name, const ResImage &image);

template <size_t N>
void ResAddMenu(LPCSTR name, const ResMenuItem (&items)[N]) {
    ResAddMenu(name, items, N);
}
template <size_t N>
void ResAddDialog(LPCSTR name, const ResDialog &head, const ResControl (&controls)[N]) {
    ResAddDialog(name, head, controls, N);
}
template <size_t N>
void ResAddAccelerators(LPCSTR name, const ResAccel (&items)[N]) {
    ResAddAccelerators(name, items, N);
}

#define WIN16_RESOURCES_CAT2(a, b) a##b
#define WIN16_RESOURCES_CAT(a, b) WIN16_RESOURCES_CAT2(a, b)
#define WIN16_RESOURCES                                                                       \
    static void WIN16_RESOURCES_CAT(win16_resources_, __LINE__)();                            \
    [[maybe_unused]] static const bool WIN16_RESOURCES_CAT(win16_resources_done_, __LINE__) = \
        (WIN16_RESOURCES_CAT(win16_resources_, __LINE__)(), true);                            \
    static void WIN16_RESOURCES_CAT(win16_resources_, __LINE__)()
