// Faults a test brings on a program it runs: a signal at the Nth call of a system call, a read
// error on one file, a disk that fills up, a host that cannot make unnamed files.  The
// injectors are command prefixes for Sandbox::wrap.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ovtest {

// Whether strace can run here (it is what the injectors below use).
bool have_strace();
// The program gets signal sig ("KILL", "TERM") on entering its nth call of syscall (a name or
// a strace class such as "write", "fsync", "rename,renameat,renameat2").  A program that makes
// fewer such calls runs to its end.
std::vector<std::string> signal_at(const std::string &syscall, int nth, const std::string &sig = "KILL");
// Every read of the host file file from its nth on fails with EIO, as a failing disk's would.
std::vector<std::string> read_error_at(const std::filesystem::path &file, int nth);
// The program runs where the host makes no unnamed files (O_TMPFILE fails as on file systems
// that lack it).
std::vector<std::string> without_unnamed_files();
// Makes O_TMPFILE fail with EOPNOTSUPP in this process and what it starts; false if it cannot.
bool refuse_unnamed_files();

// Whether process pid is writing an output that has no name yet (as the DOS layer writes every
// output) in the host folder dir, with at least min bytes in it: the moment a test holds a run.
bool writing_unnamed(int pid, const std::filesystem::path &dir, long min = 1);

// A file system of bytes bytes mounted on the host folder dir (made if missing), taken away
// again by the destructor.  ok() is false where this process may not mount one.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path &dir, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool ok() const { return ok_; }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

}  // namespace ovtest
