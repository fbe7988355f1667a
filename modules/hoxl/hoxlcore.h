// The BinHex decoder: BinHex 4.0 and the older hex and compressed forms, into the data fork, the
// resource fork and the 128-byte header file.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "hoxl_limits.h"

struct macheader {
    char m_name[MAC_NAME_ROOM];
    char m_type[4];
    char m_author[4];
    int16_t m_flags;
    uint32_t m_datalen;
    uint32_t m_rsrclen;
    uint32_t m_createtime;
    uint32_t m_modifytime;
};

struct filenames {
    char f_info[PATH_ROOM];
    char f_data[PATH_ROOM];
    char f_rsrc[PATH_ROOM];
};

extern macheader mh;     // the header of the file being decoded
extern filenames files;  // the paths of its three outputs
// 1 for BinHex 4.0 (data begin with ':'), 0 for the older forms (a '#' line).
extern int16_t qformat;
extern int16_t compressed;  // the older form's "***COMPRESSED" line came before the first fork
extern FILE *ifp;           // the input
extern uint16_t crc;        // the check value being computed: a CRC (BinHex 4.0), else a sum

// When set, an ending of the run jumps here instead of exiting (the fuzz target); the outputs
// are placed or dropped first, as the end of the run would.
extern jmp_buf *hoxl_catch;
// The exit status of the run that ended last.
extern int hoxl_status;
// Clears all decoder state and closes what an earlier run left open.
void hoxl_reset();

// Uses fp as the input, already open; crlf translates CR LF to LF as a text-mode stream does.
void hoxl_input(FILE *fp, bool crlf);

void setup_files(const char *filename, const char *macname);
// The part of setup_files after the input is open: format, header and the output paths.
void setup_stream(const char *label, const char *macname);
int find_header();
void do_q_header(const char *macname);
void do_o_header(const char *macname, const char *filename);
void process_forks();
void forge_info();

// The output base for a name: blanks and "/" become "_".  A name taken from the BinHex header
// (from_header) loses "\" and ":" as well, so it cannot name a folder or a drive, and its control
// characters are dropped.
void output_base(const char *name, bool from_header, char *out, size_t outlen);

// The end of a decoding, whole (status 0) or cut short by the input or a refused output: the
// outputs written so far are placed together, then the run ends.
[[noreturn]] void hoxl_end(int status);
