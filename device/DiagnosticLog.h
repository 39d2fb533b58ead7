// The diagnostic list: lines in the order added, one selected line, and watchers that mirror it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace qelt::device {

// Told of every change, so the window's list box and the command line's stream can follow the log.
class LogObserver {
public:
    virtual ~LogObserver() = default;
    virtual void LineAdded(const std::string& text) = 0;
    virtual void LineRemoved(int index) = 0;
    virtual void SelectionChanged(int index) = 0;
};

class DiagnosticLog {
public:
    // Every line stays until it is removed, as in the window's list.
    DiagnosticLog() = default;
    // At most `mostLines` lines: past them the oldest goes as each new one comes, for a log whose
    // watchers keep every line themselves (the command line streams them as they come).
    explicit DiagnosticLog(std::size_t mostLines) : mostLines_(mostLines) {}

    void AddItem(const std::string& text);
    // Ignores an index out of range; takes time in proportion to the lines before `index`, so the
    // trimming near the top stays cheap however long the log has grown.
    void RemoveItem(int index);
    void SetListIndex(int index);  // -1 selects nothing
    int ListIndex() const { return listIndex_; }
    int ListCount() const { return static_cast<int>(lines_.size()); }
    // A copy of every line, in order.
    std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }

    void AddObserver(LogObserver* observer);
    void RemoveObserver(LogObserver* observer);

private:
    std::deque<std::string> lines_;
    int listIndex_ = -1;
    std::size_t mostLines_ = 0;  // 0: no limit
    std::vector<LogObserver*> observers_;
};

}  // namespace qelt::device
