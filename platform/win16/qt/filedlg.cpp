// The common open and save dialogs over QFileDialog; the chosen host path comes back as a DOS path.
#include "internal.h"

#include "dos/dos.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMessageBox>

#include <cstring>
#include <filesystem>

namespace win16qt {
namespace {

// Icons and types by name only: Qt's own provider reads each file's first bytes, and a device
// or a pipe in the folder shown then blocks the dialog for good.
class NameOnlyIcons : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override { return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File"); }
    using QFileIconProvider::icon;
};


DWORD g_error = 0;
enum : DWORD { FNERR_BUFFERTOOSMALL = 0x3003, CDERR_INITIALIZATION = 0x0002 };

std::vector<std::pair<std::string, std::string>> filters_of(LPCSTR list) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!list) return out;
    for (const char *p = list; *p;) {
        std::string desc = p;
        p += desc.size() + 1;
        std::string pat = p;
        p += pat.size() + (*p ? 1 : 0);
        out.emplace_back(desc, pat);
        if (!*p && pat.empty()) break;
    }
    return out;
}

// "*.ozt;*.uaa" -> "*.[oO][zZ][tT] *.[uU][aA][aA]": DOS matched names ignoring case.
QString qt_patterns(const std::string &pat) {
    QString out;
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        if (!out.isEmpty()) out += ' ';
        for (char c : cur) {
            if (isalpha(static_cast<unsigned char>(c)))
                out += QString("[%1%2]").arg(QChar(tolower(c))).arg(QChar(toupper(c)));
            else
                out += QChar(c);
        }
        cur.clear();
    };
    for (char c : pat) {
        if (c == ';' || c == ' ') flush();
        else cur += c;
    }
    flush();
    return out;
}

bool host_of(const std::string &path, std::string &host) {
    if (!path.empty() && path[0] == '/') {
        host = path;
        return true;
    }
    return dos_to_host(path.c_str(), host);
}

// Checks the choice against the flags; answers the reason it is refused, empty when it is fine.
std::string refuse(const std::string &host, DWORD flags) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(host);
    if (fs::is_directory(p, ec)) return "is a folder";
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(p.parent_path(), ec))
        return "Path does not exist.\nPlease verify the correct path was given.";
    if ((flags & OFN_FILEMUSTEXIST) && !fs::exists(p, ec)) return "File not found.\nPlease verify the correct filename was given.";
    return "";
}

BOOL finish(LPOPENFILENAME ofn, const std::string &choice) {
    std::string dos = choice;
    if (!dos.empty() && dos[0] == '/') dos = host_to_dos(dos);
    size_t slash = dos.find_last_of("\\/:");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = dos.find('.', name);
    if (dot == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        dos += ".";
        dos += ofn->lpstrDefExt;
        dot = dos.find('.', name);
    }
    if (!ofn->lpstrFile || dos.size() + 1 > ofn->nMaxFile) {
        g_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, dos.c_str(), dos.size() + 1);
    ofn->nFileOffset = static_cast<UINT>(name);
    ofn->nFileExtension = static_cast<UINT>(dot == std::string::npos ? dos.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) copy_out(dos.substr(name), ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    if (!(ofn->Flags & OFN_NOCHANGEDIR) && name > 0) {
        // The dialog leaves its folder current, as Windows' did.
        std::string folder = dos.substr(0, name);
        if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        if (folder.size() >= 2 && folder[1] == ':') _chdrive(toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1);
        dos_chdir(folder.c_str());
    }
    return TRUE;
}

// The seam's hook answers the dialog (shown as widget, when there is one).
BOOL seam_choice(LPOPENFILENAME ofn, bool save, const std::string &title,
                 const std::vector<std::pair<std::string, std::string>> &filters, int index, const std::string &initial,
                 QWidget *widget) {
    win16_test::Opened o;
    o.kind = save ? win16_test::Kind::SaveFile : win16_test::Kind::OpenFile;
    o.hwnd = ofn->hwndOwner;
    o.title = title;
    o.style = ofn->Flags;
    o.filters = filters;
    o.filter_index = index;
    o.initial = initial;
    o.widget = widget;
    seam_opened(o);
    if (o.file.empty()) return FALSE;
    std::string host;
    std::string why = host_of(o.file, host) ? refuse(host, ofn->Flags) : "Path does not exist.";
    if (!why.empty()) {
        seam_problem("file dialog \"" + title + "\" refused " + o.file + ": " + why);
        return FALSE;
    }
    return finish(ofn, o.file[0] == '/' ? host : o.file);
}

BOOL run(LPOPENFILENAME ofn, bool save) {
    g_error = 0;
    if (!ofn) {
        g_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    ensure_app();
    auto filters = filters_of(ofn->lpstrFilter);
    int index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters.size() ? static_cast<int>(ofn->nFilterIndex) : 1;
    std::string initial = ofn->lpstrFile ? ofn->lpstrFile : "";
    std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    if (seam_active() && !seam_widgets()) return seam_choice(ofn, save, title, filters, index, initial, nullptr);

    QFileDialog dlg(owner_widget(ofn->hwndOwner), from_ansi(title.c_str()));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    static NameOnlyIcons icons;
    dlg.setIconProvider(&icons);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode((!save && (ofn->Flags & OFN_FILEMUSTEXIST)) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList names;
    for (auto &[d, p] : filters) names << from_ansi(d.c_str()) + " (" + qt_patterns(p) + ")";
    if (!names.isEmpty()) {
        dlg.setNameFilters(names);
        dlg.selectNameFilter(names[index - 1]);
    }
    std::string dir;
    char cwd[DOS_MAX_PATH];
    const char *dosdir = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : dos_getcwd(cwd, sizeof cwd);
    if (dosdir && dos_to_host(dosdir, dir)) dlg.setDirectory(QString::fromStdString(dir));
    if (!initial.empty()) {
        std::string host;
        if (initial.find_first_of("\\/:") != std::string::npos && host_of(initial, host)) dlg.selectFile(QString::fromStdString(host));
        else dlg.selectFile(from_ansi(initial.c_str()));
    }

    if (seam_active()) {
        dlg.show();
        QCoreApplication::processEvents();
        BOOL chosen = seam_choice(ofn, save, title, filters, index, initial, &dlg);
        dlg.hide();
        return chosen;
    }

    for (;;) {
        bool done = false;
        int result = 0;
        QObject::connect(&dlg, &QDialog::finished, &dlg, [&](int r) { result = r, done = true; });
        dlg.open();
        modal_loop(&done);
        QObject::disconnect(&dlg, &QDialog::finished, nullptr, nullptr);
        if (result != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return FALSE;
        std::string host = dlg.selectedFiles().first().toStdString();
        std::string why = refuse(host, ofn->Flags);
        if (why.empty()) return finish(ofn, host);
        QMessageBox::warning(&dlg, from_ansi(title.c_str()), from_ansi(why.c_str()));
    }
}

}  // namespace
}  // namespace win16qt

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return win16qt::run(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return win16qt::run(ofn, true); }
DWORD CommDlgExtendedError() { return win16qt::g_error; }
