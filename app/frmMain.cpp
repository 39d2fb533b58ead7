#include "app/frmMain.h"

#include "app/ComboSlotField.h"
#include "app/ControlLayout.h"
#include "app/LogListView.h"
#include "app/NumberText.h"
#include "app/PreviewBox.h"
#include "app/SystemColours.h"
#include "image/Digitizer.h"
#include "image/PictureOpen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <exception>
#include <iostream>

namespace qelt::app {

namespace {

// Positions beyond this many twips are refused as a window position (far past any screen).
constexpr float MaxPositionTwips = 1.0e7f;

QRect ToPixels(const TwipsRect& r) {
    return {TwipsToPixels(r.Left), TwipsToPixels(r.Top), TwipsToPixels(r.Width), TwipsToPixels(r.Height)};
}

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// The Open dialog's filter text, "description|pattern|description|pattern".
constexpr const char* OpenFilter = "All Files (*.*)|*.*|BMP Files(*.bmp)|*.bmp";
constexpr int OpenFilterIndex = 2;

// Windows reads "*.*" as every name, with or without a dot; names here are case-sensitive.
QString PatternForThisSystem(const QString& pattern) {
    if (pattern == "*.*") return "*";
    const QString upper = pattern.toUpper();
    return upper == pattern ? pattern : pattern + " " + upper;
}

}  // namespace

frmMain::frmMain(platform::HidPlatform& platform, image::PictureDecoder& decoder, CommonDialog* dialog)
    : decoder_(decoder),
      ownDialog_(dialog ? nullptr : std::make_unique<QtCommonDialog>(this)),
      CommonDialog1(dialog ? dialog : ownDialog_.get()),
      link_(platform, log_) {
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
            case Control::Picture1: control = Picture1 = new PreviewBox(Preview, this); break;
            case Control::btOpen: control = btOpen = new QPushButton(c.Caption, this); break;
            case Control::btLCD: control = btLCD = new QPushButton(c.Caption, this); break;
            case Control::btEprom: control = btEprom = new QPushButton(c.Caption, this); break;
            case Control::Combo1: control = Combo1 = new QComboBox(this); break;
            case Control::btShow: control = btShow = new QPushButton(c.Caption, this); break;
            case Control::Text1: control = Text1 = new QPlainTextEdit(this); break;
            case Control::chInv: control = chInv = new QCheckBox(c.Caption, this); break;
            case Control::btData: control = btData = new QPushButton(c.Caption, this); break;
        }
        control->setObjectName(c.Name);
        control->setGeometry(ToPixels(c.Twips));
        control->setEnabled(c.EnabledAtStart);
    }

    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);  // typing never adds items
    Combo1->setEditText(Combo1StartText);

    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // the hex view has no blanks
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetBackground(*Text1, SystemColour(SystemColourIndex::ScrollBar));

    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResults->setSortingEnabled(false);
    SetBackground(*lstResults, SystemColour(SystemColourIndex::ScrollBar));

    logView_ = std::make_unique<LogListView>(*lstResults);
    log_.AddObserver(logView_.get());
    slotField_ = std::make_unique<ComboSlotField>(*Combo1);
    commands_ = std::make_unique<commands::ControllerCommands>(link_, Image.Buffer, *slotField_);

    connect(btOpen, &QPushButton::clicked, this, &frmMain::btOpen_Click);
    connect(btData, &QPushButton::clicked, this, &frmMain::btData_Click);
    connect(btLCD, &QPushButton::clicked, this, &frmMain::btLCD_Click);
    connect(btEprom, &QPushButton::clicked, this, &frmMain::btEprom_Click);
    connect(btShow, &QPushButton::clicked, this, &frmMain::btShow_Click);
    connect(chInv, &QCheckBox::clicked, this, &frmMain::chInv_Click);  // after the box took its new state
}

frmMain::~frmMain() { log_.RemoveObserver(logView_.get()); }

template <typename Handler>
void frmMain::Guarded(const char* what, Handler&& handler) {
    // No failure may end the program from a click.
    try {
        handler();
    } catch (const std::exception& e) {
        std::cerr << "qelt: " << what << ": " << e.what() << '\n';
    } catch (...) {
        std::cerr << "qelt: " << what << ": unexpected failure\n";
    }
}

void frmMain::Load() {
    Module1.LoadSettings(*this);
    for (int n = 0; n <= 100; ++n) Combo1->addItem(QString::fromStdString(NumberToText(n)));
    Combo1->setCurrentIndex(0);
    Combo1->setEditText(Combo1->itemText(0));
    show();
}

void frmMain::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    Guarded("closing the device", [this] { link_.CloseDeviceHandles(); });
    std::string error;
    if (!Module1.SaveSettings(*this, error)) std::cerr << "qelt: settings not saved: " << error << '\n';
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

float frmMain::Top() const { return static_cast<float>(frameGeometry().y() * TwipsPerPixel); }
float frmMain::Left() const { return static_cast<float>(frameGeometry().x() * TwipsPerPixel); }

bool frmMain::SetTop(float twips) {
    if (!std::isfinite(twips) || std::fabs(twips) > MaxPositionTwips) return false;
    move(frameGeometry().x(), TwipsToPixels(twips));
    return true;
}

bool frmMain::SetLeft(float twips) {
    if (!std::isfinite(twips) || std::fabs(twips) > MaxPositionTwips) return false;
    move(TwipsToPixels(twips), frameGeometry().y());
    return true;
}

void frmMain::ShowText(const std::string& text) {
    // Hex digits and listings read best in a fixed-pitch font; looking it up waits until there is
    // text to show, so that the start does not pay for a second font.
    if (!fixedFontSet_) {
        Text1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        fixedFontSet_ = true;
    }
    // The text box ends lines with LF; HexText keeps the CR LF of the listing.
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    Text1->setPlainText(shown);
}

void frmMain::DigitizePicture() {
    try {
        image::Digitize(Preview, chInv->isChecked(), Image.Buffer);
        Image.HexText = image::BuildHexView(Image.Buffer);
        ShowText(Image.HexText);
        btData->setEnabled(true);
        btLCD->setEnabled(true);
        btEprom->setEnabled(true);
    } catch (...) {
        Text1->setPlainText("Error while digitizing!!");
    }
}

void frmMain::chInv_Click() { DigitizePicture(); }

void frmMain::btOpen_Click() {
    Guarded("Open", [this] {
        QStringList descriptions, patterns;
        const QStringList parts = QString(OpenFilter).split('|');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            descriptions << parts[i];
            patterns << PatternForThisSystem(parts[i + 1]);
        }
        const std::optional<QString> chosen = CommonDialog1->ShowOpen(descriptions, patterns, OpenFilterIndex);
        if (!chosen) return;  // cancelled: nothing changes
        Image.PictureFileName = QFile::encodeName(*chosen).toStdString();
        std::string error;
        if (!image::OpenPictureIntoPreview(decoder_, Image.PictureFileName, Preview, error)) {
            std::cerr << "qelt: " << Image.PictureFileName << ": " << error << '\n';
            return;
        }
        Picture1->RasterChanged();
        DigitizePicture();
    });
}

void frmMain::btData_Click() {
    Image.HexText = image::BuildListing(Image.Buffer);
    ShowText(Image.HexText);
}

void frmMain::btLCD_Click() {
    Guarded("LCD", [this] { commands_->Lcd(); });
}

void frmMain::btEprom_Click() {
    Guarded("Eprom", [this] { commands_->Eprom(); });
}

void frmMain::btShow_Click() {
    Guarded("Show Eprom", [this] { commands_->ShowEprom(); });
}

}  // namespace qelt::app
