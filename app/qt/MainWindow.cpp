#include "app/qt/MainWindow.h"

#include "app/ControlLayout.h"
#include "app/frmMain.h"
#include "app/qt/PreviewBox.h"
#include "app/qt/SystemColours.h"
#include "app/qt/TextBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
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
            case Control::lstResults: control = lstResults = new QListWidget(this); break;
            case Control::Picture1: control = Picture1 = new PreviewBox(this); break;
            case Control::btOpen: control = btOpen = new QPushButton(c.Caption, this); break;
            case Control::btLCD: control = btLCD = new QPushButton(c.Caption, this); break;
            case Control::btEprom: control = btEprom = new QPushButton(c.Caption, this); break;
            case Control::Combo1: control = Combo1 = new QComboBox(this); break;
            case Control::btShow: control = btShow = new QPushButton(c.Caption, this); break;
            case Control::Text1: control = Text1 = new TextBox(this); break;
            case Control::chInv: control = chInv = new QCheckBox(c.Caption, this); break;
            case Control::btData: control = btData = new QPushButton(c.Caption, this); break;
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
            if (event->type() == QEvent::Drop) dropEvent(drag);
            else drag->acceptProposedAction();
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* MainWindow::Widget(Control control) const {
    switch (control) {
        case Control::btOpen: return btOpen;
        case Control::btData: return btData;
        case Control::btLCD: return btLCD;
        case Control::btShow: return btShow;
        case Control::chInv: return chInv;
        case Control::Combo1: return Combo1;
        case Control::btEprom: return btEprom;
        case Control::Picture1: return Picture1;
        case Control::Text1: return Text1;
        case Control::lstResults: return lstResults;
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
        std::copy_n(image.constScanLine(y), rowBytes, rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y)));
    return image::PixelPicture(image.width(), image.height(), std::move(rgba));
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
