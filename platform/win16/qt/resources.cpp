// The resource registry: what a program registers with ResAdd*, found again by the loaders.
#include "internal.h"

#include <cctype>
#include <cstring>

namespace win16qt {

namespace {

// Keeps copies of a program's resources under normalised names and hands them out to the loaders.
// The ResAdd functions fill the one Registry behind reg(), and the find functions and LoadString
// look things up in it; both sides build their keys with key(), so a name and a numeric id meet at
// the same entry. Templates hold their strings in lists parallel to their items. The find
// functions return pointers into the maps, which stay valid as other entries are added;
// registering the same key again changes the entry in place.
struct Registry {
    std::map<UINT, std::string> strings;
    std::map<std::string, MenuTemplate> menus;
    std::map<std::string, DialogTemplate> dialogs;
    std::map<std::string, std::vector<ResAccel>> accels;
    struct Image {
        ResImage head{};
        std::vector<std::string> rows;
        std::vector<const char *> ptrs;
        std::vector<COLORREF> palette;
    };
    std::map<std::string, Image> images[3];
};

Registry &reg() {
    // Built on first call, so it exists whichever source file's initialisers run first.
    static Registry r;  // filled during static initialisation of the program's resource file
    return r;
}

// Resource names compare without regard to case. MAKEINTRESOURCE(1100), "#1100" and "1100" all
// give the key "1100".
std::string key(LPCSTR name) {
    std::string k = res_name(name);
    for (auto &c : k) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return k;
}

void add_image(int kind, LPCSTR name, const ResImage &img) {
    // The first index picks the kind: 0 bitmaps, 1 icons, 2 cursors, as the ResAdd functions at
    // the end pass it.
    Registry::Image &e = reg().images[kind][key(name)];
    e.head = img;
    e.rows.clear();
    for (int y = 0; y < img.height && img.rows; ++y) e.rows.emplace_back(img.rows[y] ? img.rows[y] : "");
    e.ptrs.clear();
    // Taken after the last row is in place: a growing vector moves its strings, and pointers taken
    // earlier could dangle.
    for (auto &r : e.rows) e.ptrs.push_back(r.c_str());
    e.palette.clear();
    // A palette must have 16 entries; without one, image_from falls back to kStandard.
    if (img.palette) e.palette.assign(img.palette, img.palette + 16);
    // From here head points into this entry's own vectors, so a copied Image would still refer to
    // the original's rows.
    e.head.rows = e.ptrs.data();
    e.head.palette = e.palette.empty() ? nullptr : e.palette.data();
}

const COLORREF kStandard[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
};

}  // namespace

std::string res_name(LPCSTR name) {
    if (!name) return "";
    // A small integer in place of a pointer is an id. It has to be tested before name[0] is read.
    if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<uintptr_t>(name));
    if (name[0] == '#') return std::string(name + 1);  // "#1100" names resource 1100, as rc allowed
    return name;
}

const MenuTemplate *find_menu(LPCSTR name) {
    auto it = reg().menus.find(key(name));
    return it == reg().menus.end() ? nullptr : &it->second;
}

const DialogTemplate *find_dialog(LPCSTR name) {
    auto it = reg().dialogs.find(key(name));
    return it == reg().dialogs.end() ? nullptr : &it->second;
}

const std::vector<ResAccel> *find_accel(LPCSTR name) {
    auto it = reg().accels.find(key(name));
    return it == reg().accels.end() ? nullptr : &it->second;
}

const ResImage *find_image(int kind, LPCSTR name) {
    auto &m = reg().images[kind];
    auto it = m.find(key(name));
    return it == m.end() ? nullptr : &it->second.head;
}

QImage image_from(const ResImage &img, bool transparent) {
    // At least 1 by 1, since a QImage of zero size is null and could not be filled or drawn on.
    QImage out(std::max(img.width, 1), std::max(img.height, 1), QImage::Format_ARGB32);
    out.fill(transparent ? Qt::transparent : Qt::white);
    const COLORREF *pal = img.palette ? img.palette : kStandard;
    for (int y = 0; y < img.height && img.rows; ++y) {
        const char *row = img.rows[y];
        // A row shorter than the width ends at its terminator, and the rest keeps the fill colour.
        for (int x = 0; x < img.width && row && row[x]; ++x) {
            int c = row[x];
            // One hex digit per pixel: 'C' is index 12, blue in kStandard. Other characters leave
            // the pixel as filled, which is how an icon gets its transparent parts.
            int idx = isdigit(c)               ? c - '0'
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                               : -1;
            if (idx < 0) continue;
            COLORREF rgb = pal[idx];
            out.setPixel(x, y, qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
        }
    }
    return out;
}

QString from_ansi(const char *s, int n) { return s ? QString::fromLatin1(s, n) : QString(); }

// One byte per character; what lies outside Latin-1 does not survive the conversion.
std::string to_ansi(const QString &s) {
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void copy_out(const std::string &s, char *buf, int size) {
    if (!buf || size <= 0) return;
    // Room is kept for the terminator: "hello" into 4 bytes gives "hel".
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    memcpy(buf, s.data(), n);
    buf[n] = '\0';
}

}  // namespace win16qt

using namespace win16qt;

// A repeated id replaces the earlier text, and null is stored as an empty string.
void ResAddString(UINT id, LPCSTR text) { reg().strings[id] = text ? text : ""; }

void ResAddMenu(LPCSTR name, const ResMenuItem *items, size_t count) {
    MenuTemplate &t = reg().menus[key(name)];
    t.items.assign(items, items + count);
    t.texts.clear();
    // texts[i] belongs to items[i]; LoadMenu reads both with one index, so they must stay the same
    // length.
    for (size_t i = 0; i < count; ++i) t.texts.emplace_back(items[i].text ? items[i].text : "");
    for (size_t i = 0; i < count; ++i) t.items[i].text = nullptr;  // the copies in texts are used
}

void ResAddDialog(LPCSTR name, const ResDialog &head, const ResControl *controls, size_t count) {
    DialogTemplate &t = reg().dialogs[key(name)];
    t.head = head;
    t.caption = head.caption ? head.caption : "";
    t.font = head.font ? head.font : "";
    // Cleared so that nobody follows a pointer into the caller's data; the copies above take its
    // place.
    t.head.caption = nullptr;
    t.head.font = nullptr;
    t.controls.assign(controls, controls + count);
    t.cls.clear();
    t.texts.clear();
    for (size_t i = 0; i < count; ++i) {
        // A control without a class counts as STATIC. Upper case gives class names one spelling to
        // compare with.
        std::string c = controls[i].cls ? controls[i].cls : "STATIC";
        for (auto &ch : c) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        t.cls.push_back(c);
        t.texts.emplace_back(controls[i].text ? controls[i].text : "");
        t.controls[i].cls = nullptr;
        t.controls[i].text = nullptr;
    }
}

void ResAddAccelerators(LPCSTR name, const ResAccel *items, size_t count) {
    reg().accels[key(name)].assign(items, items + count);
}

void ResAddBitmap(LPCSTR name, const ResImage &image) { add_image(0, name, image); }
void ResAddIcon(LPCSTR name, const ResImage &image) { add_image(1, name, image); }
void ResAddCursor(LPCSTR name, const ResImage &image) { add_image(2, name, image); }

int LoadString(HINSTANCE, UINT id, LPSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    auto it = reg().strings.find(id);
    if (it == reg().strings.end()) {
        // An unknown id leaves an empty string, so the buffer is usable even if the result is not
        // looked at.
        buf[0] = '\0';
        return 0;
    }
    copy_out(it->second, buf, max);
    // The length after any cut, without the terminator.
    return static_cast<int>(strlen(buf));
}
