/*
 * Tests DiagnosticLog as a list of lines with one selected index that reports its changes to
 * observers. The Recorder turns each notification into a string, so a test can compare both the
 * content and the order of events. Removing a line above the selection lowers the index, so that
 * the same text stays selected, and observers hear of the removal before the new selection.
 */
#include "device/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::testing {
namespace {

// Writes down every notification, as a mirror of the list would see it.
class Recorder : public device::LogObserver {
public:
    std::vector<std::string> Events;
    void LineAdded(const std::string& text) override { Events.push_back("add " + text); }
    void LineRemoved(int index) override { Events.push_back("remove " + std::to_string(index)); }
    void SelectionChanged(int index) override { Events.push_back("select " + std::to_string(index)); }
};

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The four lines go in before the recorder is attached, so its events start empty and hold
        // only what the test itself does.
        for (const char* text : {"a", "b", "c", "d"}) log.AddItem(text);
        log.AddObserver(&recorder);
    }
    device::DiagnosticLog log;
    Recorder recorder;
};

TEST_F(DiagnosticLogTest, ObserversFollowEveryChange) {
    log.AddItem("e");
    log.SetListIndex(4);
    // "e" moves from index 4 to 3 when the first line goes, which is why a "select 3" follows the
    // removal.
    log.RemoveItem(0);
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"add e", "select 4", "remove 0", "select 3"}));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"b", "c", "d", "e"}));

    log.RemoveObserver(&recorder);
    log.AddItem("f");
    EXPECT_EQ(recorder.Events.size(), 4u);
}

TEST_F(DiagnosticLogTest, SelectionStaysOnItsLineAcrossRemovals) {
    struct RemovalCase {
        int Selected;
        int Removed;
        int SelectedAfter;
        std::string SelectedText;  // empty: nothing selected
    };
    // The selection moves down when an earlier line goes (2 to 1), stays when a later one goes,
    // and becomes -1 when its own line is removed.
    for (const RemovalCase& c : {RemovalCase{2, 0, 1, "c"}, {2, 3, 2, "c"}, {2, 2, -1, ""}, {-1, 1, -1, ""}}) {
        SCOPED_TRACE(c.Removed);
        device::DiagnosticLog list;
        for (const char* text : {"a", "b", "c", "d"}) list.AddItem(text);
        list.SetListIndex(c.Selected);
        list.RemoveItem(c.Removed);
        EXPECT_EQ(list.ListCount(), 3);
        EXPECT_EQ(list.ListIndex(), c.SelectedAfter);
        if (c.SelectedAfter >= 0) {
            EXPECT_EQ(list.Lines()[c.SelectedAfter], c.SelectedText);
        }
    }
}

TEST_F(DiagnosticLogTest, IndexesOutOfRangeAreIgnored) {
    log.SetListIndex(1);
    // Four lines make 0 to 3 the valid indexes, so 4 is the first one too high.
    for (int bad : {-2, 4, 100}) {
        log.SetListIndex(bad);
        log.RemoveItem(bad);
    }
    // -1 is tried on RemoveItem alone, because for SetListIndex it is a valid value that means no
    // selection.
    log.RemoveItem(-1);
    EXPECT_EQ(log.ListCount(), 4);
    EXPECT_EQ(log.ListIndex(), 1);
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"select 1"}));
}

TEST(DiagnosticLogLimit, ALimitedLogKeepsTheLastLinesWhileObserversSeeEveryOne) {
    device::DiagnosticLog limited(3);
    Recorder recorder;
    limited.AddObserver(&recorder);
    for (const char* text : {"a", "b", "c"}) limited.AddItem(text);
    limited.SetListIndex(2);
    // Adding "d" makes four lines, so "a" is dropped and the selection goes from 2 to 1; "e"
    // pushes out "b" and takes it to 0. The new line is announced before the old one is removed,
    // so a mirror briefly holds one line more than the limit.
    for (const char* text : {"d", "e"}) limited.AddItem(text);
    EXPECT_EQ(limited.Lines(), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(limited.ListIndex(), 0);  // still on "c"
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"add a", "add b", "add c", "select 2", "add d", "remove 0",
                                                         "select 1", "add e", "remove 0", "select 0"}));
    // A long search through it holds no more than its limit.
    for (int i = 0; i < 10000; ++i) limited.AddItem(std::to_string(i));
    EXPECT_EQ(limited.ListCount(), 3);
    EXPECT_EQ(limited.Lines().back(), "9999");
}

}  // namespace
}  // namespace qelt::testing
