// Dialogs from templates in dialog units, their controls, and message boxes.
#include "internal.h"
#include "win16/boxes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace win16qt {

namespace {

// Turns dialog templates into Qt widgets and carries messages between them and 16-bit style dialog
// procedures. Building a dialog makes one window record for it and one for each control; Qt
// signals then reach the procedure as WM_COMMAND, while messages to a control go to the handler
// for its kind of widget. A modal dialog gets WM_INITDIALOG, is shown, loops until EndDialog marks
// it ended, and is destroyed after its result is read. Message boxes take their own path through a
// Qt box. When the test seam is active, its hook sees each modal dialog or box, and one left
// unanswered is given an answer.
class DialogWidget : public QDialog {
public:
    DialogWidget(HWND h, QWidget *parent) : QDialog(parent), h_(h) {}
    // QDialog::reject is not called, so the dialog stays open until its procedure ends it.
    void reject() override {
        // Escape and the close box reach the dialog procedure as IDCANCEL, as on Windows.
        if (h_->alive) send(h_, WM_COMMAND, IDCANCEL, 0);
    }

protected:
    void closeEvent(QCloseEvent *e) override {
        // Qt must not close the window by itself, or it would vanish without the procedure having
        // decided.
        e->ignore();
        reject();
    }

private:
    HWND h_;
};

// The kind is a number in the low four bits, not a set of flags, so it has to be compared whole.
int button_kind(DWORD style) { return static_cast<int>(style & 0x0F); }

// Packs the notification the 16-bit way: the control's id in wParam, its window number in the low
// word of lParam and the code in the high word. Nothing is sent once the dialog is dead.
void notify(HWND ctl, WORD code) {
    HWND dlg = ctl->parent;
    if (dlg && dlg->alive) send(dlg, WM_COMMAND, static_cast<WPARAM>(ctl->id), MAKELONG(ctl->number, code));
}

// "&Name" becomes "Name" and "A && B" becomes "A & B"; a lone ampersand at the end is dropped. A
// QLabel without a buddy would show the mark itself, whereas Qt buttons understand it.
QString strip_mnemonic(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    return from_ansi(out.c_str());
}

// The signal handlers keep c, so the record must outlive the widget's signals. They are connected
// after the initial text is set, so building a control sends no EN_CHANGE. The group is passed by
// reference because it carries over from one radio button to the next.
QWidget *make_control(HWND c, const std::string &text, QWidget *parent, QButtonGroup *&group) {
    DWORD st = c->style;
    if (c->cls == "BUTTON") {
        int k = button_kind(st);
        if (k == BS_GROUPBOX) {
            auto *g = new QGroupBox(from_ansi(text.c_str()), parent);
            return g;
        }
        if (k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE) {
            auto *b = new QCheckBox(from_ansi(text.c_str()), parent);
            bool aut = k == BS_AUTOCHECKBOX || k == BS_AUTO3STATE;
            QObject::connect(b, &QCheckBox::clicked, b, [c, b, aut](bool now) {
                // Qt has already toggled the box when clicked arrives, so the change is undone
                // before the procedure hears of it. setChecked emits no clicked, so this does not
                // repeat.
                if (!aut) b->setChecked(!now);  // only the program changes a plain check box
                notify(c, BN_CLICKED);
            });
            return b;
        }
        if (k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON) {
            auto *b = new QRadioButton(from_ansi(text.c_str()), parent);
            // All controls share the dialog as parent, and Qt would treat every radio button in it
            // as one exclusive set.
            b->setAutoExclusive(false);
            if (k == BS_AUTORADIOBUTTON) {
                // An automatic radio button with WS_GROUP starts a new set. With the flag on the
                // first and third of four buttons, the sets are 1 and 2, then 3 and 4.
                if (!group || (st & WS_GROUP)) {
                    group = new QButtonGroup(parent);
                    group->setExclusive(true);
                }
                group->addButton(b);
            }
            bool aut = k == BS_AUTORADIOBUTTON;
            QObject::connect(b, &QRadioButton::clicked, b, [c, b, aut](bool now) {
                // As with the plain check box, the click is undone and the program moves the mark,
                // for instance with CheckRadioButton.
                if (!aut) b->setChecked(!now);
                notify(c, BN_CLICKED);
            });
            return b;
        }
        auto *b = new QPushButton(from_ansi(text.c_str()), parent);
        if (k == BS_DEFPUSHBUTTON) b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, b, [c] { notify(c, BN_CLICKED); });
        return b;
    }
    if (c->cls == "EDIT") {
        if (st & ES_MULTILINE) {
            auto *e = new QPlainTextEdit(from_ansi(text.c_str()), parent);
            e->setReadOnly(st & ES_READONLY);
            // A horizontal scroll bar in the style means that long lines run on instead of
            // wrapping.
            e->setLineWrapMode((st & WS_HSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [c] { notify(c, EN_CHANGE); });
            return e;
        }
        auto *e = new QLineEdit(from_ansi(text.c_str()), parent);
        e->setReadOnly(st & ES_READONLY);
        if (st & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        // Alignment is a value in the low two bits, with left as zero, so left needs no call.
        if ((st & 3) == ES_CENTER) e->setAlignment(Qt::AlignCenter);
        if ((st & 3) == ES_RIGHT) e->setAlignment(Qt::AlignRight);
        QObject::connect(e, &QLineEdit::textChanged, e, [c] { notify(c, EN_CHANGE); });
        return e;
    }
    if (c->cls == "LISTBOX") {
        auto *l = new QListWidget(parent);
        if (st & LBS_SORT) l->setSortingEnabled(true);
        QObject::connect(l, &QListWidget::currentRowChanged, l, [c](int) {
            // The style is read when the signal fires. Without LBS_NOTIFY the list stays silent,
            // both here and for double clicks.
            if (c->style & LBS_NOTIFY) notify(c, LBN_SELCHANGE);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [c](QListWidgetItem *) {
            if (c->style & LBS_NOTIFY) notify(c, LBN_DBLCLK);
        });
        return l;
    }
    if (c->cls == "COMBOBOX") {
        auto *b = new QComboBox(parent);
        int kind = static_cast<int>(st & 3);
        // Only these two kinds have an edit field; the drop-down list kind lets the user pick but
        // not type.
        b->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
        if (st & CBS_SORT) b->setInsertPolicy(QComboBox::InsertAlphabetically);
        // Qt emits activated only for a choice the user makes, so CB_SETCURSEL does not come back
        // as CBN_SELCHANGE.
        QObject::connect(b, QOverload<int>::of(&QComboBox::activated), b, [c](int) {
            notify(c, CBN_SELCHANGE);
            notify(c, CBN_SELENDOK);
        });
        if (b->isEditable())
            QObject::connect(b, &QComboBox::editTextChanged, b, [c](const QString &) { notify(c, CBN_EDITCHANGE); });
        return b;
    }
    // STATIC and anything unknown
    int k = static_cast<int>(st & 0x1F);
    if (k == SS_BLACKRECT || k == SS_BLACKFRAME) {
        auto *f = new QFrame(parent);
        f->setFrameShape(QFrame::Box);
        if (k == SS_BLACKRECT) f->setStyleSheet("background: black");
        return f;
    }
    // With SS_NOPREFIX an ampersand is ordinary text and stays.
    auto *l = new QLabel(st & SS_NOPREFIX ? from_ansi(text.c_str()) : strip_mnemonic(text), parent);
    if (k == SS_CENTER)
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    else if (k == SS_RIGHT)
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    else
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(k != SS_LEFTNOWORDWRAP);
    return l;
}

// The width is the average over the 52 letters, rounded to the nearest pixel. Dividing by 26 gives
// twice the average, and adding one before halving rounds it: 390 pixels give 15, then 16 / 2 = 8.
QSize base_units(const QFont &f) {
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize((w / 26 + 1) / 2, fm.height());
}

// A dialog unit is a quarter of the base width and an eighth of the base height. With a base of 8
// by 16, x 10 becomes 20 and cx 50 becomes 100. Multiplying first keeps the fraction until the
// end.
QRect to_pixels(const QSize &bu, int x, int y, int cx, int cy) {
    return QRect(x * bu.width() / 4, y * bu.height() / 8, cx * bu.width() / 4, cy * bu.height() / 8);
}

// Returns the dialog hidden and without WM_INITDIALOG; the caller sends that and shows it. Classes
// and texts are matched to the controls by index, so the three lists must be equally long.
// Children keep the template order, which the searches by id and for the first tab stop follow.
HWND build_dialog(const DialogTemplate &t, const std::string &name, HWND owner, DLGPROC proc) {
    ensure_app();
    HWND h = new_window(Win16Window::Dialog);
    h->dlgproc = proc;
    h->parent = owner;
    h->style = t.head.style;
    h->templ = name;
    auto *d = new DialogWidget(h, owner_widget(owner));
    d->setProperty("win16", h->number);
    d->setWindowTitle(from_ansi(t.caption.c_str()));
    d->setModal(false);
    h->widget = d;
    QFont font = dialog_font(t);
    d->setFont(font);
    QSize bu = base_units(font);
    QRect r = to_pixels(bu, t.head.x, t.head.y, t.head.cx, t.head.cy);
    // The template's size is that of the client area; the window frame comes on top of it.
    d->setFixedSize(r.size());
    QPoint at = r.topLeft();
    // Template positions count from the owner's client area. With DS_ABSALIGN or without a usable
    // owner they are taken as screen positions.
    if (!(t.head.style & DS_ABSALIGN) && owner && IsWindow(owner) && owner->client) at = owner->client->mapToGlobal(at);
    d->move(at);
    QButtonGroup *group = nullptr;
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const ResControl &rc = t.controls[i];
        HWND c = new_window(Win16Window::Control);
        c->cls = t.cls[i];
        c->id = rc.id;
        c->style = rc.style;
        c->parent = h;
        int cy = rc.cy;
        if (c->cls == "COMBOBOX") cy = std::min(cy, 12);  // the template gives the dropped-down height
        QWidget *w = make_control(c, t.texts[i], d, group);
        w->setProperty("win16", c->number);
        w->setGeometry(to_pixels(bu, rc.x, rc.y, rc.cx, cy));
        if (rc.style & WS_DISABLED) w->setEnabled(false);
        // Edits, combo boxes and lists need the keyboard once clicked, so they take the focus even
        // without WS_TABSTOP. first_tabstop goes by this policy, not by the style.
        w->setFocusPolicy((rc.style & WS_TABSTOP) || c->cls == "EDIT" || c->cls == "COMBOBOX" || c->cls == "LISTBOX"
                              ? Qt::StrongFocus
                              : Qt::NoFocus);
        // Attached last: until then control_message finds no widget and returns 0.
        c->widget = w;
        h->children.push_back(c);
    }
    return h;
}

// Takes the first enabled control in template order that may have the focus; null when there is
// none.
HWND first_tabstop(HWND dlg) {
    for (HWND c : dlg->children)
        if (c->widget && c->widget->focusPolicy() != Qt::NoFocus && c->widget->isEnabled()) return c;
    return nullptr;
}

void destroy_dialog(HWND h) {
    if (!IsWindow(h)) return;
    // Sent while the controls still exist, so the procedure can read them one last time.
    send(h, WM_DESTROY, 0, 0);
    for (HWND c : h->children) forget_window(c);
    if (h->widget) {
        h->widget->hide();
        // Deletion waits for the event loop, because this may run inside a signal of the dialog or
        // one of its controls.
        h->widget->deleteLater();
    }
    forget_window(h);
}

// Exactly one of l and b is given. A position below zero or past the end means the end, and the
// result is the index where the item landed.
long list_add(QListWidget *l, QComboBox *b, int at, const char *text) {
    QString s = from_ansi(text ? text : "");
    if (l) {
        if (at < 0 || at > l->count()) at = l->count();
        if (l->isSortingEnabled()) {
            l->addItem(s);
            // A sorted list picks the place itself, so the item is looked up by its text. With
            // duplicates this is the index of the first match.
            return l->row(l->findItems(s, Qt::MatchExactly).value(0));
        }
        l->insertItem(at, s);
        return at;
    }
    if (at < 0 || at > b->count()) at = b->count();
    // Qt applies the insert policy only to text the user enters, so the place is worked out here
    // and replaces the given one. Adding "orange" to "Apple" and "Pear" gives index 1; an equal
    // item goes after those already there.
    if (b->insertPolicy() == QComboBox::InsertAlphabetically) {
        at = 0;
        while (at < b->count() && QString::compare(b->itemText(at), s, Qt::CaseInsensitive) <= 0) ++at;
    }
    // Qt makes the first item of an empty combo box current, which could otherwise reach the
    // program as an edit change.
    QSignalBlocker block(b);
    b->insertItem(at, s);
    if (!b->isEditable() && b->count() == 1) b->setCurrentIndex(-1);  // no selection until one is made
    return at;
}

// The messages of each kind of control, beyond the text that every control has.
LRESULT edit_message(QWidget *w, UINT msg, WPARAM wp, LPARAM lp) {
    auto *line = qobject_cast<QLineEdit *>(w);
    switch (msg) {
    case EM_LIMITTEXT:
        // Zero asks for the default limit.
        if (line) line->setMaxLength(wp ? wp : 32767);
        return 0;
    case EM_SETSEL:
        if (line) {
            // The two words are signed, so an end of -1 means the end of the text: 0 and -1 on
            // "hello" select all five characters.
            int start = static_cast<int16_t>(LOWORD(lp)), end = static_cast<int16_t>(HIWORD(lp));
            if (end < 0) end = static_cast<int>(line->text().size());
            line->setSelection(start, end - start);
        }
        return 0;
    case EM_GETSEL:
        if (line) {
            // Without a selection both words hold the cursor position, for example 3 and 3.
            // Characters 2 to 4 selected give 2 and 5.
            int s = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            int e = s + static_cast<int>(line->selectedText().size());
            return MAKELONG(s, e);
        }
        return 0;
    case EM_SETREADONLY:
        if (line) line->setReadOnly(wp);
        if (auto *pe = qobject_cast<QPlainTextEdit *>(w)) pe->setReadOnly(wp);
        return TRUE;
    }
    return 0;
}

LRESULT button_message(QAbstractButton *button, UINT msg, WPARAM wp) {
    switch (msg) {
    // Push buttons are not checkable and so count as unchecked.
    case BM_GETCHECK: return button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (button->isCheckable()) {
            QSignalBlocker block(button);
            button->setChecked(wp == BST_CHECKED);
        }
        return 0;
    case BM_GETSTATE: return button->isDown() ? 4 : 0;
    case BM_SETSTATE: button->setDown(wp); return 0;
    case BM_SETSTYLE:
        // Only the kind in the low four bits is used, and only push buttons can become the
        // default.
        if (auto *p = qobject_cast<QPushButton *>(button)) p->setDefault((wp & 0x0F) == BS_DEFPUSHBUTTON);
        return 0;
    }
    return 0;
}

// LB_GETTEXT and CB_GETLBTEXT: as on Windows, the buffer must hold the item.
LRESULT item_text(const QString &item, char *buf) {
    std::string s = to_ansi(item);
    // The terminator is copied but not counted: "abc" writes four bytes and returns 3.
    memcpy(buf, s.c_str(), s.size() + 1);
    return static_cast<LRESULT>(s.size());
}

// lp is a text to read or a buffer to fill, depending on the message, hence the two views of the
// same value.
LRESULT list_message(QListWidget *list, UINT msg, WPARAM wp, LPARAM lp) {
    char *buf = reinterpret_cast<char *>(lp);
    const char *text = reinterpret_cast<const char *>(lp);
    switch (msg) {
    case LB_ADDSTRING: return list_add(list, nullptr, -1, text);
    // The index is a signed 16-bit value, so 0xFFFF is -1 and appends.
    case LB_INSERTSTRING: return list_add(list, nullptr, static_cast<int16_t>(wp), text);
    case LB_DELETESTRING:
        if (wp >= list->count()) return LB_ERR;
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete list->takeItem(wp);
        return list->count();
    case LB_RESETCONTENT: list->clear(); return 0;
    case LB_SETCURSEL: {
        // A selection made by the program must not be reported as LBN_SELCHANGE.
        QSignalBlocker block(list);
        int i = static_cast<int16_t>(wp);
        // An index past the end clears the selection. So does -1, and both return LB_ERR: in a
        // list of three, 3 and -1 have the same effect.
        list->setCurrentRow(i < list->count() ? i : -1);
        return i >= 0 && i < list->count() ? i : LB_ERR;
    }
    case LB_GETCURSEL: return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
    case LB_GETCOUNT: return list->count();
    case LB_GETTEXTLEN:
        return wp < list->count() ? static_cast<LRESULT>(to_ansi(list->item(wp)->text()).size()) : LB_ERR;
    case LB_GETTEXT:
        if (wp >= list->count() || !buf) return LB_ERR;
        return item_text(list->item(wp)->text(), buf);
    }
    return 0;
}

// CB_SELECTSTRING: the first item after start that begins with prefix, in any case, wrapping.
LRESULT combo_select(QComboBox *combo, int start, const char *prefix) {
    QString p = from_ansi(prefix ? prefix : "");
    for (int n = 0; n < combo->count(); ++n) {
        // The start item is tried last: from 2 in a list of four the order is 3, 0, 1, 2, and from
        // -1 it begins at 0. An empty list never gets here, so there is no division by zero.
        int i = (start + 1 + n) % combo->count();
        if (combo->itemText(i).startsWith(p, Qt::CaseInsensitive)) {
            QSignalBlocker block(combo);
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return CB_ERR;
}

LRESULT combo_message(QComboBox *combo, UINT msg, WPARAM wp, LPARAM lp) {
    char *buf = reinterpret_cast<char *>(lp);
    const char *text = reinterpret_cast<const char *>(lp);
    switch (msg) {
    case CB_ADDSTRING: return list_add(nullptr, combo, -1, text);
    case CB_INSERTSTRING: return list_add(nullptr, combo, static_cast<int16_t>(wp), text);
    case CB_DELETESTRING:
        if (wp >= combo->count()) return CB_ERR;
        combo->removeItem(wp);
        return combo->count();
    case CB_RESETCONTENT: combo->clear(); return CB_OKAY;
    case CB_SETCURSEL: {
        QSignalBlocker block(combo);
        int i = static_cast<int16_t>(wp);
        combo->setCurrentIndex(i < combo->count() ? i : -1);
        return i >= 0 && i < combo->count() ? i : CB_ERR;
    }
    case CB_GETCURSEL: return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_GETCOUNT: return combo->count();
    case CB_GETLBTEXTLEN:
        return wp < combo->count() ? static_cast<LRESULT>(to_ansi(combo->itemText(wp)).size()) : CB_ERR;
    case CB_GETLBTEXT:
        if (wp >= combo->count() || !buf) return CB_ERR;
        return item_text(combo->itemText(wp), buf);
    case CB_LIMITTEXT:
        // Only an editable combo box has a line edit to limit.
        if (combo->lineEdit()) combo->lineEdit()->setMaxLength(wp ? wp : 32767);
        return TRUE;
    case CB_SELECTSTRING: return combo_select(combo, static_cast<int16_t>(wp), text);
    }
    return 0;
}

}  // namespace

// build_dialog sets this font and also measures its base units from it, so layout and text scale
// together. A template without a positive size keeps the application's own.
QFont dialog_font(const DialogTemplate &t) {
    ensure_app();
    QFont f = QApplication::font();
    // The period's dialog face maps to the desktop's sans-serif face at the template's size.
    if (t.head.pointSize > 0) f.setPointSize(t.head.pointSize);
    return f;
}

void reset_dialogs() {}

// The abstract button type covers push buttons, check boxes and radio buttons. Their text keeps
// its ampersands, whereas a label has lost its mnemonic mark and reads back without it.
std::string control_text(HWND c) {
    if (!c || !c->widget) return "";
    QWidget *w = c->widget;
    if (auto *e = qobject_cast<QLineEdit *>(w)) return to_ansi(e->text());
    if (auto *e = qobject_cast<QPlainTextEdit *>(w)) return to_ansi(e->toPlainText());
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return to_ansi(b->text());
    if (auto *g = qobject_cast<QGroupBox *>(w)) return to_ansi(g->title());
    if (auto *l = qobject_cast<QLabel *>(w)) return to_ansi(l->text());
    if (auto *b = qobject_cast<QComboBox *>(w)) return to_ansi(b->currentText());
    if (auto *l = qobject_cast<QListWidget *>(w)) return l->currentItem() ? to_ansi(l->currentItem()->text()) : "";
    return "";
}

void set_control_text(HWND c, const std::string &text) {
    if (!c || !c->widget) return;
    QWidget *w = c->widget;
    QString s = from_ansi(text.c_str());
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(s);
        e->setCursorPosition(0);  // a text set by the program shows from its start, as on Windows
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
        pe->setPlainText(s);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(s);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(s);
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(c->style & SS_NOPREFIX ? s : strip_mnemonic(text));
    else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (cb->isEditable()) cb->setEditText(s);
    }
}

// The procedure sees the message first, and a non-zero answer ends the matter. Only the title
// messages have a default here.
LRESULT dialog_message(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    BOOL r = h->dlgproc ? h->dlgproc(h, msg, wp, lp) : FALSE;
    // Returned even when it is FALSE, because the caller uses it to decide who sets the focus.
    if (msg == WM_INITDIALOG) return r;
    if (r) return r;
    switch (msg) {
    case WM_SETTEXT:
        if (h->widget) h->widget->setWindowTitle(from_ansi(reinterpret_cast<const char *>(lp)));
        return TRUE;
    case WM_GETTEXT:
        copy_out(h->widget ? to_ansi(h->widget->windowTitle()) : "", reinterpret_cast<char *>(lp), wp);
        return lstrlen(reinterpret_cast<char *>(lp));
    }
    return 0;
}

// Text messages work alike for all controls and are handled first; the rest goes by kind. A group
// box has the class BUTTON but is no Qt button, so its other messages return 0.
LRESULT control_message(HWND c, UINT msg, WPARAM wp, LPARAM lp) {
    QWidget *w = c->widget;
    if (!w) return 0;
    char *buf = reinterpret_cast<char *>(lp);
    const char *text = reinterpret_cast<const char *>(lp);
    switch (msg) {
    case WM_SETTEXT: set_control_text(c, text ? text : ""); return TRUE;
    case WM_GETTEXT: {
        copy_out(control_text(c), buf, wp);
        // Counts what is in the buffer after copying, not the full text of the control.
        return buf && wp ? static_cast<LRESULT>(strlen(buf)) : 0;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(control_text(c).size());
    }
    if (c->cls == "EDIT") return edit_message(w, msg, wp, lp);
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (c->cls == "BUTTON" && button) return button_message(button, msg, wp);
    if (auto *list = qobject_cast<QListWidget *>(w)) return list_message(list, msg, wp, lp);
    if (auto *combo = qobject_cast<QComboBox *>(w)) return combo_message(combo, msg, wp, lp);
    return 0;
}

}  // namespace win16qt

using namespace win16qt;

int DialogBoxParam(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
    const DialogTemplate *t = find_dialog(name);
    if (!t) return -1;
    HWND h = build_dialog(*t, res_name(name), owner, proc);
    QPointer<QWidget> d = h->widget;
    // Modal to its owner, as on Windows: other windows, the help viewer its Help button opened
    // among them, take input while it is open.
    d->setWindowModality(Qt::WindowModal);
    keep_in_front(d);
    HWND focus = first_tabstop(h);
    if (send(h, WM_INITDIALOG, focus ? static_cast<WPARAM>(focus->number) : 0, init) && focus && focus->widget)
        focus->widget->setFocus();
    if (!h->ended) ShowWindow(h, SW_SHOWNORMAL);
    if (!h->ended && g_hooks) g_hooks->dialog(h);
    modal_loop(&h->ended);
    int result = h->result;
    destroy_dialog(h);
    return result;
}

int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(inst, name, owner, proc, 0);
}

// For a dialog that doesn't block: it returns at once, and the dialog stays hidden unless its
// template has WS_VISIBLE.
HWND CreateDialog(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc) {
    const DialogTemplate *t = find_dialog(name);
    if (!t) return nullptr;
    HWND h = build_dialog(*t, res_name(name), owner, proc);
    HWND focus = first_tabstop(h);
    if (send(h, WM_INITDIALOG, focus ? static_cast<WPARAM>(focus->number) : 0, 0) && focus && focus->widget)
        focus->widget->setFocus();
    if (t->head.style & WS_VISIBLE) ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

// Only marks and hides the dialog. DialogBoxParam destroys it once its loop has stopped, so a
// procedure can still use its controls after this call.
void EndDialog(HWND h, int result) {
    if (!IsWindow(h) || h->type != Win16Window::Dialog) return;
    h->ended = true;
    h->result = result;
    if (h->widget) h->widget->hide();
}

// Looks at direct children only. Where controls share an id, the first living one in template
// order is found.
HWND GetDlgItem(HWND dlg, int id) {
    if (!IsWindow(dlg)) return nullptr;
    for (HWND c : dlg->children)
        if (c->alive && c->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND h) { return IsWindow(h) ? h->id : 0; }

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    if (HWND c = GetDlgItem(dlg, id)) set_control_text(c, text ? text : "");
}

// Returns the length that ended up in buf. A missing control gives an empty string and 0, while a
// null buffer or a max of zero or less leaves buf alone.
int GetDlgItemText(HWND dlg, int id, LPSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    HWND c = GetDlgItem(dlg, id);
    copy_out(c ? control_text(c) : "", buf, max);
    return static_cast<int>(strlen(buf));
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    SetDlgItemText(dlg, id, s.c_str());
}

// Accepts the 16-bit range, -32768 to 32767 signed or 0 to 65535 unsigned, with spaces around the
// number. " 42 " gives 42; "12a", an empty text, or "-5" read as unsigned give 0 with *ok false.
// Without ok, such a 0 looks like a real one.
UINT GetDlgItemInt(HWND dlg, int id, BOOL *ok, BOOL isSigned) {
    char buf[32];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    char *p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    if (isSigned && *p == '-') neg = true, ++p;
    long v = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        digits = true;
        // Stops long inputs before v can overflow; the value is already too large for either
        // range.
        if (v > 65535) break;
    }
    while (*p == ' ') ++p;
    // A minus sign allows one more: "-32768" passes with v at 32768, "32768" does not.
    bool good = digits && !*p && (isSigned ? v <= 32767 + (neg ? 1 : 0) : v <= 65535);
    if (ok) *ok = good;
    if (!good) return 0;
    return static_cast<UINT>(neg ? -v : v);
}

// A missing control also returns 0, so the result alone doesn't tell that the control exists.
LONG SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<LONG>(send(c, msg, wp, lp)) : 0;
}

void CheckDlgButton(HWND dlg, int id, UINT check) {
    SendDlgItemMessage(dlg, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return static_cast<UINT>(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0)); }

// Ids in the range without a control are skipped. A check outside the range marks no button.
void CheckRadioButton(HWND dlg, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (GetDlgItem(dlg, id)) CheckDlgButton(dlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

BOOL IsDialogMessage(HWND, LPMSG) { return FALSE; }  // Qt gives dialogs their keyboard handling

// Measures with the dialog's own font, as build_dialog did, so the rectangle is on the same scale
// as the controls. Each edge is converted separately.
void MapDialogRect(HWND dlg, LPRECT r) {
    if (!r) return;
    QFont f = IsWindow(dlg) && dlg->widget ? dlg->widget->font() : QApplication::font();
    QSize bu = base_units(f);
    r->left = r->left * bu.width() / 4;
    r->right = r->right * bu.width() / 4;
    r->top = r->top * bu.height() / 8;
    r->bottom = r->bottom * bu.height() / 8;
}

// Measured from the application's font, so a dialog with a font of its own can have other units;
// MapDialogRect accounts for that. Width is in the low word, height in the high word.
LONG GetDialogBaseUnits() {
    ensure_app();
    QSize bu = base_units(QApplication::font());
    return MAKELONG(bu.width(), bu.height());
}

void MessageBeep(UINT) {
    if (QApplication::instance() && !g_hooks) QApplication::beep();
}

// ---- message boxes ----

namespace {

struct BoxButton {
    int id;
    const char *text;
};

// The order counts, because MessageBox finds the default button by its position. An unknown type
// gets a single OK.
std::vector<BoxButton> box_buttons(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    }
    return {{IDOK, "OK"}};
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    ensure_app();
    if (g_hooks && !g_hooks->widgets()) {
        int answer = g_hooks->box(owner, text, caption, style, nullptr);
        return win16_boxes::allows(answer, style) ? answer : win16_boxes::safe_answer(style);
    }
    QMessageBox box(owner_widget(owner));
    box.setWindowTitle(from_ansi(caption ? caption : "Error"));
    box.setText(from_ansi(text ? text : ""));
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    }
    std::vector<BoxButton> buttons = box_buttons(style);
    std::map<QAbstractButton *, int> ids;
    int defpos = (style & MB_DEFBUTTON2) ? 1 : 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        QMessageBox::ButtonRole role = buttons[i].id == IDCANCEL || (buttons.size() == 1) ? QMessageBox::RejectRole
                                       : buttons[i].id == IDNO                            ? QMessageBox::NoRole
                                                                                          : QMessageBox::AcceptRole;
        QPushButton *b = box.addButton(QString::fromLatin1(buttons[i].text), role);
        ids[b] = buttons[i].id;
        if (static_cast<int>(i) == defpos) box.setDefaultButton(b);
        if (buttons[i].id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(b);
    }
    box.setWindowModality(Qt::ApplicationModal);
    // The program waits for this box: a console window that comes up meanwhile must not hide it.
    keep_in_front(&box);
    bool done = false;
    int result = 0;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&](QAbstractButton *b) {
        result = ids.count(b) ? ids[b] : 0;
        done = true;
    });
    QObject::connect(&box, &QDialog::finished, &box, [&](int) { done = true; });
    box.show();
    box.raise();
    box.activateWindow();
    if (g_hooks) {
        int want = g_hooks->box(owner, text, caption, style, &box);
        if (!win16_boxes::allows(want, style)) want = win16_boxes::safe_answer(style);
        for (auto &[b, id] : ids)
            if (id == want && !done) b->click();
        if (!done) result = want, done = true;
    }
    modal_loop(&done);
    box.hide();
    if (!result) result = win16_boxes::safe_answer(style);
    return result;
}
