// The slot combo box as the Eprom button reads and moves it.
#pragma once

#include "commands/ControllerCommands.h"

#include <QComboBox>

namespace qelt::app {

class ComboSlotField final : public commands::SlotField {
public:
    explicit ComboSlotField(QComboBox& combo) : combo_(combo) {}

    std::string Text() const override { return combo_.currentText().toStdString(); }

    // A typed text that is not the selected item's text means no item is selected.
    int ListIndex() const override {
        const int index = combo_.currentIndex();
        return (index >= 0 && combo_.itemText(index) == combo_.currentText()) ? index : -1;
    }

    void SetListIndex(int index) override {
        if (index < 0 || index >= combo_.count()) return;
        combo_.setCurrentIndex(index);
        // The index may not have changed while a typed text stands in the field.
        combo_.setEditText(combo_.itemText(index));
    }

private:
    QComboBox& combo_;
};

}  // namespace qelt::app
