// qelt_window_start: the window program qelt-window itself (the same start, decoder and libraries),
// ended once its window has been painted, so that its start to shown can be timed as a whole process.
#include "app/WindowMain.h"
#include "bench/EndWhenPainted.h"

#include <QCoreApplication>

namespace {
// Runs as the window program's QApplication is made, before the window exists.
void EndWhenShown() { qelt::bench::EndApplicationWhenPainted(); }
Q_COREAPP_STARTUP_FUNCTION(EndWhenShown)
}  // namespace

int main(int argc, char** argv) { return qelt::app::RunWindow(argc, argv); }
