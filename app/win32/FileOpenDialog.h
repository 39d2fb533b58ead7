// The Open dialog of the native window: the system's common file dialog, or a stand-in for tests.
#pragma once

#include "app/MainView.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace qelt::app::win32 {

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    // The chosen path in the ANSI code page, or nullopt when the user cancelled.
    virtual std::optional<std::string> Show(HWND owner, const std::vector<FileFilter>& filters, int filterIndex) = 0;
    // The next Show starts in the folder of `path`, with its name filled in.
    virtual void StartAt(const std::string& path) = 0;
};

// The filter list as GetOpenFileNameA takes it: description and pattern, each ended by a zero,
// and one more zero after the last.
std::string FilterText(const std::vector<FileFilter>& filters);

// GetOpenFileNameA with the read-only box hidden and no other flag. One object serves every click,
// so the dialog opens where the last one was left.
class SystemFileOpenDialog final : public FileOpenDialog {
public:
    std::optional<std::string> Show(HWND owner, const std::vector<FileFilter>& filters, int filterIndex) override;
    void StartAt(const std::string& path) override { lastPath_ = path; }

private:
    std::string lastPath_;
};

}  // namespace qelt::app::win32
