// The input dialogs 1100, 1200 and 1300, their centring, and the file dialog GetName.
#include "shell_fixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <string>

using namespace shelltest;
using win16_test::Kind;

// Each test sets answer, which stands in for the user while a dialog is open, and then hands
// run_shell the steps that open the dialogs. What must be known about a dialog after it has closed
// is read from the record that seen returns, so those checks follow run_shell. The answer lambdas
// work on locals of the test by reference, and a step that shares such a local sets it before
// opening its dialog.
class ShellDialogs : public ShellTest {};

namespace {

// The result is whatever the dialog procedure ended the dialog with; the cases below expect 1 for
// OK and 0 for the second button.
int show(int id, DLGPROC proc) {
    ResetPositionalStructures(win16_test::main_window());
    return DialogBox(ghInstance, MAKEINTRESOURCE(id), win16_test::main_window(), proc);
}

// Flattens each control to class:id:text in template order, so one comparison covers a whole
// template, and a moved, added or reworded control fails it. An edit field with nothing in it
// gives "EDIT:1201:".
std::vector<std::string> texts(const win16_test::Opened &o) {
    std::vector<std::string> out;
    for (const win16_test::Control &c : o.controls) out.push_back(c.cls + ":" + std::to_string(c.id) + ":" + c.text);
    return out;
}

}  // namespace

TEST_F(ShellDialogs, SubjectAndContentType) {
    // Longer than the dialogs keep: of the 80 characters typed, 59 are expected in gszBuffer.
    const std::string eighty(80, 's');
    const struct {
        int dialog;
        int field;
        const char *typed;  // nullptr: the second button
        int result;
        std::string buffer;
    } cases[] = {
        {1200, IDC_SUBJECT, "Holiday pictures, part 1", 1, "Holiday pictures, part 1"},
        {1200, IDC_SUBJECT, eighty.c_str(), 1, std::string(59, 's')},
        {1200, IDC_SUBJECT, "", 1, ""},
        {1200, IDC_SUBJECT, nullptr, 0, "untouched"},
        {1300, IDC_CONTENT, "image/gif", 1, "image/gif"},
        {1300, IDC_CONTENT, eighty.c_str(), 1, std::string(59, 's')},
        {1300, IDC_CONTENT, nullptr, 0, "untouched"},
    };
    std::vector<std::function<void()>> steps;
    // Tells answer which case is showing. Each step sets it before show, because answer runs while
    // show is still waiting for the dialog to end.
    size_t index = 0;
    answer = [&](win16_test::Opened &o) {
        const auto &c = cases[index];
        EXPECT_EQ(o.name, std::to_string(c.dialog));
        if (c.typed) {
            SetDlgItemText(o.hwnd, c.field, c.typed);
            win16_test::press(o.hwnd, IDOK);
        } else {
            win16_test::press(o.hwnd, IDCANCEL);
        }
    };
    // The steps run only after this loop is over, so i is captured by value; by reference every
    // step would use a dead counter.
    for (size_t i = 0; i < std::size(cases); ++i)
        steps.push_back([&, i] {
            index = i;
            const auto &c = cases[i];
            SCOPED_TRACE(i);
            // A known text makes the two kinds of empty outcome differ: OK with nothing typed must
            // leave "", while the second button must leave "untouched".
            snprintf(gszBuffer, sizeof gszBuffer, "untouched");
            EXPECT_EQ(show(c.dialog, c.dialog == 1200 ? SUBJECTDLGPROC : CONTENTDLGPROC), c.result);
            EXPECT_EQ(gszBuffer, c.buffer);
        });
    run_shell(steps);

    std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
    // Fatal, because the fixed indexes below need the full list. The four 1200 cases come first,
    // so dialogs[4] is the first 1300 dialog; a new 1200 case would shift it.
    ASSERT_EQ(dialogs.size(), std::size(cases));
    EXPECT_EQ(texts(dialogs[0]), (std::vector<std::string>{
                                     "STATIC:-1:Please enter the subject of the newly encoded data",
                                     "STATIC:-1:file.  The subject may contain spaces and other",
                                     "STATIC:-1:punctuation, but should not exceed fifty characters",
                                     "STATIC:-1:in length.",
                                     "EDIT:1201:",
                                     "BUTTON:1:OK",
                                     "BUTTON:2:No Subject",
                                     "BUTTON:1102:Help",
                                 }));
    EXPECT_EQ(texts(dialogs[4]), (std::vector<std::string>{
                                     "STATIC:-1:You have decided to specify the content-type of the",
                                     "STATIC:-1:newly encoded data file.  The content-type that you",
                                     "STATIC:-1:specify must be a subtype of application, audio,",
                                     "STATIC:-1:image, or video.",
                                     "EDIT:1301:",
                                     "BUTTON:1:OK",
                                     "BUTTON:2:Automatic",
                                     "BUTTON:1102:Help",
                                 }));
    for (const win16_test::Opened &o : dialogs) EXPECT_EQ(o.title, "Ovarine");
}

TEST_F(ShellDialogs, UserDefinedTemplate) {
    answer = [](win16_test::Opened &o) { win16_test::press(o.hwnd, IDCANCEL); };
    run_shell({[] {
        // Any nonzero start will do; without it the 0 expected below would prove nothing.
        glNewSize = 77;
        EXPECT_EQ(show(1100, USERDEFINEDDLGPROC), 0);
        EXPECT_EQ(glNewSize, 0);  // Cancel clears it
    }});
    std::vector<win16_test::Opened> dialogs = seen(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(texts(dialogs[0]), (std::vector<std::string>{
                                     "STATIC:-1:Please select the size (in bytes) that each segment",
                                     "STATIC:-1:will use when the file to be encoded is processed:",
                                     "STATIC:-1:Segment Size:",
                                     "EDIT:1101:",
                                     "STATIC:-1:Bytes",
                                     "BUTTON:1:OK",
                                     "BUTTON:2:Cancel",
                                     "BUTTON:1102:Help",
                                 }));
}

// Help shows the dialog's own context without touching help mode, and the dialog stays; every
// showing starts empty and stands at the same place, wherever the main window is.
TEST_F(ShellDialogs, HelpButtonCentringAndEmptyStart) {
    const struct {
        int dialog, field;
        DLGPROC proc;
    } cases[] = {
        {1100, IDC_SIZE, USERDEFINEDDLGPROC}, {1200, IDC_SUBJECT, SUBJECTDLGPROC}, {1300, IDC_CONTENT, CONTENTDLGPROC}};
    std::vector<RECT> places;
    // Follows the dialog being shown, as answer needs its field and its help context; every step
    // repoints it before calling show.
    const auto *current = &cases[0];
    answer = [&](win16_test::Opened &o) {
        char text[64];
        GetDlgItemText(o.hwnd, current->field, text, sizeof text);
        EXPECT_STREQ(text, "");
        // Text for the second round to find: if a dialog kept its field from one showing to the
        // next, the empty check above would fail there.
        SetDlgItemText(o.hwnd, current->field, "left over");
        win16_test::press(o.hwnd, IDC_HELP);
        EXPECT_TRUE(IsWindow(o.hwnd));
        EXPECT_EQ(win16_test::help().context, current->dialog);
        RECT r, client, desk;
        GetWindowRect(o.hwnd, &r);
        GetClientRect(o.hwnd, &client);
        GetWindowRect(GetDesktopWindow(), &desk);
        // The client size is what gets centred, not the window with its frame, and each half is
        // rounded down on its own. With a desktop 1024 wide and a client 301 wide, left is 512 -
        // 150 = 362, while halving the difference would give 361.
        EXPECT_EQ(r.left, desk.right / 2 - client.right / 2);
        EXPECT_EQ(r.top, desk.bottom / 2 - client.bottom / 2);
        places.push_back(r);
        win16_test::press(o.hwnd, IDOK);
    };
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases)
        for (int round = 0; round < 2; ++round)
            steps.push_back([&, round] {
                current = &c;
                // Help mode is on before the dialog opens, so a Help button that switched it off
                // would show; it is cleared afterwards for the next step.
                iHelpIsOn = 1;
                if (round == 1) MoveWindow(win16_test::main_window(), 40, 30, 605, 310, TRUE);
                show(c.dialog, c.proc);
                EXPECT_EQ(iHelpIsOn, 1);
                iHelpIsOn = 0;
                size_t n = places.size();
                ASSERT_GE(n, 1u);
                // Both rounds of a dialog run back to back, so the last two places belong to the
                // same dialog, before and after the main window moved.
                if (round == 1) {
                    EXPECT_EQ(places[n - 1].left, places[n - 2].left);
                    EXPECT_EQ(places[n - 1].top, places[n - 2].top);
                }
            });
    run_shell(steps);
}

// The viewer a dialog's Help button opens takes the user's clicks and keys while the dialog
// stays open: its Search page opens, then Esc closes it; the dialog is still there.
TEST_F(ShellDialogs, HelpViewerWorksWhileTheDialogIsOpen) {
    // Kept outside answer so they can be checked after the shell has ended. A failed ASSERT in
    // answer leaves only the lambda, not the test.
    win16_test::HelpState during{}, closed{};
    answer = [&](win16_test::Opened &o) {
        win16_test::press(o.hwnd, IDC_HELP);
        win16_test::HelpState h = win16_test::help();
        ASSERT_TRUE(h.open);
        EXPECT_EQ(h.context, 1100);
        auto *viewer = static_cast<QWidget *>(h.window);
        win16_test::Opened picture{};
        picture.widget = viewer;
        win16_test::save_picture(picture, test_name() + "-viewer");
        QPushButton *search = nullptr;
        for (QPushButton *b : viewer->findChildren<QPushButton *>())
            if (b->text() == "&Search") search = b;
        ASSERT_NE(search, nullptr);
        // As the window system delivers a click: to a window that no modal window blocks.
        QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, search->mapTo(viewer, search->rect().center()));
        // Taken before Esc, since the state read afterwards is that of the closed viewer.
        during = win16_test::help();
        QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        closed = win16_test::help();
        EXPECT_TRUE(IsWindow(o.hwnd));
        // Ends the dialog, which Esc in the viewer must have left open.
        win16_test::press(o.hwnd, IDCANCEL);
    };
    run_shell({[] { win16_test::command(25); }});
    EXPECT_TRUE(during.open);
    EXPECT_TRUE(during.search) << "the click did not reach the viewer";
    EXPECT_FALSE(closed.open) << "Esc did not close the viewer";
}

TEST_F(ShellDialogs, GetNameFiltersFlagsAndResult) {
    // The filter is counted from 1, so 9 is the last entry of the filter list below. An extension
    // of -1 means gnFileExtension is not checked, as for the cancelled case.
    const struct {
        int mode;
        DWORD flags;
        int filter;
        const char *chosen;  // "" Cancel
        int result;
        const char *filename;
        int extension;
    } cases[] = {
        {GETNAME_OPEN, OFN_SET_SOURCE, 1, "C:\\IN\\A.ZIP", 1, "C:\\IN\\A.ZIP", 8},
        {GETNAME_SAVE, OFN_SET_ENCODE_DEST, 1, "C:\\OUT.UUE", 1, "C:\\OUT.UUE", 7},
        {GETNAME_SAVE, OFN_SET_DEST, 9, "C:\\IN\\NOEXT", 1, "C:\\IN\\NOEXT", 11},
        {GETNAME_OPEN, OFN_SET_SOURCE, 5, "", 0, "", -1},
        {GETNAME_SAVE, OFN_SET_SCRIPT_OUTPUT, 8, "C:\\F.FLT", 1, "C:\\F.FLT", 5},
    };
    sb.write("IN\\A.ZIP", "zip");
    sb.write("IN\\NOEXT", "x");
    size_t index = 0;
    answer = [&](win16_test::Opened &o) { o.file = cases[index].chosen; };
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < std::size(cases); ++i)
        steps.push_back([&, i] {
            index = i;
            const auto &c = cases[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(GetName(win16_test::main_window(), "Prompt", c.flags, c.mode, c.filter), c.result);
            EXPECT_STREQ(gszFilename, c.filename);
            if (c.extension >= 0) {
                EXPECT_EQ(gnFileExtension, c.extension);
            }
        });
    // A proposed name fills the next dialog; GetName leaves iFoundName to its caller.
    steps.push_back([&] {
        // Case 3 chooses "", so both extra dialogs are cancelled; only the name they propose
        // matters.
        index = 3;
        iFoundName = 1;
        snprintf(NameInDest, sizeof NameInDest, "PICTURE.GIF");
        GetName(win16_test::main_window(), "Select Destination", OFN_SET_DEST, GETNAME_SAVE, 1);
        EXPECT_EQ(iFoundName, 1);
        // NameInDest still holds PICTURE.GIF here, so the empty proposal expected of the second
        // dialog shows that iFoundName decides whether the name is used.
        iFoundName = 0;
        GetName(win16_test::main_window(), "Select Destination", OFN_SET_DEST, GETNAME_SAVE, 1);
    });
    run_shell(steps);

    std::vector<win16_test::Opened> dialogs;
    // Open and save dialogs are gathered in one pass to keep the order in which they appeared,
    // which the indexes below rely on.
    for (const win16_test::Opened &o : win16_test::seen())
        if (o.kind == Kind::OpenFile || o.kind == Kind::SaveFile) dialogs.push_back(o);
    // Five table cases and the two extra calls make seven dialogs; the extra ones sit at indexes 5
    // and 6.
    ASSERT_EQ(dialogs.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialogs[i].kind, cases[i].mode == GETNAME_SAVE ? Kind::SaveFile : Kind::OpenFile);
        // Only the bits under the mask are compared, so other style bits may be set without
        // failing the case.
        EXPECT_EQ(dialogs[i].style & 0x11805, cases[i].flags);
        EXPECT_EQ(dialogs[i].filter_index, cases[i].filter);
        EXPECT_EQ(dialogs[i].title, "Prompt");
        EXPECT_EQ(dialogs[i].initial, "");
    }
    // The order is part of the check, because callers select a filter by its position: 5 is SHIP
    // and 8 is Filter.
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"All Files (*.*)", "*.*"},
        {"OZT (*.OZT, *.UAA)", "*.ozt;*.uaa"},
        {"BTOA (*.B2A)", "*.b2a"},
        {"MIME (*.M, *.01)", "*.m;*.01"},
        {"SHIP (PART*)", "part*"},
        {"Options (*.INI)", "*.ini"},
        {"Description (*.DSC)", "*.dsc"},
        {"Filter (*.FLT)", "*.flt"},
        {"BinHex (*.H?X)", "*.hqx;*.hex;*.hcx"},
    };
    EXPECT_EQ(dialogs[0].filters, filters);
    EXPECT_EQ(dialogs[std::size(cases)].initial, "PICTURE.GIF");
    EXPECT_EQ(dialogs[std::size(cases) + 1].initial, "");
}
