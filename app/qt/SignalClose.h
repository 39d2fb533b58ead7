// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the window, so its unload still runs.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace qelt::app {

class SignalClose final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; a signal then closes `window` from the event loop.
    explicit SignalClose(QWidget& window);
    ~SignalClose() override;

private:
    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qelt::app
