// The Qt window headless: its controls, its wiring to the handlers, its settings and its device buttons.
#include "WindowFixture.h"

#include "app/qt/PreviewBox.h"
#include "app/qt/SignalClose.h"
#include "app/qt/SystemColours.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>

namespace qelt::testing {
namespace {

// Drives the real Qt window through clicks, keys and signals, and checks both its widgets and the
// form behind them. Tests put settings files in dir_ before Open(), choose the file dialog's
// answer through dialog_, and read what was sent from hid_. Closing the window saves its position,
// so settings are compared after close(). The table built from this type gives each control's
// object name, place, caption and start state.
struct ControlCase {
    const char* name;
    QRect pixels;  // twips / 15
    const char* caption;
    bool enabled;
};

// Positions and sizes in twips: 120,120,855,375 -> 8,8,57,25 and so on.
const ControlCase Controls[] = {
    {"btOpen", {8, 8, 57, 25}, "Open", true},       {"btData", {80, 8, 57, 25}, "Data", false},
    {"btLCD", {144, 8, 57, 25}, "LCD", false},      {"btShow", {272, 8, 81, 25}, "Show Eprom", true},
    {"chInv", {8, 40, 65, 17}, "Inverse", true},    {"Combo1", {80, 40, 57, 21}, nullptr, true},
    {"btEprom", {144, 40, 57, 25}, "Eprom", false}, {"Picture1", {8, 72, 341, 171}, nullptr, true},
    {"Text1", {8, 256, 345, 121}, nullptr, true},   {"lstResults", {8, 384, 345, 69}, nullptr, true},
};

TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThemWithTheirStartStates) {
    app::MainWindow& w = Open();
    EXPECT_EQ(w.windowTitle(), "Qelt");
    EXPECT_EQ(w.size(), QSize(361, 461));  // 5415 x 6915 twips
    for (const ControlCase& c : Controls) {
        SCOPED_TRACE(c.name);
        // Controls are found by object name, so renaming a widget breaks this lookup even if the
        // window looks the same.
        auto* control = w.findChild<QWidget*>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.pixels);
        EXPECT_EQ(control->isEnabled(), c.enabled);
        if (c.caption) {
            // QAbstractButton is the common base of push buttons and check boxes, so one cast
            // serves both. Rows without a caption are skipped.
            auto* button = qobject_cast<QAbstractButton*>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    EXPECT_FALSE(w.chInv->isChecked());
    // The outer size is 341 x 171. A border of 2 pixels on each side leaves 337 x 167 for the
    // picture.
    EXPECT_EQ(w.Picture1->contentsRect().size(), QSize(337, 167));
    EXPECT_TRUE(w.Text1->toPlainText().isEmpty());
    EXPECT_EQ(w.lstResults->count(), 0);
    const QColor scrollBar = app::SystemColour(app::SystemColourIndex::ScrollBar);
    EXPECT_EQ(w.Text1->palette().color(QPalette::Base), scrollBar);
    EXPECT_EQ(w.lstResults->palette().color(QPalette::Base), scrollBar);
    // Before any picture the preview shows its background.
    EXPECT_EQ(w.Picture1->Snapshot().pixelColor(0, 0), QColor(191, 205, 219));
}

TEST_F(WindowTest, TabOrderRunsFromTheLogToData) {
    app::MainWindow& w = Open();
    const QList<QWidget*> expected = {w.lstResults, w.Picture1, w.btOpen, w.btLCD, w.btEprom,
                                      w.Combo1,     w.btShow,   w.Text1,  w.chInv, w.btData};
    QList<QWidget*> seen;
    QWidget* widget = w.lstResults;
    do {
        // Qt's focus chain is a ring that also contains inner parts of widgets, such as the combo
        // box's field. Only the listed controls are kept, each at its first appearance.
        if (expected.contains(widget) && !seen.contains(widget)) seen << widget;
        widget = widget->nextInFocusChain();
    } while (widget != w.lstResults);
    EXPECT_EQ(seen, expected);
}

// The name of the control that holds the focus, or holds the part that has it (the combo box's field).
std::string FocusedControl(const QList<QWidget*>& controls) {
    // Climbs from the focused widget through its parents, since a compound control may give the
    // focus to a child. Without any focus the loop does not run and the result is "none".
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (controls.contains(widget)) return widget->objectName().toStdString();
    return "none";
}

TEST_F(WindowTest, TabWalksTheFocusThroughEveryControlTheTextBoxIncluded) {
    app::MainWindow& w = Open();
    // Two clicks leave Inverse off again, while the device buttons stay enabled by the digitizing.
    w.chInv->click();  // the device buttons take the focus only once enabled
    w.chInv->click();
    w.activateWindow();
    // Only an active window has a focus widget. Without this wait the key presses below could go
    // to a null pointer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QList<QWidget*> order = {w.lstResults, w.Picture1, w.btOpen, w.btLCD, w.btEprom,
                                   w.Combo1,     w.btShow,   w.Text1,  w.chInv, w.btData};
    w.lstResults->setFocus(Qt::TabFocusReason);
    const std::string text = w.Text1->toPlainText().toStdString();
    std::vector<std::string> walked;
    // One step more than there are controls, so the walk also shows that Tab goes from the last
    // back to the first.
    for (int step = 0; step <= order.size(); ++step) {
        walked.push_back(FocusedControl(order));
        // The focus widget is asked for anew at each step, because the previous Tab has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"lstResults", "Picture1", "btOpen", "btLCD", "btEprom", "Combo1",
                                                "btShow", "Text1", "chInv", "btData", "lstResults"}));
    EXPECT_EQ(w.Text1->toPlainText().toStdString(), text);  // no tab character went into the hex view
}

TEST_F(WindowTest, SlotListHoldsZeroToHundredWithOneLeadingBlank) {
    app::MainWindow& w = Open();
    ASSERT_EQ(w.Combo1->count(), 101);
    // The blank is part of each item's text, so comparisons with the current text need it too.
    for (int n = 0; n <= 100; ++n) EXPECT_EQ(w.Combo1->itemText(n), " " + QString::number(n));
    EXPECT_EQ(w.Combo1->currentIndex(), 0);
    EXPECT_EQ(w.Combo1->currentText(), " 0");
    EXPECT_TRUE(w.Combo1->isEditable());
}

TEST_F(WindowTest, InverseBeforeAnyPictureDigitizesTheBlankPreview) {
    app::MainWindow& w = Open();
    w.chInv->click();  // on: the light background counts as dark-inverse, every dot lit
    // 2048 digits are the 1024 bytes of a 128 x 64 image with one bit for each dot.
    EXPECT_EQ(w.Text1->toPlainText(), QString(2048, 'F'));
    EXPECT_TRUE(w.btData->isEnabled());
    EXPECT_TRUE(w.btLCD->isEnabled());
    EXPECT_TRUE(w.btEprom->isEnabled());
    w.chInv->click();  // off again
    EXPECT_EQ(w.Text1->toPlainText(), QString(2048, '0'));
}

// A picture with a dark dot wherever (3x + 5y) % 7 == 0.
bool PatternDark(int x, int y) { return (3 * x + 5 * y) % 7 == 0; }

QImage PatternPicture() {
    QImage picture(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) picture.setPixel(x, y, PatternDark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return picture;
}

// Computes the expected digits without the code under test. Each byte covers 8 dots of one column,
// the topmost in bit 0. In page 0, column 1, only y = 5 is dark, as 3 + 25 = 28 divides by 7. That
// gives 20, or DF when inverse.
QString PatternHex(bool inverse) {
    QString hex;
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) {
            int byte = 0;
            for (int k = 0; k < 8; ++k)
                if (PatternDark(x, page * 8 + k) != inverse) byte |= 1 << k;
            hex += QString::asprintf("%02X", byte);
        }
    return hex;
}

TEST_F(WindowTest, OpenAsksWithTheBitmapFilterAndDigitizesThePicture) {
    app::MainWindow& w = Open();
    // The file is a PNG although the BMP filter is preselected, so the filter only narrows what
    // the dialog lists.
    dialog_.Answer = SavePicture(PatternPicture(), "pattern.png");
    w.btOpen->click();
    EXPECT_EQ(dialog_.Descriptions, QStringList({"All Files (*.*)", "BMP Files(*.bmp)"}));
    // As a Qt name pattern "*.*" would match only names with a dot, hence the plain "*".
    EXPECT_EQ(dialog_.Patterns, QStringList({"*", "*.bmp *.BMP"}));  // every name; either case of the extension
    EXPECT_EQ(dialog_.FilterIndex, 2);
    EXPECT_EQ(Form().Image.PictureFileName, dialog_.Answer->toStdString());
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(false));
    EXPECT_EQ(QString::fromStdString(Form().Image.HexText), PatternHex(false));
    EXPECT_TRUE(w.btLCD->isEnabled());

    // The click digitizes the preview that is already shown; the file is not chosen again.
    w.chInv->click();
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(true));

    // Opening while Inverse is on gives the inverse image at once.
    w.btOpen->click();
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(true));
}

TEST_F(WindowTest, CancelAndUnreadableFilesLeaveTheImageAlone) {
    app::MainWindow& w = Open();
    dialog_.Answer = SavePicture(PatternPicture(), "pattern.png");
    w.btOpen->click();
    const QString before = w.Text1->toPlainText();
    // The text box and the image's own digits are kept apart, because either could change without
    // the other.
    const std::string bytesBefore = Form().Image.HexText;

    dialog_.Answer.reset();  // cancel
    w.btOpen->click();
    EXPECT_EQ(Form().Image.PictureFileName, (dir_ / "pattern.png").string());
    EXPECT_EQ(w.Text1->toPlainText(), before);

    for (const char* name : {"notes.txt", "missing.bmp"}) {
        // Only notes.txt is created, so the loop covers a file that is no picture and one that
        // does not exist. The temporary stream is closed at the end of the statement, before the
        // click reads the file.
        if (std::string(name) == "notes.txt") std::ofstream(dir_ / name) << "not a picture";
        dialog_.Answer = QString::fromStdString((dir_ / name).string());
        w.btOpen->click();
        // The chosen name is taken over even though the load fails.
        EXPECT_EQ(Form().Image.PictureFileName, (dir_ / name).string());
        EXPECT_EQ(w.Text1->toPlainText(), before);
        EXPECT_EQ(Form().Image.HexText, bytesBefore);
    }
}

TEST_F(WindowTest, DataListsTheImageAndInverseBringsBackTheHexView) {
    app::MainWindow& w = Open();
    w.chInv->click();
    w.btData->click();
    std::string line = "        DB ";
    for (int i = 0; i < 32; ++i) line += ",0xFF";
    line += "\r\n";
    std::string listing;
    for (int i = 0; i < 32; ++i) listing += line;
    EXPECT_EQ(Form().Image.HexText, listing);
    EXPECT_EQ(w.Text1->toPlainText(), QString::fromStdString(listing).replace("\r\n", "\n"));
    // What the user copies has the listing's bytes, CR LF and all.
    w.Text1->selectAll();
    w.Text1->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), listing);
    w.chInv->click();
    EXPECT_EQ(w.Text1->toPlainText(), QString(2048, '0'));
}

// Drags `files` onto `target` as the desktop does and drops them; whether the drop was taken.
bool DropFiles(QWidget* target, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(WindowTest, AFileDroppedAnywhereOnTheWindowOpensAndTheDialogStartsThere) {
    app::MainWindow& w = Open();
    const QString pattern = SavePicture(PatternPicture(), "pattern.png");
    // On the window itself, and on the text box, which takes dropped text but not a file.
    for (QWidget* target :
         {static_cast<QWidget*>(&w), w.Text1->viewport(), static_cast<QWidget*>(w.Combo1->lineEdit())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        Form().Image.PictureFileName.clear();
        w.Text1->clear();
        ASSERT_TRUE(DropFiles(target, {pattern}));
        EXPECT_EQ(w.Text1->toPlainText(), PatternHex(false));
        EXPECT_EQ(Form().Image.PictureFileName, pattern.toStdString());
        EXPECT_EQ(dialog_.Start, pattern);
    }
    EXPECT_EQ(w.Combo1->currentText(), " 0");
    EXPECT_EQ(dialog_.Shown, 0);

    // A file that is no picture changes nothing.
    std::ofstream(dir_ / "notes.txt") << "not a picture";
    dialog_.Start.clear();
    EXPECT_TRUE(DropFiles(&w, {QString::fromStdString((dir_ / "notes.txt").string())}));
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(false));
    EXPECT_EQ(Form().Image.PictureFileName, pattern.toStdString());
    EXPECT_TRUE(dialog_.Start.isEmpty());
}

TEST_F(WindowTest, CtrlVPastesThePictureOnTheClipboard) {
    app::MainWindow& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QImage pattern = PatternPicture().convertToFormat(QImage::Format_ARGB32);
    QGuiApplication::clipboard()->setImage(pattern);
    w.btShow->setFocus();
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(false));
    EXPECT_TRUE(w.btLCD->isEnabled());
    EXPECT_TRUE(Form().Image.PictureFileName.empty());

    // In a text field Ctrl+V pastes text, as ever.
    QGuiApplication::clipboard()->setText("12");
    w.Combo1->lineEdit()->selectAll();
    w.Combo1->setFocus();
    QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Combo1->currentText(), "12");
    EXPECT_EQ(w.Text1->toPlainText(), PatternHex(false));
}

// Once a menu is up (looked for over a second), chooses the item captioned `path`'s last part as a
// user does with the keys, opening the submenus before it; what the menu offered at its top is
// left in `offered`. An empty path closes the menu with Escape.
void ChooseWhenTheMenuOpens(QStringList path, QStringList& offered, bool& opened, int tries = 100,
                            QMenu* parent = nullptr) {
    QTimer::singleShot(10, [path, &offered, &opened, tries, parent] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu == parent) {  // not up yet
            if (tries > 0) ChooseWhenTheMenuOpens(path, offered, opened, tries - 1, parent);
            return;
        }
        if (!opened) {
            opened = true;
            offered.clear();
            for (QAction* action : menu->actions()) offered << action->text();
        }
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (!path.isEmpty() && action->text() == path.front()) found = action;
        if (found == nullptr) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(found);
        if (found->menu() == nullptr) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Right);  // the submenu opens: its turn next
        ChooseWhenTheMenuOpens(path.mid(1), offered, opened, tries, menu);
    });
}

TEST_F(WindowTest, TheMenuOpensOnARightClickOnThePreviewAndFromTheKeyboardAndAChoiceApplies) {
    app::MainWindow& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Dark blue on the left, white on the right: no dot by the colour rule, the left half by luminance.
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(0, 0, 80));
    dialog_.Answer = SavePicture(picture, "blue.png");
    w.btOpen->click();
    ASSERT_EQ(w.Text1->toPlainText(), QString(2048, '0'));
    QString left;
    for (int page = 0; page < 8; ++page)
        for (int x = 0; x < 128; ++x) left += x < 64 ? "FF" : "00";

    QStringList offered;
    bool opened = false;
    ChooseWhenTheMenuOpens({"&Tone", "Threshold (a&utomatic)"}, offered, opened);
    const QPoint inside = w.Picture1->mapToGlobal(QPoint(50, 50));
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(50, 50), inside);
    QApplication::sendEvent(w.Picture1, &rightClick);
    EXPECT_TRUE(opened);
    EXPECT_EQ(offered, QStringList({"Show &dots", "", "&Tone", "&Fit", "&Rotate", "&Background", "Fra&me 1 of 1"}));
    EXPECT_EQ(w.Text1->toPlainText(), left);

    // A right click elsewhere opens nothing; Shift+F10 opens the menu from a button, the Menu key from the list.
    opened = false;
    ChooseWhenTheMenuOpens({}, offered, opened, 10);
    QContextMenuEvent onButton(QContextMenuEvent::Mouse, QPoint(5, 5), w.btShow->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.btShow, &onButton);
    QTest::qWait(300);  // longer than the looking
    EXPECT_FALSE(opened);

    opened = false;
    w.btShow->setFocus();
    ChooseWhenTheMenuOpens({"&Tone", "&Colour rule"}, offered, opened);
    QTest::keyClick(w.btShow, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(opened);
    EXPECT_EQ(w.Text1->toPlainText(), QString(2048, '0'));

    opened = false;
    w.lstResults->setFocus();
    ChooseWhenTheMenuOpens({"Show &dots"}, offered, opened);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), w.lstResults->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.lstResults->viewport(), &menuKey);
    EXPECT_TRUE(opened);
    // The dots of an empty page image: the glass's ground, where the picture was dark blue.
    EXPECT_EQ(w.Picture1->Snapshot().pixelColor(10, 10), QColor(255, 255, 255));
    EXPECT_EQ(w.Text1->toPlainText(), QString(2048, '0'));
}

const char ExampleSettings[] = "\" 7965\"\r\n\" 19410\"\r\n\"\"\r\n";

TEST_F(WindowTest, SettingsComeBackByteForByte) {
    // Binary mode keeps the line ends as written, which a comparison byte for byte depends on.
    std::ofstream(dir_ / "Qelt.INI", std::ios::binary) << ExampleSettings;
    app::MainWindow& w = Open();
    // 7965 and 19410 are 531 and 1294 whole pixels, so the way through pixel positions and back
    // loses nothing.
    EXPECT_EQ(Form().Top(), 7965.0f);
    EXPECT_EQ(Form().Left(), 19410.0f);
    w.close();
    EXPECT_EQ(ReadFile(dir_ / "Qelt.INI"), std::string(ExampleSettings));
}

TEST_F(WindowTest, MovedWindowIsSavedWhereItStandsAndTheExtraValueSurvives) {
    std::ofstream(dir_ / "Qelt.INI", std::ios::binary) << "\" 1500\"\r\n\" 120\"\r\n\"keep me\"\r\n";
    app::MainWindow& w = Open();
    EXPECT_EQ(Form().Top(), 1500.0f);
    EXPECT_EQ(Form().Left(), 120.0f);
    // move() places the outer frame, which is also the corner that is saved: -8 x 15 = -120 twips.
    // Row 100 matches the saved 1500, so only the second value changes.
    w.move(-8, 100);  // partly beyond the left edge
    w.close();
    EXPECT_EQ(ReadFile(dir_ / "Qelt.INI"), "\" 1500\"\r\n\"-120\"\r\n\"keep me\"\r\n");
}

TEST_F(WindowTest, OnlyTopInTheSettingsLeavesLeftAtTheDesignPosition) {
    std::ofstream(dir_ / "Qelt.INI", std::ios::binary) << "1000";
    app::MainWindow& w = Open();
    // 1000 / 15 is 66.67, rounded to 67. Top refers to the frame, while the design position on the
    // next line refers to the client area.
    EXPECT_EQ(w.frameGeometry().top(), 67);  // 1000 twips
    EXPECT_EQ(w.geometry().left(), 1294);    // the client area at 19410 twips, as without a file
}

// The file holds the outer window's corner, which lies a frame's width above and left of the client area.
std::string SettingsFor(const app::MainWindow& w, const std::string& extra = "") {
    const QPoint corner = w.frameGeometry().topLeft();
    // The blank before each number stands for a missing minus sign, so this fits only corners that
    // are not negative.
    return "\" " + std::to_string(corner.y() * 15) + "\"\r\n\" " + std::to_string(corner.x() * 15) + "\"\r\n\"" +
           extra + "\"\r\n";
}

TEST_F(WindowTest, WithoutSettingsTheWindowOpensAtItsDesignPositionAndCreatesTheFile) {
    app::MainWindow& w = Open();
    EXPECT_EQ(w.geometry().topLeft(), QPoint(1294, 531));  // the client area at 19410, 7965 twips
    // Taken while the window is still open, so that it describes the position the close has to
    // save.
    const std::string expected = SettingsFor(w);
    w.close();
    EXPECT_EQ(ReadFile(dir_ / "Qelt.INI"), expected);
}

TEST_F(WindowTest, SessionSignalsCloseTheWindowAndSaveTheSettings) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Removes what the previous round saved. Each signal then starts from the design position
        // and has to create the file itself.
        std::filesystem::remove(dir_ / "Qelt.INI");
        app::MainWindow& w = Open();
        // Must exist before the signal is raised: by default each of these three signals ends the
        // process, and the tests with it. It goes out of scope at the end of the round.
        app::SignalClose closer(w);
        ASSERT_TRUE(w.isVisible());
        const std::string expected = SettingsFor(w);
        std::raise(sig);
        // Keeps the event loop running until the window is hidden, for at most five seconds, as
        // closing may need events to be processed after the signal.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        EXPECT_EQ(ReadFile(dir_ / "Qelt.INI"), expected);
    }
}

TEST_F(WindowTest, LcdSendsTheImageAndTheListMirrorsTheLog) {
    hid_.Interfaces().push_back(Controller());
    app::MainWindow& w = Open();
    w.chInv->click();
    w.btLCD->click();
    // The first report is the command; the other 32 carry 32 bytes each, 1024 in all.
    ASSERT_EQ(hid_.Reports().size(), 33u);
    const std::vector<std::uint8_t>& command = hid_.Reports()[0].Bytes;
    ASSERT_EQ(command.size(), 33u);
    EXPECT_EQ(command[0], 0);
    EXPECT_EQ(command[1], 0x2A);
    EXPECT_EQ(command[2], 0x31);
    // The blank preview with Inverse on is all dots lit: every block is 32 bytes of FF after the report ID.
    std::vector<std::uint8_t> block(33, 0xFF);
    block[0] = 0;
    for (std::size_t i = 1; i < 33; ++i) EXPECT_EQ(hid_.Reports()[i].Bytes, block) << "report " << i;
    const auto& lines = Form().Log().Lines();
    // The counts must agree before the loop, which uses the list's rows as indexes into the log.
    ASSERT_EQ(w.lstResults->count(), static_cast<int>(lines.size()));
    for (int i = 0; i < w.lstResults->count(); ++i) EXPECT_EQ(w.lstResults->item(i)->text().toStdString(), lines[i]);
    EXPECT_EQ(w.lstResults->currentRow(), Form().Log().ListIndex());
    EXPECT_EQ(w.lstResults->currentRow(), w.lstResults->count() - 1);

    // Once the click is over, the selected line is in view.
    QCoreApplication::processEvents();
    // The rectangle is relative to the viewport, so a line scrolled out above would have a
    // negative top.
    const QRect shown = w.lstResults->visualItemRect(w.lstResults->currentItem());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), w.lstResults->viewport()->height());
    EXPECT_TRUE(w.lstResults->currentItem()->isSelected());
}

TEST_F(WindowTest, EpromMovesTheSlotAndOutOfRangeSendsNothing) {
    hid_.Interfaces().push_back(Controller());
    app::MainWindow& w = Open();
    // Digitizes the blank preview. Until then the Eprom button is disabled and a click on it would
    // do nothing.
    w.chInv->click();
    w.Combo1->setCurrentIndex(63);
    w.btEprom->click();
    ASSERT_EQ(hid_.Reports().size(), 33u);
    // The slot is sent times four, so 63 is the last whole slot whose value fits a byte.
    EXPECT_EQ(hid_.Reports()[0].Bytes[4], 252);  // slot 63
    EXPECT_EQ(w.Combo1->currentText(), " 64");
    w.btEprom->click();  // 64 is out of range
    EXPECT_EQ(hid_.Reports().size(), 33u);
    EXPECT_EQ(w.Combo1->currentText(), " 64");

    // Sets only the text and leaves the list's current index at 64, so the 10 (2.5 times four)
    // must come from the text.
    w.Combo1->setEditText("2.5");  // typed: slot byte 10, then the first item
    w.btEprom->click();
    ASSERT_EQ(hid_.Reports().size(), 66u);
    EXPECT_EQ(hid_.Reports()[33].Bytes[4], 10);
    EXPECT_EQ(w.Combo1->currentText(), " 0");
}

TEST_F(WindowTest, ShowEpromWithoutControllerLogsTheSearchAndUnloadClosesNothingOpen) {
    app::MainWindow& w = Open();
    w.btShow->click();
    // The search fails before anything is sent, and its last log line says so.
    EXPECT_TRUE(hid_.Reports().empty());
    ASSERT_FALSE(Form().Log().Lines().empty());
    EXPECT_EQ(Form().Log().Lines().back(), " Device not found.");
    w.close();
    EXPECT_EQ(hid_.OpenHandles(), 0);
    EXPECT_EQ(hid_.CloseOfClosedHandle(), 0);
    const auto& lines = Form().Log().Lines();
    // Also keeps the unsigned subtractions below from wrapping around on a short log.
    ASSERT_GE(lines.size(), 6u);
    // The close lines are logged although no controller was found, while the simulated device
    // layer counts no close of a handle that was not open.
    EXPECT_EQ(lines[lines.size() - 5], "CloseHandle (HIDHandle)");
    EXPECT_EQ(lines[lines.size() - 2], "CloseHandle (ReadHandle)");
}

TEST_F(WindowTest, UnloadWithAControllerClosesBothHandles) {
    hid_.Interfaces().push_back(Controller());
    app::MainWindow& w = Open();
    w.btShow->click();
    ASSERT_EQ(hid_.Reports().size(), 1u);
    // Shows that something was open beforehand; without it the zero after closing would prove
    // nothing.
    EXPECT_GT(hid_.OpenHandles(), 0);
    w.close();
    EXPECT_EQ(hid_.OpenHandles(), 0);
    // A handle closed twice would also leave none open, so that is counted separately.
    EXPECT_EQ(hid_.CloseOfClosedHandle(), 0);
}

}  // namespace
}  // namespace qelt::testing
