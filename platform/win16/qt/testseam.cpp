// The test seam, a library of its own that only tests and fuzz targets link: one hook for every
// dialog, box and file dialog; steps run when the program's message loop is idle; pictures of
// windows; a record of WinExec.  It drives the layer through hooks.h.
#include "internal.h"

#include "win16/boxes.h"
#include "win16/testseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>

#include <cstdio>
#include <cstdlib>

namespace win16qt {

namespace {

// State shared by the hooks that the layer calls and the win16_test functions that a test calls.
// The end of a Run leaves it in place, so problems, openings and launches can still be read until
// the next Run or forget() clears them.
struct Seam {
    win16_test::Run *run = nullptr;
    size_t next_step = 0;
    int closes = 0;
    HWND main = nullptr;
    std::vector<std::string> problems;
    std::vector<win16_test::Opened> seen;
    std::vector<win16_test::Launch> launches;
};

Seam g_seam;

// Leaves g_seam.run alone; the constructor of Run sets it right after.
void reset_all() {
    reset_help();
    reset_windows();
    reset_gdi();
    reset_dialogs();
    g_seam.next_step = 0;
    g_seam.closes = 0;
    g_seam.main = nullptr;
    g_seam.problems.clear();
    g_seam.seen.clear();
    g_seam.launches.clear();
}

// Walks the menu tree with a stack: a level's plain items come first, then its popups from the
// last to the first. If id 5 stands in both the first and the second popup, the second one's item
// is found. The pointer leads into the menu's item vector, so use it before that vector changes.
Win16Menu::Item *item_of(HWND h, UINT id) {
    std::vector<HMENU> todo{GetMenu(h)};
    while (!todo.empty()) {
        HMENU m = todo.back();
        todo.pop_back();
        if (!m) continue;
        for (auto &it : m->items) {
            if (it.popup)
                todo.push_back(it.popup);
            else if (!(it.flags & MF_SEPARATOR) && it.id == id)
                return &it;
        }
    }
    return nullptr;
}

void problem(const std::string &what) {
    g_seam.problems.push_back(what);
    fprintf(stderr, "win16 test seam: %s\n", what.c_str());
}

// The test's hook sees the opening; the record keeps it with the answers filled in.
void opened(win16_test::Opened &o) {
    if (g_seam.run && g_seam.run->hook) g_seam.run->hook(o);
    g_seam.seen.push_back(o);
    g_seam.seen.back().widget = nullptr;  // gone when the dialog is
}

// Takes a snapshot of the dialog and its controls for the hook. Control texts, items and states
// are copies, so a later change in the dialog does not show in them.
win16_test::Opened describe(HWND h) {
    win16_test::Opened o;
    o.kind = win16_test::Kind::Dialog;
    o.hwnd = h;
    o.name = h->templ;
    o.title = h->widget ? to_ansi(h->widget->windowTitle()) : "";
    o.style = h->style;
    o.widget = h->widget.data();
    for (HWND c : h->children) {
        win16_test::Control ct;
        ct.id = c->id;
        ct.cls = c->cls;
        ct.text = control_text(c);
        ct.style = c->style;
        ct.enabled = c->widget && c->widget->isEnabled();
        ct.checked = control_message(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Stays -1 for a control that is neither list nor combo box; Qt also gives -1 for a list
        // or combo box with no current item.
        ct.selected = -1;
        if (auto *l = qobject_cast<QListWidget *>(c->widget.data())) {
            for (int i = 0; i < l->count(); ++i) ct.items.push_back(to_ansi(l->item(i)->text()));
            ct.selected = l->currentRow();
        } else if (auto *b = qobject_cast<QComboBox *>(c->widget.data())) {
            for (int i = 0; i < b->count(); ++i) ct.items.push_back(to_ansi(b->itemText(i)));
            ct.selected = b->currentIndex();
        }
        o.controls.push_back(ct);
    }
    return o;
}

// ---- what the layer asks of the seam (hooks.h) ----

bool widgets() { return g_seam.run->widgets; }

// GetMessage calls this only with an empty queue, so the messages that one step posts are handled
// before the next step runs. With two steps, the first two calls run them, the third posts
// WM_CLOSE to the main window, and a fourth, if the loop still runs, reports a problem and posts
// WM_QUIT.
void idle() {
    Seam &s = g_seam;
    if (s.next_step < s.run->steps.size()) {
        // The index moves on before the step runs, so a step that itself reaches GetMessage goes
        // on with the next step instead of starting itself again.
        auto step = s.run->steps[s.next_step++];
        if (step) step();
        return;
    }
    if (s.closes == 0 && IsWindow(s.main)) {
        ++s.closes;
        PostMessage(s.main, WM_CLOSE, 0, 0);
        return;
    }
    problem(IsWindow(s.main) ? "program still running after WM_CLOSE; quit posted"
                             : "message loop idle with no window; quit posted");
    PostQuitMessage(0);
}

// The first top-level window becomes the main one and stays so until it is destroyed; windows
// opened meanwhile do not replace it.
void top_window(HWND h) {
    if (!g_seam.main || !IsWindow(g_seam.main)) g_seam.main = h;
}

void dialog(HWND h) {
    // Lets Qt deliver pending layout and paint events, so that the hook meets a finished dialog.
    QCoreApplication::processEvents();
    win16_test::Opened o = describe(h);
    opened(o);
    if (IsWindow(h) && !h->ended) {
        problem("dialog " + o.name + " \"" + o.title + "\" left open; cancelled");
        // Cancel first goes through the dialog's own command handling, so that its cleanup runs;
        // EndDialog follows only if that leaves the dialog open. Either way a test that forgets to
        // answer cannot hang in the modal loop.
        send(h, WM_COMMAND, IDCANCEL, 0);
        if (IsWindow(h) && !h->ended) EndDialog(h, IDCANCEL);
    }
}

int box(HWND owner, const char *text, const char *caption, UINT style, QWidget *shown) {
    if (shown) QCoreApplication::processEvents();
    win16_test::Opened o;
    o.kind = win16_test::Kind::Box;
    o.hwnd = owner;
    o.title = caption ? caption : "";
    o.text = text ? text : "";
    o.style = style;
    o.widget = shown;
    opened(o);
    return o.answer;
}

// An empty name cancels. The count of tries ends a dialog whose caller keeps asking again because
// it refuses the hook's answer.
std::string file(const FileAsk &ask) {
    if (ask.tries == 20) {
        problem("file dialog \"" + ask.title + "\" refused the same answer 20 times; cancelled");
        return "";
    }
    if (ask.shown) QCoreApplication::processEvents();
    win16_test::Opened o;
    o.kind = ask.save ? win16_test::Kind::SaveFile : win16_test::Kind::OpenFile;
    o.hwnd = ask.owner;
    o.title = ask.title;
    o.style = ask.flags;
    o.filters = ask.filters;
    o.filter_index = ask.filter_index;
    o.initial = ask.initial;
    o.widget = ask.shown;
    opened(o);
    return o.file;
}

bool starts_programs() { return g_seam.run->run_programs; }

void launched(const std::string &cmdline, UINT show, UINT result) {
    g_seam.launches.push_back({cmdline, show, result});
}

// Filled by position: the order must match the fields of Hooks.
const Hooks kHooks = {widgets, idle, top_window, dialog, box, file, starts_programs, launched};

// The environment variable wins over the folder set at build time; without either, pictures go to
// "screens" under the current folder.
std::string screens_dir() {
    const char *e = getenv("OVARINE_SCREENS");
    if (e && *e) return e;
#ifdef OVARINE_SCREENS_DIR
    return OVARINE_SCREENS_DIR;
#else
    return "screens";
#endif
}

}  // namespace

}  // namespace win16qt

using namespace win16qt;

namespace win16_test {

// The old state goes before the hooks are set. A new Run takes the seam over from one that is
// still alive, and the check in the destructor then keeps the older one from removing the newer
// one's hooks.
Run::Run() {
    ensure_app();
    reset_all();
    g_seam.run = this;
    g_hooks = &kHooks;
}

Run::~Run() {
    if (g_seam.run == this) {
        g_seam.run = nullptr;
        g_hooks = nullptr;
    }
    QCoreApplication::processEvents();
}

// WinMain gets a writable buffer of its own; a command line over 1023 characters is cut.
int Run::winmain(const char *cmdline, int nCmdShow) {
    static char buf[1024];
    snprintf(buf, sizeof buf, "%s", cmdline ? cmdline : "");
    return WinMain(GetModuleHandle(nullptr), nullptr, buf, nCmdShow);
}

// These three return the live vectors, not copies: a reference held across forget() or a new Run
// sees them emptied.
const std::vector<std::string> &problems() { return g_seam.problems; }
const std::vector<Opened> &seen() { return g_seam.seen; }
const std::vector<Launch> &launches() { return g_seam.launches; }

void forget() {
    g_seam.problems.clear();
    g_seam.seen.clear();
    g_seam.launches.clear();
}

HWND main_window() { return IsWindow(g_seam.main) ? g_seam.main : nullptr; }

// Posted, so the command runs once the message loop takes it, not inside this call.
void command(WORD id, HWND h) { PostMessage(h ? h : main_window(), WM_COMMAND, id, 0); }

// Acts as a user's click would: a grayed or disabled item is refused. An item on a menu bar fires
// its Qt action, whose handler posts WM_COMMAND; one without an action has the message posted
// here.
bool choose_menu(HWND h, UINT id) {
    if (!IsWindow(h)) return false;
    Win16Menu::Item *it = item_of(h, id);
    if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) return false;
    if (it->action)
        it->action->trigger();
    else
        PostMessage(h, WM_COMMAND, static_cast<WPARAM>(id), 0);
    return true;
}

void key(HWND h, int vk, bool ctrl, bool shift, bool alt) {
    if (!IsWindow(h) || !h->widget) return;
    Qt::KeyboardModifiers mods;
    if (ctrl) mods |= Qt::ControlModifier;
    if (shift) mods |= Qt::ShiftModifier;
    if (alt) mods |= Qt::AltModifier;
    int qk = qt_from_vk(vk);
    QString text;
    // The text a keyboard would give: for 'C' it is code 3 with Ctrl, "C" with Shift and "c" (67 +
    // 32 = 99) with neither.
    if (vk >= 'A' && vk <= 'Z')
        text = ctrl ? QString(QChar(vk - 'A' + 1)) : QString(QChar(shift ? vk : vk + 32));
    else if (vk == VK_ESCAPE)
        text = QString(QChar(0x1B));
    else if (vk == VK_RETURN)
        text = "\r";
    // Where the window system delivers a key: an open menu, else the window's focus widget.
    QWidget *target = h->widget->window();
    if (QWidget *popup = QApplication::activePopupWidget())
        target = popup;
    else if (QWidget *f = QApplication::focusWidget(); f && f->window() == target)
        target = f;
    QKeyEvent press(QEvent::KeyPress, qk, mods, text);
    QKeyEvent release(QEvent::KeyRelease, qk, mods, text);
    // Both events are delivered before this returns, but a frame window only queues its key
    // messages, so the program handles them later in its loop.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

bool open_menu(HWND h, int index) {
    if (!IsWindow(h) || !h->menubar) return false;
    QList<QAction *> titles = h->menubar->actions();
    if (index < 0 || index >= titles.size() || !titles[index]->menu()) return false;
    h->menubar->setActiveAction(titles[index]);
    QCoreApplication::processEvents();
    return QApplication::activePopupWidget() != nullptr;
}

void drop(HWND h, const std::vector<std::string> &files) {
    if (IsWindow(h) && h->accept_files) drop_files(h, files);
}

// A missing or disabled control is recorded as a problem, because click() on a disabled button
// would silently do nothing. A control that is not a button is left alone.
void press(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c || !c->widget) {
        problem("no control " + std::to_string(id) + " to press");
        return;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(c->widget.data())) {
        if (!b->isEnabled()) {
            problem("control " + std::to_string(id) + " is disabled");
            return;
        }
        b->click();
    }
}

void select(HWND dlg, int id, int index) {
    HWND c = GetDlgItem(dlg, id);
    if (!c || !c->widget) return;
    if (auto *b = qobject_cast<QComboBox *>(c->widget.data())) {
        b->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted here.
        emit b->activated(index);
    } else if (auto *l = qobject_cast<QListWidget *>(c->widget.data())) {
        l->setCurrentRow(index);
    }
}

void set_clipboard_text(const std::string &text) {
    ensure_app();
    QApplication::clipboard()->setText(from_ansi(text.c_str()));
}

std::string clipboard_text() {
    ensure_app();
    return to_ansi(QApplication::clipboard()->text());
}

// Gives -1 for a missing item, which sets it apart from 0, an item that is enabled and unchecked.
int menu_state(HWND h, UINT id) {
    Win16Menu::Item *it = IsWindow(h) ? item_of(h, id) : nullptr;
    return it ? static_cast<int>(it->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED)) : -1;
}

std::string menu_text(HWND h, UINT id) {
    Win16Menu::Item *it = IsWindow(h) ? item_of(h, id) : nullptr;
    return it ? it->text : "";
}

// Takes the whole window that holds w, not w alone. Returns the path written, or an empty string
// when there is no widget or saving fails.
static std::string save_widget(QWidget *w, const std::string &name) {
    if (!w) return "";
    QCoreApplication::processEvents();
    std::string dir = screens_dir();
    QDir().mkpath(QString::fromStdString(dir));
    std::string file = dir + "/" + name + ".png";
    QPixmap pic = w->window()->grab();
    return pic.save(QString::fromStdString(file)) ? file : "";
}

std::string save_picture(HWND h, const std::string &name) {
    return IsWindow(h) && h->widget ? save_widget(h->widget, name) : "";
}

// Works only inside the hook: the records that seen() returns have their widget cleared, and for
// those the result is empty.
std::string save_picture(const Opened &o, const std::string &name) {
    return save_widget(static_cast<QWidget *>(o.widget), name);
}

HelpState help() {
    HelpShown h = help_shown();
    if (!h.window) return HelpState{};
    return {true, h.file, h.context, h.title, h.search, h.links, h.window};
}

HCURSOR cursor() { return GetCursor(); }

}  // namespace win16_test
