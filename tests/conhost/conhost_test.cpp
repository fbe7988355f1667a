// The console host as WinExec starts it: a module's output in the window, boxes answered
// through the host, and the window's end with and without the quit message.
#include "tests/support/sandbox.h"
#include "win16/channel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct Host {
    pid_t pid = -1;
    std::string log;
    long peak_kib = 0;  // the host's peak memory, once it ended
};

// A file that is missing or cannot be opened gives an empty string. wait_for relies on this, since
// it may look before ovcon has created its log.
std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts ovcon with the given show mode on a program (host path) and its arguments.
Host start_program(const ovtest::Sandbox &sb, const std::string &mode, const std::vector<std::string> &program,
                   const std::string &answers = "", const std::string &linger = "", const std::string &picture = "") {
    Host h;
    h.log = (sb.root() / "ovcon.log").string();
    std::vector<std::string> args{(ovtest::bin_dir() / "ovcon").string(), mode};
    args.insert(args.end(), program.begin(), program.end());
    h.pid = fork();
    if (h.pid == 0) {
        setenv("OVCON_LOG", h.log.c_str(), 1);
        if (!answers.empty())
            setenv("OVCON_AUTOANSWER", answers.c_str(), 1);
        else
            unsetenv("OVCON_AUTOANSWER");
        if (!linger.empty()) setenv("OVCON_LINGER", linger.c_str(), 1);
        if (!picture.empty()) setenv("OVCON_PICTURE", picture.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return h;
}

// Starts ovcon on the probe with the given show mode and probe actions.
Host start(const ovtest::Sandbox &sb, const std::string &mode, const std::vector<std::string> &actions,
           const std::string &answers = "", const std::string &linger = "", const std::string &picture = "") {
    std::vector<std::string> program{(ovtest::bin_dir() / "conhost_probe").string()};
    program.insert(program.end(), actions.begin(), actions.end());
    return start_program(sb, mode, program, answers, linger, picture);
}

// Starts ovcon on the uuencoder as WinExec does: the module with the command file the shell
// wrote for this command line.
Host start_ozt(const ovtest::Sandbox &sb, const std::string &mode, const std::string &opts,
               const std::string &answers = "") {
    std::string line = ovtest::module_path("ozt.exe") + (opts.empty() ? "" : " " + opts) + " C:\\in.bin C:\\out.uue";
    // The module gets one argument, the path of the command file; the options and file names
    // travel inside that file.
    return start_program(sb, mode, {(ovtest::bin_dir() / "ozt").string(), sb.command_file(line)}, answers);
}

// The text the window received, the log's output lines joined and unescaped.
std::string shown_text(const std::string &log) {
    // Output may be logged in several pieces, so the pieces are joined before a test compares the
    // whole text. "output " is 7 characters, hence substr(7); a logged backslash and n become a
    // line end again. Other log lines, such as title or ended, are skipped.
    std::string text;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("output ", 0) == 0) text += win16_channel::unescape(line.substr(7));
    return text;
}

// Where pictures of windows go (the build folder's screens/).
std::filesystem::path screens_dir() {
    const char *e = getenv("OVARINE_SCREENS");
    std::filesystem::path dir = e && *e ? std::filesystem::path(e) : ovtest::bin_dir().parent_path() / "screens";
    std::filesystem::create_directories(dir);
    return dir;
}

// Waits for ovcon to end; -1 when it is still running after `ms`.
int finish(Host &h, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int st = 0;
    struct rusage use {};
    while (std::chrono::steady_clock::now() < until) {
        if (wait4(h.pid, &st, WNOHANG, &use) == h.pid) {
            h.peak_kib = use.ru_maxrss;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

bool wait_for(const Host &h, const std::string &what, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // The whole log is read anew each round and the text may stand anywhere in it, so `what`
        // must be something that cannot appear earlier for another reason.
        if (read_file(h.log).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(Conhost, QuitMessageClosesTheWindowWhenTheModuleEnds) {
    ovtest::Sandbox sb;
    Host h = start(sb, "1", {"out:Reading: C:\\IN.BIN", "err:a warning", "quit", "exit:0"});
    ASSERT_EQ(finish(h, 10000), 0);
    std::string log = read_file(h.log);
    EXPECT_NE(log.find("title CONHOST_PROBE\n"), std::string::npos) << log;
    EXPECT_NE(log.find("shown foreground\n"), std::string::npos) << log;
    // The log escapes backslashes and line ends: the single backslash of the path is logged as
    // two, and the line end as a backslash and n.
    EXPECT_NE(log.find("Reading: C:\\\\IN.BIN\\n"), std::string::npos) << log;  // CR of the text mode gone
    EXPECT_NE(log.find("a warning"), std::string::npos) << log;
    EXPECT_NE(log.find("quit 0\n"), std::string::npos) << log;
    // One search string across both lines shows that the window closes directly after the module's
    // end, with no title change between.
    EXPECT_NE(log.find("ended 0\nclosed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Inactive"), std::string::npos) << log;
}

TEST(Conhost, WithoutQuitTheWindowStaysInactive) {
    ovtest::Sandbox sb;
    Host h = start(sb, "background", {"out:done", "exit:3"});
    ASSERT_TRUE(wait_for(h, "title Inactive CONHOST_PROBE", 10000)) << read_file(h.log);
    // The title already says the module has ended, so another 300 ms without an exit shows that
    // the window stays.
    EXPECT_EQ(finish(h, 300), -1) << "the window closed by itself";
    std::string log = read_file(h.log);
    EXPECT_NE(log.find("shown background\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ended 3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("closed"), std::string::npos) << log;
    kill(h.pid, SIGTERM);  // the user closes it
    // The host passes on the module's own status, 3 from "exit:3", even though a signal closed the
    // window.
    EXPECT_EQ(finish(h, 5000), 3);
    EXPECT_NE(read_file(h.log).find("closed\n"), std::string::npos);
}

// The module is ended with the window, also one that ignores SIGTERM (killed after a grace).
TEST(Conhost, ClosingWhileTheModuleRunsEndsIt) {
    for (bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "ignores SIGTERM" : "ends on SIGTERM");
        ovtest::Sandbox sb;
        auto t0 = std::chrono::steady_clock::now();
        std::vector<std::string> acts{"pid", "out:working", "sleep:20000", "out:never"};
        if (deaf) acts.insert(acts.begin(), "deaf");
        Host h = start(sb, "7", acts);
        bool working = wait_for(h, "working", 10000);
        std::string log = read_file(h.log);
        kill(h.pid, SIGTERM);
        ASSERT_TRUE(working) << log;
        size_t at = log.find("output pid ");
        ASSERT_NE(at, std::string::npos) << log;
        pid_t module = static_cast<pid_t>(std::stol(log.substr(at + 11)));
        EXPECT_NE(finish(h, 10000), -1);
        log = read_file(h.log);
        EXPECT_NE(log.find("shown minimized\n"), std::string::npos) << log;
        EXPECT_NE(log.find("closed\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("never"), std::string::npos) << log;
        EXPECT_NE(log.find(deaf ? "ended 137\n" : "ended 143\n"), std::string::npos) << log;
        EXPECT_EQ(kill(module, 0), -1) << "the module still runs";
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    }
}

// A flood of output: shown in seconds within a bounded memory, the last lines in the window and
// no more than the scrollback's lines kept.
TEST(Conhost, HundredMegabytesOfOutput) {
    ovtest::Sandbox sb;
    auto t0 = std::chrono::steady_clock::now();
    Host h = start(sb, "1", {"flood:1000000", "quit"});  // 101 MB
    ASSERT_EQ(finish(h, 120000), 0);
    auto took = std::chrono::steady_clock::now() - t0;
    std::string log = read_file(h.log);
    size_t last = log.rfind("output ");
    ASSERT_NE(last, std::string::npos);
    std::string shown = win16_channel::unescape(log.substr(last + 7, log.find('\n', last) - last - 7));
    EXPECT_EQ(shown.substr(shown.size() - 202),
              "line 000999999 of the flood                                                                        |\n"
              "line 001000000 of the flood                                                                        |\n");
    EXPECT_NE(log.find("pane 10001 lines\n"), std::string::npos) << "10,000 lines and the line being written";
    if (!ovtest::sanitized()) {
        EXPECT_LT(took, std::chrono::seconds(15));
        EXPECT_LT(h.peak_kib, 96 * 1024) << "KiB at the peak";
    }
}

// A line longer than the window is wide wraps, a long name without blanks too; no sideways
// scrolling.
TEST(Conhost, LongLinesWrapAtTheWindowsWidth) {
    ovtest::Sandbox sb;
    std::string picture = (screens_dir() / "Conhost.WrappedLine.png").string();
    Host h = start(sb, "1",
                   {"out:Ovarine 7.5 (PC)", "out:",
                    "out:Reading:  Z:\\HOME\\SOMEBODY\\A-FOLDER-WITH-A-LONG-NAME\\ANOTHER-FOLDER-DEEPER-"
                    "DOWN\\AND-ONE-MORE-FOLDER-BELOW-IT\\PICTURES\\HOLIDAY.JPG",
                    "out:Writing:  Z:\\HOME\\SOMEBODY\\OUT.UUE, a line that goes on and on with words until it "
                    "is longer than any window is wide, so that it has to wrap at the edge",
                    "exit:0"},
                   "", "100", picture);
    EXPECT_EQ(finish(h, 10000), 0);
    std::string log = read_file(h.log);
    EXPECT_NE(log.find("pane 5 lines\n"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(picture));
}

TEST(Conhost, BoxesAreAnsweredThroughTheHost) {
    // The style goes to the probe as a decimal number: 36 is 32 (question icon) plus 4 (yes and no
    // buttons). The probe prints what MessageBox returned, so "answer 6" is yes, 7 no, 1 ok and 2
    // cancel.
    struct Case {
        std::string style, answers, expect_log, expect_out;
    } cases[] = {
        {"36", "yes", "[yes]", "answer 6"},                                       // MB_YESNO | MB_ICONQUESTION
        {"36", "no", "[no]", "answer 7"},        {"36", "", "[no]", "answer 7"},  // nobody answers: the safe default
        {"64", "ok", "[ok]", "answer 1"},                                         // MB_ICONINFORMATION
        {"36", "ok", "[no]", "answer 7"},                                         // an answer the box does not offer
        {"1", "cancel", "[cancel]", "answer 2"},                                  // MB_OKCANCEL
    };
    for (const Case &c : cases) {
        ovtest::Sandbox sb;
        // An empty answer would leave OVCON_AUTOANSWER unset, so the case where nobody answers
        // passes "none" instead. The probe takes the text after the second colon, line end
        // included.
        Host h =
            start(sb, "hidden", {"box:" + c.style + ":An existing file will be overwritten if\nyou continue.", "quit"},
                  c.answers.empty() ? "none" : c.answers);
        ASSERT_EQ(finish(h, 10000), 0) << c.style << " " << c.answers;
        std::string log = read_file(h.log);
        EXPECT_NE(
            log.find("box Ovarine [PROBE]: An existing file will be overwritten if\\nyou continue. " + c.expect_log),
            std::string::npos)
            << log;
        // The log line of the box shows what the host chose; this one shows that the choice came
        // back to the module.
        EXPECT_NE(log.find("output " + c.expect_out), std::string::npos) << log;
    }
}

TEST(Conhost, HiddenWindowClosesWhenTheModuleEnds) {
    // Nobody can close a hidden window, so it does not wait for the quit message.
    ovtest::Sandbox sb;
    Host h = start(sb, "0", {"out:quiet", "exit:0"});
    ASSERT_EQ(finish(h, 10000), 0);
    std::string log = read_file(h.log);
    EXPECT_NE(log.find("shown hidden\n"), std::string::npos) << log;
    EXPECT_NE(log.find("closed\n"), std::string::npos) << log;
}

TEST(Conhost, LingerClosesAnInactiveWindow) {
    ovtest::Sandbox sb;
    // Without a quit action this window would stay as in WithoutQuitTheWindowStaysInactive; the
    // linger value alone makes it close.
    Host h = start(sb, "1", {"exit:0"}, "", "100");
    EXPECT_EQ(finish(h, 10000), 0);
    // The inactive title still appears first, so the window did not close straight at the module's
    // end.
    EXPECT_NE(read_file(h.log).find("Inactive"), std::string::npos);
}

TEST(Conhost, BadUsage) {
    // Two kinds of bad call: no arguments at all, and a show mode that does not exist.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"sideways", "x"}}) {
        std::string cmd = (ovtest::bin_dir() / "ovcon").string();
        for (auto &a : args) cmd += " " + a;
        EXPECT_EQ(ovtest::run_host(cmd + " 2>/dev/null"), 2) << cmd;
    }
}

// ---- a real module: the uuencoder ----

TEST(ConhostOzt, OutputShownAndQuickTerminationClosesTheWindow) {
    ovtest::Sandbox sb;
    sb.write("in.bin", "Cat");
    Host h = start_ozt(sb, "1", "-c --quicktermination");
    ASSERT_EQ(finish(h, 10000), 0);
    std::string log = read_file(h.log);
    EXPECT_NE(log.find("title OZT\n"), std::string::npos) << log;
    EXPECT_EQ(shown_text(log),
              "Ovarine 7.5 (PC)\n\n"
              "* Overwrite Confirmation Enabled\n\n"
              "Reading:  C:\\IN.BIN\n"
              "Writing:  C:\\OUT.OZT\n");
    EXPECT_NE(log.find("quit 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ended 0\nclosed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Inactive"), std::string::npos) << log;
    // "Cat" is 3 bytes, so the line starts with 32 + 3, "#". Its 24 bits split into 16, 54, 5 and
    // 52, and adding 32 to each gives "0V%T". One more character closes each data line, z and then
    // y; the line of length 0 starts with a space.
    EXPECT_EQ(sb.read("out.ozt"), ovtest::crlf("begin 644 IN.BIN\n#0V%Tz\n y\nend\n"));
    EXPECT_TRUE(sb.list("TMP").empty()) << "the command file is deleted";
}

TEST(ConhostOzt, WithoutQuickTerminationTheWindowStaysInactive) {
    ovtest::Sandbox sb;
    sb.write("in.bin", "Cat");
    Host h = start_ozt(sb, "background", "");
    ASSERT_TRUE(wait_for(h, "title Inactive OZT", 10000)) << read_file(h.log);
    EXPECT_EQ(finish(h, 300), -1) << "the window closed by itself";
    std::string log = read_file(h.log);
    EXPECT_NE(shown_text(log).find("Writing:  C:\\OUT.OZT\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("quit"), std::string::npos) << log;
    EXPECT_TRUE(sb.exists("out.ozt"));
    kill(h.pid, SIGTERM);  // the user closes it
    EXPECT_EQ(finish(h, 5000), 0);
    // The three lines must follow each other: the module ends, the title changes, and only the
    // signal closes the window.
    EXPECT_NE(read_file(h.log).find("ended 0\ntitle Inactive OZT\nclosed\n"), std::string::npos) << read_file(h.log);
}

TEST(ConhostOzt, OverwriteBoxAnsweredThroughTheHost) {
    // `answers` is what the host is given and `answer` what the log must show; they differ for
    // "none", which counts as no.
    struct Case {
        std::string answers, answer;
        bool overwritten;
    } cases[] = {{"yes", "yes", true}, {"no", "no", false}, {"none", "no", false}};
    for (const Case &c : cases) {
        ovtest::Sandbox sb;
        sb.write("in.bin", "Cat");
        sb.write("out.ozt", "old");
        Host h = start_ozt(sb, "1", "-c --quicktermination", c.answers);
        // Declining is no error: the status is 0 whether or not the file was written.
        ASSERT_EQ(finish(h, 10000), 0) << c.answers;
        std::string log = read_file(h.log);
        EXPECT_NE(log.find("box Ovarine [OZT]: An existing file will be overwritten if\\nyou continue.  Should the "
                           "file be\\noverwritten? [" +
                           c.answer + "]\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("closed\n"), std::string::npos) << log;
        // The old content must survive exactly when the answer was no.
        EXPECT_EQ(sb.read("out.ozt") == "old", !c.overwritten) << c.answers << ": " << sb.read("out.ozt");
    }
}

// hoxl writes its progress and its failures on standard error: the window shows them after the
// banner, in the order the module wrote them.
TEST(ConhostHoxl, LinesOfBothStreamsInTheOrderWritten) {
    struct Case {
        std::string input, shown;
    } cases[] = {
        {"C:\\NOPE", "Ovarine 7.5 (PC)\n\nC:\\NOPE: No such file or directory\n"},
        {"C:\\IN.HQX", "Ovarine 7.5 (PC)\n\nConverting C:\\IN.HQX "},
    };
    for (const Case &c : cases) {
        ovtest::Sandbox sb;
        sb.write("IN.HQX", "(This file must be converted with BinHex 4.0)\n\n:!!!:\n");
        std::string line = ovtest::module_path("hoxl.exe") + " -n C:\\P " + c.input;
        Host h = start_program(sb, "1", {(ovtest::bin_dir() / "hoxl").string(), sb.command_file(line)}, "", "100");
        finish(h, 10000);
        std::string shown = shown_text(read_file(h.log));
        EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown) << shown;
    }
}

// ---- what the host must not do ----

TEST(Conhost, ProgramWordsReachTheProgramUnchanged) {
    // Qt's own option words, one of them naming a folder of plugins to load: all the program's.
    ovtest::Sandbox sb;
    // Qt removes the options it knows from the arguments it is given, so a host that handed these
    // over would lose some, or fail to start on the platform "evil". The probe ignores words it
    // does not know, prints the full list at "words" and ends at "exit:0".
    std::vector<std::string> words{"-style",
                                   "fusion",
                                   "-reverse",
                                   "-name",
                                   "x",
                                   "-session",
                                   "s1",
                                   "-platformpluginpath",
                                   sb.host("").string(),
                                   "-platform",
                                   "evil",
                                   "-display",
                                   ":99",
                                   "words",
                                   "exit:0"};
    Host h = start(sb, "hidden", words);
    ASSERT_EQ(finish(h, 10000), 0) << read_file(h.log);
    std::string expect;
    // The expected line is built from the same list, [-style][fusion] and so on, so a lost, added
    // or reordered word shows up.
    for (const std::string &w : words) expect += "[" + w + "]";
    EXPECT_EQ(shown_text(read_file(h.log)), expect + "\n");
}

TEST(Conhost, InactiveWindowWaitsIdle) {
    ovtest::Sandbox sb;
    Host h = start(sb, "background", {"out:done", "exit:0"});
    // Measuring starts only once the window is inactive, so the cost of starting up is not
    // counted.
    ASSERT_TRUE(wait_for(h, "title Inactive CONHOST_PROBE", 10000)) << read_file(h.log);
    // Processor time of the host (user and system, in clock ticks) over a stretch of waiting.
    auto cpu = [&] {
        std::string stat = read_file("/proc/" + std::to_string(h.pid) + "/stat");
        // The second field, the program name in brackets, may itself hold blanks or brackets.
        // Reading therefore starts 2 characters past the last ")", at field 3.
        std::istringstream in(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        // Fields 14 and 15 are user and system time; the earlier ones are read only to get past
        // them.
        for (int i = 3; i <= 15 && in >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
        return ticks;
    };
    long before = cpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long used = cpu() - before;
    long hz = sysconf(_SC_CLK_TCK);
    // With 100 ticks a second the limit is 10 ticks, a tenth of a second of work in 1.5 s, which a
    // host polling in a busy loop would exceed.
    EXPECT_LT(used, hz / 10) << used << " ticks of " << hz << " a second while waiting 1.5 s";
    kill(h.pid, SIGTERM);
    EXPECT_EQ(finish(h, 5000), 0);
}
