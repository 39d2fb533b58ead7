#include "app/win32/FileOpenDialog.h"

#include <commdlg.h>

#include <vector>

namespace qelt::app::win32 {

std::string FilterText(const std::vector<FileFilter>& filters) {
    std::string text;
    for (const FileFilter& f : filters) {
        text += f.Description;
        text += '\0';
        text += f.Pattern;
        text += '\0';
    }
    text += '\0';
    return text;
}

std::optional<std::string> SystemFileOpenDialog::Show(HWND owner, const std::vector<FileFilter>& filters,
                                                      int filterIndex) {
    const std::string filter = FilterText(filters);
    // Room for the longest path the system names, so that no choice is refused as too long.
    std::vector<char> path(32768, '\0');
    lastPath_.copy(path.data(), path.size() - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;  // cancelled, or the dialog failed
    lastPath_ = path.data();
    return lastPath_;
}

}  // namespace qelt::app::win32
