#include "app/qt/MainWindow.h"

#include "app/ControlLayout.h"
#include "app/frmMain.h"
#include "app/qt/PreviewBox.h"
#include "app/qt/SystemColours.h"
#include "app/qt/TextBox.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

namespace qelt::app {

namespace {

QRect ToPixels(const TwipsRect& r) {
    return {TwipsToPixels(r.Left), TwipsToPixels(r.Top), TwipsToPixels(r.Width), TwipsToPixels(r.Height)};
}

PixelRect FromQt(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The files among what is dragged, as the file system names them.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// Windows reads "*.*" as every name, with or without a dot; names here are case-sensitive.
QString PatternForThisSystem(const std::string& pattern) {
    const QString given = QString::fromStdString(pattern);
    if (given == "*.*") return "*";
    const QString upper = given.toUpper();
    return upper == given ? given : given + " " + upper;
}

// The menu's items into `menu`; a run of radio items makes one group.
void AddItems(QMenu& menu, const std::vector<MenuItem>& items) {
    QActionGroup* group = nullptr;
    for (const MenuItem& item : items) {
        if (item.Type != MenuItem::Kind::Radio) group = nullptr;
        const QString caption = QString::fromStdString(item.Caption);
        switch (item.Type) {
            case MenuItem::Kind::Separator:
                menu.addSeparator();
                break;
            case MenuItem::Kind::Submenu: {
                QMenu* submenu = menu.addMenu(caption);
                submenu->setEnabled(item.Enabled);
                AddItems(*submenu, item.Items);
                break;
            }
            case MenuItem::Kind::Command:
            case MenuItem::Kind::Check:
            case MenuItem::Kind::Radio: {
                QAction* action = menu.addAction(caption);
                action->setData(item.Id);
                action->setEnabled(item.Enabled);
                if (item.Type != MenuItem::Kind::Command) {
                    action->setCheckable(true);
                    action->setChecked(item.Checked);
                }
                if (item.Type == MenuItem::Kind::Radio) {
                    if (group == nullptr) group = new QActionGroup(&menu);
                    group->addAction(action);
                }
                break;
            }
        }
    }
}

}  // namespace

MainWindow::MainWindow(CommonDialog* dialog)
    : ownDialog_(dialog ? nullptr : std::make_unique<QtCommonDialog>(this)),
      CommonDialog1(dialog ? dialog : ownDialog_.get()) {
    setWindowTitle(WindowCaption);
    // The design position is that of the client area.
    setGeometry(TwipsToPixels(DesignLeftTwips), TwipsToPixels(DesignTopTwips), TwipsToPixels(ClientWidthTwips),
                TwipsToPixels(ClientHeightTwips));
    setFixedSize(size());

    // Created in tab order, which makes Qt's focus chain that order, composite controls included.
    for (const ControlPlace& c : Controls) {
        QWidget* control = nullptr;
        switch (c.Id) {
            case Control::lstResults:
                control = lstResults = new QListWidget(this);
                break;
            case Control::Picture1:
                control = Picture1 = new PreviewBox(this);
                break;
            case Control::btOpen:
                control = btOpen = new QPushButton(c.Caption, this);
                break;
            case Control::btLCD:
                control = btLCD = new QPushButton(c.Caption, this);
                break;
            case Control::btEprom:
                control = btEprom = new QPushButton(c.Caption, this);
                break;
            case Control::Combo1:
                control = Combo1 = new QComboBox(this);
                break;
            case Control::btShow:
                control = btShow = new QPushButton(c.Caption, this);
                break;
            case Control::Text1:
                control = Text1 = new TextBox(this);
                break;
            case Control::chInv:
                control = chInv = new QCheckBox(c.Caption, this);
                break;
            case Control::btData:
                control = btData = new QPushButton(c.Caption, this);
                break;
        }
        control->setObjectName(c.Name);
        control->setGeometry(ToPixels(c.Twips));
    }

    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);  // typing never adds items
    Combo1->setEditText(Combo1StartText);

    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // the hex view has no blanks
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setTabChangesFocus(true);  // Tab walks the controls, as in every other box of the window
    SetBackground(*Text1, SystemColour(SystemColourIndex::ScrollBar));

    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResults->setSortingEnabled(false);
    SetBackground(*lstResults, SystemColour(SystemColourIndex::ScrollBar));
    logView_ = std::make_unique<LogListView>(*lstResults);

    // A file dropped anywhere on the window opens; the text fields take dropped text as ever, but a
    // dropped file is the window's.
    setAcceptDrops(true);
    Text1->viewport()->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::ForwardTo(frmMain& form) {
    form_ = &form;
    connect(btOpen, &QPushButton::clicked, this, [&form] { form.btOpen_Click(); });
    connect(btData, &QPushButton::clicked, this, [&form] { form.btData_Click(); });
    connect(btLCD, &QPushButton::clicked, this, [&form] { form.btLCD_Click(); });
    connect(btEprom, &QPushButton::clicked, this, [&form] { form.btEprom_Click(); });
    connect(btShow, &QPushButton::clicked, this, [&form] { form.btShow_Click(); });
    // `clicked` comes after the box took its new state.
    connect(chInv, &QCheckBox::clicked, this, [&form] { form.chInv_Click(); });
    // Ctrl+V pastes a picture wherever the focus is but in a text field, which pastes text.
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    connect(paste, &QShortcut::activated, this, [&form] { form.Form_Paste(); });
    // Shift+F10 is the Menu key's twin, as on Windows: a keyboard context menu for the focused
    // control, which passes it up to the window unless it has a menu of its own (the text fields).
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != this) focus = this;
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, focus->rect().center(),
                                   focus->mapToGlobal(focus->rect().center()));
        QApplication::sendEvent(focus, &keyboard);
    });
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt learns the frame once the window is shown (under X11 when the window manager has framed it);
    // until then a move places the frame as if it had none.
    if (form_ && !frameKnown_ && (event->type() == QEvent::Show || event->type() == QEvent::Move) &&
        frameGeometry() != geometry()) {
        frameKnown_ = true;
        form_->FrameKnown();
    }
    return handled;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (form_) form_->Unload();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    if (form_) form_->Form_DragDrop(files);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (LocalFiles(drag->mimeData()).empty()) break;
            if (event->type() == QEvent::Drop)
                dropEvent(drag);
            else
                drag->acceptProposedAction();
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A right click counts on the preview only; the keyboard's menu is the preview's wherever the
    // focus is, and opens at its corner.
    const bool onPicture = Picture1->rect().contains(Picture1->mapFromGlobal(event->globalPos()));
    if (form_ == nullptr || (event->reason() == QContextMenuEvent::Mouse && !onPicture)) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : Picture1->mapToGlobal(Picture1->contentsRect().topLeft());
    form_->Picture1_ContextMenu(at.x(), at.y());
}

QWidget* MainWindow::Widget(Control control) const {
    switch (control) {
        case Control::btOpen:
            return btOpen;
        case Control::btData:
            return btData;
        case Control::btLCD:
            return btLCD;
        case Control::btShow:
            return btShow;
        case Control::chInv:
            return chInv;
        case Control::Combo1:
            return Combo1;
        case Control::btEprom:
            return btEprom;
        case Control::Picture1:
            return Picture1;
        case Control::Text1:
            return Text1;
        case Control::lstResults:
            return lstResults;
    }
    return nullptr;
}

void MainWindow::SetEnabled(Control control, bool enabled) {
    if (QWidget* widget = Widget(control)) widget->setEnabled(enabled);
}

bool MainWindow::InverseChecked() const { return chInv->isChecked(); }

void MainWindow::ShowText(const std::string& text) {
    // Hex digits and listings read best in a fixed-pitch font; looking it up waits until there is
    // text to show, so that the start does not pay for a second font.
    if (!fixedFontSet_) {
        Text1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        fixedFontSet_ = true;
    }
    // The text box ends lines with LF (and puts the CR back into what is copied).
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    Text1->setPlainText(shown);
}

void MainWindow::ShowPreview(const image::Preview& preview) { Picture1->ShowRaster(preview); }

std::optional<std::string> MainWindow::ShowOpen(const std::vector<FileFilter>& filters, int filterIndex) {
    QStringList descriptions, patterns;
    for (const FileFilter& filter : filters) {
        descriptions << QString::fromStdString(filter.Description);
        patterns << PatternForThisSystem(filter.Pattern);
    }
    const std::optional<QString> chosen = CommonDialog1->ShowOpen(descriptions, patterns, filterIndex);
    if (!chosen) return std::nullopt;
    // The name as the file system holds it: Qt's file name encoding, the one it read the folder with.
    return QFile::encodeName(*chosen).toStdString();
}

void MainWindow::StartOpenAt(const std::string& path) { CommonDialog1->StartAt(QFile::decodeName(path.c_str())); }

std::optional<image::PixelPicture> MainWindow::ClipboardPicture() {
    const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) return std::nullopt;
    const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
    std::vector<std::uint8_t> rgba(rowBytes * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), rowBytes,
                    rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y)));
    return image::PixelPicture(image.width(), image.height(), std::move(rgba));
}

std::optional<int> MainWindow::ShowMenu(const std::vector<MenuItem>& items, int x, int y) {
    QMenu menu(this);
    AddItems(menu, items);
    const QAction* chosen = menu.exec(QPoint(x, y));
    if (chosen == nullptr || !chosen->data().isValid()) return std::nullopt;
    return chosen->data().toInt();
}

std::optional<int> MainWindow::AskNumber(const std::string& title, const std::string& prompt, int value, int low,
                                         int high) {
    bool ok = false;
    const int number = QInputDialog::getInt(this, QString::fromStdString(title), QString::fromStdString(prompt), value,
                                            low, high, 1, &ok);
    if (!ok) return std::nullopt;
    return number;
}

void MainWindow::AddSlotItem(const std::string& text) { Combo1->addItem(QString::fromStdString(text)); }

std::string MainWindow::SlotText() const { return Combo1->currentText().toStdString(); }

int MainWindow::SlotListIndex() const {
    const int index = Combo1->currentIndex();
    return (index >= 0 && Combo1->itemText(index) == Combo1->currentText()) ? index : -1;
}

void MainWindow::SetSlotListIndex(int index) {
    if (index < 0 || index >= Combo1->count()) return;
    Combo1->setCurrentIndex(index);
    // The index may not have changed while a typed text stands in the field.
    Combo1->setEditText(Combo1->itemText(index));
}

void MainWindow::AddLogLine(const std::string& text) { logView_->LineAdded(text); }
void MainWindow::RemoveLogLine(int index) { logView_->LineRemoved(index); }
void MainWindow::SelectLogLine(int index) { logView_->SelectionChanged(index); }

PixelRect MainWindow::FrameRect() const { return FromQt(frameGeometry()); }
PixelRect MainWindow::ClientRect() const { return FromQt(geometry()); }

void MainWindow::MoveFrameTo(int left, int top) { move(left, top); }  // a window's move places its frame

std::vector<PixelRect> MainWindow::ScreenAreas() const {
    std::vector<PixelRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.push_back(FromQt(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.push_back(FromQt(screen->availableGeometry()));
    return areas;
}

void MainWindow::Show() { show(); }

}  // namespace qelt::app
