// The settings file "Qelt.INI": the window's Top and Left and one value carried over unchanged.
#pragma once

#include <string>

namespace qelt::settings {

// The window as the settings need it: its outer top-left corner in twips.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    virtual float Top() const = 0;
    virtual float Left() const = 0;
    // Return false when the window refuses the value (the read then stops as a failure).
    virtual bool SetTop(float twips) = 0;
    virtual bool SetLeft(float twips) = 0;
};

constexpr const char* SettingsFileName = "Qelt.INI";

class Module1 {
public:
    std::string SettingsDir;    // the current directory at start
    std::string SettingsExtra;  // the third value

    // Reads the file in the current directory; any failure just ends the read (values read so far stay).
    void LoadSettings(WindowPlacement& window);

    // Replaces the file at once, through the file a link leads to; a FIFO or device is written, never
    // replaced. Returns false and sets `error` when the file could not be written (also when this
    // user may not write it); the old file is then left as it was.
    bool SaveSettings(const WindowPlacement& window, std::string& error);

    std::string SettingsPath() const;
};

}  // namespace qelt::settings
