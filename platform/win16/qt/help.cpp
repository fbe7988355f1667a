// WinHelp and the help viewer: one window showing a topic of OVARINE.HLP, its contents and a
// search over the topic titles.
#include "help.h"

#include "internal.h"

#include "dos/dos.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace win16qt {

// Scans in file order, so when two topics share a context number the earlier one wins. The pointer
// refers into `topics` and goes stale once that vector changes, as on the next parse into the same
// HelpFile.
const HelpTopic *HelpFile::find(long context) const {
    for (const auto &t : topics)
        if (t.context == context) return &t;
    return nullptr;
}

// Works line by line with `cur` as the topic being filled; while it is null, the lines belong to
// the header. `out` is emptied first, so a failed parse leaves at most the topics read before the
// bad line.
bool help_parse(const std::string &text, HelpFile &out, std::string &error) {
    out = HelpFile{};
    std::istringstream in(text);
    std::string line;
    bool first = true, have_contents = false;
    HelpTopic *cur = nullptr;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            // rfind with position 0 tests for a prefix, so more text may follow the signature on
            // that line.
            if (line.rfind("OVARINE HELP", 0) != 0) {
                error = "not a help file";
                return false;
            }
            continue;
        }
        // Must be tested before the single '#', or "##text" would be taken for a topic heading.
        // With one '#' erased, the line goes on to be stored as text.
        if (line.rfind("##", 0) == 0)
            line.erase(0, 1);
        else if (!line.empty() && line[0] == '#') {
            char *end = nullptr;
            // For "#26000 Index" strtol yields 26000 and leaves `end` at the blank; skipping
            // blanks then leaves "Index" as the title. If `end` has not moved, no number was
            // there.
            long ctx = strtol(line.c_str() + 1, &end, 10);
            if (end == line.c_str() + 1) {
                error = "line " + std::to_string(lineno) + ": topic without a context number";
                return false;
            }
            while (*end == ' ' || *end == '\t') ++end;
            out.topics.push_back({ctx, end, ""});
            // push_back may move the topics already stored, so `cur` has to be taken again after
            // each one.
            cur = &out.topics.back();
            continue;
        } else if (!cur && !line.empty() && line[0] == '@') {
            // Directives count only ahead of the first topic; later an '@' line is ordinary text.
            // For "@contents 29" parsing starts at offset 9, the blank, which strtol skips.
            if (line.rfind("@contents", 0) == 0) {
                out.contents = strtol(line.c_str() + 9, nullptr, 10);
                have_contents = true;
            } else if (line.rfind("@index", 0) == 0) {
                out.index = strtol(line.c_str() + 6, nullptr, 10);
            }
            continue;
        }
        if (!cur) continue;  // comments and blank lines before the first topic
        // A ';' line is dropped only while the topic has no text yet. Even a blank line stored
        // before it makes `text` non-empty, and the ';' line is then kept.
        if (!line.empty() && line[0] == ';' && cur->text.empty()) continue;
        cur->text += line;
        cur->text += '\n';
    }
    // Still true only if getline delivered no line at all.
    if (first) {
        error = "empty file";
        return false;
    }
    for (auto &t : out.topics)
        while (!t.text.empty() && (t.text.back() == '\n' || t.text.back() == ' ')) t.text.pop_back();
    // A separate flag is needed because 0 is also what `contents` holds when nothing set it, so
    // the value alone cannot tell whether the file named a topic.
    if (!have_contents && !out.topics.empty()) out.contents = out.topics.front().context;
    return true;
}

// A link line: '>', the context number, a blank, the text.
static bool link_line(const std::string &line, long &context, std::string &text) {
    // The digit must follow '>' directly, so "> note" stays plain text. The cast matters because
    // isdigit is undefined for the negative values that Latin-1 letters have where char is signed.
    if (line.size() < 2 || line[0] != '>' || !isdigit(static_cast<unsigned char>(line[1]))) return false;
    char *end = nullptr;
    context = strtol(line.c_str() + 1, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    text = end;
    return true;
}

// Uses the same line test as html_of, so this list agrees with the anchors the viewer displays.
std::vector<std::pair<long, std::string>> help_links(const std::string &text) {
    std::vector<std::pair<long, std::string>> out;
    std::istringstream in(text);
    long context;
    std::string line, label;
    while (std::getline(in, line))
        if (link_line(line, context, label)) out.emplace_back(context, label);
    return out;
}

namespace {

const char kUsingHelp[] =
    "The help window shows one topic at a time.\n\n"
    "Contents shows the list of subjects of the help file, Index the list of every topic.  Search "
    "lists the titles of every topic; type part of a title to narrow the list, then choose a title "
    "and Go To to read it.  Underlined words lead to the topic they name; Back returns to the topic "
    "read before.\n\n"
    "The program opens the help window at the topic that belongs to what you are doing.  Esc closes "
    "the help window.";

// The page of the "Using Help" text, in the history beside the topics' contexts.
constexpr long kUsingHelpPage = -1;

// The raw widget pointers belong to the window's widget tree and are valid only while `window`
// lives. They are set together in make_window and dropped together in reset_help.
struct Viewer {
    QPointer<QWidget> window;
    QPushButton *index = nullptr;
    QPushButton *back = nullptr;
    QLabel *title = nullptr;
    QTextBrowser *body = nullptr;
    QStackedWidget *pages = nullptr;
    QLineEdit *key = nullptr;
    QListWidget *titles = nullptr;
    HelpFile file;
    std::string dosname;  // as WinHelp was given it
    bool loaded = false;
    std::string error;
    // Holds the number asked for even when no such topic exists, and kUsingHelpPage for the
    // built-in text.
    long context = 0;
    std::string shown_title;
    // The search page has no entry in `history`; this flag tells Back that the last entry is
    // hidden behind it.
    bool search = false;
    std::vector<std::pair<long, std::string>> links;  // of the topic shown
    std::vector<long> history;                        // pages shown, the current one last
};

// The viewer's window: Esc closes it.
class ViewerWindow : public QWidget {
public:
    ViewerWindow() : QWidget(nullptr, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(e);
    }
};

Viewer g_view;

// Paragraphs whose lines flow together, so the viewer wraps them to its width; link lines each
// on a line of their own.
QString html_of(const std::string &text) {
    QString out, para;
    bool links = false;
    // Does nothing for an empty `para`, so several blank lines in a row produce no empty
    // paragraphs.
    auto flush = [&] {
        if (!para.isEmpty()) out += "<p>" + para + "</p>";
        para.clear();
    };
    std::istringstream in(text);
    std::string line, label;
    long context;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            flush();
            continue;
        }
        bool link = link_line(line, context, label);
        // A change between text and links also ends the paragraph. "See also" followed by ">60
        // Apply Filter" becomes two paragraphs, while two link lines in a row share one, parted by
        // <br>.
        if (link != links) flush();
        links = link;
        if (link) {
            if (!para.isEmpty()) para += "<br>";
            // The number is filled in before the label, so a percent sign in the label is not
            // taken for a placeholder. Escaping makes '<' and '&' in a title show as characters.
            para += QString("<a href=\"%1\">%2</a>").arg(context).arg(from_ansi(label.c_str()).toHtmlEscaped());
        } else {
            if (!para.isEmpty()) para += ' ';
            para += from_ansi(line.c_str()).toHtmlEscaped();
        }
    }
    // The last paragraph usually has no blank line after it, as help_parse strips trailing ones.
    flush();
    return out;
}

void update_buttons() {
    g_view.index->setEnabled(g_view.loaded && g_view.file.index != 0);
    // On a topic page Back needs an earlier entry; on the search page one entry is enough, since
    // Back returns to that very topic.
    g_view.back->setEnabled(g_view.history.size() > 1 || (g_view.search && !g_view.history.empty()));
}

// Leaves `history` alone, so both show_topic and go_back can use it. Clearing `search` here has to
// come before update_buttons, which reads it.
void show_text(const std::string &title, const std::string &text, long ctx) {
    g_view.links = help_links(text);
    g_view.title->setText(from_ansi(title.c_str()));
    g_view.body->setHtml(html_of(text));
    g_view.pages->setCurrentIndex(0);
    g_view.context = ctx;
    g_view.shown_title = title;
    g_view.search = false;
}

// The built-in page is checked first, so it can be shown with no help file loaded. Failures become
// pages too, and the user reads the reason in the viewer.
void show_page(long ctx) {
    if (ctx == kUsingHelpPage) {
        show_text("Using Help", kUsingHelp, ctx);
    } else if (!g_view.loaded) {
        show_text("Help", "Cannot open the help file " + g_view.dosname + ".\n\n" + g_view.error, ctx);
    } else if (const HelpTopic *t = g_view.file.find(ctx)) {
        show_text(t->title, t->text, ctx);
    } else {
        show_text("Help", "Help topic does not exist.", ctx);
    }
    update_buttons();
}

// A page the user or the program asks for: Back leads from it to the one before.
void show_topic(long ctx) {
    // Asking again for the current page adds no entry, so a repeated request does not need an
    // extra Back.
    if (g_view.history.empty() || g_view.history.back() != ctx) g_view.history.push_back(ctx);
    show_page(ctx);
}

void go_back() {
    // With history {29, 60}, Back on topic 60 drops it and shows 29; on the search page nothing is
    // dropped and 60 comes back.
    if (!g_view.search && g_view.history.size() > 1) g_view.history.pop_back();
    if (!g_view.history.empty()) show_page(g_view.history.back());
}

void fill_titles() {
    g_view.titles->clear();
    QString k = g_view.key->text();
    for (const auto &t : g_view.file.topics) {
        QString title = from_ansi(t.title.c_str());
        if (!k.isEmpty() && !title.contains(k, Qt::CaseInsensitive)) continue;
        auto *item = new QListWidgetItem(title, g_view.titles);
        // Sorting moves the rows away from file order, so each item carries its context rather
        // than relying on its row.
        item->setData(Qt::UserRole, static_cast<qlonglong>(t.context));
    }
    g_view.titles->sortItems();
    // Selecting the first match lets Return or Go To work without a click, and gives HELP_KEY its
    // topic.
    if (g_view.titles->count()) g_view.titles->setCurrentRow(0);
}

void go_to_selected() {
    QListWidgetItem *it = g_view.titles->currentItem();
    if (it) show_topic(static_cast<long>(it->data(Qt::UserRole).toLongLong()));
}

// setText refills the list through textChanged only when the key differs from the old one. The
// direct call covers an unchanged key, whose list may still come from another file.
void show_search(const std::string &key) {
    g_view.key->setText(from_ansi(key.c_str()));
    fill_titles();
    g_view.pages->setCurrentIndex(1);
    g_view.search = true;
    g_view.key->setFocus();
    update_buttons();
}

// Builds the widgets once; later calls return at once. The button handlers read g_view when
// clicked, so they follow whichever file is loaded by then.
void make_window() {
    if (g_view.window) return;
    // Closing only hides the viewer: a window deleted later would still be found by the next
    // WinHelp and vanish under it.
    auto *w = new ViewerWindow;
    w->resize(560, 440);
    auto *v = new QVBoxLayout(w);
    auto *bar = new QHBoxLayout;
    auto *contents = new QPushButton("&Contents", w);
    g_view.index = new QPushButton("&Index", w);
    auto *search = new QPushButton("&Search", w);
    g_view.back = new QPushButton("&Back", w);
    for (QPushButton *b : {contents, g_view.index, search, g_view.back}) b->setAutoDefault(false), bar->addWidget(b);
    bar->addStretch();
    v->addLayout(bar);
    g_view.pages = new QStackedWidget(w);
    auto *topic = new QWidget;
    auto *tv = new QVBoxLayout(topic);
    tv->setContentsMargins(0, 0, 0, 0);
    g_view.title = new QLabel(topic);
    QFont f = g_view.title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    g_view.title->setFont(f);
    g_view.body = new QTextBrowser(topic);
    // Otherwise QTextBrowser would try to load "60" as a document itself. The href is a bare
    // context number, which the handler turns back into a long.
    g_view.body->setOpenLinks(false);
    QObject::connect(g_view.body, &QTextBrowser::anchorClicked, w,
                     [](const QUrl &u) { show_topic(u.toString().toLong()); });
    tv->addWidget(g_view.title);
    tv->addWidget(g_view.body);
    auto *find = new QWidget;
    auto *fv = new QVBoxLayout(find);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->addWidget(new QLabel("Type a word, or choose a title from the list:", find));
    g_view.key = new QLineEdit(find);
    g_view.titles = new QListWidget(find);
    auto *go = new QPushButton("&Go To", find);
    fv->addWidget(g_view.key);
    fv->addWidget(g_view.titles);
    fv->addWidget(go, 0, Qt::AlignRight);
    // The order fixes the page numbers used by setCurrentIndex: 0 is the topic, 1 the search.
    g_view.pages->addWidget(topic);
    g_view.pages->addWidget(find);
    v->addWidget(g_view.pages);
    QObject::connect(contents, &QPushButton::clicked, w, [] { show_topic(g_view.file.contents); });
    QObject::connect(g_view.index, &QPushButton::clicked, w, [] { show_topic(g_view.file.index); });
    QObject::connect(search, &QPushButton::clicked, w, [] { show_search(""); });
    QObject::connect(g_view.back, &QPushButton::clicked, w, [] { go_back(); });
    QObject::connect(g_view.key, &QLineEdit::textChanged, w, [](const QString &) { fill_titles(); });
    QObject::connect(g_view.key, &QLineEdit::returnPressed, w, [] { go_to_selected(); });
    QObject::connect(go, &QPushButton::clicked, w, [] { go_to_selected(); });
    QObject::connect(g_view.titles, &QListWidget::itemActivated, w, [](QListWidgetItem *) { go_to_selected(); });
    g_view.window = w;
}

// Tries the exact name first, then compares without regard to case, so "OVARINE.HLP" also finds
// "ovarine.hlp". A folder that cannot be opened gives an empty iteration and false, not an
// exception.
bool find_ci(const fs::path &dir, const std::string &name, std::string &host) {
    std::error_code ec;
    if (fs::is_regular_file(dir / name, ec)) {
        host = (dir / name).string();
        return true;
    }
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) {
            host = e.path().string();
            return true;
        }
    }
    return false;
}

// A bare name is looked for in the current folder, the Windows folder and beside the program
// (an installed system keeps its help file there).
bool locate(const std::string &dosname, std::string &host) {
    std::error_code ec;
    // A name with a separator or drive colon is resolved as given, with no search through the
    // folders below.
    if (dosname.find_first_of("\\/:") != std::string::npos)
        return dos_to_host(dosname.c_str(), host) && fs::is_regular_file(host, ec);
    char dir[DOS_MAX_PATH];
    std::string hostdir;
    if (dos_getcwd(dir, sizeof dir) && dos_to_host(dir, hostdir) && find_ci(hostdir, dosname, host)) return true;
    GetWindowsDirectory(dir, sizeof dir);
    if (dos_to_host(dir, hostdir) && find_ci(hostdir, dosname, host)) return true;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return !ec && find_ci(self.parent_path(), dosname, host);
}

// A file already loaded under the same name is kept, with its history and any contents topic set
// by HELP_SETCONTENTS. After a failure `loaded` is false, so the next call tries again.
void open_file(const std::string &dosname) {
    make_window();
    if (g_view.dosname == dosname && g_view.loaded) return;
    g_view.dosname = dosname;
    g_view.loaded = false;
    g_view.error.clear();
    // The old entries are context numbers of the previous file and would lead to unrelated topics
    // in this one.
    g_view.history.clear();
    std::string host;
    if (!locate(dosname, host)) {
        g_view.error = "The file was not found.";
    } else {
        std::ifstream in(host, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        g_view.loaded = help_parse(ss.str(), g_view.file, g_view.error);
    }
    g_view.window->setWindowTitle(QString::fromLatin1("%1 Help").arg(from_ansi(fs::path(dosname).stem().c_str())));
}

}  // namespace

void reset_help() {
    // Must come before the assignment, which merely forgets the pointer. Deleting the window takes
    // its child widgets along.
    if (g_view.window) delete g_view.window.data();
    g_view = Viewer{};
}

}  // namespace win16qt

using namespace win16qt;

// The meaning of `data` depends on the command: a context number for the context and set-contents
// commands, a string pointer for the key commands. Quit and help on help come first because they
// need no file name.
BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, DWORD_PTR data) {
    ensure_app();
    if (command == HELP_QUIT) {
        if (g_view.window) g_view.window->close();
        g_view.dosname.clear();  // the next WinHelp reads the file afresh
        g_view.loaded = false;
        g_view.history.clear();
        return TRUE;
    }
    std::string name = helpFile ? helpFile : "";
    if (command == HELP_HELPONHELP) {
        make_window();
        // With a file open, the title naming that file stays.
        if (g_view.dosname.empty()) g_view.window->setWindowTitle("Help");
        show_topic(kUsingHelpPage);
    } else {
        if (name.empty()) return FALSE;
        open_file(name);
        switch (command) {
        case HELP_CONTEXT:
        case HELP_CONTEXTPOPUP: show_topic(static_cast<long>(data)); break;
        case HELP_CONTENTS: show_topic(g_view.file.contents); break;
        case HELP_KEY:
        case HELP_PARTIALKEY: {
            const char *key = reinterpret_cast<const char *>(data);
            show_search(key ? key : "");
            // A key that names exactly one title goes straight to it, as WinHelp did.
            if (command == HELP_KEY || (key && *key && g_view.titles->count() == 1)) go_to_selected();
            break;
        }
        // Returns before show(), so changing the contents topic does not bring up the window.
        case HELP_SETCONTENTS: g_view.file.contents = static_cast<long>(data); return TRUE;
        default: show_topic(g_view.file.contents);
        }
    }
    g_view.window->show();
    g_view.window->raise();
    return TRUE;
}

// Closing hides the window without deleting it, so visibility is tested as well as existence. The
// empty result has a null `window`.
HelpShown win16qt::help_shown() {
    if (!g_view.window || !g_view.window->isVisible()) return {};
    return {g_view.window.data(), g_view.dosname, g_view.context, g_view.shown_title, g_view.search, g_view.links};
}
