// Shared by the pieces of the DOS run-time; not part of its API.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dosrt {

// The user's home folder: HOME, else the password database's.
std::string home_dir();

// A DOS path taken apart and normalised: drive index 0..25 and the components below its root,
// with "." dropped and ".." applied (never above the root).  No file-system access.
bool parse(const char *dospath, int &drive, std::vector<std::string> &comps);

// Sorted entries of a host folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> list_dir(const std::string &host);

bool needs_alias(const std::string &name);
// The alias of every entry of a sorted listing that needs one, in listing order
// (name, alias pairs).  Deterministic, so the same content always gives the same aliases.
std::vector<std::pair<std::string, std::string>> folder_aliases(const std::vector<std::string> &entries);

// DOS name of one host entry of a folder (its alias when it needs one).
std::string dos_name(const std::string &hostdir, const std::string &name);

// The entry of host folder dir that DOS name matches ignoring case, else the one whose alias it
// is; "" for none.  The folder's listing is kept between calls while the folder is unchanged.
std::string find_nocase(const std::string &dir, const std::string &name);

// A change the layer makes to a folder (a file created or removed) is applied to its kept
// listing: edit_begin before, with the entry's host path; edit_end after, change +1 when the
// entry was made, -1 when removed, 0 when nothing happened.
struct folder_edit {
    std::string dir, name;
    bool current = false;  // the kept listing was up to date before the change
};
folder_edit edit_begin(const std::string &hostpath);
void edit_end(const folder_edit &e, int change);
void forget_listings();

// Host path of a drive-relative component list, resolved as dos_to_host does.
bool resolve(int drive, const std::vector<std::string> &comps, std::string &host);

// Current folder of a drive as components (the stored, canonical DOS spelling).
std::vector<std::string> &cwd_of(int drive);
int current_drive();

// A stream mode as the C run-time took it ("w", "rb", "r+"...) and the letters of the layer's own
// ('n'), as open(2) flags.
struct open_mode {
    int flags;
    bool binary;
    bool guarded;  // 'n': opened by flags the host's fopen does not take
    char host[4];  // the mode for fdopen: kind and '+'
};
bool parse_mode(const char *mode, open_mode &m);

// What an output's stream keeps of its writes: the errno of the first that failed.
struct output_writes {
    int first_error = 0;
};
// The stream of an output (text mode translated as text_over's): it never closes fd.
FILE *output_stream(int fd, bool binary, output_writes *writes);

// Whether this process holds the folder (device, inode) through dos_lockdir.
bool holds_folder(dev_t dev, ino_t ino);

}  // namespace dosrt
