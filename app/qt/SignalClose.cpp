/*
 * Carries a signal into Qt's event loop: the handler writes a byte into a socket pair, the
 * notifier on the other end wakes the loop, and the window is closed there, outside the signal
 * handler. The pair belongs to the process and stays open for a later SignalClose.
 */
#include "app/qt/SignalClose.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qelt::app {

namespace {
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &byte, 1);
}

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

SignalClose::SignalClose(QWidget& window) : QObject(&window), window_(window) {
    // Without a pair no handler is installed here.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Takes up to 16 waiting bytes at once, so signals in quick succession can share one
        // close.
        [[maybe_unused]] auto ignored = ::read(signalPipe[0], buffer, sizeof buffer);
        window_.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : HandledSignals) ::sigaction(sig, &action, nullptr);
}

SignalClose::~SignalClose() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : HandledSignals) ::sigaction(sig, &action, nullptr);
}

}  // namespace qelt::app
