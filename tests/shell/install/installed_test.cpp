// A new user's day: the distribution made by scripts/dist.sh, installed into a folder whose name
// holds a blank, then the installed shell started as its desktop entry starts it (its own folder,
// an ordinary PATH) converting a file there and back through the installed modules.
#include "tests/shell/shell_fixture.h"

#include "dos/dos.h"
#include "win16/ddeseam.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace shelltest;
using win16_test::Kind;
using win16_test::Opened;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A value of the desktop entry's key, its escapes undone.
std::string entry_value(const std::string &entry, const std::string &key) {
    size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    std::string raw = entry.substr(at, entry.find('\n', at) - at), out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        out += raw[i];
    }
    return out;
}

// The program of an Exec line: its first argument, quoted as the entry rules ask.
std::string exec_program(const std::string &exec) {
    if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find(' '));
    std::string out;
    for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        out += exec[i];
    }
    return out;
}

class ShellInstalled : public ShellTest {
protected:
    ShellInstalled() : old_path_(getenv("PATH") ? getenv("PATH") : ""), old_cwd_(fs::current_path()) {
        win16_test::dde_reset();
    }
    ~ShellInstalled() override {
        setenv("PATH", old_path_.c_str(), 1);
        fs::current_path(old_cwd_);
        unsetenv("OVCON_LOG");
        unsetenv("OVCON_AUTOANSWER");
        win16_test::set_program_path("");
        win16_test::dde_reset();
    }

    // The command, then the wait until the console host saw its module end.
    void convert(std::vector<std::function<void()>> &steps, WORD id, std::vector<std::string> answers) {
        std::string log = "LOG" + std::to_string(steps.size());
        steps.push_back([this, id, answers, log] {
            files.assign(answers.begin(), answers.end());
            setenv("OVCON_LOG", sb.host(log).c_str(), 1);
            win16_test::command(id);
        });
        steps.push_back([this, id, log] {
            EXPECT_TRUE(files.empty()) << "command " << id << " left answers";
            std::string text;
            for (int i = 0; i < 400 && text.find("\nended ") == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                text = sb.exists(log) ? sb.read(log) : "";
            }
            EXPECT_NE(text.find("\nended 0\n"), std::string::npos) << "command " << id << ": " << text;
        });
    }

    std::string old_path_;
    fs::path old_cwd_;
};

TEST_F(ShellInstalled, StartedFromItsDesktopEntryItConvertsThroughItsModules) {
    // The distribution, as a user gets it.
    fs::path dist = sb.host("Downloads\\OVARINE");
    std::string made;
    ASSERT_EQ(
        ovtest::run_host(std::string(OVARINE_SOURCE "/scripts/dist.sh '") + OVARINE_BUILD + "' '" + dist.string() + "'",
                         {}, &made),
        0)
        << made;

    // install.exe there, into a folder with a blank, with a program group.
    win16_test::set_program_path((dist / "install.exe").string());
    std::vector<std::string> boxes;
    answer = [&](Opened &o) {
        if (o.kind == Kind::Dialog && o.name == "1500") {
            SetDlgItemText(o.hwnd, IDC_INSTALL_PATH, "C:\\MY PROGS\\OVARINE");
            win16_test::press(o.hwnd, IDOK);
        } else if (o.kind == Kind::Box) {
            boxes.push_back(o.text);
            o.answer = o.style & MB_YESNO ? IDYES : IDOK;
        }
    };
    run_shell({}, "", "install");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The Ovarine installation is\ncomplete!  You may now use\nOvarine.");
    EXPECT_TRUE(fs::is_empty(dist)) << "everything was moved";

    // What the desktop entry starts, and where.
    fs::path entry_file = fs::path(getenv("XDG_DATA_HOME")) / "applications/ovarine/Ovarine/Ovarine.desktop";
    ASSERT_TRUE(fs::exists(entry_file));
    std::string entry = slurp(entry_file);
    std::string program = exec_program(entry_value(entry, "Exec")), folder = entry_value(entry, "Path");
    EXPECT_EQ(program, sb.host("MY PROGS\\OVARINE\\ovarine.exe").string()) << entry;
    EXPECT_EQ(folder, sb.host("MY PROGS\\OVARINE").string()) << entry;
    ASSERT_TRUE(fs::exists(program));

    // Started that way; the data lies in a folder of the user's.
    sb.write("Photos\\photo.jpg", ovtest::random_bytes(3000, 5));
    fs::current_path(folder);
    dos_reset();
    setenv("PATH", "/usr/bin:/bin", 1);
    win16_test::set_program_path(program);
    setenv("OVCON_AUTOANSWER", "", 1);  // a box of a module takes its safe answer
    boxes.clear();
    answer = [&](Opened &o) {
        if (o.kind == Kind::Box) boxes.push_back(o.text);
        next_file(o);
    };
    std::vector<std::function<void()>> steps{[this] { run->run_programs = true; }};
    convert(steps, IDM_UUENCODE, {sb.host("Photos\\photo.jpg").string(), sb.host("Photos\\PHOTO.OZT").string()});
    convert(steps, IDM_UUDECODE, {sb.host("Photos\\PHOTO.OZT").string(), sb.host("Photos\\back.jpg").string()});
    run_shell(steps, "", "installed");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_EQ(win16_test::launches().size(), 2u);
    for (const win16_test::Launch &l : win16_test::launches()) {
        EXPECT_EQ(l.cmdline.rfind("C:\\MYPROG~1\\OVARINE\\", 0), 0u) << l.cmdline;
        EXPECT_GT(l.result, 31u) << l.cmdline;
    }
    ASSERT_TRUE(sb.exists("Photos\\back.jpg"));
    EXPECT_TRUE(sb.read("Photos\\back.jpg") == sb.read("Photos\\photo.jpg")) << "the file came back changed";
}

}  // namespace
