// The desktop scheme's colours that the window's controls take, by their system colour index.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace qelt::app {

enum class SystemColourIndex { ScrollBar = 0 };

// The scroll bar colour is the toolkit's button face: its scroll bars are drawn in it.
inline QColor SystemColour(SystemColourIndex index) {
    switch (index) {
        case SystemColourIndex::ScrollBar:
            return QApplication::palette().color(QPalette::Active, QPalette::Button);
    }
    return {};
}

}  // namespace qelt::app
