// Fuzzes the report-descriptor parser with any bytes and checks the figures it gives are possible.
#include "platform/hidraw/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using namespace qelt::platform;
using hidraw::ParseReportDescriptor;

// Ends the run with abort, which libFuzzer records as a crash together with the input that caused
// it; a plain return would let the broken rule pass unnoticed.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "descriptor_fuzzer: %s\n", what);
    std::abort();
}

// What a plain walk over the items shows: the main items of each report type and the largest
// Report Size and Report Count written anywhere. No report can hold more bits than these allow.
struct ItemCensus {
    // Indexed directly by the enum values, which the check loop also uses as indices from
    // HidP_Input to HidP_Feature.
    std::array<std::uint64_t, 3> mainItems{};  // by HidpReportType
    std::uint64_t largestSize = 0;
    std::uint64_t largestCount = 0;
};

// Deliberately keeps no parser state: collections, report IDs and the order of items are ignored,
// so the result is an upper bound to hold the parser against and not a second parse.
ItemCensus Census(std::span<const std::uint8_t> bytes) {
    ItemCensus census;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t prefix = bytes[i];
        if (prefix == 0xFE) {  // long item: data size, tag, data
            // A prefix without its size byte ends the walk. Otherwise the three leading bytes and
            // the data are skipped: a size byte of 5 moves i on by 8.
            if (i + 1 >= bytes.size()) break;
            i += 3 + bytes[i + 1];
            continue;
        }
        // The two low bits give the data length, except that 3 means four bytes. Prefix 0x75
        // splits into size 1, type 1 and tag 7, a Report Size; 0x95 gives tag 9, a Report Count.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        std::uint64_t value = 0;
        // Data is little-endian. An item cut off by the end of the input keeps the bytes that are
        // there, and the missing high bytes count as zero.
        for (std::size_t k = 0; k < size && i + 1 + k < bytes.size(); ++k)
            value |= std::uint64_t(bytes[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 0 && tag == 8) ++census.mainItems[HidP_Input];
        if (type == 0 && tag == 9) ++census.mainItems[HidP_Output];
        if (type == 0 && tag == 11) ++census.mainItems[HidP_Feature];
        // Values are taken as unsigned, so a single byte 0xFF counts as 255, which keeps the bound
        // on the high side.
        if (type == 1 && tag == 7) census.largestSize = std::max(census.largestSize, value);
        if (type == 1 && tag == 9) census.largestCount = std::max(census.largestCount, value);
        i += 1 + size;
    }
    return census;
}

// Brings the separately named caps fields of one report type into a common shape, so that the same
// checks run for all three types.
struct TypeFigures {
    std::uint16_t length;
    std::uint16_t buttonCaps;
    std::uint16_t valueCaps;
    std::uint16_t dataIndices;
};

TypeFigures Figures(const HidpCaps& caps, int type) {
    switch (type) {
        case HidP_Input:
            return {caps.InputReportByteLength, caps.NumberInputButtonCaps, caps.NumberInputValueCaps,
                    caps.NumberInputDataIndices};
        case HidP_Output:
            return {caps.OutputReportByteLength, caps.NumberOutputButtonCaps, caps.NumberOutputValueCaps,
                    caps.NumberOutputDataIndices};
        default:
            return {caps.FeatureReportByteLength, caps.NumberFeatureButtonCaps, caps.NumberFeatureValueCaps,
                    caps.NumberFeatureDataIndices};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const auto parsed = ParseReportDescriptor(bytes, &error);
    if (!parsed) {
        if (error.empty()) Fail("a refused descriptor without a reason");
        return 0;
    }
    if (size == 0 || size > hidraw::MaxReportDescriptorSize) Fail("a descriptor of impossible size was accepted");
    if (parsed->Caps.NumberLinkCollectionNodes == 0) Fail("accepted without a collection");

    const ItemCensus census = Census(bytes);
    for (int type = HidP_Input; type <= HidP_Feature; ++type) {
        const TypeFigures f = Figures(parsed->Caps, type);
        // Widened to 128 bits in the product below, because size and count can each fill 32 bits
        // and the item count would then push the result past 64.
        const std::uint64_t items = census.mainItems[type];
        if (items == 0 && (f.length != 0 || f.buttonCaps != 0 || f.valueCaps != 0 || f.dataIndices != 0))
            Fail("figures for a report type without items");
        // The report ID byte, then at most every item at the largest size and count seen.
        const unsigned __int128 maxBits =
            8 + static_cast<unsigned __int128>(items) * census.largestSize * census.largestCount;
        // Bits are rounded up to whole bytes. One item with size 8 and count 8 allows 8 + 64 = 72
        // bits, so a length of 9 passes and 10 fails.
        if (f.length != 0 && static_cast<unsigned __int128>(f.length) > (maxBits + 7) / 8)
            Fail("a report longer than the descriptor can describe");
        if (f.buttonCaps + f.valueCaps > 0 && f.length == 0) Fail("caps for a report of no bytes");

        const auto& values = parsed->ValueCaps[type];
        if (values.size() != f.valueCaps) Fail("value cap records differ from their count");
        for (const hidraw::ValueCap& cap : values) {
            // Data indices count from 0, so a cap covering 0 to 3 needs a dataIndices figure of at
            // least 4.
            if (cap.DataIndexMin > cap.DataIndexMax || cap.DataIndexMax >= f.dataIndices)
                Fail("a value cap's data indices lie outside the type's");
            if (cap.UsageMin > cap.UsageMax) Fail("a value cap's usage range is reversed");
            if (!cap.IsRange && cap.UsageMin != cap.UsageMax) Fail("a single usage with a range");
            if (cap.ReportCount == 0) Fail("a value cap from a report count of 0");
        }
    }
    return 0;
}
