// Starting Qt's application object where the display may be missing or unreachable.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

namespace qelt::app {

// The display the environment names ("DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"...), empty when none.
std::string NamedDisplay();

// Says that there is no display to open the window on, why, and what to do instead.
void ReportNoDisplay(const std::string& reason);

// The application object; when Qt cannot open any display (it would abort), this says so through
// ReportNoDisplay and ends the process with exit code 2. `argc` must outlive the application.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

}  // namespace qelt::app
