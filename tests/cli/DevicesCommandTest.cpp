// qelt devices on a fake sysfs tree and on the virtual controller.
#include "tests/platform/hidraw/FakeHidTree.h"

#include "cli/Cli.h"
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qelt::testing {
namespace {

// Runs the devices command in-process and compares its tab-separated table, this header and then
// one row for each interface, with what a fake device tree or the virtual controller should give.
// Environment variables choose the backend and the tree's root, so a test sets them before it runs
// the command. The streams belong to the fixture and are emptied at the start of each run, so they
// hold the latest run only.
const std::string Header =
    "node\tvendor\tproduct\tversion\tusage_page\tusage\tinput_length\toutput_length\tfeature_length\t"
    "access\tcontroller\tname\n";

class DevicesCommandTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so a backend set by one test would reach the
    // next. The destructor runs even when an assertion ends the test early.
    ~DevicesCommandTest() override { unsetenv("QELT_HID"); }
    int Run(const cli::Args& args = {}) {
        out.str("");
        err.str("");
        return cli::RunDevices(args, out, err);
    }
    FakeHidTree tree;
    std::ostringstream out, err;
};

TEST_F(DevicesCommandTest, ListsEveryInterfaceWithWhatCanBeRead) {
    FakeInterface keyboard = OtherDevice(0, 0x046D, 0xC077);
    // A missing version is shown as 0000, while a missing vendor or product is shown as a dash.
    keyboard.BcdDevice.reset();
    const std::string keyboardNode = tree.Add(keyboard);
    const std::string controllerNode = tree.Add(Controller(1));
    FakeInterface unreadable = Controller(2);
    // Without the ID, vendor and product become dashes and the controller column says no; without
    // the descriptor the usage and length columns become dashes.
    unreadable.HidId.reset();
    unreadable.Descriptor.reset();
    unreadable.NodeKind = FakeInterface::Node::Directory;
    // The tab must come out as a space, or it would shift the columns of the row.
    unreadable.Name = "Tab\tName";
    const std::string unreadableNode = tree.Add(unreadable);
    // Number 10 must follow 2 in the list; sorted as text it would come before it.
    FakeInterface broken = Controller(10);
    // A descriptor that yields no usage or lengths costs only those five columns. The row still
    // counts as a controller, by its IDs.
    broken.Descriptor = Bytes{0xA1, 0x01};
    const std::string brokenNode = tree.Add(broken);

    EXPECT_EQ(Run(), cli::ExitOk);
    EXPECT_EQ(out.str(), Header + keyboardNode + "\t046D\tC077\t0000\t0001\t0006\t9\t2\t0\tyes\tno\tOther device\n" +
                             controllerNode +
                             "\t2007\t484F\t0100\tFF00\t0001\t33\t33\t0\tyes\tyes\tQelt LCD Controller\n" +
                             unreadableNode + "\t-\t-\t0100\t-\t-\t-\t-\t-\tno\tno\tTab Name\n" + brokenNode +
                             "\t2007\t484F\t0100\t-\t-\t-\t-\t-\tyes\tyes\tQelt LCD Controller\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(DevicesCommandTest, EmptyListIsJustTheHeader) {
    EXPECT_EQ(Run(), cli::ExitOk);
    EXPECT_EQ(out.str(), Header);
}

TEST_F(DevicesCommandTest, ARootThatCannotBeListedIsAFailureWithTheReason) {
    setenv("QELT_SYSFS_ROOT", "/etc/passwd", 1);  // a file, so class/hidraw below it is no folder
    EXPECT_EQ(Run(), cli::ExitFailure);
    EXPECT_EQ(out.str(), "") << "no header for a list that could not be made";
    EXPECT_EQ(err.str(), "qelt devices: cannot list /etc/passwd/class/hidraw: Not a directory\n");
}

TEST_F(DevicesCommandTest, ArgumentsAndUnknownBackendsAreUsageErrors) {
    EXPECT_EQ(Run({"--all"}), cli::ExitUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("--all"), std::string::npos);

    setenv("QELT_HID", "bogus", 1);
    // A wrong backend name is a usage error and not an empty list, and the message repeats the
    // name.
    EXPECT_EQ(Run(), cli::ExitUsage);
    EXPECT_NE(err.str().find("bogus"), std::string::npos);
}

TEST_F(DevicesCommandTest, HelpPrintsItsUsageAndListsNothing) {
    for (const char* help : {"--help", "-h"}) {
        out.str("");
        err.str("");
        EXPECT_EQ(Run({help}), cli::ExitOk) << help;
        EXPECT_EQ(out.str(), cli::CommandUsage(cli::CommandDevices));
        EXPECT_NE(out.str().find("\n  qelt devices "), std::string::npos) << out.str();
        // The word node followed by a tab begins the table's header, so its absence shows that
        // nothing was listed.
        EXPECT_EQ(out.str().find("node\t"), std::string::npos);
        EXPECT_EQ(err.str(), "");
    }
    out.str("");
    err.str("");
    EXPECT_EQ(Run({"extra"}), cli::ExitUsage);
    // Only the start is fixed, so more text may follow the complaint.
    EXPECT_EQ(err.str().rfind("qelt devices: takes no arguments, got 'extra'\n", 0), 0u);
}

TEST_F(DevicesCommandTest, VirtualBackendListsItsController) {
    tree.Add(Controller(0));  // not seen: the virtual backend has its own interfaces
    setenv("QELT_HID", "virtual", 1);
    EXPECT_EQ(Run(), cli::ExitOk);
    std::istringstream lines(out.str());
    std::string header, row, extra;
    std::getline(lines, header);
    std::getline(lines, row);
    // A third line must not exist: the header and one row are all.
    EXPECT_FALSE(std::getline(lines, extra)) << out.str();
    std::vector<std::string> fields;
    std::istringstream columns(row);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    // Stops here on a row of another width, since the checks below read fields by index up to 10.
    ASSERT_EQ(fields.size(), 12u) << row;
    EXPECT_NE(fields[0], tree.NodePath(0));
    EXPECT_EQ(fields[1], "2007");
    EXPECT_EQ(fields[2], "484F");
    EXPECT_EQ(fields[7], "33") << "output length";
    EXPECT_EQ(fields[9], "yes");
    EXPECT_EQ(fields[10], "yes");
}

}  // namespace
}  // namespace qelt::testing
