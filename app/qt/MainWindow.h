// The main window in Qt: the controls and the view that frmMain works through.
#pragma once

#include "app/MainView.h"
#include "app/qt/CommonDialog.h"
#include "app/qt/LogListView.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qelt::app {

class frmMain;
class PreviewBox;

// QWidget has to stay the first base, because Qt's meta-object compiler takes the QObject side
// from there.
class MainWindow final : public QWidget, public MainView {
    Q_OBJECT
public:
    // A null dialog means the real file-open dialog.
    explicit MainWindow(CommonDialog* dialog = nullptr);
    // In QtWindow the form is destroyed before this window, so nothing that runs from here on may
    // call through form_.
    ~MainWindow() override;

    // From now on the clicks and the close go to `form`'s handlers.
    void ForwardTo(frmMain& form);

    // The controls.
    QPushButton* btOpen;
    QPushButton* btData;
    QPushButton* btLCD;
    QPushButton* btShow;
    QCheckBox* chInv;
    QComboBox* Combo1;
    QPushButton* btEprom;
    PreviewBox* Picture1;
    QPlainTextEdit* Text1;
    QListWidget* lstResults;

    void SetEnabled(Control control, bool enabled) override;
    bool InverseChecked() const override;
    void ShowText(const std::string& text) override;
    void ShowPreview(const image::Preview& preview) override;
    std::optional<std::string> ShowOpen(const std::vector<FileFilter>& filters, int filterIndex) override;
    void StartOpenAt(const std::string& path) override;
    std::optional<int> ShowMenu(const std::vector<MenuItem>& items, int x, int y) override;
    std::optional<int> AskNumber(const std::string& title, const std::string& prompt, int value, int low,
                                 int high) override;
    std::optional<image::PixelPicture> ClipboardPicture() override;
    void AddSlotItem(const std::string& text) override;
    std::string SlotText() const override;
    int SlotListIndex() const override;
    void SetSlotListIndex(int index) override;
    void AddLogLine(const std::string& text) override;
    void RemoveLogLine(int index) override;
    void SelectLogLine(int index) override;
    PixelRect FrameRect() const override;
    PixelRect ClientRect() const override;
    void MoveFrameTo(int left, int top) override;
    std::vector<PixelRect> ScreenAreas() const override;
    void Show() override;

protected:
    // Sees the window's events ahead of closeEvent, the drag handlers and contextMenuEvent; these
    // run only for what is passed on to QWidget::event.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Qt delivers a drop only after the drag was accepted, so this and dragEnterEvent must agree
    // on what they take.
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* Widget(Control control) const;

    std::unique_ptr<CommonDialog> ownDialog_;
    // Has no initialiser, unlike form_, so the constructor must set it whether or not a dialog was
    // passed in.
    CommonDialog* CommonDialog1;
    // Members go in reverse order before QWidget deletes its children, so this is gone while the
    // child controls still exist.
    std::unique_ptr<LogListView> logView_;
    // Not owned; null until ForwardTo, so an event that arrives while the form is still being
    // built finds no form here.
    frmMain* form_ = nullptr;
    bool fixedFontSet_ = false;
    bool frameKnown_ = false;
};

}  // namespace qelt::app
