// The DOS run-time as the system's programs expect it, mapped onto the host.
//
// Every path given to these functions is a DOS path: an optional drive letter and colon, then
// components separated by '\' (or '/').  The path is mapped to a host path only inside the call.
// Functions that share a name with a POSIX call carry the prefix dos_; the ones DOS alone had
// (_fullpath, _splitpath, _getdrive, _chdrive, _getdcwd) keep their DOS names.  errno is set as
// the host call set it, so perror() prints "name: system text" as the DOS run-time did.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>

// The host's <sys/stat.h> makes st_mtime a macro; the DOS structure below has a real member of
// that name, so the macro goes (host code reads st_mtim.tv_sec).
#undef st_mtime

// Longest DOS path the run-time handles (_MAX_PATH) and the pieces of _splitpath.
enum { DOS_MAX_PATH = 260, DOS_MAX_DRIVE = 3, DOS_MAX_DIR = 256, DOS_MAX_FNAME = 256, DOS_MAX_EXT = 256 };

// ---- drives and path conversion (the layer's own services) ----

// Host folder of drive letter (A..Z), created when first asked for; empty when the drive does not
// exist.  The table comes from OVARINE_DRIVES ("C=/dir;Z=/"), default C=$XDG_DATA_HOME/ovarine/drive_c
// and Z=/.
std::string dos_drive_root(char letter);
// Forget the drive table and the current folders (tests change OVARINE_DRIVES between cases).
void dos_reset();
// The Windows folder, "C:\WINDOWS", created when first asked for.
std::string dos_windows_dir();

// DOS path (relative to the current drive and folder) to host path.  Resolves each existing
// component ignoring case and resolves short aliases; a missing last component keeps its
// spelling.  False when the drive does not exist or a folder on the way is missing.
bool dos_to_host(const char *dospath, std::string &host);
// Host path (absolute or relative to the host working folder) to a DOS path: the drive whose
// folder is the longest prefix, '\' separators, components with blanks as 8.3 aliases.
bool host_to_dos(const char *hostpath, char *out, size_t outlen);
std::string host_to_dos(const std::string &hostpath);

// ---- streams ----

// Modes as the C run-time took them; without 'b' the stream is in text mode (LF written as
// CR LF, CR LF read as LF).  Creating a file whose name matches an existing entry ignoring case
// opens that entry.  One letter more, for files kept in private folders: 'n' never opens the file
// through a symbolic link.  (Outputs are not opened here: see dos_output_open.)
FILE *dos_fopen(const char *path, const char *mode);
FILE *dos_freopen(const char *path, const char *mode, FILE *stream);
// dos_fopen for an input, in a reading mode ("r", "rb", "r+"...): opens only an ordinary file.
// A folder fails with EISDIR; a device, a FIFO or a socket with EACCES, as DOS refused what it
// could not open as a file.  A FIFO is refused at once, never waited on for a writer.  Inputs
// such as /dev/zero would otherwise never end.  A creating mode fails with EINVAL.
FILE *dos_fopen_file(const char *path, const char *mode);

// ---- output files ----
//
// Every file the system writes is made where no one sees it and put under its name only when it
// is whole: a file under its final name is whole, and a run that fails or is killed, or a power
// loss, leaves the old file (or none) under that name and nothing else behind.

// Opens a new output for path in mode "w" (text) or "wb"; with 'n' as well, the folders of the
// path below the current folder (or the drive's root) are entered without following a symbolic
// link, for a name taken from received data.  The stream is an ordinary FILE.  A name that is a
// symbolic link is replaced when the file is placed, never followed.
FILE *dos_output_open(const char *path, const char *mode);

// A name that was free when its output was opened may be taken by the time the file is placed
// (another run made it).  Then the taker is asked, with the output's DOS path in path (room bytes):
// DOS_TAKEN_REPLACE puts the file over what is there, DOS_TAKEN_RENAMED puts it under the other
// name of the same folder that the taker wrote into path (asked again if that is taken too),
// DOS_TAKEN_KEEP leaves what is there and drops the output.  Without a taker the file replaces
// what is there.  A name that was taken at the open is replaced without asking.
enum { DOS_TAKEN_REPLACE, DOS_TAKEN_RENAMED, DOS_TAKEN_KEEP };
typedef int (*dos_taken_fn)(char *path, size_t room);

// Ends the output and puts it under its name: every write, the flush and the close checked, the
// data synced, the name placed, the folder synced.  0 placed; 1 dropped by the taker; -1 failed
// (errno), and then nothing was placed.  The stream is closed in every case.
int dos_output_commit(FILE *f, dos_taken_fn taken = nullptr);
// Ends the output as commit does but leaves it waiting, whole, for dos_output_place: the files of
// a series are placed together when all are written.  0, or -1 (errno; the output is dropped).
int dos_output_finish(FILE *f);
// Places every waiting output, in the order they were opened, after one sync for all of them; the
// ending signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT) wait until the last is placed.  0, or -1
// (errno) when one could not be placed (the others are).
int dos_output_place(dos_taken_fn taken = nullptr);
// Drops an output being written: nothing is placed, its name stays as it was.
void dos_output_discard(FILE *f);
// Drops every output being written or waiting (a run that ends without placing them).
void dos_output_discard_all();

// ---- files and folders ----

struct dos_stat_t {
    long st_size;
    time_t st_mtime;
    int st_isdir;
};

int dos_access(const char *path, int mode);  // 0 exists (F_OK), 2 write, 4 read; 0 or -1
int dos_stat(const char *path, dos_stat_t *st);
// 1 when the name leads to an ordinary file (through links), else 0.
int dos_is_file(const char *path);
int dos_remove(const char *path);
int dos_rename(const char *from, const char *to);
// EACCES when it exists, as DOS answered; mode is the host's, before the umask.
int dos_mkdir(const char *path, unsigned mode = 0777);
int dos_rmdir(const char *path);
// Gives `to` the host permissions of `from`, as a move keeps them (a moved program stays
// runnable; nothing else becomes one).  0 or -1.
int dos_copy_mode(const char *from, const char *to);
// 1 when both names exist and are one host file (same device and inode), whatever their
// spelling, alias or drive; else 0.
int dos_same_file(const char *a, const char *b);
int dos_chdir(const char *path);                // may name another drive: changes that drive's folder only
char *dos_getcwd(char *buf, int len);           // "C:\DIR\SUB" of the current drive
char *_getdcwd(int drive, char *buf, int len);  // drive 1 = A, 0 = current
int _getdrive();                                // 1 = A, 2 = B, 3 = C ...
int _chdrive(int drive);                        // 0 on success, -1 when the drive does not exist
char *_fullpath(char *buf, const char *path, size_t maxlen);  // NULL when it does not fit
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext);

// Locks folder dir against other processes: waits while another one holds it.  The folder must be
// a folder of this user, not a symbolic link (EPERM, ELOOP).  A folder removed or replaced while
// this call waited gives ENOENT: make it again and lock anew.  A folder this process holds already
// is held once more.  A handle (>= 0), or -1 with errno.
int dos_lockdir(const char *dir);
// Gives one hold back; the last one lets the next process in (so does the end of the process).
void dos_unlockdir(int handle);

// Directory listing with DOS names (aliases for names with blanks); "." and ".." skipped.
struct dos_dir;
dos_dir *dos_opendir(const char *path);
const char *dos_readdir(dos_dir *d);  // next entry name, NULL at the end
void dos_closedir(dos_dir *d);

// The temporary-name function: malloc'd name "folder\prefixN.$$$" with the smallest free N
// (0..65534), trying TMP, then the given folder ("\" is the root of the current drive), then the
// current folder (no folder part); a folder that cannot be looked into is skipped.  NULL when no
// folder yields a name.
char *dos_tempnam(const char *dir, const char *prefix);

// Environment as the system sees it.  TMP comes in DOS form; when the host sets none it is a
// private folder of the user, $XDG_STATE_HOME/ovarine/tmp (~/.local/state/ovarine/tmp), made
// with mode 0700: never a shared folder, where names are predictable and others plant links.
const char *dos_getenv(const char *name);

// The number of this process, unique among the programs running now (the run-time's getpid).
int dos_getpid();

// Time zone as the run-time knew it: seconds west of UTC, and whether the zone has summer time.
long dos_timezone();
int dos_daylight();
