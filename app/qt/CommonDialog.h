// The file-open dialog behind a seam, so tests can script the user's choice.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace qelt::app {

class CommonDialog {
public:
    virtual ~CommonDialog() = default;
    // Filter entries as description/pattern pairs; `filterIndex` counts from 1.
    // Returns the chosen path, or nullopt when the user cancelled.
    virtual std::optional<QString> ShowOpen(const QStringList& descriptions, const QStringList& patterns,
                                            int filterIndex) = 0;
    // The next ShowOpen starts in the folder of `path`, with its name filled in.
    virtual void StartAt(const QString& path) = 0;
};

// The real dialog: one object for every click, so it keeps its folder between them.
class QtCommonDialog final : public CommonDialog {
public:
    explicit QtCommonDialog(QWidget* parent);
    ~QtCommonDialog() override;
    std::optional<QString> ShowOpen(const QStringList& descriptions, const QStringList& patterns,
                                    int filterIndex) override;
    void StartAt(const QString& path) override { start_ = path; }

private:
    QWidget* parent_;
    QFileDialog* dialog_ = nullptr;
    QString start_;
};

}  // namespace qelt::app
