// qelt devices on Windows: the HID interfaces through SetupAPI and HID, in the columns of the Linux build.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qelt::testing {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

TEST(WindowsSurveyTest, DevicesListsWinesInterfacesByTheirPaths) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunDevices({}, out, err), cli::ExitOk);
    EXPECT_EQ(err.str(), "");
    const std::vector<std::string> rows = Split(out.str(), '\n');
    ASSERT_GE(rows.size(), 3u) << out.str();
    EXPECT_EQ(rows[0],
              "node\tvendor\tproduct\tversion\tusage_page\tusage\tinput_length\toutput_length\t"
              "feature_length\taccess\tcontroller\tname");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::vector<std::string> c = Split(rows[i], '\t');
        ASSERT_EQ(c.size(), 12u);
        EXPECT_EQ(c[0].rfind("\\\\?\\hid#vid_845e&pid_000", 0), 0u);  // the device path
        EXPECT_EQ(c[1], "845E");
        EXPECT_EQ(c[2], "000" + c[0].substr(24, 1));
        EXPECT_EQ(c[4], "0001");  // generic desktop
        EXPECT_NE(c[6], "-");     // capabilities read
        EXPECT_EQ(c[9], "yes");
        EXPECT_EQ(c[10], "no");
        EXPECT_EQ(c[11].rfind("Wine HID ", 0), 0u);  // the product string
    }
}

}  // namespace
}  // namespace qelt::testing
