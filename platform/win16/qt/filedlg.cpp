// The common open and save dialogs over QFileDialog; the chosen host path comes back as a DOS path.
// A name typed in the dialog may be a DOS path, as the programs print them (C:\DIR\FILE.TXT,
// an alias, a path relative to the folder shown); the side bar offers the drives.
#include "internal.h"

#include "dos/dos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>

#include <cstring>
#include <strings.h>
#include <filesystem>
#include <memory>
#include <optional>

namespace win16qt {
namespace {

// Icons and types by name only: Qt's own provider reads each file's first bytes, and a device
// or a pipe in the folder shown then blocks the dialog for good.
class NameOnlyIcons : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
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

// "*.ozt;*.uaa" -> "*.[oO][zZ][tT] *.[uU][aA][aA]": DOS matched names ignoring case, and its
// "*.*" matched every name, those without a dot too.
QString qt_patterns(const std::string &pat) {
    QString out;
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        if (!out.isEmpty()) out += ' ';
        if (cur == "*.*") cur = "*";
        for (char c : cur) {
            if (isalpha(static_cast<unsigned char>(c)))
                out += QString("[%1%2]").arg(QChar(tolower(c))).arg(QChar(toupper(c)));
            else
                out += QChar(c);
        }
        cur.clear();
    };
    for (char c : pat) {
        if (c == ';' || c == ' ')
            flush();
        else
            cur += c;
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

// Blanks before and after a name are no part of it (DOS dropped them).
std::string trim_blanks(std::string s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The chosen path with its last name trimmed; the separator kind of the path kept.
std::string trim_name(const std::string &path) {
    size_t slash = path.find_last_of("\\/:");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + trim_blanks(path.substr(name));
}

// Checks the choice against the flags and the caller's buffer; answers why it is refused, empty
// when it is fine.  dos receives what the caller gets: a DOS choice as it was given, a host one
// as the DOS name of the file the DOS world finds under it (an existing file in another letter
// case is that file).
std::string refuse(const std::string &choice, LPOPENFILENAME ofn, std::string &dos) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string host;
    if (!host_of(choice, host)) return "Path does not exist.\nPlease verify the correct path was given.";
    if (!fs::exists(host, ec)) {
        // The folder as the DOS world resolves it, then an entry of it that matches ignoring case.
        fs::path want(host);
        std::string folder;
        if (!dos_to_host(host_to_dos(want.parent_path().string()).c_str(), folder))
            folder = want.parent_path().string();
        host = (fs::path(folder) / want.filename()).string();
        for (const auto &e : fs::directory_iterator(folder, ec))
            if (strcasecmp(e.path().filename().c_str(), want.filename().c_str()) == 0) host = e.path().string();
    }
    fs::path p(host);
    DWORD flags = ofn->Flags;
    if (fs::is_directory(p, ec)) return "This is a folder.\nPlease choose a file.";
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(p.parent_path(), ec))
        return "Path does not exist.\nPlease verify the correct path was given.";
    bool exists = fs::exists(p, ec);
    if ((flags & OFN_FILEMUSTEXIST) && !exists) return "File not found.\nPlease verify the correct filename was given.";
    // The DOS world would see only an alias of such a name, and creating the alias would make a
    // file of another name.
    if (!exists && p.filename().string().find_first_of(" \t") != std::string::npos)
        return "A new file's name cannot hold blanks.\nPlease choose a name without blanks.";
    dos = choice[0] == '/' ? host_to_dos(host) : choice;
    size_t slash = dos.find_last_of("\\/:");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (dos.find('.', name) == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        dos += ".";
        dos += ofn->lpstrDefExt;
    }
    if (!ofn->lpstrFile || dos.size() + 1 > ofn->nMaxFile)
        return "The path of this file is too long.\nPlease choose a file with a shorter path.";
    return "";
}

// A typed name in DOS form: a drive, or a backslash.
bool dos_form(const std::string &t) {
    return (t.size() >= 2 && isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':') ||
           t.find('\\') != std::string::npos;
}

// What the user chose in the dialog: the name typed, when it is a DOS path (made whole from the
// folder shown), else the file Qt reports.
std::string choice_of(QFileDialog &dlg) {
    auto *edit = dlg.findChild<QLineEdit *>("fileNameEdit");
    std::string typed = edit ? trim_blanks(to_ansi(edit->text())) : "";
    if (dos_form(typed)) {
        if (isalpha(static_cast<unsigned char>(typed[0])) && typed[1] == ':') return typed;
        std::string folder = host_to_dos(dlg.directory().absolutePath().toStdString());
        if (typed[0] == '\\') return folder.substr(0, 2) + typed;
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        return folder + typed;
    }
    return dlg.selectedFiles().isEmpty() ? "" : dlg.selectedFiles().first().toStdString();
}

// A typed DOS path that names a folder opens it in the dialog, as a typed host folder does.
bool enter_folder(QFileDialog &dlg, const std::string &choice) {
    std::string host;
    std::error_code ec;
    if (choice.empty() || choice[0] == '/' || !dos_to_host(choice.c_str(), host) ||
        !std::filesystem::is_directory(host, ec))
        return false;
    dlg.setDirectory(QString::fromStdString(host));
    if (auto *edit = dlg.findChild<QLineEdit *>("fileNameEdit")) edit->clear();
    return true;
}

// The drives of the drive table in the side bar, by their DOS names, then the home folder.
void drive_places(QFileDialog &dlg) {
    QList<QUrl> places;
    auto labels = std::make_shared<std::vector<std::pair<QString, QString>>>();  // folder, name
    for (char d = 'A'; d <= 'Z'; ++d) {
        std::string root = dos_drive_root(d);
        if (root.empty()) continue;
        QString folder = QDir::cleanPath(QString::fromStdString(root));
        places << QUrl::fromLocalFile(folder);
        labels->emplace_back(folder, QString("%1:").arg(QChar(d)));
    }
    places << QUrl::fromLocalFile(QDir::homePath());
    dlg.setSidebarUrls(places);
    auto *bar = dlg.findChild<QListView *>("sidebar");
    if (!bar || !bar->model()) return;
    QAbstractItemModel *model = bar->model();
    // The bar names a place after its folder, again whenever the folder's data changes.
    auto name_them = [model, labels] {
        for (int r = 0; r < model->rowCount(); ++r) {
            QModelIndex i = model->index(r, 0);
            QString folder = QDir::cleanPath(i.data(Qt::UserRole + 1).toUrl().toLocalFile());
            for (auto &[f, name] : *labels)
                if (f == folder && i.data().toString() != name) model->setData(i, name, Qt::DisplayRole);
        }
    };
    name_them();
    QObject::connect(model, &QAbstractItemModel::dataChanged, bar, name_them);
    if (auto *split = dlg.findChild<QSplitter *>("splitter")) split->setSizes({130, 630});
}

BOOL finish(LPOPENFILENAME ofn, const std::string &dos) {
    size_t slash = dos.find_last_of("\\/:");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = dos.find('.', name);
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

void set_up(QFileDialog &dlg, LPOPENFILENAME ofn, bool save,
            const std::vector<std::pair<std::string, std::string>> &filters, int index, const std::string &initial);

BOOL run(LPOPENFILENAME ofn, bool save) {
    g_error = 0;
    if (!ofn) {
        g_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    ensure_app();
    auto filters = filters_of(ofn->lpstrFilter);
    int index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters.size() ? static_cast<int>(ofn->nFilterIndex) : 1;
    // A proposal such as " PICTURE.GIF" (the blank after a begin line's mode) names PICTURE.GIF.
    std::string initial = trim_name(ofn->lpstrFile ? ofn->lpstrFile : "");
    std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");

    // A driver can answer without widgets (the shell's fuzz targets): then none is built.
    std::optional<QFileDialog> shown;
    if (!g_hooks || g_hooks->widgets()) shown.emplace(owner_widget(ofn->hwndOwner), from_ansi(title.c_str()));
    if (shown) set_up(*shown, ofn, save, filters, index, initial);

    // A refused choice shows why, and the dialog stays for another, where it stood.
    QRect where;
    for (int tries = 0;; ++tries) {
        std::string choice;
        if (shown && where.isValid()) shown->setGeometry(where);
        if (g_hooks) {
            if (shown) {
                shown->setResult(0);
                shown->show();
            }
            choice = g_hooks->file(
                {save, ofn->hwndOwner, title, ofn->Flags, filters, index, initial, shown ? &*shown : nullptr, tries});
            // The driver may also act on the dialog as a user does (type a name, press Open).
            if (choice.empty() && shown && shown->result() == QDialog::Accepted) choice = choice_of(*shown);
            if (shown) {
                where = shown->geometry();
                shown->hide();
            }
        } else {
            QFileDialog &dlg = *shown;
            bool done = false;
            int result = 0;
            QObject::connect(&dlg, &QDialog::finished, &dlg, [&](int r) { result = r, done = true; });
            dlg.open();
            modal_loop(&done);
            QObject::disconnect(&dlg, &QDialog::finished, nullptr, nullptr);
            where = dlg.geometry();
            if (result == QDialog::Accepted) choice = choice_of(dlg);
        }
        if (choice.empty()) return FALSE;
        if (shown && enter_folder(*shown, choice)) continue;
        std::string dos;
        std::string why = refuse(trim_name(choice), ofn, dos);
        if (why.empty()) return finish(ofn, dos);
        MessageBox(ofn->hwndOwner, why.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// The dialog as the call asks for it: filters, folder, proposed name.
void set_up(QFileDialog &dlg, LPOPENFILENAME ofn, bool save,
            const std::vector<std::pair<std::string, std::string>> &filters, int index, const std::string &initial) {
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    static NameOnlyIcons icons;
    dlg.setIconProvider(&icons);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Existence is checked here, ignoring case as DOS did; Qt's own check would not.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setViewMode(QFileDialog::Detail);
    // Room for the name, size and date of a file; a modal dialog has no minimise or maximise box.
    dlg.resize(760, 460);
    if (auto *view = dlg.findChild<QTreeView *>("treeView")) {
        QHeaderView *head = view->header();
        head->setStretchLastSection(false);
        head->setSectionResizeMode(QHeaderView::ResizeToContents);
        head->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dlg.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    drive_places(dlg);
    QStringList names;
    for (auto &[d, p] : filters) names << from_ansi(d.c_str()) + " (" + qt_patterns(p) + ")";
    if (!names.isEmpty()) {
        dlg.setNameFilters(names);
        dlg.selectNameFilter(names[index - 1]);
    }
    std::string dir;
    char cwd[DOS_MAX_PATH];
    const char *dosdir =
        ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : dos_getcwd(cwd, sizeof cwd);
    if (dosdir && dos_to_host(dosdir, dir)) dlg.setDirectory(QString::fromStdString(dir));
    if (!initial.empty()) {
        std::string host;
        if (initial.find_first_of("\\/:") != std::string::npos && host_of(initial, host))
            dlg.selectFile(QString::fromStdString(host));
        else
            dlg.selectFile(from_ansi(initial.c_str()));
    }
}

}  // namespace
}  // namespace win16qt

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return win16qt::run(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return win16qt::run(ofn, true); }
DWORD CommDlgExtendedError() { return win16qt::g_error; }
