// A fuzz input that stands for a folder of files and the command files of one or more runs over
// them.  Lines that start with "@@" open sections:
//
//   (text before the first)  the first command file
//   @@NAME          a file of drive C: NAME is a DOS path below its root, folders on the way are made
//   @@NAME\         a folder
//   @@NAME!FULL     a file on a full disk: it keeps what the section holds, and nothing more
//                   can be written there (a link into a small file system that is full)
//   @@!RUN          another command file, run after the ones before it over the same files
//   @@!ANSWERS      the answers to the boxes of every run, a letter each: y n o c (yes no ok cancel)
//   @@!FILES        the names the file dialogs are answered with, one a line (an empty line cancels)
//   @@!TEXTS        the texts typed into text dialogs, one a line
//
// A section's text ends before the line end in front of the next "@@" line.  Names that are not
// plain DOS paths (other characters, "..", too long) make no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzEntry {
    enum Kind { File, Folder, Full };
    Kind kind;
    std::string name;  // host form: components separated by '/'
    std::string data;
};

struct FuzzInput {
    std::vector<std::string> runs;  // command-file texts
    std::string answers;
    std::vector<std::string> files, texts;
    std::vector<FuzzEntry> entries;
};

enum { FUZZ_MAX_RUNS = 4, FUZZ_MAX_ENTRIES = 40 };

FuzzInput parse_fuzz_input(const uint8_t *data, size_t size);
// Makes the entries below the host folder root; the full disk is emptied first and filled up
// after.  Without a full disk (full_disk_init failed) files on it are left out.
void make_entries(const std::string &root, const std::vector<FuzzEntry> &entries);
// Mounts the full disk on the folder dir, in a mount namespace of the process's own (the process
// must not have started threads yet).  False when the system does not allow it.
bool full_disk_init(const std::string &dir);
// Removes everything below the host folder root, the folder itself stays.
void empty_folder(const std::string &root);
// A new private folder for a target: in memory (/dev/shm) when it can be written there, else
// below TMPDIR or /tmp.  Removed when the process ends, or by remove_private_folders (for a
// process that ends without its exit handlers).
std::string private_folder(const char *tag);
void remove_private_folders();
// The lines of a text, without their line ends.
std::vector<std::string> text_lines(const std::string &text);
// Button ids for the answer letters (y n o c a r i); other bytes are skipped.
std::vector<int> answer_ids(const std::string &letters);
