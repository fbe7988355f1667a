// A module's run with older outputs present, killed at the moments that matter or kept from
// writing its outputs: what a user finds under the output names afterwards.
#pragma once

#include "faults.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ovtest {

struct OutputRun {
    std::string program, command;
    int form = 0;                                 // of the command file: 0 token, 2 filter line
    std::function<void(const Sandbox &)> inputs;  // writes the inputs
    std::vector<std::string> outputs;             // below C:\; each holds older bytes before the run
};

inline std::string older_bytes(const std::string &rel) { return "older " + rel + "\n"; }

// The inputs and the older outputs, in a fresh sandbox.
inline void prepare(const Sandbox &sb, const OutputRun &r) {
    r.inputs(sb);
    for (const std::string &o : r.outputs) {
        std::filesystem::create_directories(sb.host(o).parent_path());
        sb.write(o, older_bytes(o));
    }
}

// Every entry of the folders that hold the outputs.
inline std::map<std::string, std::set<std::string>> folders_of(const Sandbox &sb, const OutputRun &r) {
    std::map<std::string, std::set<std::string>> m;
    for (const std::string &o : r.outputs) {
        std::string dir = o.find('/') == std::string::npos ? "" : o.substr(0, o.rfind('/'));
        std::vector<std::string> names = sb.list(dir);
        m[dir] = std::set<std::string>(names.begin(), names.end());
    }
    return m;
}

// The new outputs of a run that is left alone.
inline std::map<std::string, std::string> whole_outputs(const OutputRun &r) {
    Sandbox sb;
    prepare(sb, r);
    RunResult res = sb.run_module(r.program, r.command, "", r.form);
    EXPECT_EQ(res.status, 0) << res.err;
    std::map<std::string, std::string> bytes;
    for (const std::string &o : r.outputs) bytes[o] = sb.read(o);
    return bytes;
}

// Killed (SIGKILL, or SIGTERM as a closed console window sends it) on the Nth write and at each
// step of putting the outputs under their names: every output holds its older bytes or the whole
// new file, and the folders hold nothing else (but for a kill between the link and the rename
// that replace a file).
inline void expect_kills_leave_old_or_new(const OutputRun &r) {
    if (!have_strace()) GTEST_SKIP() << "strace is not installed";
    const std::map<std::string, std::string> fresh = whole_outputs(r);
    struct Moment {
        const char *call;
        int nth;
    } moments[] = {{"write", 1},  {"write", 2},  {"write", 5},
                   {"write", 20}, {"fsync", 1},  {"syncfs", 1},
                   {"linkat", 1}, {"linkat", 2}, {"rename,renameat,renameat2", 1}};
    for (const char *sig : {"KILL", "TERM"}) {
        for (const Moment &m : moments) {
            SCOPED_TRACE(std::string(sig) + " at " + m.call + " " + std::to_string(m.nth));
            Sandbox sb;
            prepare(sb, r);
            const auto before = folders_of(sb, r);
            sb.wrap(signal_at(m.call, m.nth, sig));
            RunResult res = sb.run_module(r.program, r.command, "", r.form);
            sb.wrap({});
            if (std::string(m.call) == "write" && m.nth == 1) {
                EXPECT_EQ(res.status, 128 + (std::string(sig) == "KILL" ? 9 : 15)) << res.err;
            }
            size_t fresh_now = 0;
            for (const std::string &o : r.outputs) {
                std::string now = sb.read(o);
                EXPECT_TRUE(now == older_bytes(o) || now == fresh.at(o))
                    << o << " holds neither its older bytes nor the new file (" << now.size() << " bytes)";
                fresh_now += now == fresh.at(o) && now != older_bytes(o);
            }
            auto after = folders_of(sb, r);
            if (std::string(sig) == "TERM") {
                // The signal waits while the outputs are placed: all of them are new, or none.
                EXPECT_TRUE(fresh_now == 0 || fresh_now == r.outputs.size()) << fresh_now << " placed";
                EXPECT_EQ(after, before);
                continue;
            }
            // Killed between the two steps of replacing a file, the whole new file is left under
            // the hidden name it passes by; the next run removes it.
            for (auto &[dir, names] : after)
                std::erase_if(names, [](const std::string &n) { return n.rfind(".~ov", 0) == 0; });
            EXPECT_EQ(after, before);
            RunResult again = sb.run_module(r.program, r.command, "", r.form);
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(folders_of(sb, r), before) << "left behind after the next run";
        }
    }
}

// A command prefix: every call of syscall fails with the error err ("ENOENT", ...), as when the
// output's folder was removed while the run wrote into it.
inline std::vector<std::string> failing_call(const std::string &syscall, const std::string &err) {
    return {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e", "inject=" + syscall + ":error=" + err,
            "--"};
}

// A command prefix under which the host folder dir is read-only for the program: mounted so in
// a mount namespace of its own where this process is root (root writes anywhere), else by the
// folder's permissions, which the caller puts back.  ok false when neither can be done here.
inline std::vector<std::string> read_only(const std::filesystem::path &dir, bool &ok) {
    ok = true;
    if (geteuid() != 0) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::replace);
        return {};
    }
    if (run_host("unshare -m true 2>/dev/null") != 0) {
        ok = false;
        return {};
    }
    return {"unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", dir.string()};
}

// The ways the folder of an output, C:\OUT\<folder>, keeps a run from writing it.
struct Unwritable {
    const char *what;
    const char *folder;
    bool at_open;  // the output cannot even be made; else it cannot be put under its name
};
inline const Unwritable kUnwritable[] = {
    {"its folder is a file", "FILE.TXT", true},
    {"its folder does not exist", "NOPE", true},
    {"its folder is read-only", "RO", true},
    {"its folder went while it was written", "GONE", false},
};

// C:\OUT as the cases need it: FILE.TXT a file, RO and GONE folders holding older files of the
// output names given.
inline void prepare_unwritable(const Sandbox &sb, const std::vector<std::string> &names) {
    sb.write("OUT/FILE.TXT", "a file");
    for (const char *dir : {"RO", "GONE"})
        for (const std::string &n : names) sb.write(std::string("OUT/") + dir + "/" + n, older_bytes(n));
}

// Runs the module with its output's folder as the case makes it; false when no read-only folder
// can be had here.
inline bool run_unwritable(Sandbox &sb, const Unwritable &u, const std::string &program, const std::string &command,
                           int form, RunResult &r) {
    bool ok = true;
    if (std::string(u.folder) == "RO") sb.wrap(read_only(sb.host("OUT/RO"), ok));
    if (std::string(u.folder) == "GONE") sb.wrap(failing_call("linkat,rename,renameat,renameat2", "ENOENT"));
    if (ok) r = sb.run_module(program, command, "", form);
    sb.wrap({});
    std::filesystem::permissions(sb.host("OUT/RO"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return ok;
}

// Afterwards C:\OUT is as it was: the file, and the older files and nothing else in the folders.
inline void expect_unwritable_untouched(const Sandbox &sb, const std::vector<std::string> &names) {
    EXPECT_EQ(sb.read("OUT/FILE.TXT"), "a file");
    EXPECT_EQ(sb.list("OUT"), (std::vector<std::string>{"FILE.TXT", "GONE", "RO"}));
    for (const char *dir : {"RO", "GONE"}) {
        EXPECT_EQ(sb.list(std::string("OUT/") + dir).size(), names.size()) << dir;
        for (const std::string &n : names) EXPECT_EQ(sb.read(std::string("OUT/") + dir + "/" + n), older_bytes(n));
    }
}

}  // namespace ovtest
