// The Program Manager stand-in.  A group is a folder under $XDG_DATA_HOME/applications/ovarine/,
// an item a freedesktop .desktop entry in it whose Exec runs the host file that the item's DOS
// path names.  Commands are parsed here, never handed to a shell.
#include "dde.h"

#include "dos/dos.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs Program Manager command strings against the host's application menu. progman_execute has
// parse turn the whole string into Command records before the first one runs, then passes them in
// order to create_group, show_group or add_item. These share g_group: the two group commands set
// it, add_item writes its .desktop file into that folder, and progman_connect empties it. So
// AddItem fails until a CreateGroup or ShowGroup has succeeded since the last connect.
struct Command {
    std::string name;
    std::vector<std::string> args;
};

std::string g_group;  // folder of the current group; empty before CreateGroup or ShowGroup

void skip_blanks(const std::string &s, size_t &i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
}

// "[Name(arg,"quoted arg",...)]" repeated; false on anything else.
bool parse(const std::string &s, std::vector<Command> &out) {
    size_t i = 0;
    skip_blanks(s, i);
    // Blank input is a failure, not an empty list of commands.
    if (i == s.size()) return false;
    while (i < s.size()) {
        if (s[i++] != '[') return false;
        Command c;
        while (i < s.size() && isalnum(static_cast<unsigned char>(s[i]))) c.name += s[i++];
        if (c.name.empty()) return false;
        skip_blanks(s, i);
        // The argument list is optional: "[Name]" gives a command with no arguments.
        if (i < s.size() && s[i] == '(') {
            ++i;
            for (;;) {
                skip_blanks(s, i);
                std::string arg;
                if (i < s.size() && s[i] == '"') {
                    // Between quotes, commas, brackets and blanks belong to the argument. There is
                    // no escape for a quote, so the next one ends it.
                    size_t end = s.find('"', i + 1);
                    if (end == std::string::npos) return false;
                    arg = s.substr(i + 1, end - i - 1);
                    i = end + 1;
                    skip_blanks(s, i);
                } else {
                    while (i < s.size() && s[i] != ',' && s[i] != ')') arg += s[i++];
                    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
                }
                if (i >= s.size()) return false;
                c.args.push_back(arg);
                if (s[i] == ')') break;
                // After a quoted argument a comma or a closing parenthesis must follow; "a"b fails
                // here.
                if (s[i] != ',') return false;
                ++i;
            }
            ++i;
            // The loop stores one empty argument for "Name()". Dropping it lets the handlers test
            // args.empty(); a lone quoted empty argument is dropped as well.
            if (c.args.size() == 1 && c.args[0].empty()) c.args.clear();  // "Name()"
            skip_blanks(s, i);
        }
        if (i >= s.size() || s[i++] != ']') return false;
        out.push_back(std::move(c));
        skip_blanks(s, i);
    }
    return true;
}

bool is_named(const Command &c, const char *name) { return strcasecmp(c.name.c_str(), name) == 0; }

// A group or item name as one host file-name component: no separators, no control characters,
// no dot names, bounded length.
std::string component(const std::string &name) {
    std::string out;
    for (char ch : name) {
        // Unsigned, so that bytes from 0x80 up are kept instead of comparing as negative and so
        // below 0x20.
        unsigned char u = static_cast<unsigned char>(ch);
        out += u < 0x20 || u == 0x7F || ch == '/' ? '_' : ch;
    }
    // With ".desktop" added this makes at most 208 bytes, under the 255 that common file systems
    // allow for a name.
    if (out.size() > 200) out.resize(200);
    // ".." becomes "_.", so a name can neither climb out of the menu folder nor be hidden.
    if (!out.empty() && out[0] == '.') out[0] = '_';
    return out;
}

fs::path menu_root() {
    const char *data = getenv("XDG_DATA_HOME");
    fs::path base;
    // The base directory rules ask that a relative XDG_DATA_HOME be ignored, hence the test for a
    // leading slash.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char *home = getenv("HOME");
        base = fs::path(home && home[0] ? home : "/") / ".local" / "share";
    }
    return base / "applications" / "ovarine";
}

// A string value of a desktop entry.
std::string entry_value(const std::string &s) {
    std::string out;
    for (char ch : s) {
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\t')
            out += "\\t";
        else
            out += ch;
    }
    return out;
}

// One argument of an Exec line, quoted as the desktop entry rules ask.
std::string exec_arg(const std::string &s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') out += '\\';
        // A single percent sign would start a field code such as %f; doubled, it stands for
        // itself.
        if (ch == '%') out += '%';
        out += ch;
    }
    return out + "\"";
}

// Splits at blanks, and a run of blanks yields no empty word. Quotes have no meaning here.
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : line) {
        if (ch == ' ' || ch == '\t') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool create_group(const Command &c) {
    if (c.args.empty()) return false;
    std::string name = component(c.args[0]);
    if (name.empty()) return false;
    fs::path dir = menu_root() / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder itself is tested because create_directories also returns false when it already
    // exists. Creating an existing group thus succeeds and makes it current.
    if (!fs::is_directory(dir, ec)) return false;
    g_group = dir.string();
    return true;
}

bool show_group(const Command &c) {
    if (c.args.empty()) return false;
    std::string name = component(c.args[0]);
    std::error_code ec;
    if (name.empty() || !fs::is_directory(menu_root() / name, ec)) return false;
    // Set on success alone, so a failed ShowGroup leaves the former group current.
    g_group = (menu_root() / name).string();
    return true;
}

// AddItem(command line [, name [, icon path, icon index, x, y [, working folder ...]]])
bool add_item(const Command &c) {
    if (g_group.empty() || c.args.empty()) return false;
    std::vector<std::string> w = words(c.args[0]);
    if (w.empty()) return false;
    std::string program;
    if (!dos_to_host(w[0].c_str(), program)) return false;
    std::string name = c.args.size() > 1 ? c.args[1] : "";
    if (name.empty()) {
        // As the Program Manager did: the program's base name.
        size_t cut = w[0].find_last_of("\\/:");
        name = w[0].substr(cut == std::string::npos ? 0 : cut + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    }
    // The cleaned name serves for the file; the Name entry below keeps the name as given.
    std::string file = component(name);
    if (file.empty()) return false;
    // The program's own folder is the working folder unless the seventh argument names another.
    std::string folder = fs::path(program).parent_path().string();
    if (c.args.size() > 6 && !c.args[6].empty()) {
        std::string host;
        if (!dos_to_host(c.args[6].c_str(), host)) return false;
        folder = host;
    }
    // Quoted twice on the way to the file: exec_arg doubles a backslash for the Exec rules, then
    // entry_value doubles both for the string rules, so one backslash is written as four.
    std::string exec = exec_arg(program);
    for (size_t i = 1; i < w.size(); ++i) exec += " " + exec_arg(w[i]);  // DOS paths stay DOS paths

    fs::path path = fs::path(g_group) / (file + ".desktop");
    // An item whose cleaned name is already in the group is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << entry_value(name) << "\n"
        << "Exec=" << entry_value(exec) << "\n"
        << "Path=" << entry_value(folder) << "\n"
        << "Terminal=false\n";
    // Closing flushes the buffer, so the test after it sees late write errors as well as a failed
    // open.
    out.close();
    return !out.fail();
}

}  // namespace

namespace win16qt {

void progman_connect() { g_group.clear(); }

bool progman_execute(const std::string &commands) {
    std::vector<Command> list;
    // A syntax error anywhere means that no command runs.
    if (!parse(commands, list)) return false;
    for (const Command &c : list) {
        bool ok = is_named(c, "CreateGroup") ? create_group(c)
                  : is_named(c, "ShowGroup") ? show_group(c)
                  : is_named(c, "AddItem")   ? add_item(c)
                                             : false;
        // The first failing or unknown command ends the run; what earlier ones created stays.
        if (!ok) return false;
    }
    return true;
}

}  // namespace win16qt
