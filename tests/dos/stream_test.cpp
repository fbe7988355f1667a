// Text mode and binary mode streams.
#include "sandbox.h"

#include "dos/dos.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using DosText = DosSandbox;

static std::string read_all(FILE *f) {
    std::string s;
    char buf[1000];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// Every LF gets a CR, even one that already follows a CR, so "b\r\n" is stored as "b\r\r\n". A CR
// elsewhere is stored as it is.
TEST_F(DosText, WritingTurnsLfIntoCrLf) {
    FILE *f = dos_fopen("C:\\OUT.TXT", "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "line %d\n", 1);
    fputc('\n', f);
    fputs("a\rb\r\n", f);
    fwrite("x\ny", 1, 3, f);
    ASSERT_EQ(fclose(f), 0);
    EXPECT_EQ(slurp(c + "/OUT.TXT"), "line 1\r\n\r\na\rb\r\r\nx\r\ny");

    f = dos_fopen("C:\\OUT.TXT", "a");
    ASSERT_NE(f, nullptr);
    // The file ends in "y" without a line end, so the leading LF closes that line, and it too is
    // translated in append mode.
    fputs("\nend\n", f);
    fclose(f);
    EXPECT_EQ(slurp(c + "/OUT.TXT"), "line 1\r\n\r\na\rb\r\r\nx\r\ny\r\nend\r\n");
}

// Only a CR directly before an LF is dropped, and one of them at most: "\r\r\n\r" reads as
// "\r\n\r".
TEST_F(DosText, ReadingTurnsCrLfIntoLf) {
    // With 65535 bytes in front, the CR is the last byte of the first 64 KB and its LF the first
    // of the next. The rows with "z" or the end of the file after that CR check that a CR held
    // back is still delivered.
    std::string edge(64 * 1024 - 1, 'e');  // a CR LF pair split across the read-ahead
    struct {
        std::string disk, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},     {"a\nb", "a\nb"},           {"a\rb", "a\rb"}, {"end\r", "end\r"},
        {"\r\r\n\r", "\r\n\r"},       {"\r\n\r\n", "\n\n"},       {"", ""},         {edge + "\r\nz", edge + "\nz"},
        {edge + "\rz", edge + "\rz"}, {edge + "\r", edge + "\r"},
    };
    for (auto &t : cases) {
        put("c/in.txt", t.disk);
        FILE *f = dos_fopen("C:\\IN.TXT", "r");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_all(f), t.text) << t.disk.size();
        fclose(f);
        f = dos_fopen("C:\\IN.TXT", "rb");
        EXPECT_EQ(read_all(f), t.disk) << "binary mode translates nothing";
        fclose(f);
    }
}

// Calls that read lines, push back a character and seek must agree on one position, although the
// text is shorter than the file.
TEST_F(DosText, LineCallsSeekAndUngetc) {
    put("c/in.txt", "first\r\nsecond\r\nlast");
    FILE *f = dos_fopen("C:\\in.txt", "rt");
    ASSERT_NE(f, nullptr);
    char line[64];
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "first\n");
    int ch = fgetc(f);
    EXPECT_EQ(ch, 's');
    EXPECT_EQ(ungetc(ch, f), 's');
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "second\n");
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
    EXPECT_TRUE(feof(f));

    ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
    // The lines take 7, 8 and 4 bytes on disk, 19 in all, while a reader gets 17 characters.
    EXPECT_EQ(ftell(f), 19) << "size on disk";
    rewind(f);
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "first\n");
    ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(ftell(f), 0);
    EXPECT_EQ(fgetc(f), 'f');
    fclose(f);
}

TEST_F(DosText, ReadWriteModes) {
    put("c/rw.txt", "abc\r\n");
    FILE *f = dos_fopen("C:\\RW.TXT", "r+");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "abc\n");
    // C requires a seek between reading and writing on one stream; the same holds for each rewind
    // before reading back.
    fseek(f, 0, SEEK_END);
    fputs("def\n", f);
    rewind(f);
    EXPECT_EQ(read_all(f), "abc\ndef\n");
    fclose(f);
    EXPECT_EQ(slurp(c + "/rw.txt"), "abc\r\ndef\r\n");

    f = dos_fopen("C:\\RW.TXT", "w+");
    fputs("x\n", f);
    rewind(f);
    EXPECT_EQ(read_all(f), "x\n");
    fclose(f);

    f = dos_fopen("C:\\RW.TXT", "a+b");
    // Binary append adds a bare LF behind the "x\r\n" that the text stream wrote, so one file
    // shows both kinds of line end.
    fputs("y\n", f);
    rewind(f);
    EXPECT_EQ(read_all(f), "x\r\ny\n");
    fclose(f);
}

// Writing adds one CR per LF and reading removes one, so even "\r\n" in the data survives, stored
// as "\r\r\n". The fixed seed makes a failure repeatable.
TEST_F(DosText, LargeRoundTripIsExact) {
    std::mt19937 rng(7);
    std::string data(3 * 1024 * 1024 + 17, '\0');
    const char alphabet[] = "ab\r\n\r\n";  // dense CRs and LFs, in every pairing
    // The array also holds a closing NUL; taking the remainder by 6 leaves it out.
    for (auto &ch : data) ch = alphabet[rng() % 6];
    FILE *f = dos_fopen("C:\\BIG.TXT", "w");
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < data.size(); i += 1000)
        fwrite(data.data() + i, 1, std::min<size_t>(1000, data.size() - i), f);
    ASSERT_EQ(fclose(f), 0);
    f = dos_fopen("C:\\BIG.TXT", "r");
    ASSERT_NE(f, nullptr);
    std::string back;
    int ch;
    while ((ch = getc(f)) != EOF) back += (char)ch;
    fclose(f);
    // Compared as a bool, because EXPECT_EQ would print megabytes of text on a mismatch.
    EXPECT_TRUE(back == data) << "sizes " << back.size() << " " << data.size();
}

// A missing folder fails even for writing, a folder cannot be opened in either direction, and an
// unknown mode letter is an error rather than ignored.
TEST_F(DosText, OpenFailures) {
    mkdirs("c/folder");
    struct {
        const char *path, *mode;
        int err;
    } cases[] = {
        {"C:\\ABSENT.TXT", "r", ENOENT}, {"C:\\NOPE\\NEW.TXT", "w", ENOENT}, {"C:\\FOLDER", "r", EISDIR},
        {"C:\\FOLDER", "wb", EISDIR},    {"C:\\X.TXT", "q", EINVAL},         {"C:\\X.TXT", "rz", EINVAL},
        {"Q:\\X.TXT", "w", ENOENT},
    };
    for (auto &t : cases) {
        errno = 0;
        EXPECT_EQ(dos_fopen(t.path, t.mode), nullptr) << t.path << " " << t.mode;
        EXPECT_EQ(errno, t.err) << t.path << " " << t.mode;
    }
    // The two bad modes must be refused before anything is created.
    EXPECT_FALSE(exists(c + "/X.TXT"));
}

// Translation follows the mode of the latest open, not that of the first: the stream goes from
// binary to text and back. The returned pointer replaces the old one at each step.
TEST_F(DosText, FreopenSwitchesMode) {
    FILE *f = dos_fopen("C:\\ONE.TXT", "wb");
    ASSERT_NE(f, nullptr);
    f = dos_freopen("C:\\TWO.TXT", "w", f);
    ASSERT_NE(f, nullptr);
    fputs("t\n", f);
    f = dos_freopen("C:\\THREE.TXT", "wb", f);
    ASSERT_NE(f, nullptr);
    fputs("b\n", f);
    fclose(f);
    EXPECT_EQ(slurp(c + "/TWO.TXT"), "t\r\n");
    EXPECT_EQ(slurp(c + "/THREE.TXT"), "b\n");
}

// An input's open: ordinary files only, and a FIFO refused at once instead of waited on.
TEST_F(DosText, InputOpenTakesOrdinaryFilesOnly) {
    put("c/in.txt", "a\r\nb");
    mkdirs("c/folder");
    // A FIFO without a writer would block an ordinary open for reading, so a wrong answer here
    // shows as a hang.
    ASSERT_EQ(mkfifo((c + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink((c + "/in.txt").c_str(), (c + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (c + "/zero").c_str()), 0);
    struct {
        const char *path, *mode, *text;
        int err;
    } cases[] = {
        {"C:\\IN.TXT", "r", "a\nb", 0},          {"C:\\IN.TXT", "rb", "a\r\nb", 0},
        {"C:\\LINK.TXT", "r", "a\nb", 0},        {"C:\\ABSENT.TXT", "r", nullptr, ENOENT},
        {"C:\\FOLDER", "r", nullptr, EISDIR},    {"C:\\PIPE", "r", nullptr, EACCES},
        {"C:\\PIPE", "rb", nullptr, EACCES},     {"C:\\ZERO", "rb", nullptr, EACCES},
        {"Z:\\dev\\zero", "r", nullptr, EACCES}, {"C:\\IN.TXT", "w", nullptr, EINVAL},
        {"C:\\IN.TXT", "ab", nullptr, EINVAL},
    };
    for (auto &t : cases) {
        errno = 0;
        FILE *f = dos_fopen_file(t.path, t.mode);
        if (t.text) {
            ASSERT_NE(f, nullptr) << t.path << " " << t.mode;
            EXPECT_EQ(read_all(f), t.text) << t.path << " " << t.mode;
            fclose(f);
        } else {
            EXPECT_EQ(f, nullptr) << t.path << " " << t.mode;
            EXPECT_EQ(errno, t.err) << t.path << " " << t.mode;
        }
        // dos_is_file judges the path alone, so the rows refused for their mode still count as
        // files. Links are judged by what they lead to: LINK.TXT passes and ZERO does not.
        EXPECT_EQ(dos_is_file(t.path), t.text || t.err == EINVAL ? 1 : 0) << t.path;
    }
    EXPECT_EQ(slurp(c + "/in.txt"), "a\r\nb") << "a refused mode leaves the file as it was";
}
