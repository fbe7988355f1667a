// The shell's file helpers: its existence test, which answers 1 or 0 (its callers test for 1),
// and the copy that both of its moves are made of.
#include "shell.h"

#include "dos/dos.h"

int FileExists(const char *name) { return dos_access(name, 0) == 0 ? 1 : 0; }

int CopyStream(FILE *in, FILE *out) {
    // A fixed transfer buffer: a move never fails for want of memory.
    enum { TRANSFER_ROOM = 4098, TRANSFER_READ = 4096 };
    static char buffer[TRANSFER_ROOM];
    size_t n;
    while ((n = fread(buffer, 1, TRANSFER_READ, in)) > 0) {
        if (fwrite(buffer, 1, n, out) != n) {
            fclose(in);
            dos_output_discard(out);
            return COPY_WRITE_FAILED;
        }
    }
    // A read error ends the loop like the end of the file, and a full drive often shows only
    // when the target is put under its name.
    bool bReadFailed = ferror(in) != 0;
    fclose(in);
    if (bReadFailed) {
        dos_output_discard(out);
        return COPY_READ_FAILED;
    }
    return dos_output_commit(out) == 0 ? COPY_DONE : COPY_WRITE_FAILED;
}
