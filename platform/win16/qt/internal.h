// Shared state of the Qt back end.  Only the back end's own files include this.
#pragma once

#include "hooks.h"

#include "win16/commdlg.h"
#include "win16/resources.h"
#include "win16/windows.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenuBar;
class QMenu;
class QAction;
class QPainter;
class QEventLoop;
class QDialog;

struct Win16Menu {
    struct Item {
        UINT flags = 0;  // MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_POPUP
        UINT id = 0;
        std::string text;
        HMENU popup = nullptr;
        QPointer<QAction> action;
    };
    std::vector<Item> items;
    bool bar = false;
};

struct Win16Window {
    enum Type { Top, Dialog, Control, Desktop } type = Top;
    int number = 0;  // 16-bit window number (LOWORD(lParam) of WM_COMMAND)
    bool alive = true;
    std::string cls;
    DWORD style = 0;
    int id = 0;
    HWND parent = nullptr;
    WNDPROC proc = nullptr;
    DLGPROC dlgproc = nullptr;
    HCURSOR cursor = nullptr;
    QColor background = Qt::white;
    QPointer<QWidget> widget;  // the frame (top level) or the control
    QPointer<QWidget> client;  // where a top-level window paints
    HMENU menu = nullptr;
    QPointer<QMenuBar> menubar;
    bool accept_files = false;
    // dialogs
    std::string templ;
    bool ended = false;
    int result = 0;
    QEventLoop *loop = nullptr;
    std::vector<HWND> children;
    // combo/list boxes hold their entries in the Qt widget
};

struct Win16Gdi {
    enum Kind { Bitmap, Brush, Pen, Font } kind = Brush;
    bool stock = false;
    QImage image;
    QColor color;
    int penStyle = PS_SOLID;
    int width = 1;
};

struct Win16Dc {
    HWND hwnd = nullptr;
    QPainter *painter = nullptr;
    bool own_painter = false;
    QImage *target = nullptr;  // memory DC: the selected bitmap's image
    HBITMAP bitmap = nullptr;
    HGDIOBJ pen = nullptr, brush = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkmode = OPAQUE;
    QPoint pos;
    QFont font;
};

struct Win16Cursor {
    QCursor cursor;
    QImage image;  // icons
    bool system = false;
};

struct Win16Accel {
    std::vector<ResAccel> keys;
};

struct Win16Global {
    std::vector<char> bytes;
    int locks = 0;
    bool clipboard = false;
};

struct Win16Instance {
    int dummy = 0;
};

namespace win16qt {

// ---- windows.cpp ----
HWND new_window(Win16Window::Type type);
HWND window_of(QWidget *w);  // the HWND a widget belongs to, NULL when none
HWND by_number(int number);
void forget_window(HWND h);
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void post(HWND h, UINT msg, WPARAM wp, LPARAM lp, Qt::KeyboardModifiers mods = {}, int ch = 0);
// Runs queued messages and Qt events until *done becomes true (modal loops).
void modal_loop(const bool *done);
void ensure_app();
QWidget *owner_widget(HWND owner);
void rebuild_menubar(HWND h);
void update_action(Win16Menu::Item &item);
int vk_from_qt(int key);
int qt_from_vk(int vk);
void reset_windows();
void set_key_mods(Qt::KeyboardModifiers mods);

// ---- resources.cpp ----
struct MenuTemplate {
    std::vector<ResMenuItem> items;
    std::vector<std::string> texts;
};
struct DialogTemplate {
    ResDialog head{};
    std::string caption, font;
    std::vector<ResControl> controls;
    std::vector<std::string> cls, texts;
};
const MenuTemplate *find_menu(LPCSTR name);
const DialogTemplate *find_dialog(LPCSTR name);
const std::vector<ResAccel> *find_accel(LPCSTR name);
const ResImage *find_image(int kind, LPCSTR name);  // 0 bitmap, 1 icon, 2 cursor
std::string res_name(LPCSTR name);                  // "1100" or the text
QImage image_from(const ResImage &img, bool transparent);

// ---- text ----
QString from_ansi(const char *s, int n = -1);
std::string to_ansi(const QString &s);
void copy_out(const std::string &s, char *buf, int size);

// ---- gdi.cpp ----
QFont dc_default_font();
void paint_client(HWND h, QWidget *client);
void apply_cursor(HCURSOR c);
void reset_gdi();

// ---- dialogs.cpp ----
QFont dialog_font(const DialogTemplate &t);
void reset_dialogs();

// ---- help.cpp ----
void reset_help();
// What the help viewer shows: the file as WinHelp named it, the topic, its links.
struct HelpShown {
    QWidget *window;  // null when the viewer is closed
    std::string file;
    long context;
    std::string title;
    bool search;  // the search page is showing
    std::vector<std::pair<long, std::string>> links;
};
HelpShown help_shown();

// ---- misc.cpp ----
extern std::string g_argv0;  // as main() was given it

}  // namespace win16qt

namespace win16qt {
// ---- dialogs.cpp ----
LRESULT dialog_message(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT control_message(HWND h, UINT msg, WPARAM wp, LPARAM lp);
std::string control_text(HWND h);
// ---- winexec.cpp ----
// A console window started by WinExec is still coming up; a window shown now is kept above it.
bool console_opening();
void keep_in_front(QWidget *w);
// ---- misc.cpp ----
// Host path of the running program as it was started (links not followed).
std::string program_file();
void drop_files(HWND h, const std::vector<std::string> &files);
void set_control_text(HWND h, const std::string &text);
}  // namespace win16qt
