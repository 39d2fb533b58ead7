// qelt_floor_window [--empty]: a bare Qt Widgets window with the Qelt window's controls, captions
// and texts in their places, built with nothing but Qt; ended as soon as it has been painted once.
// It is the floor the Qelt window's start is held against: what the controls and the first fonts
// cost any window. With --empty it is an empty window, which loads no font at all.
#include "app/ControlLayout.h"
#include "bench/EndWhenPainted.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace {

using qelt::app::Control;
using qelt::app::TwipsToPixels;

QWidget* MakeControl(const qelt::app::ControlPlace& c, QWidget& window) {
    switch (c.Id) {
        case Control::lstResults: {
            auto* list = new QListWidget(&window);
            list->setUniformItemSizes(true);
            return list;
        }
        case Control::Picture1: {
            auto* frame = new QFrame(&window);
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            frame->setLineWidth(2);
            return frame;
        }
        case Control::Combo1: {
            auto* combo = new QComboBox(&window);
            combo->setEditable(true);
            combo->setEditText(qelt::app::Combo1StartText);
            for (int n = 0; n <= 100; ++n) combo->addItem(QStringLiteral(" %1").arg(n));  // the slot list
            combo->setCurrentIndex(0);
            return combo;
        }
        case Control::Text1: {
            auto* text = new QPlainTextEdit(&window);
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return text;
        }
        case Control::chInv:
            return new QCheckBox(c.Caption, &window);
        default:
            return new QPushButton(c.Caption, &window);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qelt::bench::EndApplicationWhenPainted();
    QWidget window;
    window.setWindowTitle(qelt::app::WindowCaption);
    window.setGeometry(TwipsToPixels(qelt::app::DesignLeftTwips), TwipsToPixels(qelt::app::DesignTopTwips),
                       TwipsToPixels(qelt::app::ClientWidthTwips), TwipsToPixels(qelt::app::ClientHeightTwips));
    window.setFixedSize(window.size());
    if (!(argc > 1 && QString(argv[1]) == "--empty")) {
        for (const qelt::app::ControlPlace& c : qelt::app::Controls) {
            QWidget* control = MakeControl(c, window);
            control->setGeometry(TwipsToPixels(c.Twips.Left), TwipsToPixels(c.Twips.Top), TwipsToPixels(c.Twips.Width),
                                 TwipsToPixels(c.Twips.Height));
            control->setEnabled(c.EnabledAtStart);
        }
    }
    window.show();
    return QApplication::exec();
}
