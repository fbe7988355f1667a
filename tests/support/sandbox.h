// A private sandbox for tests: a temporary folder that holds drive C, TMP, HOME and the XDG
// folders, so nothing a test runs touches the user's files; and a runner for the programs in
// build/bin, as the shell would start them through a command file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ovtest {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error (headless message boxes land here)
};

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::filesystem::path &root() const { return root_; }
    // Host folder of drive C (C:\ in DOS terms); TMP is C:\TMP.
    const std::filesystem::path &c() const { return c_; }
    std::filesystem::path tmp() const { return c_ / "TMP"; }

    // Host path of a DOS-style relative name below C:\ ("a\b.txt" -> <c>/a/b.txt).
    std::filesystem::path host(const std::string &rel) const;

    void write(const std::string &rel, const std::string &bytes) const;
    std::string read(const std::string &rel) const;
    bool exists(const std::string &rel) const;
    // Names of the entries in a folder below C:\ (sorted); "" is C:\ itself.
    std::vector<std::string> list(const std::string &rel = "") const;

    // Writes a command file the way the shell does (token form: "cmdline\n0") into TMP and
    // returns its DOS name.  form: 0 token, 1 MIME line, 2 filter line.
    std::string command_file(const std::string &cmdline, int form = 0) const;

    // Runs build/bin/<program> with the given arguments in the folder C:\<cwd>, with the box
    // answers in OVARINE_ANSWERS.  Standard input is empty.
    RunResult run(const std::string &program, const std::vector<std::string> &args, const std::string &answers = "",
                  const std::string &cwd = "") const;
    // Writes the command file for cmdline and runs the module on it.
    RunResult run_module(const std::string &program, const std::string &cmdline, const std::string &answers = "",
                         int form = 0, const std::string &cwd = "") const;

    // From now on a program still running after this many seconds is killed (status 128 + 9,
    // and "[killed]" on its standard error); 0, the start, lets it run.
    void time_limit(int seconds) { limit_ = seconds; }
    // From now on programs run under this command (a fault injector, see faults.h); empty: none.
    void wrap(std::vector<std::string> prefix) { wrap_ = std::move(prefix); }

private:
    std::filesystem::path root_, c_;
    int limit_ = 0;
    std::vector<std::string> wrap_;
};

// The module path the shell writes at the start of a command line: its module folder
// (C:\OVARINE\) and the program file name, e.g. module_path("ozt.exe").
std::string module_path(const std::string &exe);
// Folder of the built programs.
std::filesystem::path bin_dir();
// Whether the programs were built with AddressSanitizer (memory and time figures mean little then).
bool sanitized();
// LF line ends to CR LF, as text-mode output has them.
std::string crlf(const std::string &lf);
// The lines of a text, each without its line end eol; a last line without one counts too.
std::vector<std::string> lines_of(const std::string &text, const std::string &eol = "\r\n");
// Bytes of a pseudo-random file (same seed, same bytes).
std::string random_bytes(size_t n, unsigned seed);
// Whether a program exists on PATH (for the peers: uuencode, binhex, python3 ...).
bool have_program(const std::string &name);
// Runs a host command line through /bin/sh in folder dir (for peers only); returns its status.
int run_host(const std::string &cmd, const std::filesystem::path &dir = {}, std::string *out = nullptr);

}  // namespace ovtest
