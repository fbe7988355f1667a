// Start-up, the status display, closing and the message-table boxes.
#include "shell_fixture.h"
#include "dos/dos.h"
#include "shell/splash.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstring>
#include <string>

using namespace shelltest;
using win16_test::Kind;

class ShellStart : public ShellTest {};

TEST_F(ShellStart, WindowAndModuleFolder) {
    const struct {
        const char *folder;  // below C:\, "" for the root
        const char *server;
    } cases[] = {{"", "C:\\"}, {"OVARINE", "C:\\OVARINE\\"}, {"TOOLS\\BIN", "C:\\TOOLS\\BIN\\"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        std::filesystem::create_directories(sb.host(c.folder));
        std::filesystem::current_path(sb.host(c.folder));
        dos_reset();  // the run-time takes its current folder anew
        run_shell({[&] {
                      EXPECT_STREQ(gszServerPath, c.server);
                      RECT r;
                      GetWindowRect(win16_test::main_window(), &r);
                      EXPECT_EQ(r.right - r.left, 605);
                      EXPECT_EQ(r.bottom - r.top, 310);
                      char title[64];
                      GetWindowText(win16_test::main_window(), title, sizeof title);
                      EXPECT_STREQ(title, "Ovarine");
                  }},
                  "", c.folder[0] ? c.folder : "root");
    }
}

// The program's icon is the icon of every window it shows, the help viewer's too (and, through
// WinExec, the console windows of its modules).
TEST_F(ShellStart, EveryWindowWearsTheProgramsIcon) {
    run_shell({[] { win16_test::command(IDM_HELPCONTENTS); },
               [] {
                   QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
                   EXPECT_FALSE(icon.isNull());
                   auto *viewer = static_cast<QWidget *>(win16_test::help().window);
                   ASSERT_NE(viewer, nullptr);
                   EXPECT_TRUE(viewer->windowIcon().pixmap(32, 32).toImage() == icon);
               }});
}

TEST_F(ShellStart, Sentences) {
    const struct {
        int32_t total, running;
        const char *first, *second;
    } cases[] = {
        {0, 0, "There have been no conversion operations.", "There are no conversions currently executing."},
        {1, 0, "There has been 1 conversion operation.", "There are no conversions currently executing."},
        {7, 2, "There have been 7 conversion operations.", "There are 2 conversions currently executing."},
        {-3, -1, "There have been no conversion operations.", "There are -1 conversions currently executing."},
    };
    for (const auto &c : cases) {
        lTotalConversions = c.total;
        lActionsInProgress = c.running;
        char line[128];
        TotalSentence(line, sizeof line);
        EXPECT_STREQ(line, c.first);
        ProgressSentence(line, sizeof line);
        EXPECT_STREQ(line, c.second);
    }
}

namespace {

// Whether any pixel of the rectangle differs from the background.
bool inked(const QImage &img, int x0, int y0, int x1, int y1, QRgb background) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (img.pixel(x, y) != background) return true;
    return false;
}

bool has_colour(const QImage &img, int x0, int y0, int x1, int y1, QRgb colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

// First column (from x0) with ink in rows y0..y1, -1 for none up to x1.
int first_ink_column(const QImage &img, int x0, int x1, int y0, int y1, QRgb background) {
    for (int x = x0; x <= x1; ++x)
        if (inked(img, x, y0, x, y1, background)) return x;
    return -1;
}

// First row (from y0) with ink in columns x0..x1.
int first_ink_row(const QImage &img, int y0, int y1, int x0, int x1, QRgb background) {
    for (int y = y0; y <= y1; ++y)
        if (inked(img, x0, y, x1, y, background)) return y;
    return -1;
}

const QRgb kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace

// The painted status display: the picture at (10, 56), the two hint lines, the two rules, the
// heading in grey and the black labels and counters at their places.
TEST_F(ShellStart, StatusDisplayLayout) {
    std::string file;
    RECT client{};
    run_shell({[&] {
        GetClientRect(win16_test::main_window(), &client);
        file = win16_test::save_picture(win16_test::main_window(), test_name() + "-window");
    }});
    ASSERT_FALSE(file.empty());
    QImage whole(QString::fromStdString(file));
    ASSERT_FALSE(whole.isNull());
    // The picture shows the window below its frame: the menu bar, then the client area.
    ASSERT_GE(whole.height(), client.bottom);
    ASSERT_GE(whole.width(), client.right);
    const QImage img =
        whole.copy(whole.width() - client.right, whole.height() - client.bottom, client.right, client.bottom)
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(img.width(), 560);
    ASSERT_GE(img.height(), 262);
    const QRgb bg = img.pixel(img.width() - 1, 150);
    const int W = SPLASH_WIDTH;

    // Every pixel of the picture where it belongs, nothing left of it.
    for (int y = 0; y < SPLASH_HEIGHT; ++y)
        for (int x = 0; x < SPLASH_WIDTH; ++x) {
            char digit[2] = {kSplashRows[y][x], 0};
            QRgb want = kPalette[strtol(digit, nullptr, 16)];
            ASSERT_EQ(img.pixel(10 + x, 56 + y) & 0xFFFFFF, want) << x << "," << y;
        }
    EXPECT_FALSE(inked(img, 0, 56, 9, 56 + SPLASH_HEIGHT - 1, bg));

    // The rules at y 45 and 222 across the window, and only there.
    for (int x = 0; x < img.width(); x += 7) {
        EXPECT_NE(img.pixel(x, 45), bg) << x;
        EXPECT_NE(img.pixel(x, 222), bg) << x;
    }
    EXPECT_FALSE(inked(img, 0, 46, img.width() - 1, 55, bg));
    EXPECT_FALSE(inked(img, 0, 56 + SPLASH_HEIGHT, W + 14, 221, bg));

    // Texts start at their x and within a line height below their y; the places just left of
    // and above them are empty.
    const struct {
        int x, y;
        const char *what;
    } texts[] = {
        {5, 5, "first hint"},
        {5, 25, "second hint"},
        {W + 15, 77, "UUEncoded:"},
        {W + 15, 97, "SHIP-Encoded:"},
        {W + 15, 177, "HOXL-Decoded:"},
        {W + 215, 77, "UUDecoded:"},
        {W + 215, 157, "Files Joined:"},
        {5, 227, "total"},
        {5, 247, "executing"},
    };
    // Every text's first row of ink lies as far below its y as the first hint's does.
    const int top = first_ink_row(img, 3, 17, 5, 45, bg) - 5;
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 5);
    for (const auto &t : texts) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(has_colour(img, t.x, t.y, t.x + 40, t.y + 16, qRgb(0, 0, 0)));
        int column = first_ink_column(img, t.x - 4, t.x + 20, t.y, t.y + 12, bg);
        EXPECT_GE(column, t.x);
        EXPECT_LE(column, t.x + 1);  // capitals stand at the text's x
        int row = first_ink_row(img, t.y - 2, t.y + 12, t.x, t.x + 40, bg);
        EXPECT_GE(row - t.y, top - 1);
        EXPECT_LE(row - t.y, top + 1);
    }
    // The heading in grey, without black.
    EXPECT_TRUE(has_colour(img, W + 15, 59, W + 150, 73, qRgb(128, 128, 128)));
    EXPECT_FALSE(has_colour(img, W + 15, 59, W + 150, 72, qRgb(0, 0, 0)));
    const int heading = first_ink_row(img, 47, 75, W + 15, W + 150, bg) - 59;
    EXPECT_GE(heading, top - 1);
    EXPECT_LE(heading, top + 1);
    const int heading_x = first_ink_column(img, W + 11, W + 40, 59, 72, bg);
    EXPECT_GE(heading_x, W + 15);
    EXPECT_LE(heading_x, W + 16);
    // Counters "  0": right-aligned in three places from x W + 130 (left) and W + 330 (right),
    // so the first places stay empty and the digit follows.
    for (int y : {77, 97, 117, 137, 157, 177}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(inked(img, W + 130, y, W + 160, y + 14, bg));
        EXPECT_FALSE(inked(img, W + 130, y, W + 133, y + 14, bg));
    }
    for (int y : {77, 97, 117, 137, 157}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(inked(img, W + 330, y, W + 360, y + 14, bg));
        EXPECT_FALSE(inked(img, W + 330, y, W + 333, y + 14, bg));
    }
    EXPECT_FALSE(inked(img, W + 215, 177, img.width() - 1, 191, bg));  // the right column has five rows
}

TEST_F(ShellStart, CloseAsksOnlyWhenOptionsChangedAndAutosaveIsOff) {
    const struct {
        const char *name;
        bool change, autosave;
        std::vector<int> answers;  // to the question, in order
        bool saved;
    } cases[] = {
        {"unchanged", false, true, {}, false},     {"autosave", true, true, {}, true},
        {"yes", true, false, {IDYES}, false},      {"no-then-yes", true, false, {IDNO, IDYES}, false},
        {"save-fails", true, true, {IDOK}, false},  // the message 23010, then the window closes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restore_start_values();
        std::filesystem::remove_all(sb.host("WINDOWS\\OVARINE.INI"));
        bool fails = std::string(c.name) == "save-fails";
        if (fails) std::filesystem::create_directories(sb.host("WINDOWS\\OVARINE.INI"));
        size_t asked = 0;
        answer = [&](win16_test::Opened &o) {
            if (o.kind == Kind::Box && asked < c.answers.size()) o.answer = c.answers[asked++];
        };
        std::vector<std::function<void()>> steps = {[&] {
            iAutoSaveOptions = c.autosave ? 1 : 0;
            if (c.change) DoCommand(win16_test::main_window(), IDM_UNIXLINES);
        }};
        for (size_t i = 1; i < c.answers.size() && !fails; ++i) steps.push_back([&] { win16_test::command(IDM_EXIT); });
        if (c.answers.size() > 1 && !fails)
            steps.push_back([&] {
                EXPECT_TRUE(IsWindow(win16_test::main_window()));  // No keeps the shell running
                EXPECT_EQ(iOptionsChanged, 1);
            });
        run_shell(steps, "", c.name);
        EXPECT_EQ(seen(Kind::Box).size(), c.answers.size());
        for (const win16_test::Opened &o : seen(Kind::Box)) {
            if (fails) {
                EXPECT_EQ(o.text,
                          "There was an error while\nattempting to save the\noptions file:\nC:\\WINDOWS\\OVARINE.INI");
                continue;
            }
            EXPECT_EQ(o.text, "Your options have not been\nsaved.  Do you really want to\nquit?");
            EXPECT_EQ(o.style, DWORD(MB_ICONQUESTION | MB_YESNO));
        }
        if (!fails) {
            EXPECT_EQ(sb.exists("WINDOWS\\OVARINE.INI"), c.saved);
        }
    }
}

TEST_F(ShellStart, MessageBoxesComposeAndCut) {
    run_shell({[] {
        ResMessageBox(win16_test::main_window(), IDS_SOURCE_OPEN, "C:\\A.TXT");
        ResMessageBox(win16_test::main_window(), IDS_NO_HELP, "");
        std::string longname(300, 'n');
        ResMessageBox(win16_test::main_window(), IDS_SOURCE_OPEN, longname.c_str());
        EXPECT_EQ(ResYNMessageBox(win16_test::main_window(), IDS_OVERWRITE, ""), IDNO);
    }});
    std::vector<win16_test::Opened> boxes = seen(Kind::Box);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "The source file could not be\nopened:\nC:\\A.TXT");
    EXPECT_EQ(boxes[0].style, DWORD(MB_ICONINFORMATION));
    EXPECT_EQ(boxes[1].text, "There is no help available\nfor this unimplemented feature.");
    EXPECT_EQ(boxes[2].text.size(), 255u);
    EXPECT_EQ(boxes[2].text.substr(0, 36), "The source file could not be\nopened:");
    EXPECT_EQ(boxes[3].style, DWORD(MB_ICONQUESTION | MB_YESNO));
    for (const win16_test::Opened &o : boxes) EXPECT_EQ(o.title, "Ovarine");
}

TEST_F(ShellStart, FileExistsAnswersOneOrZero) {
    sb.write("HERE.TXT", "x");
    std::filesystem::create_directories(sb.host("DIR"));
    EXPECT_EQ(FileExists("C:\\HERE.TXT"), 1);
    EXPECT_EQ(FileExists("c:\\here.txt"), 1);
    EXPECT_EQ(FileExists("C:\\DIR"), 1);
    EXPECT_EQ(FileExists("C:\\NOT.TXT"), 0);
    EXPECT_EQ(FileExists("C:\\NOWHERE\\NOT.TXT"), 0);
}
