// The GDI subset over QPainter: paint and memory device contexts, text, colours, lines,
// bitmaps; icons and cursors.
#include "internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace win16qt {

namespace {

Win16Dc *g_paint = nullptr;  // the DC of the paint event in progress
// The handle the program last set, answered by GetCursor and SetCursor; what Qt really shows is
// tracked apart, in g_override.
HCURSOR g_cursor = nullptr;
// True while exactly one override cursor of ours lies on Qt's stack; apply_cursor and reset_gdi
// keep it so.
bool g_override = false;
int g_show_cursor = 0;
std::map<std::string, HCURSOR> g_loaded;  // program cursors and icons by name

// The stock objects sit in one static table indexed by their stock number, so a handle stays valid
// for the whole run and equal calls give equal handles. The first call fills the table; an index
// outside it answers null.
Win16Gdi *stock(int index) {
    static Win16Gdi objs[SYSTEM_FONT + 1];
    static bool init = false;
    if (!init) {
        init = true;
        const QColor brushes[] = {Qt::white, QColor(192, 192, 192), QColor(128, 128, 128), QColor(64, 64, 64),
                                  Qt::black};
        // Every slot starts as a brush marked stock; the pens and the font then overwrite theirs.
        // The mark is what makes DeleteObject refuse these, which were never allocated with new.
        for (int i = 0; i <= SYSTEM_FONT; ++i) {
            objs[i].stock = true;
            objs[i].kind = Win16Gdi::Brush;
        }
        for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) objs[i].color = brushes[i];
        objs[NULL_BRUSH].color = Qt::transparent;
        objs[WHITE_PEN] = {Win16Gdi::Pen, true, {}, Qt::white, PS_SOLID, 1};
        objs[BLACK_PEN] = {Win16Gdi::Pen, true, {}, Qt::black, PS_SOLID, 1};
        objs[NULL_PEN] = {Win16Gdi::Pen, true, {}, Qt::transparent, PS_NULL, 1};
        objs[SYSTEM_FONT].kind = Win16Gdi::Font;
    }
    return index >= 0 && index <= SYSTEM_FONT ? &objs[index] : nullptr;
}

QColor qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Finds where a DC draws: the painter it already has, else a new one opened on the selected bitmap
// and kept for later calls. Null means there is no surface, and the drawing functions then skip
// the drawing but still report success.
QPainter *painter(HDC dc) {
    if (!dc) return nullptr;
    if (dc->painter) return dc->painter;
    if (dc->target && !dc->target->isNull()) {
        dc->painter = new QPainter(dc->target);
        dc->own_painter = true;
        return dc->painter;
    }
    return nullptr;
}

// Closes a painter that painter() opened. One borrowed from a paint event belongs to paint_client
// and is left alone, which is why own_painter is tested and not just the pointer.
void end_own_painter(HDC dc) {
    if (dc->own_painter && dc->painter) {
        dc->painter->end();
        delete dc->painter;
    }
    if (dc->own_painter) dc->painter = nullptr;
    dc->own_painter = false;
}

QPen pen_of(HDC dc) {
    Win16Gdi *p = dc->pen ? dc->pen : stock(BLACK_PEN);
    if (p->penStyle == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(p->color);
    // A width of 0 becomes 1, the thinnest line GDI draws; styles other than null, dash and dot
    // come out solid.
    pen.setWidth(std::max(1, p->width));
    if (p->penStyle == PS_DASH) pen.setStyle(Qt::DashLine);
    if (p->penStyle == PS_DOT) pen.setStyle(Qt::DotLine);
    return pen;
}

// One entry per id, made on first use. Nodes of a std::map do not move, so the address handed out
// as a handle stays good as more ids are added. Ids without a case get the arrow.
HCURSOR system_cursor(uintptr_t id) {
    static std::map<uintptr_t, Win16Cursor> sys;
    auto it = sys.find(id);
    if (it != sys.end()) return &it->second;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (id) {
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    }
    Win16Cursor &c = sys[id];
    c.cursor = QCursor(shape);
    c.system = true;
    return &c;
}

}  // namespace

QFont dc_default_font() {
    ensure_app();
    QFont f = QApplication::font();
    f.setPixelSize(12);  // the status lines of a 605-pixel window fit, as with the system font
    f.setBold(true);     // the system font of the period was a bold face
    return f;
}

namespace {

// For bench/shell.sh: OVARINE_PAINT_MARK names a file that receives the wall-clock time
// (seconds since the epoch) when the first paint of a top-level window has ended; with
// OVARINE_PAINT_QUIT set the program is then asked to quit.
void paint_mark(HWND h) {
    static bool done = false;
    if (done || h->type != Win16Window::Top) return;
    // Set before the environment is read, so later paints stop at the first test whether or not a
    // mark was asked for.
    done = true;
    const char *mark = getenv("OVARINE_PAINT_MARK");
    if (!mark || !*mark) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (FILE *f = fopen(mark, "w")) {
        fprintf(f, "%lld.%09ld\n", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
        fclose(f);
    }
    if (getenv("OVARINE_PAINT_QUIT")) PostQuitMessage(0);
}

}  // namespace

// Fills the background, then lends the widget's painter to the window procedure through a DC on
// this stack frame. BeginPaint and GetDC find that DC in g_paint, so it may be used only until
// WM_PAINT returns.
void paint_client(HWND h, QWidget *client) {
    QPainter p(client);
    p.fillRect(client->rect(), h->background);
    if (!h->alive) return;
    Win16Dc dc;
    dc.hwnd = h;
    dc.painter = &p;
    dc.font = dc_default_font();
    p.setFont(dc.font);
    // Saved and put back, so that a paint nested in another window's paint leaves the outer one
    // its DC.
    Win16Dc *outer = g_paint;
    g_paint = &dc;
    send(h, WM_PAINT, 0, 0);
    g_paint = outer;
    paint_mark(h);
}

// Qt stacks its override cursors, so a second one replaces the first instead of being pushed; a
// single restore then always undoes it. The arrow, or null, means no override at all.
void apply_cursor(HCURSOR c) {
    ensure_app();
    bool arrow = !c || (c->system && c->cursor.shape() == Qt::ArrowCursor);
    if (arrow) {
        if (g_override) QApplication::restoreOverrideCursor();
        g_override = false;
        return;
    }
    if (g_override)
        QApplication::changeOverrideCursor(c->cursor);
    else
        QApplication::setOverrideCursor(c->cursor);
    g_override = true;
}

void reset_gdi() {
    if (g_override && QApplication::instance()) QApplication::restoreOverrideCursor();
    g_override = false;
    g_cursor = nullptr;
}

}  // namespace win16qt

using namespace win16qt;

// Inside the window's own paint event this answers the DC of paint_client. Elsewhere it answers a
// DC without a surface: text can be measured with it, drawing is skipped, and the invalidation
// brings a real paint later.
HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
    HDC dc;
    if (g_paint && g_paint->hwnd == h) {
        dc = g_paint;
    } else {
        // Asked to paint outside Qt's paint event: have the real paint come soon.
        InvalidateRect(h, nullptr, TRUE);
        dc = new Win16Dc;
        dc->hwnd = h;
        dc->font = dc_default_font();
    }
    if (ps) {
        *ps = PAINTSTRUCT{};
        ps->hdc = dc;
        ps->fErase = TRUE;
        GetClientRect(h, &ps->rcPaint);
    }
    return dc;
}

// Only a DC that BeginPaint allocated is deleted; the one in g_paint lives on the stack of
// paint_client.
void EndPaint(HWND, const PAINTSTRUCT *ps) {
    if (ps && ps->hdc && ps->hdc != g_paint) delete ps->hdc;
}

HDC GetDC(HWND h) {
    // A copy shares the painter of the running paint, so its drawing reaches the window, while
    // colours, pen and position changed in it do not touch the original. ReleaseDC can delete the
    // copy without ending the shared painter.
    if (g_paint && g_paint->hwnd == h && h) return new Win16Dc(*g_paint);
    auto *dc = new Win16Dc;
    dc->hwnd = h;
    dc->font = dc_default_font();
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    if (!dc || dc == g_paint) return 0;
    end_own_painter(dc);
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    auto *dc = new Win16Dc;
    dc->font = dc_default_font();
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!dc || dc == g_paint) return FALSE;
    end_own_painter(dc);
    delete dc;
    return TRUE;
}

// The DC keeps bare pointers to what is selected, so an object must outlive its use there. With no
// pen or brush chosen yet, the answer is the stock one that drawing falls back on, and selecting
// it again restores the look.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    if (!dc || !obj) return nullptr;
    HGDIOBJ old = nullptr;
    switch (obj->kind) {
    case Win16Gdi::Bitmap:
        // The open painter still draws on the former bitmap; it is closed here so that the next
        // drawing opens one on the new image.
        end_own_painter(dc);
        old = dc->bitmap;
        dc->bitmap = obj;
        dc->target = &obj->image;
        break;
    case Win16Gdi::Pen:
        old = dc->pen ? dc->pen : stock(BLACK_PEN);
        dc->pen = obj;
        break;
    case Win16Gdi::Brush:
        old = dc->brush ? dc->brush : stock(WHITE_BRUSH);
        dc->brush = obj;
        break;
    // Selecting a font leaves the DC's font as it is; the stock font is answered so callers have a
    // handle to select back.
    case Win16Gdi::Font: old = stock(SYSTEM_FONT); break;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
    if (!obj || obj->stock) return FALSE;
    delete obj;
    return TRUE;
}

HGDIOBJ GetStockObject(int index) { return stock(index); }

int GetObject(HGDIOBJ obj, int size, LPVOID out) {
    if (!obj || !out) return 0;
    if (obj->kind == Win16Gdi::Bitmap && size >= static_cast<int>(sizeof(BITMAP))) {
        BITMAP bm{};
        bm.bmWidth = obj->image.width();
        bm.bmHeight = obj->image.height();
        // Two pixels of 4 bits share a byte, an odd last one taking a byte of its own: a width of
        // 33 gives 17.
        bm.bmWidthBytes = (bm.bmWidth + 1) / 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 4;
        *static_cast<BITMAP *>(out) = bm;
        return sizeof(BITMAP);
    }
    return 0;
}

// Each call makes a new object, which the caller frees with DeleteObject; unlike cursors and
// icons, bitmaps are not cached.
HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
    const ResImage *img = find_image(0, name);
    if (!img) return nullptr;
    auto *b = new Win16Gdi;
    b->kind = Win16Gdi::Bitmap;
    b->image = image_from(*img, false);
    return b;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto *b = new Win16Gdi;
    b->kind = Win16Gdi::Brush;
    b->color = qcolor(color);
    return b;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto *p = new Win16Gdi;
    p->kind = Win16Gdi::Pen;
    p->penStyle = style;
    p->width = width;
    p->color = qcolor(color);
    return p;
}

// A negative count takes the text up to its terminator. Font and colour are set on each call,
// since the painter may be shared with other DCs.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    if (!dc || !text) return FALSE;
    QPainter *p = painter(dc);
    if (!p) return TRUE;
    QString s = from_ansi(text, count < 0 ? -1 : count);
    p->setFont(dc->font);
    QFontMetrics fm(dc->font);
    if (dc->bkmode == OPAQUE) p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), qcolor(dc->bk));
    p->setPen(qcolor(dc->text));
    // GDI's y is the top of the text and Qt's the baseline: y 10 with an ascent of 11 draws at 21.
    p->drawText(x, y + fm.ascent(), s);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
    if (!dc) return 0;
    COLORREF old = dc->text;
    dc->text = c;
    return old;
}

COLORREF GetTextColor(HDC dc) { return dc ? dc->text : 0; }

COLORREF SetBkColor(HDC dc, COLORREF c) {
    if (!dc) return 0;
    COLORREF old = dc->bk;
    dc->bk = c;
    return old;
}

int SetBkMode(HDC dc, int mode) {
    if (!dc) return 0;
    int old = dc->bkmode;
    dc->bkmode = mode;
    return old;
}

DWORD MoveTo(HDC dc, int x, int y) {
    if (!dc) return 0;
    // The old position comes back packed, x in the low word and y in the high one: (3, 5) gives
    // 0x00050003.
    DWORD old = MAKELONG(dc->pos.x(), dc->pos.y());
    dc->pos = QPoint(x, y);
    return old;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!dc) return FALSE;
    if (QPainter *p = painter(dc)) {
        p->setPen(pen_of(dc));
        p->drawLine(dc->pos, QPoint(x, y));
    }
    // The position moves even when there was no surface to draw on, so a chain of LineTo calls
    // stays consistent.
    dc->pos = QPoint(x, y);
    return TRUE;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
    if (!dc) return FALSE;
    if (QPainter *p = painter(dc)) {
        Win16Gdi *br = dc->brush ? dc->brush : stock(WHITE_BRUSH);
        p->fillRect(QRect(l, t, r - l, b - t), br->color);
        p->setPen(pen_of(dc));
        // The right and bottom edges are exclusive, and a one-pixel outline in Qt reaches one past
        // the size given, hence the minus 1: l 10 and r 20 fill and frame columns 10 to 19.
        p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
    return TRUE;
}

int FillRect(HDC dc, const RECT *r, HBRUSH brush) {
    if (!dc || !r) return 0;
    if (QPainter *p = painter(dc)) {
        QColor c;
        uintptr_t v = reinterpret_cast<uintptr_t>(brush);
        // A brush may be a system colour number plus 1 instead of a pointer, so small values must
        // be caught before anything is dereferenced: COLOR_WINDOW + 1 becomes COLOR_WINDOW, white.
        if (v && v <= 32) {
            DWORD sc = GetSysColor(static_cast<int>(v) - 1);
            c = qcolor(sc);
        } else {
            c = brush ? brush->color : QColor(Qt::white);
        }
        p->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), c);
    }
    return 1;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD) {
    if (!dst || !src || !src->target) return FALSE;
    if (QPainter *p = painter(dst)) {
        // The source's painter is closed before its image is read; later drawing on the source
        // opens another.
        if (src->own_painter) end_own_painter(src);
        p->drawImage(QPoint(x, y), *src->target, QRect(xs, ys, w, h));
    }
    return TRUE;
}

// Needs no surface, and without a DC measures in the default font. Width is in the low word,
// height in the high one: 40 by 15 gives 0x000F0028.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    QFont f = dc ? dc->font : dc_default_font();
    QFontMetrics fm(f);
    QString s = from_ansi(text ? text : "", text && count >= 0 ? count : -1);
    return MAKELONG(fm.horizontalAdvance(s), fm.height());
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC *tm) {
    if (!tm) return FALSE;
    QFontMetrics fm(dc ? dc->font : dc_default_font());
    *tm = {fm.height(), fm.ascent(), fm.descent(), 0, fm.leading(), fm.averageCharWidth(), fm.maxWidth()};
    return TRUE;
}

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case 8: return RGB(0, 0, 0);  // window text
    }
    return RGB(192, 192, 192);
}

// ---- cursors and icons ----

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
    if (!inst) return IS_INTRESOURCE(name) ? system_cursor(reinterpret_cast<uintptr_t>(name)) : nullptr;
    // Cursors and icons share g_loaded; the prefix keeps a cursor and an icon of the same name
    // apart. Failed lookups are not stored and are searched again.
    std::string key = "C" + res_name(name);
    auto it = g_loaded.find(key);
    if (it != g_loaded.end()) return it->second;
    const ResImage *img = find_image(2, name);
    if (!img) return nullptr;
    // A QPixmap needs the application object to exist first.
    ensure_app();
    auto *c = new Win16Cursor;
    c->image = image_from(*img, true);
    c->cursor = QCursor(QPixmap::fromImage(c->image), img->hotX, img->hotY);
    g_loaded[key] = c;
    return c;
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    // The offset keeps icon ids clear of the cursor ids in the shared table: 32513 becomes 98049,
    // which matches no case there, instead of the text cursor.
    if (!inst) return system_cursor(reinterpret_cast<uintptr_t>(name) + 0x10000);
    std::string key = "I" + res_name(name);
    auto it = g_loaded.find(key);
    if (it != g_loaded.end()) return it->second;
    const ResImage *img = find_image(1, name);
    if (!img) return nullptr;
    auto *c = new Win16Cursor;
    c->image = image_from(*img, true);
    g_loaded[key] = c;
    return c;
}

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = g_cursor;
    g_cursor = c;
    apply_cursor(c);
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

// Loaded cursors stay cached so that every LoadCursor of a name gives the same handle.
BOOL DestroyCursor(HCURSOR c) { return c ? TRUE : FALSE; }
BOOL DestroyIcon(HICON c) { return c ? TRUE : FALSE; }

int ShowCursor(BOOL show) { return show ? ++g_show_cursor : --g_show_cursor; }
