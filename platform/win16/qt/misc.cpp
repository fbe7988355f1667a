// Clipboard, global memory, strings, dropped files and the system's folders.
#include "internal.h"
#include "win16/shellapi.h"

#include "dos/dos.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace win16qt {

// Keeps Win16 handles for dropped files and memory blocks on top of host containers, and converts
// text and paths between the two sides. drop_files stores a list of DOS paths under a number and
// posts that number; the DragQuery calls read the list until DragFinish erases it. Memory handles
// are pointers to Win16Global objects, also used to pass clipboard text, and one such block,
// g_clip_block, belongs to the clipboard code. The folder and program name calls answer with DOS
// paths.
std::string g_argv0;

namespace {

bool g_clip_open = false;
HGLOBAL g_clip_block = nullptr;
std::map<WORD, std::vector<std::string>> g_drops;
WORD g_next_drop = 0x2000;

std::string dos_of(const std::string &path) {
    // Only absolute host paths are converted; anything else passes unchanged.
    if (!path.empty() && path[0] == '/') return host_to_dos(path);
    return path;
}

}  // namespace

void drop_files(HWND h, const std::vector<std::string> &files) {
    std::vector<std::string> dos;
    for (const auto &f : files) dos.push_back(dos_of(f));
    do {
        // Numbers run from 0x2000 to 0xFFF0 and then start again, passing over drops not yet
        // finished. The step comes before use, so the first drop gets 0x2001.
        g_next_drop = g_next_drop >= 0xFFF0 ? 0x2000 : g_next_drop + 1;
    } while (g_drops.count(g_next_drop));
    // Stored before the message is posted, so the receiver can look the number up.
    g_drops[g_next_drop] = dos;
    post(h, WM_DROPFILES, g_next_drop, 0);
}

}  // namespace win16qt

using namespace win16qt;

// ---- dropped files ----

void DragAcceptFiles(HWND h, BOOL accept) {
    if (!IsWindow(h)) return;
    h->accept_files = accept;
    if (h->widget) h->widget->window()->setAcceptDrops(accept);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buf, UINT size) {
    auto it = g_drops.find(drop);
    if (it == g_drops.end()) return 0;
    // Accepts -1 in its 16-bit and 32-bit forms as the request for the number of files.
    if (index == 0xFFFF || index == 0xFFFFFFFFu) return static_cast<UINT>(it->second.size());
    if (index >= it->second.size()) return 0;
    const std::string &s = it->second[index];
    if (buf && size > 0) {
        copy_out(s, buf, static_cast<int>(size));
        return static_cast<UINT>(strlen(buf));
    }
    // Without a buffer the full length is returned, not counting the final NUL, so a caller must
    // allocate one byte more.
    return static_cast<UINT>(s.size());
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt) {
    // No drop position is kept: the point is set to 0,0 and the result tells only whether the drop
    // is still known.
    if (pt) *pt = {0, 0};
    return g_drops.count(drop) ? TRUE : FALSE;
}

void DragFinish(HDROP drop) { g_drops.erase(drop); }

// ---- memory ----

HGLOBAL GlobalAlloc(UINT, DWORD bytes) {
    auto *g = new Win16Global;
    g->bytes.assign(bytes, 0);
    return g;
}

HGLOBAL GlobalFree(HGLOBAL g) {
    // The clipboard's block is left alone, because GetClipboardData deletes it when it makes the
    // next one.
    if (g && g != g_clip_block) delete g;
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL g) {
    if (!g) return nullptr;
    // An empty block is counted as locked even though the pointer returned is null.
    ++g->locks;
    return g->bytes.empty() ? nullptr : g->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL g) {
    if (!g || g->locks == 0) return FALSE;
    // TRUE means locks remain: after two GlobalLock calls the first unlock gives TRUE and the
    // second FALSE.
    return --g->locks > 0;
}

DWORD GlobalSize(HGLOBAL g) { return g ? static_cast<DWORD>(g->bytes.size()) : 0; }

// ---- clipboard ----

BOOL OpenClipboard(HWND) {
    if (g_clip_open) return FALSE;
    ensure_app();
    g_clip_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    BOOL was = g_clip_open;
    g_clip_open = false;
    return was;
}

BOOL EmptyClipboard() {
    if (!g_clip_open) return FALSE;
    QApplication::clipboard()->clear();
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    ensure_app();
    if (format != CF_TEXT && format != CF_OEMTEXT) return FALSE;
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return m && m->hasText() ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
    if (!g_clip_open || !IsClipboardFormatAvailable(format)) return nullptr;
    QString t = QApplication::clipboard()->text();
    std::string s = to_ansi(t);
    // CF_TEXT holds CR LF line ends; host text usually has LF alone.
    std::string out;
    out.reserve(s.size() + s.size() / 16 + 1);
    for (size_t i = 0; i < s.size(); ++i) {
        // Adds a CR only where none precedes the LF: "a\nb" becomes "a\r\nb", while "a\r\nb" stays
        // as it is.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    // A handle from an earlier call becomes invalid here, so callers must copy the text before
    // asking again.
    if (g_clip_block) delete g_clip_block;
    g_clip_block = new Win16Global;
    g_clip_block->clipboard = true;
    g_clip_block->bytes.assign(out.begin(), out.end());
    g_clip_block->bytes.push_back('\0');
    return g_clip_block;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    if (!g_clip_open || !mem || (format != CF_TEXT && format != CF_OEMTEXT)) return nullptr;
    // The length is bounded by the block size, so a block without a NUL is not read past its end.
    std::string s(mem->bytes.data(), strnlen(mem->bytes.data(), mem->bytes.size()));
    std::string host;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) host += s[i];
    QApplication::clipboard()->setText(from_ansi(host.c_str()));
    // On success the block is taken over and deleted, so the caller must not free it; after a null
    // return it is still the caller's.
    if (mem != g_clip_block) delete mem;
    return mem;
}

// ---- strings ----

LPSTR lstrcpy(LPSTR d, LPCSTR s) { return strcpy(d, s); }
LPSTR lstrcat(LPSTR d, LPCSTR s) { return strcat(d, s); }
int lstrlen(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }
int lstrcmp(LPCSTR a, LPCSTR b) { return strcmp(a, b); }
int lstrcmpi(LPCSTR a, LPCSTR b) { return strcasecmp(a, b); }

int wsprintf(LPSTR buf, LPCSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    // vsnprintf returns the length the full text would need, hence the clamp below: a text of 1500
    // characters is cut and reported as 1023.
    int n = vsnprintf(buf, 1024, format, ap);  // wsprintf's own limit was 1024 bytes
    va_end(ap);
    return n < 0 ? 0 : std::min(n, 1023);
}

LPSTR AnsiUpper(LPSTR s) {
    // The cast keeps letters above 127 from reaching toupper as negative values, for which it is
    // undefined.
    for (char *p = s; p && *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return s;
}

LPSTR AnsiLower(LPSTR s) {
    for (char *p = s; p && *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return s;
}

// ---- system ----

UINT GetWindowsDirectory(LPSTR buf, UINT size) {
    static const char kDir[] = "C:\\WINDOWS";
    dos_mkdir(kDir);  // EACCES when it is there already
    if (buf && size) copy_out(kDir, buf, static_cast<int>(size));
    return sizeof kDir - 1;
}

UINT GetSystemDirectory(LPSTR buf, UINT size) {
    static const char kDir[] = "C:\\WINDOWS\\SYSTEM";
    // Called for its side effect: the parent folder must exist before SYSTEM can be made in it.
    GetWindowsDirectory(nullptr, 0);
    dos_mkdir(kDir);
    if (buf && size) copy_out(kDir, buf, static_cast<int>(size));
    return sizeof kDir - 1;
}

namespace win16qt {

std::string program_file() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string host;
    // The name the program was started under (installer mode looks at it), not where a link points.
    if (!g_argv0.empty() && g_argv0.find('/') != std::string::npos) {
        // Makes the path absolute and removes parts such as "./" by text alone, so links stay
        // unresolved.
        host = fs::absolute(g_argv0, ec).lexically_normal().string();
    } else if (!g_argv0.empty()) {
        const char *path = getenv("PATH");
        std::string p = path ? path : "";
        size_t pos = 0;
        // For "/usr/bin:/bin", pos goes 0, 9, 14 and stops beyond the length 13. The "<=" lets an
        // empty last entry be tried too, which means the current folder.
        while (host.empty() && pos <= p.size()) {
            size_t colon = p.find(':', pos);
            if (colon == std::string::npos) colon = p.size();
            fs::path cand = fs::path(p.substr(pos, colon - pos)) / g_argv0;
            if (access(cand.c_str(), X_OK) == 0) host = fs::absolute(cand, ec).string();
            pos = colon + 1;
        }
    }
    // Last resort when the start name leads nowhere; this path does have links resolved.
    if (host.empty()) host = fs::read_symlink("/proc/self/exe", ec).string();
    return host;
}

}  // namespace win16qt

int GetModuleFileName(HINSTANCE, LPSTR buf, int size) {
    std::string dos = host_to_dos(program_file());
    copy_out(dos, buf, size);
    return buf && size > 0 ? static_cast<int>(strlen(buf)) : 0;
}

HINSTANCE GetModuleHandle(LPCSTR) {
    // One static object serves every call, so the handle is never null and does not depend on the
    // module name.
    static Win16Instance inst;
    return &inst;
}
