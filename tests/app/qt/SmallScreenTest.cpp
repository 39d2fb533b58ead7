// The Qt window on a 1280 x 800 screen, where its design position lies off the screen.
#include "WindowFixture.h"

#include <QScreen>

namespace qelt::testing {
namespace {

struct SmallScreenCase {
    const char* name;
    const char* settings;  // nullptr: no settings file
    QPoint frame;          // where the outer window stands once shown
    const char* saved;     // the file after closing
};

// The frame is 365 x 465 here (a 2-pixel border all round), so it fits at 915, 335 at the latest.
const SmallScreenCase Cases[] = {
    {"design position: moved inside", nullptr, {915, 335}, "\" 5025\"\r\n\" 13725\"\r\n\"\"\r\n"},
    {"saved off every screen: moved inside",
     "\" 60000\"\r\n\" 45000\"\r\n\"x\"\r\n",
     {915, 335},
     "\" 5025\"\r\n\" 13725\"\r\n\"x\"\r\n"},
    {"fully visible: left exactly as saved",
     "\" 1500\"\r\n\" 3000\"\r\n\"x\"\r\n",
     {200, 100},
     "\" 1500\"\r\n\" 3000\"\r\n\"x\"\r\n"},
};

TEST_F(WindowTest, OnASmallScreenTheWindowOpensWhereItCanBeSeen) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 800));
    for (const SmallScreenCase& c : Cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_ / "Qelt.INI");
        if (c.settings) std::ofstream(dir_ / "Qelt.INI", std::ios::binary) << c.settings;
        app::MainWindow& w = Open();
        EXPECT_EQ(w.frameGeometry().topLeft(), c.frame);
        EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(w.frameGeometry()));
        w.close();
        EXPECT_EQ(ReadFile(dir_ / "Qelt.INI"), c.saved);
    }
}

}  // namespace
}  // namespace qelt::testing
