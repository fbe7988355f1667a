/*
 * Brings on faults either by command prefixes, such as strace's, or by changing what the system
 * offers: a seccomp filter, a small tmpfs. The prefixes are mere word lists, so nothing happens
 * until a caller starts a program behind them. writing_unnamed watches a run from outside, through
 * /proc.
 */
#include "faults.h"

#include "sandbox.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ovtest {

namespace {
// The trace goes to /dev/null to stay out of the program's standard error; "--" ends strace's own
// options.
std::vector<std::string> strace(std::vector<std::string> args) {
    std::vector<std::string> v{"strace", "-qq", "-o", "/dev/null"};
    v.insert(v.end(), args.begin(), args.end());
    v.push_back("--");
    return v;
}
}  // namespace

bool have_strace() {
    static const bool ok = have_program("strace") && run_host("strace -qq -o /dev/null true") == 0;
    return ok;
}

std::vector<std::string> signal_at(const std::string &syscall, int nth, const std::string &sig) {
    return strace(
        {"-e", "trace=" + syscall, "-e", "inject=" + syscall + ":signal=" + sig + ":when=" + std::to_string(nth)});
}

std::vector<std::string> read_error_at(const fs::path &file, int nth) {
    return strace(
        {"-P", file.string(), "-e", "trace=read", "-e", "inject=read:error=EIO:when=" + std::to_string(nth) + "+"});
}

std::vector<std::string> without_unnamed_files() { return {OVTEST_NO_UNNAMED}; }

bool refuse_unnamed_files() {
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // openat with O_TMPFILE (which holds O_DIRECTORY) answers EOPNOTSUPP; nothing else changes.
    constexpr unsigned tmpfile = __O_TMPFILE & ~O_DIRECTORY;
    // Jump counts are instructions to skip, so adding one means recounting. The architecture is
    // checked first because call numbers depend on it. BPF_JSET matches on any shared bit: with
    // O_DIRECTORY in the mask, opening a plain folder would fail too.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    // no_new_privs lets an unprivileged process install the filter. It cannot be taken off again
    // and survives execvp, which is how it reaches the program no_unnamed.cpp runs.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) == 0;
}

bool writing_unnamed(int pid, const fs::path &dir, long min) {
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // An open unnamed file shows in /proc as, say, "/tmp/x/#123 (deleted)", with links in the path
    // resolved, hence the canonical folder.
    const std::string want = fs::weakly_canonical(dir, ec).string() + "/#";
    for (const auto &e : fs::directory_iterator(fds, ec)) {
        std::error_code ec2;
        std::string target = fs::read_symlink(e.path(), ec2).string();
        if (ec2 || target.compare(0, want.size(), want) != 0 || target.find(" (deleted)") == std::string::npos)
            continue;
        struct stat st;
        if (stat(e.path().c_str(), &st) == 0 && st.st_size >= min) return true;
    }
    return false;
}

SmallDisk::SmallDisk(const fs::path &dir, size_t bytes) : dir_(dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    ok_ = mount("ovtest-small", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree at once, even while a program still has files
    // open there.
    if (ok_) umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace ovtest
