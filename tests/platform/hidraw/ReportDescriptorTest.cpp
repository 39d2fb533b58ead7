// The descriptor parser against the capabilities Windows reported for real devices, and against hostile input.
#include "platform/hidraw/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qelt::testing {
namespace {

using platform::HidpCaps;
using platform::hidraw::ParseReportDescriptor;
using Bytes = std::vector<std::uint8_t>;

const std::string ConformanceDir = std::string(QELT_SHARED_DIR) + "/testdata/hid-windows";

struct ConformanceRow {
    std::string Name;  // empty: the conformance data is not there
    // Positions matter: the test compares this list with Figures() as a whole and also picks the
    // value cap counts out of it by index.
    std::vector<unsigned> Figures;
};

// One row per descriptor; a single empty row when the data is absent, so the test can skip.
std::vector<ConformanceRow> ConformanceRows() {
    std::vector<ConformanceRow> rows;
    // A missing file leaves the stream failed, so both getline calls below read nothing and the
    // function ends with the single empty row.
    std::ifstream table(ConformanceDir + "/expected.tsv");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        ConformanceRow row;
        fields >> row.Name;
        for (unsigned value; fields >> value;) row.Figures.push_back(value);
        // A blank line must not become a row: an empty name stands for absent data and would make
        // the test skip.
        if (!row.Name.empty()) rows.push_back(row);
    }
    // Without a row ValuesIn would have nothing to hand out, and no test would run to report the
    // skip.
    if (rows.empty()) rows.push_back({});
    return rows;
}

// The figures in the order of the table's columns.
std::vector<unsigned> Figures(const HidpCaps& c) {
    // The input, output and feature counts each run buttons, values, data indices, so the value
    // cap count of type t stands at index 7 + 3 * t. Another order here needs the table and that
    // index changed with it.
    return {c.UsagePage,
            c.Usage,
            c.InputReportByteLength,
            c.OutputReportByteLength,
            c.FeatureReportByteLength,
            c.NumberLinkCollectionNodes,
            c.NumberInputButtonCaps,
            c.NumberInputValueCaps,
            c.NumberInputDataIndices,
            c.NumberOutputButtonCaps,
            c.NumberOutputValueCaps,
            c.NumberOutputDataIndices,
            c.NumberFeatureButtonCaps,
            c.NumberFeatureValueCaps,
            c.NumberFeatureDataIndices};
}

// gtest finds PrintTo by argument-dependent lookup in the type's own namespace; without it a
// failing case would be printed as raw bytes.
void PrintTo(const ConformanceRow& row, std::ostream* os) { *os << row.Name; }

class WindowsConformance : public ::testing::TestWithParam<ConformanceRow> {};

TEST_P(WindowsConformance, GivesEveryFigureWindowsReported) {
    const ConformanceRow& row = GetParam();
    // GTEST_SKIP returns from the test, so the empty row does not reach the file open below.
    if (row.Name.empty()) GTEST_SKIP() << "no conformance data at " << ConformanceDir;
    std::ifstream file(ConformanceDir + "/" + row.Name + ".bin", std::ios::binary);
    ASSERT_TRUE(file) << row.Name;
    const Bytes descriptor((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    std::string error;
    const auto parsed = ParseReportDescriptor(descriptor, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(Figures(parsed->Caps), row.Figures);
    // The count in the caps and the records handed out must agree. Type 0 is checked against
    // figure 7 (input), type 1 against 10 (output), type 2 against 13 (feature).
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(parsed->ValueCaps[type].size(), row.Figures[7 + 3 * type]) << "value cap records of type " << type;
}

INSTANTIATE_TEST_SUITE_P(HidWindows, WindowsConformance, ::testing::ValuesIn(ConformanceRows()),
                         [](const ::testing::TestParamInfo<ConformanceRow>& test) {
                             // gtest needs a nonempty name of letters, digits and underscores; the
                             // descriptor names in the table have to keep to that as well.
                             return test.param.Name.empty() ? std::string("absent") : test.param.Name;
                         });

// --- Hostile and boundary descriptors -------------------------------------------------------------

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
Bytes Repeat(const Bytes& part, std::size_t times) {
    Bytes all;
    for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Item data is little-endian, so 00 FF is page FF00. Each accepted case has this as its first
// collection, which is why the test can expect page FF00 and usage 1 without storing them per
// case.
const Bytes Open = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};  // vendor page, usage 1, Collection
const Bytes Close = {0xC0};
const Bytes Byte8 = {0x75, 0x08};                  // Report Size 8
const Bytes Count1 = {0x95, 0x01};                 // Report Count 1
// The usage belongs to the constant because usages are local items: a main item uses them up, so a
// second InputVar needs its own. Size and count are global and stay in force.
const Bytes InputVar = {0x09, 0x01, 0x81, 0x02};   // Usage 1, Input (Data, Variable)
const Bytes OutputVar = {0x09, 0x01, 0x91, 0x02};  // Usage 1, Output (Data, Variable)
// Adds eight bytes, seven for Open and one for Close; the cases around 4096 bytes count on that.
Bytes Wrap(const Bytes& inner) { return Join({Open, inner, Close}); }

// Report lengths are in bytes and include the report ID byte even where the descriptor declares no
// ID: one 8-bit field gives 2. Nodes starts at 1 because the outer collection is itself a link
// node.
struct Expected {
    std::uint16_t Input = 0, Output = 0, Nodes = 1, InputValueCaps = 0, InputButtonCaps = 0, InputIndices = 0;
};
struct HostileCase {
    const char* Name;
    Bytes Descriptor;
    std::optional<Expected> Result;  // nullopt: refused
};

// Several limits are tested from both sides. The usage range 1 to FFFF holds 65535 indices and
// passes, 0 to FFFF holds 65536, too many for 16 bits; sixteen pushes pass, the seventeenth is
// refused. For the descriptor's own length, 8 bytes of Wrap, 8 of oneByteInput and 4080 fillers
// make 4096, while 2045 two-byte items in their place make 4106.
std::vector<HostileCase> HostileCases() {
    const Bytes oneByteInput = Join({Byte8, Count1, InputVar});
    const Expected oneByte{2, 0, 1, 1, 0, 1};
    // LengthsAddUpPast16Bits needs nine items: each adds 255 * 255 = 65025 bits, so eight come to
    // 65025 bytes and would fit, nine to over 73000. In ReservedItemTypeIgnored, 0C has no data
    // and 0D has one byte, so skipping depends on the size bits even of an unknown type.
    // ZeroCountMakesNoCap expects input length 1: the item brings the report into being with its
    // ID byte alone. In DataWithoutUsage the padding lengthens the report, 1 + 1 + 1 = 3, but adds
    // no cap.
    return {
        {"Empty", {}, std::nullopt},
        {"ShortItemCutOff", {0x06, 0x00}, std::nullopt},
        {"FourByteItemCutOff", Join({Open, {0x27, 0x01, 0x02, 0x03}}), std::nullopt},
        {"LongItemSkipped", Join({Open, {0xFE, 0x02, 0x10, 0xAA, 0xBB}, oneByteInput, Close}), oneByte},
        {"LongItemCutOff", Join({Wrap(oneByteInput), {0xFE, 0x05, 0x10, 0x01}}), std::nullopt},
        {"LongItemHeaderCutOff", Join({Wrap(oneByteInput), {0xFE, 0x01}}), std::nullopt},
        {"ReservedItemTypeIgnored", Join({Open, {0x0C, 0x0D, 0x01}, oneByteInput, Close}), oneByte},
        {"ReportSizeOfFourGiga", Wrap({0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x95, 0x01, 0x09, 0x01, 0x81, 0x02}),
         std::nullopt},
        {"ReportCountAbove16Bits", Wrap({0x75, 0x01, 0x97, 0x00, 0x00, 0x01, 0x00, 0x81, 0x02}), std::nullopt},
        // 65535 bits times 65535 fields: almost 2^32 bits in one report.
        {"LargestSizeTimesLargestCount", Wrap({0x77, 0xFF, 0xFF, 0, 0, 0x97, 0xFF, 0xFF, 0, 0, 0x09, 0x01, 0x81, 0x02}),
         std::nullopt},
        // 8 + 65534 * 8 bits is 65535 bytes exactly; one field more is a byte too many.
        {"ReportOf65535Bytes", Wrap({0x75, 0x08, 0x96, 0xFE, 0xFF, 0x09, 0x01, 0x91, 0x02}), Expected{0, 65535}},
        {"ReportOf65536Bytes", Wrap({0x75, 0x08, 0x96, 0xFF, 0xFF, 0x09, 0x01, 0x91, 0x02}), std::nullopt},
        {"LengthsAddUpPast16Bits", Wrap(Join({{0x75, 0xFF, 0x95, 0xFF}, Repeat(OutputVar, 9)})), std::nullopt},
        {"ArrayOf65535Indices", Wrap({0x75, 0x08, 0x95, 0x01, 0x19, 0x01, 0x2A, 0xFF, 0xFF, 0x81, 0x00}),
         Expected{2, 0, 1, 0, 1, 65535}},
        {"ArrayOf65536Indices", Wrap({0x75, 0x08, 0x95, 0x01, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x81, 0x00}), std::nullopt},
        {"UsageRangeUpsideDown", Wrap({0x75, 0x08, 0x95, 0x01, 0x19, 0x05, 0x29, 0x01, 0x81, 0x00}), std::nullopt},
        {"EndCollectionWithoutCollection", Join({Wrap(oneByteInput), Close}), std::nullopt},
        {"CollectionLeftOpen", Join({Open, oneByteInput}), std::nullopt},
        {"NoCollection", oneByteInput, std::nullopt},
        {"PopWithoutPush", Wrap(Join({oneByteInput, {0xB4}})), std::nullopt},
        {"PushPastTheStack", Wrap(Repeat({0xA4}, 17)), std::nullopt},
        {"FullStackPushedAndPopped", Wrap(Join({Repeat({0xA4}, 16), Repeat({0xB4}, 16), oneByteInput})), oneByte},
        // Report Size 8 is pushed, 16 set, then popped: the input has one 8-bit field.
        {"PopRestoresReportSize", Wrap(Join({Byte8, {0xA4, 0x75, 0x10, 0xB4}, Count1, InputVar})), oneByte},
        {"ReportIdZero", Wrap(Join({{0x85, 0x00}, oneByteInput})), std::nullopt},
        {"ReportIdAbove255", Wrap(Join({{0x86, 0x00, 0x01}, oneByteInput})), std::nullopt},
        {"Over4096Bytes", Wrap(Join({oneByteInput, Repeat({0x09, 0x01}, 2045)})), std::nullopt},
        {"Exactly4096Bytes", Wrap(Join({oneByteInput, Repeat({0x34}, 4080)})), oneByte},  // Physical Minimum, no data
        // Main items before the first collection belong to it; a second collection counts for nothing.
        {"ItemsBeforeAndAfterFirstCollection",
         Join({Byte8, Count1, InputVar, Wrap(OutputVar), Wrap(Join({{0x95, 0x04}, InputVar, InputVar}))}),
         Expected{2, 2, 1, 1, 0, 1}},
        {"NestedCollectionsAreLinkNodes", Wrap(Join({{0xA1, 0x00, 0xA1, 0x02, 0xC0, 0xC0}, oneByteInput})),
         Expected{2, 0, 3, 1, 0, 1}},
        // A variable item with more usages than fields: the extra usages make no cap.
        {"UsagesBeyondTheCount", Wrap({0x75, 0x08, 0x95, 0x02, 0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x81, 0x02}),
         Expected{3, 0, 1, 2, 0, 2}},
        // Fewer usages than fields: the last usage takes the rest.
        {"LastUsageTakesTheRest", Wrap({0x75, 0x08, 0x95, 0x05, 0x09, 0x30, 0x09, 0x31, 0x81, 0x02}),
         Expected{6, 0, 1, 2, 0, 2}},
        // Data without any usage still is one cap; constant padding is none.
        {"DataWithoutUsage", Wrap({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x81, 0x03}), Expected{3, 0, 1, 1, 0, 1}},
        {"ZeroCountMakesNoCap", Wrap({0x75, 0x08, 0x95, 0x00, 0x09, 0x01, 0x81, 0x02}), Expected{1, 0, 1, 0, 0, 0}},
    };
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.Name; }

class HostileDescriptor : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDescriptor, IsParsedToADefinedResultOrRefused) {
    const HostileCase& c = GetParam();
    std::string error;
    const auto parsed = ParseReportDescriptor(c.Descriptor, &error);
    if (!c.Result) {
        // The streamed message is evaluated just when the expectation fails, that is when parsed
        // holds a value, so an empty result is not dereferenced.
        EXPECT_FALSE(parsed) << "caps accepted, input length " << parsed->Caps.InputReportByteLength;
        EXPECT_FALSE(error.empty()) << "a refusal names its reason";
        return;
    }
    ASSERT_TRUE(parsed) << error;
    const HidpCaps& caps = parsed->Caps;
    EXPECT_EQ(caps.InputReportByteLength, c.Result->Input);
    EXPECT_EQ(caps.OutputReportByteLength, c.Result->Output);
    EXPECT_EQ(caps.NumberLinkCollectionNodes, c.Result->Nodes);
    EXPECT_EQ(caps.NumberInputValueCaps, c.Result->InputValueCaps);
    EXPECT_EQ(caps.NumberInputButtonCaps, c.Result->InputButtonCaps);
    EXPECT_EQ(caps.NumberInputDataIndices, c.Result->InputIndices);
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_EQ(caps.Usage, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDescriptor, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& test) {
                             return std::string(test.param.Name);
                         });

// Every prefix of a real descriptor is cut somewhere: none may read past its end (run under ASan to see).
TEST(ReportDescriptorPrefixes, EveryPrefixOfAValidDescriptorEndsDefined) {
    // These 25 bytes hold items with no, one, two and four data bytes, so cuts fall inside each
    // size that has data. A prefix that ends between two items is refused too: either no
    // collection has begun, or the one begun is still open, since End Collection is the last byte.
    const Bytes full = Wrap(Join({Byte8, {0x95, 0x20}, InputVar, {0x27, 0x00, 0x00, 0x01, 0x00}, OutputVar}));
    ASSERT_TRUE(ParseReportDescriptor(full));
    for (std::size_t n = 0; n < full.size(); ++n) {
        // Each prefix gets a vector of its own, so a read past its end leaves the allocation
        // instead of landing in the rest of full.
        const Bytes prefix(full.begin(), full.begin() + n);
        EXPECT_FALSE(ParseReportDescriptor(prefix)) << "prefix of " << n << " bytes";
    }
}

// A usage item with four data bytes holds the page in its upper 16 bits and the usage in its lower
// ones. That page has to win over the Usage Page item before it.
TEST(ReportDescriptorUsages, FourByteUsageCarriesItsOwnPage) {
    // Usage Page 1, then a collection whose usage 000C0001 names page C.
    const Bytes descriptor = {0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0xC0};
    const auto parsed = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Caps.UsagePage, 0x000C);
    EXPECT_EQ(parsed->Caps.Usage, 0x0001);
    EXPECT_EQ(parsed->Caps.InputReportByteLength, 0) << "no input item, no input report";
}

TEST(ReportDescriptorUsages, ValueCapRecordsFollowReportIdsAndDataIndices) {
    // Report 1: X and Y of 16 bits (a range), report 2: one 8-bit value with a single usage.
    const Bytes descriptor =
        Wrap({0x85, 0x01, 0x05, 0x01, 0x19, 0x30, 0x29, 0x31, 0x75, 0x10, 0x95, 0x02, 0x16, 0x00, 0x80, 0x26, 0xFF,
              0x7F, 0x81, 0x02, 0x85, 0x02, 0x09, 0x38, 0x75, 0x08, 0x95, 0x01, 0x15, 0x81, 0x25, 0x7F, 0x81, 0x06});
    const auto parsed = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(parsed);
    // The length is that of the longest report: report 1 takes 1 + 2 * 2 = 5 bytes, report 2 takes
    // 1 + 1 = 2.
    EXPECT_EQ(parsed->Caps.InputReportByteLength, 5) << "ID byte and two 16-bit fields";
    const auto& values = parsed->ValueCaps[platform::HidP_Input];
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].ReportID, 1);
    EXPECT_TRUE(values[0].IsRange);
    EXPECT_EQ(values[0].UsageMin, 0x30);
    EXPECT_EQ(values[0].UsageMax, 0x31);
    // Data indices run on across reports: the range of two usages takes 0 and 1, so the single
    // usage in report 2 gets 2.
    EXPECT_EQ(values[0].DataIndexMin, 0);
    EXPECT_EQ(values[0].DataIndexMax, 1);
    EXPECT_EQ(values[0].BitSize, 16);
    // Logical limits are sign-extended from the item's own data size: the two bytes 00 80 are
    // -32768, and the single byte 81 in the second record is -127.
    EXPECT_EQ(values[0].LogicalMin, -32768);
    EXPECT_EQ(values[1].ReportID, 2);
    EXPECT_FALSE(values[1].IsRange);
    // Usage Page is a global item, so page 1 set during report 1 still holds here.
    EXPECT_EQ(values[1].UsagePage, 0x01);
    EXPECT_EQ(values[1].UsageMin, 0x38);
    EXPECT_EQ(values[1].DataIndexMin, 2);
    EXPECT_EQ(values[1].LogicalMin, -127);
    // Input flags 06 are variable (02) plus relative (04).
    EXPECT_FALSE(values[1].IsAbsolute);
}

}  // namespace
}  // namespace qelt::testing
