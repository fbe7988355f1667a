// Faults every program meets alike, run as the shell runs them: an input that is not a file.
#include "sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using ovtest::module_path;
using ovtest::RunResult;
using ovtest::Sandbox;

namespace {

std::string box(const std::string &tag, const std::string &text) { return "Ovarine [" + tag + "]: " + text + " ["; }

std::string file_box(const std::string &tag, const std::string &name) {
    return box(tag, "There was an error while\nattempting to read or write to\nthe following file:\n" + name);
}

// Command texts as the shell writes them.
std::string token_line(const std::string &program, const std::string &rest) {
    return module_path(program + ".exe") + " " + rest;
}
std::string mime_lines(const std::vector<std::string> &lines) {
    std::string t = module_path("mime.exe") + "\n";
    for (const auto &l : lines) t += l + "\n";
    return t;
}
std::string filter_lines(const std::string &input, const std::string &output) {
    return "-s BEGIN\n-e END\n-d \n-cs 0\n-ce 0\n" + input + "\n-o " + output;
}

// A name below C:\ that leads to a host device.
void link_to(const Sandbox &sb, const std::string &rel, const char *device) {
    fs::create_directories(sb.host(rel).parent_path());
    fs::create_symlink(device, sb.host(rel));
}

struct NotAFile {
    const char *program;
    std::function<std::string(const std::string &input)> command;
    int form;
    std::function<std::string(const std::string &input, const std::string &why)> message;
    int status;
};

// An input that is a device that never ends, a FIFO, or a folder is refused at once with the
// module's message for an input it cannot open.  Outputs lead to /dev/null, so a module that
// took such an input anyway would fill no disk before it is stopped.
TEST(Faults, InputsThatAreNotFilesAreRefused) {
    auto fixed = [](const std::string &text) {
        return [text](const std::string &, const std::string &) { return text; };
    };
    const NotAFile cases[] = {
        {"ozt", [](const std::string &in) { return token_line("ozt", in + " C:\\OUT\\R"); }, 0,
         fixed(box("OZT", "There was a file opening\nerror.")), 0},
        {"ekh", [](const std::string &in) { return token_line("ekh", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("EKH", "Unable to open input file.")), 0},
        {"ship", [](const std::string &in) { return token_line("ship", in + " C:\\OUT\\X"); }, 0,
         fixed(box("SHIP", "File not found.")), 0},
        {"tavrix", [](const std::string &in) { return token_line("tavrix", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("TAVRIX", "File not found.")), 0},
        {"fenx", [](const std::string &in) { return token_line("fenx", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("FENX", "File opening error!")), 0},
        {"btoa", [](const std::string &in) { return token_line("btoa", in + " C:\\OUT\\R.ozt"); }, 0,
         fixed(box("BTOA", "File opening error!")), 1},
        {"hoxl", [](const std::string &in) { return token_line("hoxl", "-n C:\\OUT\\R " + in); }, 0,
         [](const std::string &in, const std::string &why) { return in + ": " + why + "\n"; }, 255},
        {"filter", [](const std::string &in) { return filter_lines(in, "C:\\OUT\\R.ozt"); }, 2,
         fixed(box("FILTER", "The input file could not\nbe opened.")), 0},
        {"mime", [](const std::string &in) { return mime_lines({"-s \"x\"", "-o C:\\OUT\\R.ozt", in}); }, 1,
         [](const std::string &in, const std::string &) { return file_box("MIME", in); }, 1},
        {"mime", [](const std::string &in) {
             return mime_lines({"-s \"x\"", "-d " + in, "-o C:\\OUT\\R.ozt", "C:\\IN\\A.BIN"});
         }, 1, [](const std::string &in, const std::string &) { return file_box("MIME", in); }, 1},
        {"parvel", [](const std::string &in) { return token_line("parvel", in); }, 0,
         [](const std::string &in, const std::string &why) { return in + ": " + why + "\n"; }, 0},
    };
    struct Input {
        const char *name;
        const char *why;  // the system's text, where a module prints it
    } inputs[] = {{"Z:\\dev\\zero", "Permission denied"}, {"C:\\IN\\PIPE", "Permission denied"},
                  {"C:\\IN\\FOLDER", "Is a directory"}};
    for (const NotAFile &c : cases) {
        for (const Input &in : inputs) {
            SCOPED_TRACE(std::string(c.program) + " " + in.name);
            Sandbox sb;
            sb.time_limit(20);
            sb.write("IN/A.BIN", "data");
            fs::create_directories(sb.host("IN/FOLDER"));
            ASSERT_EQ(mkfifo(sb.host("IN/PIPE").c_str(), 0600), 0);
            for (const char *out : {"OUT/R.ozt", "OUT/part0001", "OUT/R.data"}) link_to(sb, out, "/dev/null");
            auto start = std::chrono::steady_clock::now();
            RunResult r = sb.run_module(c.program, c.command(in.name), "", c.form, "OUT");
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 5.0);
            EXPECT_NE(r.err.find(c.message(in.name, in.why)), std::string::npos) << r.err;
            EXPECT_EQ(r.status, c.status) << r.err;
        }
    }
}

}  // namespace
