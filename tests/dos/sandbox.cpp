/*
 * Gives each test a temporary folder with host folders for drives C and D, points the environment
 * into it and starts in C:\work. Changes to variables go through env(), which keeps the first old
 * value for TearDown and resets the DOS layer so that it does not go on with earlier settings.
 * TearDown leaves the folder before deleting it and resets once more, so the next test starts from
 * the restored environment.
 */
#include "sandbox.h"

#include "dos/dos.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

void DosSandbox::env(const char *name, const char *value) {
    bool known = false;
    // Only the first change of a name is recorded; a later one would save the test's own value and
    // restore that. The flag stored with it tells an unset variable from an empty one.
    for (auto &s : saved_) known = known || s.first == name;
    if (!known) {
        const char *old = getenv(name);
        saved_.push_back({name, {old != nullptr, old ? old : ""}});
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
    dos_reset();
}

std::string DosSandbox::mkdirs(const std::string &rel) {
    std::string path = top;
    size_t i = 0;
    while (i < rel.size()) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        path += "/" + rel.substr(i, j - i);
        // The result is ignored because a folder that already exists is fine.
        mkdir(path.c_str(), 0777);
        i = j + 1;
    }
    return path;
}

std::string DosSandbox::put(const std::string &rel, const std::string &bytes) {
    size_t slash = rel.rfind('/');
    if (slash != std::string::npos) mkdirs(rel.substr(0, slash));
    std::string path = top + "/" + rel;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string DosSandbox::slurp(const std::string &hostpath) {
    std::ifstream in(hostpath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool DosSandbox::exists(const std::string &hostpath) {
    struct stat st;
    // lstat looks at the link itself, so a link to nothing counts as existing.
    return lstat(hostpath.c_str(), &st) == 0;
}

void DosSandbox::SetUp() {
    char cwd[4096];
    old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dos_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl.data())) << tmpl;
    char real[4096];
    // Links in the path are resolved, because getcwd reports the real path and comparisons with
    // top would otherwise differ.
    top = realpath(tmpl.c_str(), real) ? real : tmpl;
    c = mkdirs("c");
    d = mkdirs("d");
    mkdirs("c/work");
    mkdirs("c/TEMP");
    env("OVARINE_DRIVES", ("C=" + c + ";D=" + d + ";Z=/").c_str());
    env("TMP", (c + "/TEMP").c_str());
    env("TMPDIR", (top + "/hosttmp").c_str());
    env("HOME", (top + "/home").c_str());
    env("XDG_DATA_HOME", (top + "/home/.local/share").c_str());
    env("XDG_CONFIG_HOME", (top + "/home/.config").c_str());
    env("XDG_CACHE_HOME", (top + "/home/.cache").c_str());
    env("XDG_STATE_HOME", (top + "/home/.local/state").c_str());
    ASSERT_EQ(chdir((c + "/work").c_str()), 0);
    dos_reset();
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }

void DosSandbox::TearDown() {
    if (chdir(old_cwd_.c_str()) != 0) return;
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second.first)
            setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    // Contents go before their folder, and links are removed without being followed, so a link to
    // a device costs only the link.
    if (!top.empty()) nftw(top.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    dos_reset();
}
