// Windows, window classes, the message queue, keyboard input, accelerators and menus.
#include "internal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDialog>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QVBoxLayout>

#include <cctype>
#include <chrono>
#include <set>
#include <thread>

namespace win16qt {

// Null when no test drives the program. The message loops look at it to choose between blocking
// for events and handing control to the test.
const Hooks *g_hooks = nullptr;

namespace {

// Keeps its own copies of the class and menu names, since wc holds only the caller's pointers.
struct ClassEntry {
    WNDCLASS wc{};
    std::string name, menu;
    // When set, menu holds the resource number in decimal, such as "1", and CreateWindow turns it
    // back into a number.
    bool menu_is_id = false;
};

// A message with the key state of its own moment, so that handling it late still sees the
// modifiers held when the key was pressed. ch is the character that TranslateMessage will make of
// a key press, 0 for none.
struct QueuedMsg {
    MSG msg{};
    Qt::KeyboardModifiers mods;
    int ch = 0;
};

// Owns the window records until reset_windows. A destroyed window keeps its record with alive
// false, so widgets awaiting deletion and handles the program still holds point at valid memory.
std::vector<std::unique_ptr<Win16Window>> g_windows;
// Live windows only: forget_window takes the number out, and IsWindow relies on that.
std::map<int, HWND> g_numbers;
HWND g_desktop = nullptr;
int g_next_number = 0x100;
std::map<std::string, ClassEntry> g_classes;
std::deque<QueuedMsg> g_queue;
Qt::KeyboardModifiers g_mods;
std::set<int> g_down;  // virtual keys down, as the retrieved messages tell
// QApplication keeps a reference to argc and the argv pointer for its whole life, so these must be
// static.
int g_argc = 1;
char g_arg0[] = "ovarine";
char *g_argv[] = {g_arg0, nullptr};

// The cast matters: tolower is undefined for negative values, which a signed char gives for
// letters above 0x7F.
std::string lower(std::string s) {
    for (auto &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A posted message leaves extras (modifier state, character) for GetKeyState and TranslateMessage.
QueuedMsg g_last;

// Brings the key state up to the message being handed out, so GetKeyState answers for what the
// program has seen and not for keys still waiting in the queue. PeekMessage calls it even when the
// message stays queued.
void take(const QueuedMsg &q, LPMSG m) {
    *m = q.msg;
    g_last = q;
    g_mods = q.mods;
    if (q.msg.message == WM_KEYDOWN || q.msg.message == WM_SYSKEYDOWN) g_down.insert(q.msg.wParam);
    if (q.msg.message == WM_KEYUP || q.msg.message == WM_SYSKEYUP) g_down.erase(q.msg.wParam);
}

// The character for a key press, or 0 when there is none to send. Ctrl with a letter gives 1 to
// 26, so Ctrl+C is 3, whatever text Qt supplies. Otherwise only a single character from 0x20 to
// 0xFF passes.
int char_code(QKeyEvent *e) {
    int key = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\r';
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Backspace: return '\b';
    case Qt::Key_Tab: return '\t';
    }
    QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() < 0x100) return t[0].unicode();
    return 0;
}

class ClientWidget : public QWidget {
public:
    explicit ClientWidget(HWND h, QWidget *parent) : QWidget(parent), h_(h) {
        // Without tracking, Qt reports mouse moves only while a button is held, and the cursor
        // would not follow.
        setMouseTracking(true);
        // Qt then fills in no background, so what paint_client draws must cover the area.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { paint_client(h_, this); }
    void mouseMoveEvent(QMouseEvent *) override { set_cursor(); }
    void enterEvent(QEnterEvent *) override { set_cursor(); }

private:
    // A widget outlives its window for a while, as DestroyWindow only schedules its deletion;
    // hence the check of alive.
    void set_cursor() {
        if (h_->alive)
            send(h_, WM_SETCURSOR, static_cast<WPARAM>(h_->number), MAKELONG(1 /* HTCLIENT */, WM_MOUSEMOVE));
    }
    HWND h_;
};

// The outer widget of a top-level window. It turns Qt's close, key and drop events into messages;
// key events reach it from the client widget, which does not handle them, so Qt passes them up to
// the parent.
class FrameWidget : public QWidget {
public:
    explicit FrameWidget(HWND h) : h_(h) {}

protected:
    void closeEvent(QCloseEvent *e) override {
        e->ignore();  // the window procedure decides (DefWindowProc destroys)
        if (h_->alive) send(h_, WM_CLOSE, 0, 0);
    }
    void keyPressEvent(QKeyEvent *e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent *e) override { key(e, false); }
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (h_->accept_files && e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    // Only local files count. A drop that holds none, such as a web link, is not accepted.
    void dropEvent(QDropEvent *e) override {
        if (!h_->accept_files) return;
        std::vector<std::string> files;
        for (const QUrl &u : e->mimeData()->urls())
            if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
        if (files.empty()) return;
        e->acceptProposedAction();
        drop_files(h_, files);
    }

private:
    // Keys are queued, not sent, and a key without a virtual code is dropped. Alt selects the
    // WM_SYS messages. Alt+F pressed gives WM_SYSKEYDOWN with 'F' and lParam 1, the repeat count;
    // its release gives WM_SYSKEYUP with 0xC0000001, where the top two bits say that the key was
    // down and is going up.
    void key(QKeyEvent *e, bool down) {
        int vk = vk_from_qt(e->key());
        if (!vk || !h_->alive) return;
        bool alt = e->modifiers() & Qt::AltModifier;
        UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lp = MAKELONG(1, 0) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
        post(h_, msg, static_cast<WPARAM>(vk), lp, e->modifiers(), down ? char_code(e) : 0);
    }
    HWND h_;
};

// True also when m is root itself; submenus are searched to any depth.
bool menu_contains(HMENU root, HMENU m) {
    if (!root) return false;
    if (root == m) return true;
    for (auto &it : root->items)
        if (it.popup && menu_contains(it.popup, m)) return true;
    return false;
}

// Exactly one of qm and bar is set: the top level fills the bar, and each popup recurses with its
// own QMenu. The Qt action is stored in the item, so that update_action can later change it in
// place.
void fill_menu(HWND h, HMENU m, QMenu *qm, QMenuBar *bar) {
    for (auto &it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            if (qm)
                qm->addSeparator();
            else
                bar->addSeparator();
            continue;
        }
        QString text = from_ansi(it.text.c_str());
        if (it.popup) {
            QMenu *sub = qm ? qm->addMenu(text) : bar->addMenu(text);
            // The popup's own title action, so that a whole submenu can be grayed like an item.
            it.action = sub->menuAction();
            fill_menu(h, it.popup, sub, nullptr);
        } else {
            QAction *a = qm ? qm->addAction(text) : bar->addAction(text);
            it.action = a;
            UINT id = it.id;
            Win16Menu::Item *item = &it;
            QObject::connect(a, &QAction::triggered, a, [h, id, item, m] {
                (void)m;
                update_action(*item);  // Qt flipped a checkable action; the program owns the mark
                if (h->alive) post(h, WM_COMMAND, static_cast<WPARAM>(id), 0);
            });
        }
        update_action(it);
    }
}

// By position, only this level is searched. By command, which is the default as MF_BYCOMMAND is 0,
// popups are entered where they stand and the first match in display order wins; a popup itself
// has no id that can match.
Win16Menu::Item *find_item(HMENU m, UINT item, UINT flags) {
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (auto &it : m->items) {
        if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) return &it;
        if (it.popup)
            if (auto *r = find_item(it.popup, item, flags)) return r;
    }
    return nullptr;
}

// Several windows may show the same menu, directly or as a submenu, so each live top-level window
// is checked.
void menus_changed(HMENU m) {
    for (auto &w : g_windows)
        if (w->alive && w->type == Win16Window::Top && menu_contains(w->menu, m)) rebuild_menubar(w.get());
}

}  // namespace

// Does nothing when main() has already made the application; otherwise one is created and kept to
// the end of the process.
void ensure_app() {
    if (!QApplication::instance()) new QApplication(g_argc, g_argv);
}

void set_key_mods(Qt::KeyboardModifiers mods) { g_mods = mods; }

// Numbers start at 0x101, run up to 0xFFF0 and begin again at 0x100, skipping those of live
// windows, so a number fits in 16 bits. The record is owned by g_windows; callers get a plain
// pointer.
HWND new_window(Win16Window::Type type) {
    auto w = std::make_unique<Win16Window>();
    w->type = type;
    do {
        g_next_number = g_next_number >= 0xFFF0 ? 0x100 : g_next_number + 1;
    } while (g_numbers.count(g_next_number));
    w->number = g_next_number;
    HWND h = w.get();
    g_numbers[h->number] = h;
    g_windows.push_back(std::move(w));
    return h;
}

HWND by_number(int number) {
    auto it = g_numbers.find(number);
    return it == g_numbers.end() ? nullptr : it->second;
}

// Climbs from an inner widget to the nearest one marked with a window number. If that window is
// already destroyed the answer is null; the search does not go on to its parents.
HWND window_of(QWidget *w) {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property("win16");
        if (v.isValid()) return by_number(v.toInt());
    }
    return nullptr;
}

// Ends the window's life but keeps its record. Messages still queued for it stay in place with a
// null window, and DispatchMessage drops those.
void forget_window(HWND h) {
    h->alive = false;
    g_numbers.erase(h->number);
    for (auto &q : g_queue)
        if (q.msg.hwnd == h) q.msg.hwnd = nullptr;
}

QWidget *owner_widget(HWND owner) {
    if (owner && IsWindow(owner) && owner->widget) return owner->widget->window();
    return nullptr;
}

// Calls the handler for the window's type directly, past the queue. A dead or null window gives 0,
// so callers may send without checking first.
LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!h || !h->alive) return 0;
    switch (h->type) {
    case Win16Window::Top: return h->proc ? h->proc(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
    case Win16Window::Dialog: return dialog_message(h, msg, wp, lp);
    case Win16Window::Control: return control_message(h, msg, wp, lp);
    case Win16Window::Desktop: return 0;
    }
    return 0;
}

// Adds to the end of the queue without checking the window; PostMessage does that check for the
// program.
void post(HWND h, UINT msg, WPARAM wp, LPARAM lp, Qt::KeyboardModifiers mods, int ch) {
    QueuedMsg q;
    q.msg.hwnd = h;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = GetTickCount();
    q.mods = mods;
    q.ch = ch;
    g_queue.push_back(q);
}

// Runs until *done is set by a message or a Qt event. A WM_QUIT at the front is left there for the
// program's main loop to find after the dialog closes, and messages behind it wait as well.
void modal_loop(const bool *done) {
    while (!*done) {
        if (!g_queue.empty() && g_queue.front().msg.message != WM_QUIT) {
            QueuedMsg q = g_queue.front();
            g_queue.pop_front();
            MSG m;
            take(q, &m);
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (*done) break;
        if (!g_queue.empty() && g_queue.front().msg.message != WM_QUIT) continue;
        // Under a test the loop polls each millisecond instead of blocking. It does not call idle,
        // so the test's steps rest while a modal loop runs.
        if (g_hooks)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// An item without a mark is made uncheckable, so a click cannot put a check on it. A click on a
// checked item does flip it in Qt, and the handler in fill_menu calls this to restore the
// program's state.
void update_action(Win16Menu::Item &it) {
    if (!it.action) return;
    bool checked = it.flags & MF_CHECKED;
    it.action->setCheckable(checked);
    it.action->setChecked(checked);
    it.action->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
}

// Builds the bar anew from h->menu, creating the QMenuBar on first use. Without a menu the bar is
// removed, and the client area gets its room.
void rebuild_menubar(HWND h) {
    if (!h->alive || h->type != Win16Window::Top || !h->widget) return;
    auto *layout = static_cast<QVBoxLayout *>(h->widget->layout());
    if (!h->menu) {
        if (h->menubar) h->menubar->deleteLater();
        h->menubar = nullptr;
        return;
    }
    if (!h->menubar) {
        h->menubar = new QMenuBar(h->widget);
        // Keeps the bar inside the window where the desktop would otherwise move it to a shared
        // one.
        h->menubar->setNativeMenuBar(false);
        layout->setMenuBar(h->menubar);
    }
    // Old menus may be in use by the action that led here: let Qt delete them later.
    for (QAction *a : h->menubar->actions()) {
        h->menubar->removeAction(a);
        if (a->menu())
            a->menu()->deleteLater();
        else
            a->deleteLater();
    }
    fill_menu(h, h->menu, nullptr, h->menubar);
}

// Return and Enter both become VK_RETURN. Letters give the capital's code with or without Shift. A
// key outside the table gives 0, and the frame window then drops it.
int vk_from_qt(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    }
    return 0;
}

// Inverts vk_from_qt by trying its named keys. Enter is left out of the list, so VK_RETURN leads
// to Return. For letters and digits Qt's codes equal the virtual codes.
int qt_from_vk(int vk) {
    for (int k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Space, Qt::Key_Shift,
                  Qt::Key_Control, Qt::Key_Alt, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                  Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Insert, Qt::Key_Delete})
        if (vk_from_qt(k) == vk) return k;
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    return 0;
}

// The widgets are deleted before the records, because they hold plain pointers to them.
// g_next_number is not set back, so new windows go on with fresh numbers.
void reset_windows() {
    g_desktop = nullptr;  // freed with the other windows below
    for (auto &w : g_windows) {
        if (w->widget) delete w->widget.data();
        w->alive = false;
    }
    g_windows.clear();
    g_numbers.clear();
    g_classes.clear();
    g_queue.clear();
    g_down.clear();
    g_mods = {};
}

}  // namespace win16qt

using namespace win16qt;

// Outer sizes are those of Windows 3.1 whatever the desktop draws around a window: a frame of
// 4 pixels each side and an 18-pixel caption.
enum { kFrame = 4, kCaption = 18 };

// ---- classes and windows ----

ATOM RegisterClass(const WNDCLASS *wc) {
    // A class needs a name and a procedure. Names differ only beyond case: registering "MAIN"
    // after "Main" returns 0 and leaves the first class as it was.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    std::string key = lower(wc->lpszClassName);
    if (g_classes.count(key)) return 0;
    ClassEntry e;
    e.wc = *wc;
    e.name = wc->lpszClassName;
    if (wc->lpszMenuName) {
        e.menu_is_id = IS_INTRESOURCE(wc->lpszMenuName);
        e.menu = e.menu_is_id ? std::to_string(reinterpret_cast<uintptr_t>(wc->lpszMenuName)) : wc->lpszMenuName;
    }
    g_classes[key] = e;
    static ATOM next = 0xC000;
    return ++next;
}

// Windows of the class live on: they took over its procedure, cursor and background when they were
// created.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    return className && g_classes.erase(lower(className)) ? TRUE : FALSE;
}

// Looks the class up by name, creates the record and its widgets, then sends WM_CREATE and last
// shows the window if its style asks for it. A child is one client widget inside its parent; any
// other window is a frame with a client widget in it.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE, LPVOID) {
    ensure_app();
    if (!className) return nullptr;
    auto it = g_classes.find(lower(className));
    if (it == g_classes.end()) return nullptr;
    const ClassEntry &ce = it->second;
    HWND h = new_window(Win16Window::Top);
    h->cls = ce.name;
    h->style = style;
    h->proc = ce.wc.lpfnWndProc;
    h->cursor = ce.wc.hCursor;
    h->parent = parent;
    // A small value is no brush handle but a system colour index plus one: 6 stands for
    // GetSysColor(5). The one is added so that colour 0 differs from no brush.
    uintptr_t brush = reinterpret_cast<uintptr_t>(ce.wc.hbrBackground);
    if (brush && brush <= 32) {
        DWORD c = GetSysColor(static_cast<int>(brush) - 1);
        h->background = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    } else if (ce.wc.hbrBackground) {
        h->background = ce.wc.hbrBackground->color;
    }
    // A child style alone is not enough: without a live parent that has a widget, the window
    // becomes a top-level frame.
    if ((style & WS_CHILD) && parent && parent->alive && (parent->client || parent->widget)) {
        QWidget *pw = parent->client ? parent->client.data() : parent->widget.data();
        auto *cw = new ClientWidget(h, pw);
        cw->setProperty("win16", h->number);
        h->widget = h->client = cw;
        cw->setGeometry(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, width == CW_USEDEFAULT ? 100 : width,
                        height == CW_USEDEFAULT ? 100 : height);
    } else {
        auto *fw = new FrameWidget(h);
        fw->setProperty("win16", h->number);
        fw->setWindowTitle(from_ansi(windowName ? windowName : ""));
        auto *layout = new QVBoxLayout(fw);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *cw = new ClientWidget(h, fw);
        cw->setProperty("win16", h->number);
        // The window's keys arrive at its client: a menu bar left by the keyboard gives the focus
        // back to it (with no focus widget it would keep the focus, and every Esc).
        cw->setFocusPolicy(Qt::StrongFocus);
        fw->setFocusProxy(cw);
        layout->addWidget(cw);
        h->widget = fw;
        h->client = cw;
        if (ce.wc.hIcon && !ce.wc.hIcon->image.isNull()) {
            QIcon icon(QPixmap::fromImage(ce.wc.hIcon->image));
            fw->setWindowIcon(icon);
            // The program's icon: every window of it wears it, the help viewer's and the console
            // windows of the modules it starts too.
            QApplication::setWindowIcon(icon);
        }
        // The default outer size of 608 by 426 leaves 600 by 400 inside the frame and caption (608
        // - 8, 426 - 8 - 18), menu bar included. With x at its default, y is ignored too.
        SetWindowPos(h, nullptr, x, y, width == CW_USEDEFAULT ? 608 : width, height == CW_USEDEFAULT ? 426 : height,
                     x == CW_USEDEFAULT ? static_cast<UINT>(SWP_NOMOVE) : 0u);
        HMENU m = menu;
        // A menu passed by the caller takes precedence over the class menu.
        if (!m && !ce.menu.empty())
            m = LoadMenu(nullptr, ce.menu_is_id ? MAKEINTRESOURCE(std::stoi(ce.menu)) : ce.menu.c_str());
        h->menu = m;
        if (m) m->bar = true;
        rebuild_menubar(h);
        // Before WM_CREATE, so the seam already knows the main window if the procedure opens a
        // dialog there.
        if (g_hooks) g_hooks->top_window(h);
    }
    // The procedure can refuse the window by returning -1.
    if (send(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

// The window is still alive while it handles WM_DESTROY, but its listed controls are already
// forgotten by then and get no message of their own.
BOOL DestroyWindow(HWND h) {
    if (!IsWindow(h)) return FALSE;
    for (HWND c : h->children)
        if (IsWindow(c)) forget_window(c);
    send(h, WM_DESTROY, 0, 0);
    if (h->widget) {
        h->widget->hide();
        // Deleted later, not now, because the call may come from the widget's own event:
        // closeEvent sends WM_CLOSE, and DefWindowProc answers by destroying the window.
        h->widget->deleteLater();
    }
    forget_window(h);
    return TRUE;
}

// Compares the pointer as well as the number, since the number of a destroyed window can be given
// to a new one.
BOOL IsWindow(HWND h) {
    if (!h) return FALSE;
    auto it = g_numbers.find(h->number);
    return it != g_numbers.end() && it->second == h && h->alive;
}

// Returns whether the window was visible before, not whether the call worked. WM_SHOWWINDOW is
// sent only when visibility changes.
BOOL ShowWindow(HWND h, int cmd) {
    if (!IsWindow(h) || !h->widget) return FALSE;
    QWidget *w = h->widget;
    BOOL was = w->isVisible();
    if (cmd == SW_HIDE) {
        if (was) send(h, WM_SHOWWINDOW, FALSE, 0);
        w->hide();
        return was;
    }
    if (!was) send(h, WM_SHOWWINDOW, TRUE, 0);
    // The procedure may have destroyed the window while handling WM_SHOWWINDOW.
    if (!IsWindow(h)) return was;
    switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // The attribute stays on the widget from one call to the next, so each way of showing that
        // depends on it sets it afresh.
        w->setAttribute(Qt::WA_ShowWithoutActivating, cmd != SW_SHOWMINIMIZED);
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        break;
    default:
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (w->isMinimized())
            w->showNormal();
        else
            w->show();
        if (w->isWindow()) {
            w->raise();
            w->activateWindow();
        }
    }
    return was;
}

// Paints before returning, unlike InvalidateRect, which only schedules a repaint. A hidden window
// is skipped.
void UpdateWindow(HWND h) {
    if (!IsWindow(h)) return;
    QWidget *w = h->client ? h->client.data() : h->widget.data();
    if (w && w->isVisible()) w->repaint();
}

void InvalidateRect(HWND h, const RECT *r, BOOL) {
    if (!IsWindow(h)) return;
    QWidget *w = h->client ? h->client.data() : h->widget.data();
    if (!w) return;
    // right and bottom lie just outside the area: {10, 10, 30, 20} repaints 20 by 10 pixels.
    if (r)
        w->update(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
    else
        w->update();
}

BOOL IsWindowVisible(HWND h) { return IsWindow(h) && h->widget && h->widget->isVisible(); }
BOOL IsIconic(HWND h) { return IsWindow(h) && h->widget && h->widget->isMinimized(); }

// Returns nonzero if the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND h, BOOL enable) {
    if (!IsWindow(h) || !h->widget) return FALSE;
    BOOL was_disabled = !h->widget->isEnabled();
    h->widget->setEnabled(enable);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND h) { return IsWindow(h) && h->widget && h->widget->isEnabled(); }

HWND SetFocus(HWND h) {
    HWND old = GetFocus();
    if (IsWindow(h) && h->widget) {
        // For a top-level window the client widget takes the focus, as that is where its keys
        // arrive.
        QWidget *w = h->type == Win16Window::Top && h->client ? h->client.data() : h->widget.data();
        if (h->type == Win16Window::Top || h->type == Win16Window::Dialog) w->setFocusPolicy(Qt::StrongFocus);
        w->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

HWND GetFocus() {
    if (!QApplication::instance()) return nullptr;
    return window_of(QApplication::focusWidget());
}

HWND GetParent(HWND h) { return IsWindow(h) ? h->parent : nullptr; }

// Made on first request and without a widget; the functions that measure windows answer for it
// with the screen.
HWND GetDesktopWindow() {
    if (!g_desktop || !IsWindow(g_desktop)) g_desktop = new_window(Win16Window::Desktop);
    return g_desktop;
}

HWND GetActiveWindow() { return QApplication::instance() ? window_of(QApplication::activeWindow()) : nullptr; }

HWND SetActiveWindow(HWND h) {
    HWND old = GetActiveWindow();
    // Only a request: the window manager decides, so GetActiveWindow may still give the old window
    // right afterwards.
    if (IsWindow(h) && h->widget) h->widget->window()->activateWindow();
    return old;
}

BOOL BringWindowToTop(HWND h) {
    if (!IsWindow(h) || !h->widget) return FALSE;
    h->widget->window()->raise();
    return TRUE;
}

static QRect screen_rect() {
    ensure_app();
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 640, 480);
}

// Adds the fixed frame and caption to the area inside them. An inside of 600 by 400 at (104, 122)
// gives left 100, top 100, right 708, bottom 526, which undoes the sum in SetWindowPos. The right
// and bottom edges are exclusive, so they are reckoned from the width and height.
void GetWindowRect(HWND h, LPRECT r) {
    if (!r) return;
    QRect g;
    if (h && h->type == Win16Window::Desktop)
        g = screen_rect();
    else if (IsWindow(h) && h->widget) {
        QWidget *w = h->widget;
        if (w->isWindow())
            g = w->geometry().adjusted(-kFrame, -kFrame - kCaption, kFrame, kFrame);
        else
            g = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    *r = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void GetClientRect(HWND h, LPRECT r) {
    if (!r) return;
    QSize s;
    if (h && h->type == Win16Window::Desktop)
        s = screen_rect().size();
    else if (IsWindow(h)) {
        QWidget *w = h->client ? h->client.data() : h->widget.data();
        if (w) s = w->size();
    }
    *r = {0, 0, s.width(), s.height()};
}

// Sizes and places are outer ones for a top-level window and plain widget geometry for a child or
// control. A size too small for the frame still leaves 1 pixel inside. The window to insert after
// is ignored.
BOOL SetWindowPos(HWND h, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow(h) || !h->widget) return FALSE;
    QWidget *w = h->widget;
    bool top = w->isWindow();
    QRect g = w->geometry();
    if (!(flags & SWP_NOSIZE))
        g.setSize(top ? QSize(std::max(1, cx - 2 * kFrame), std::max(1, cy - 2 * kFrame - kCaption))
                      : QSize(std::max(1, cx), std::max(1, cy)));
    if (!(flags & SWP_NOMOVE)) g.moveTopLeft(top ? QPoint(x + kFrame, y + kFrame + kCaption) : QPoint(x, y));
    // Moves a dialog's least and greatest size to the new one, so older limits cannot hold back
    // the resize below and the user cannot stretch it.
    if (auto *d = qobject_cast<QDialog *>(w); d && !(flags & SWP_NOSIZE)) d->setFixedSize(g.size());
    // Setting the geometry asks the window manager for that very place (a user-specified position
    // with static gravity); a window that keeps its place, such as one created at CW_USEDEFAULT,
    // only changes its size and is placed by the window manager.
    if (flags & SWP_NOMOVE)
        w->resize(g.size());
    else
        w->setGeometry(g);
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER);
}

void SetWindowText(HWND h, LPCSTR text) {
    if (!IsWindow(h)) return;
    if (h->type == Win16Window::Control)
        set_control_text(h, text ? text : "");
    else if (h->widget)
        h->widget->setWindowTitle(from_ansi(text ? text : ""));
}

// The result is the length that landed in buf, so a text that was cut counts as cut;
// GetWindowTextLength gives the full length.
int GetWindowText(HWND h, LPSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    std::string s;
    if (IsWindow(h))
        s = h->type == Win16Window::Control ? control_text(h) : (h->widget ? to_ansi(h->widget->windowTitle()) : "");
    copy_out(s, buf, max);
    return lstrlen(buf);
}

int GetWindowTextLength(HWND h) {
    if (!IsWindow(h)) return 0;
    return static_cast<int>(
        (h->type == Win16Window::Control ? control_text(h) : to_ansi(h->widget ? h->widget->windowTitle() : QString()))
            .size());
}

HWND SetCapture(HWND h) { return h; }
void ReleaseCapture() {}

// Only the screen size is known; other indexes give 0.
int GetSystemMetrics(int index) {
    QRect r = screen_rect();
    if (index == SM_CXSCREEN) return r.width();
    if (index == SM_CYSCREEN) return r.height();
    return 0;
}

// ---- the queue ----

BOOL GetMessage(LPMSG m, HWND, UINT, UINT) {
    // The window and range filters are ignored. Queued messages come first; only when there are
    // none does Qt run, and its events fill the queue. WM_QUIT is taken off the queue and ends the
    // caller's loop with FALSE.
    ensure_app();
    for (;;) {
        if (!g_queue.empty()) {
            QueuedMsg q = g_queue.front();
            g_queue.pop_front();
            take(q, m);
            return m->message != WM_QUIT;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents does not carry out deferred deletion, so the widgets of destroyed windows
        // and old menus are freed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!g_queue.empty()) continue;
        if (g_hooks) {
            // A second round catches events that the first one raised, so that the seam is told of
            // idleness only when nothing is left to do.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (g_queue.empty()) g_hooks->idle();
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

// Does not wait. Qt's events are handled only if the queue is empty, and without PM_REMOVE the
// same message comes back next time. WM_QUIT is returned like any other message, with TRUE.
BOOL PeekMessage(LPMSG m, HWND, UINT, UINT, UINT remove) {
    ensure_app();
    if (g_queue.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (g_queue.empty()) return FALSE;
    QueuedMsg q = g_queue.front();
    if (remove & PM_REMOVE) g_queue.pop_front();
    take(q, m);
    return TRUE;
}

// The character is not in MSG but in the last message taken, so this works only for the key
// message just retrieved. One that differs, or that has no character, gives FALSE.
BOOL TranslateMessage(const MSG *m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    if (g_last.msg.message != m->message || g_last.msg.wParam != m->wParam || !g_last.ch) return FALSE;
    post(m->hwnd, m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(g_last.ch), m->lParam,
         g_last.mods, 0);
    // The character belongs right after its key.
    QueuedMsg c = g_queue.back();
    // post puts the character at the end; it moves to the front, ahead of a key release that may
    // already wait there.
    g_queue.pop_back();
    g_queue.push_front(c);
    return TRUE;
}

LONG DispatchMessage(const MSG *m) {
    if (!m || !m->hwnd) return 0;
    return send(m->hwnd, m->message, m->wParam, m->lParam);
}

// A null window is allowed, and such a message reaches the loop but no procedure. The current
// modifiers go with it, so taking it does not change what GetKeyState says.
BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (h && !IsWindow(h)) return FALSE;
    post(h, msg, wp, lp, g_mods, 0);
    return TRUE;
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return IsWindow(h) ? send(h, msg, wp, lp) : 0; }

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) { return proc ? proc(h, msg, wp, lp) : 0; }

// Goes to the end of the queue, so messages posted earlier are still handled first.
void PostQuitMessage(int code) { post(nullptr, WM_QUIT, static_cast<WPARAM>(code), 0); }

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    (void)wp;
    (void)lp;
    switch (msg) {
    // The default answer to a close: this completes the path from the frame's closeEvent.
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETCURSOR: SetCursor(IsWindow(h) && h->cursor ? h->cursor : LoadCursor(nullptr, IDC_ARROW)); return TRUE;
    case WM_ERASEBKGND: return 1;
    }
    return 0;
}

DWORD GetTickCount() {
    using namespace std::chrono;
    // Counts from an arbitrary start and wraps after about 49 days, so compare times by unsigned
    // subtraction.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Lets Qt work but dispatches nothing from the queue; messages that arise here wait for the
// program's own loop.
void Yield() {
    if (QApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Tells the state as of the last message taken, not the keyboard's present one. The cast makes the
// result negative for a key that is down, so both a test for less than 0 and one of bit 0x8000
// work.
int GetKeyState(int vk) {
    bool down = false;
    switch (vk) {
    case VK_SHIFT: down = g_mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = g_mods & Qt::ControlModifier; break;
    case VK_MENU: down = g_mods & Qt::AltModifier; break;
    default: down = g_down.count(vk) > 0;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

// ---- accelerators ----

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const std::vector<ResAccel> *keys = find_accel(name);
    if (!keys) return nullptr;
    auto *a = new Win16Accel;
    a->keys = *keys;
    return a;
}

// Must see the message just retrieved, as it reads the modifiers from the state that take() left.
// A nonzero result means the command has been carried out and the message should not be translated
// or dispatched.
int TranslateAccelerator(HWND h, HACCEL accel, LPMSG m) {
    if (!accel || !m || !IsWindow(h)) return 0;
    bool keydown = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
    bool chr = m->message == WM_CHAR || m->message == WM_SYSCHAR;
    if (!keydown && !chr) return 0;
    bool shift = g_mods & Qt::ShiftModifier, ctrl = g_mods & Qt::ControlModifier, alt = g_mods & Qt::AltModifier;
    for (const ResAccel &k : accel->keys) {
        bool match;
        // A virtual key needs exactly the listed modifiers: an entry for Ctrl+S does not match
        // Ctrl+Shift+S. A character entry checks only Alt, since Shift and Ctrl have already
        // shaped the character.
        if (k.fVirt & FVIRTKEY)
            match = keydown && k.key == m->wParam && shift == bool(k.fVirt & FSHIFT) &&
                    ctrl == bool(k.fVirt & FCONTROL) && alt == bool(k.fVirt & FALT);
        else
            match = chr && k.key == m->wParam && alt == bool(k.fVirt & FALT);
        if (match) {
            // Sent, not posted, so the command is finished on return. The 1 in the high word marks
            // it as coming from an accelerator.
            send(h, WM_COMMAND, k.cmd, MAKELONG(0, 1));
            return 1;
        }
    }
    return 0;
}

// ---- menus ----

HMENU CreateMenu() {
    auto *m = new Win16Menu;
    m->bar = true;
    return m;
}

HMENU CreatePopupMenu() { return new Win16Menu; }

// Turns the flat template into a tree. The stack holds the open levels: a popup entry opens one,
// and an entry with MF_END but not MF_POPUP closes it and adds no item. For File, Open, end, the
// Open item lands in File's popup and the next entry in the bar.
HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    const MenuTemplate *t = find_menu(name);
    if (!t) return nullptr;
    HMENU root = CreateMenu();
    std::vector<HMENU> stack{root};
    for (size_t i = 0; i < t->items.size(); ++i) {
        const ResMenuItem &r = t->items[i];
        if (r.flags & MF_END && !(r.flags & MF_POPUP)) {
            // The root stays on the stack, so the end mark of the bar itself does no harm.
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        Win16Menu::Item it;
        it.flags = r.flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_POPUP);
        it.id = r.id;
        it.text = t->texts[i];
        if (r.flags & MF_POPUP) it.popup = CreatePopupMenu();
        stack.back()->items.push_back(it);
        if (it.popup) stack.push_back(it.popup);
    }
    return root;
}

HMENU GetMenu(HWND h) { return IsWindow(h) ? h->menu : nullptr; }

// The previous menu is not destroyed and can be set again; null takes the bar away.
BOOL SetMenu(HWND h, HMENU m) {
    if (!IsWindow(h) || h->type != Win16Window::Top) return FALSE;
    h->menu = m;
    rebuild_menubar(h);
    return TRUE;
}

HMENU GetSubMenu(HMENU m, int pos) {
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[static_cast<size_t>(pos)].popup;
}

int GetMenuItemCount(HMENU m) { return m ? static_cast<int>(m->items.size()) : -1; }

// A popup gives -1, as does a position out of range; a separator gives 0.
UINT GetMenuItemID(HMENU m, int pos) {
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
    const auto &it = m->items[static_cast<size_t>(pos)];
    return it.popup ? static_cast<UINT>(-1) : (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

int GetMenuString(HMENU m, UINT item, LPSTR buf, int max, UINT flags) {
    Win16Menu::Item *it = find_item(m, item, flags);
    if (!it) return 0;
    if (buf && max > 0) copy_out(it->text, buf, max);
    return static_cast<int>(it->text.size());
}

UINT GetMenuState(HMENU m, UINT item, UINT flags) {
    Win16Menu::Item *it = find_item(m, item, flags);
    if (!it) return static_cast<UINT>(-1);
    return it->flags;
}

// check carries two things: how to find the item (MF_BYPOSITION or by command) and the new mark.
// The shown action changes at once without a rebuild of the bar. Returns the old mark, or -1 if
// there is no such item.
BOOL CheckMenuItem(HMENU m, UINT item, UINT check) {
    Win16Menu::Item *it = find_item(m, item, check);
    if (!it) return -1;
    BOOL old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    update_action(*it);
    return old;
}

// Works like CheckMenuItem. Passing neither MF_GRAYED nor MF_DISABLED enables the item, as
// MF_ENABLED is 0.
BOOL EnableMenuItem(HMENU m, UINT item, UINT enable) {
    Win16Menu::Item *it = find_item(m, item, enable);
    if (!it) return -1;
    BOOL old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    update_action(*it);
    return old;
}

BOOL AppendMenu(HMENU m, UINT flags, UINT id, LPCSTR text) {
    if (!m) return FALSE;
    Win16Menu::Item it;
    // A popup handle does not fit the 16-bit item id on this host, so only items and separators.
    if (flags & MF_POPUP) return FALSE;
    it.flags = flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED);
    it.id = id;
    it.text = text && !(flags & MF_SEPARATOR) ? text : "";
    m->items.push_back(it);
    // push_back may have moved the items, to which the handlers of the old menu actions hold
    // pointers; the rebuild replaces those actions.
    menus_changed(m);
    return TRUE;
}

BOOL DeleteMenu(HMENU m, UINT item, UINT flags) {
    if (!m) return FALSE;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return FALSE;
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(item));
        return TRUE;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        Win16Menu::Item &it = m->items[i];
        // By command, a popup is searched inside and is not removed itself; only the first match
        // goes. The erase below is for a plain item of this level, because the recursive call has
        // already erased one found deeper.
        if (it.popup ? DeleteMenu(it.popup, item, flags) : (!(it.flags & MF_SEPARATOR) && it.id == item)) {
            if (!it.popup) m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL DestroyMenu(HMENU) { return TRUE; }  // menus live as long as the program

// Builds the bar anew from the menu's items, so a removal by DeleteMenu, which does not rebuild,
// shows after this call.
void DrawMenuBar(HWND h) {
    if (IsWindow(h)) rebuild_menubar(h);
}
