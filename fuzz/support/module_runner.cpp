// A module program run the way the shell runs it, once per command file of a fuzz input (see
// fuzz_input.h), many times in one process.  The build renames the module's main to
// fuzz_module_main and puts the globals of the system's code in sections of their own.
//
// Every run starts as a fresh process would: the module's globals back at their start values,
// the DOS layer reset, drive C a private folder holding the input's files.  The end of a run
// (module_exit) comes back here as an exception, and what a process exit would do is done:
// the streams the module left open are closed, and the memory it still holds (from its globals
// or from the frames that were live at the end) is freed.  What is left after that was lost
// during the run, and libFuzzer's leak check reports it.
//
// Boxes are answered over the console host's channel (a socket pair), from the input's answers
// and then with the safe default; progress lines go to /dev/null.
#include "fuzz_input.h"
#include "globals.h"

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"

#include "frame/module.h"

int fuzz_module_main(int argc, char **argv);

extern "C" {
// The code of the platform layer (platform_text.h).
extern char __start_ovplat_text[] __attribute__((weak)), __stop_ovplat_text[] __attribute__((weak));
// The C library's chain of open streams.
extern FILE *_IO_list_all;
}

#define NO_CHECKS __attribute__((no_sanitize("address", "undefined")))

namespace {

// ---- the memory a run takes ----

// Every allocation made during a run, in an open-addressing table stamped with the run's number
// so that nothing needs clearing between runs.
struct Block {
    uintptr_t p;
    size_t n;
    uint32_t run;
    uint32_t live;
};
constexpr int kTableBits = 20;
constexpr size_t kTableSize = size_t{1} << kTableBits, kMaxBlocks = kTableSize / 2;
Block table[kTableSize];
uint32_t used[kMaxBlocks];  // the slots taken in this run
size_t nused;
uint32_t run_number = 1;
enum Tracking { OFF, ALL, FREES };
volatile Tracking tracking = OFF;
bool overflow;

size_t slot_of(uintptr_t p) { return static_cast<size_t>(((p >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits)); }

Block *find(uintptr_t p) {
    for (size_t i = slot_of(p);; i = (i + 1) & (kTableSize - 1)) {
        Block &b = table[i];
        if (b.run != run_number) return nullptr;
        if (b.p == p) return &b;
    }
}

void on_malloc(const volatile void *ptr, size_t size) {
    if (tracking != ALL) return;
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    if (Block *b = find(p)) {  // the address came round again in this run
        b->n = size;
        b->live = 1;
        return;
    }
    if (nused == kMaxBlocks) {
        overflow = true;
        return;
    }
    size_t i = slot_of(p);
    while (table[i].run == run_number) i = (i + 1) & (kTableSize - 1);
    table[i] = Block{p, size, run_number, 1};
    used[nused++] = static_cast<uint32_t>(i);
}

void on_free(const volatile void *ptr) {
    if (tracking == OFF) return;
    if (Block *b = find(reinterpret_cast<uintptr_t>(ptr))) b->live = 0;
}

// The live blocks of the run sorted by address, and which of them the end of the run still held.
struct Live {
    uintptr_t p, end;
    bool held;
};
std::vector<Live> live;
std::vector<uintptr_t> held;

Live *containing(uintptr_t w) {
    auto it = std::upper_bound(live.begin(), live.end(), w, [](uintptr_t v, const Live &l) { return v < l.p; });
    if (it == live.begin()) return nullptr;
    --it;
    return w < it->end ? &*it : nullptr;
}

// Marks what the words [from, to) point into (anywhere in a block, as the leak check counts),
// and what those blocks point into in turn.  With start, only the words that differ from it.
NO_CHECKS void mark_from(const uintptr_t *from, const uintptr_t *to, const uintptr_t *start,
                         std::vector<Live *> &work) {
    if (live.empty()) return;
    const uintptr_t lo = live.front().p, hi = live.back().end;
    for (const uintptr_t *w = from; w < to; ++w) {
        uintptr_t v = *w;
        if (v < lo || v >= hi || (start && v == start[w - from])) continue;
        Live *l = containing(v);
        if (l && !l->held) {
            l->held = true;
            work.push_back(l);
        }
    }
}

// What the run holds at its end, from the system's globals and the stack [stack_low, stack_high).
void note_held(const void *stack_low, const void *stack_high) {
    Tracking was = tracking;
    tracking = OFF;  // the bookkeeping below allocates
    live.clear();
    held.clear();
    for (size_t k = 0; k < nused; ++k) {
        const Block &b = table[used[k]];
        if (b.live) live.push_back(Live{b.p, b.p + (b.n ? b.n : 1), false});
    }
    std::sort(live.begin(), live.end(), [](const Live &a, const Live &b) { return a.p < b.p; });
    std::vector<Live *> work;
    for (GlobalSection &s : global_sections) mark_from(s.begin, s.end, s.start.data(), work);
    // The stack is scanned only for an end inside the module: after a return its frames are gone.
    if (stack_low)
        mark_from(static_cast<const uintptr_t *>(stack_low), static_cast<const uintptr_t *>(stack_high), nullptr, work);
    while (!work.empty()) {
        Live *l = work.back();
        work.pop_back();
        mark_from(reinterpret_cast<const uintptr_t *>(l->p),
                  reinterpret_cast<const uintptr_t *>(l->p + ((l->end - l->p) & ~(sizeof(uintptr_t) - 1))), nullptr,
                  work);
    }
    for (const Live &l : live)
        if (l.held) held.push_back(l.p);
    tracking = was;
}

// A block the layer allocated (its caches, kept past the run) is the layer's to free.
bool layer_block(uintptr_t p) {
    void *trace[64];
    int thread;
    size_t n = __asan_get_alloc_stack(reinterpret_cast<void *>(p), trace, 64, &thread);
    for (size_t i = 0; i < n; ++i)
        if (static_cast<char *>(trace[i]) >= __start_ovplat_text && static_cast<char *>(trace[i]) < __stop_ovplat_text)
            return true;
    return false;
}

// ---- the end of a run ----

struct ModuleEnd {
    int status;
};
const void *run_frame;  // the frame that calls the module's main

[[noreturn]] void on_module_exit(int status) {
    int here;
    note_held(&here, run_frame);
    throw ModuleEnd{status};
}

std::vector<FILE *> open_streams() {
    std::vector<FILE *> v;
    for (FILE *f = _IO_list_all; f; f = f->_chain) v.push_back(f);
    return v;
}

// ---- the scene ----

std::string root;  // host folder of drive C
int channel[2];    // [0] the module's end, [1] ours
char *argv_run[3];
char arg0[] = "C:\\OVARINE\\MODULE.EXE";
char arg1[] = "C:\\VRL0.$$$";

bool show;  // OVFUZZ_SHOW: the console lines, the boxes and the files of every run on stderr

void drain(int fd) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        if (show && fd == channel[1]) fwrite(buf, 1, static_cast<size_t>(n), stderr);
}

void show_files(const std::string &dir, const std::string &prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::string p = dir + "/" + n;
        std::error_code e2;
        if (std::filesystem::is_directory(p, e2)) {
            fprintf(stderr, "  %s%s\\\n", prefix.c_str(), n.c_str());
            show_files(p, prefix + n + "\\");
        } else {
            fprintf(stderr, "  %s%s %ld\n", prefix.c_str(), n.c_str(),
                    static_cast<long>(std::filesystem::file_size(p, e2)));
        }
    }
}

// The command file as the shell writes it: in text mode.  False when it cannot be made (an
// input's folder of that name): the shell would not start the module then either.
bool write_command_file(const std::string &text) {
    dos_reset();
    FILE *f = dos_fopen(arg1, "w");
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    return fclose(f) == 0;
}

__attribute__((noinline)) int call_main() {
    run_frame = __builtin_frame_address(0);
    argv_run[0] = arg0;
    argv_run[1] = arg1;
    argv_run[2] = nullptr;
    return fuzz_module_main(2, argv_run);
}

void run_once(const std::string &command, const std::vector<int> &answers) {
    if (!write_command_file(command)) return;
    dos_reset();
    if (_chdrive(3) != 0 || dos_chdir("C:\\") != 0) abort();
    drain(channel[0]);  // answers a run before did not take
    for (int id : answers) {
        char line[16];
        int n = snprintf(line, sizeof line, "%d\n", id);
        if (write(channel[1], line, static_cast<size_t>(n)) != n) break;
    }
    std::vector<FILE *> before = open_streams();

    module_exit_hook = on_module_exit;
    ++run_number;
    nused = 0;
    overflow = false;
    tracking = ALL;
    bool ended = false;
    try {
        call_main();
    } catch (const ModuleEnd &) {
        ended = true;
    }
    if (!ended) note_held(nullptr, nullptr);
    tracking = FREES;

    // What exit() does: the outputs the run did not place go, every stream flushed and closed.
    dos_output_discard_all();
    std::vector<FILE *> now = open_streams();
    for (FILE *f : now)
        if (std::find(before.begin(), before.end(), f) == before.end()) fclose(f);
    dos_reset();  // the layer lets go of what it kept for the run first
    if (!overflow)
        for (uintptr_t p : held)
            if (Block *b = find(p); b && b->live && !layer_block(p)) free(reinterpret_cast<void *>(p));
    tracking = OFF;
    restore_globals();
    drain(channel[1]);  // the boxes' requests and the quit message
    if (show) {
        fflush(stdout);
        fprintf(stderr, "-- files after the run:\n");
        show_files(root, "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string base = private_folder("module");
    root = base + "/c";
    full_disk_init(base + "/full");
    std::string drives = "C=" + root;
    setenv("OVARINE_DRIVES", drives.c_str(), 1);
    setenv("TMP", "C:\\TMP", 1);
    unsetenv("OVARINE_ANSWERS");
    unsetenv("SPLITSIZE");
    unsetenv("OVARINE_DISTHOST");
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) abort();
    for (int fd : channel) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    setenv("OVCON_CHANNEL", std::to_string(channel[0]).c_str(), 1);
    show = getenv("OVFUZZ_SHOW") != nullptr;
    if (!freopen("/dev/null", "r", stdin) || (!show && !freopen("/dev/null", "w", stdout))) abort();
    if (show) dup2(2, 1);
    signal(SIGPIPE, SIG_IGN);
    if (mkdir(root.c_str(), 0700) != 0 || chdir(root.c_str()) != 0) abort();
    dos_reset();
    // Kept by the layer for the whole process: taken once here, not during a run.
    (void)dos_getenv("TMP");
    (void)dos_drive_root('C');
    save_globals();
    if (!__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in = parse_fuzz_input(data, size);
    mkdir((root + "/TMP").c_str(), 0700);
    make_entries(root, in.entries);
    std::vector<int> answers = answer_ids(in.answers);
    for (const std::string &command : in.runs) run_once(command, answers);
    empty_folder(root);
    return 0;
}
