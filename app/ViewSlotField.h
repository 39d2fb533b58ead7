// Combo1 as the Eprom command reads and moves it, through the view.
#pragma once

#include "app/MainView.h"
#include "commands/ControllerCommands.h"

namespace qelt::app {

class ViewSlotField final : public commands::SlotField {
public:
    explicit ViewSlotField(MainView& view) : view_(view) {}
    std::string Text() const override { return view_.SlotText(); }
    int ListIndex() const override { return view_.SlotListIndex(); }
    void SetListIndex(int index) override { view_.SetSlotListIndex(index); }

private:
    MainView& view_;
};

}  // namespace qelt::app
