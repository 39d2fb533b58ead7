/*
 * Decodes a HID report descriptor into capability counts, report lengths and value records. Run is
 * the driver: NextItem cuts one item from the bytes, and OnMain, OnGlobal or OnLocal applies it.
 * Globals stay in force until changed, while locals gather usages that the next main item consumes
 * and clears. OnReportItem adds to 64-bit tables kept by report type and report ID, and once the
 * last item is read Run checks those sums and narrows them to 16 bits. The tables are not reset,
 * so a Parser serves for one Run.
 */
#include "platform/hidraw/ReportDescriptor.h"

#include <algorithm>
#include <limits>

namespace qelt::platform::hidraw {

namespace {

// Held in 64 bits so that it compares with the running sums, and enters std::min with them,
// without a cast.
constexpr std::uint64_t Max16 = std::numeric_limits<std::uint16_t>::max();

// The type field has two bits; the remaining value, 3, matches no handler in Run, so such items
// are stepped over.
enum ItemType : std::uint8_t { MainItem = 0, GlobalItem = 1, LocalItem = 2 };
enum MainTag : std::uint8_t { InputTag = 8, OutputTag = 9, CollectionTag = 10, FeatureTag = 11, EndCollectionTag = 12 };
enum GlobalTag : std::uint8_t {
    UsagePageTag = 0, LogicalMinTag = 1, LogicalMaxTag = 2, ReportSizeTag = 7, ReportIdTag = 8,
    ReportCountTag = 9, PushTag = 10, PopTag = 11
};
enum LocalTag : std::uint8_t { UsageTag = 0, UsageMinTag = 1, UsageMaxTag = 2 };

// Read as a short item this byte would mean type 3, tag 15 and two data bytes, so NextItem has to
// test for it before splitting the prefix.
constexpr std::uint8_t LongItemPrefix = 0xFE;
constexpr std::uint32_t ConstantBit = 0x01;
constexpr std::uint32_t VariableBit = 0x02;
constexpr std::uint32_t RelativeBit = 0x04;

// One decoded item. The value is zero-extended from its little-endian bytes; the size is kept
// because both the sign and the meaning of a usage depend on it.
struct Item {
    std::uint8_t type = 0;
    std::uint8_t tag = 0;
    std::uint8_t size = 0;  // data bytes: 0, 1, 2 or 4
    std::uint32_t value = 0;
    std::size_t offset = 0;

    // Extends the sign from the width the item was written in: data 0x81 is -127 in one byte but
    // 129 in two (0x0081). An item without data gives 0.
    std::int32_t Signed() const {
        if (size == 1) return static_cast<std::int8_t>(value);
        if (size == 2) return static_cast<std::int16_t>(value);
        return static_cast<std::int32_t>(value);
    }
};

// State that outlives main items. Push and Pop save and restore it whole, the report ID included.
struct Globals {
    std::uint32_t usagePage = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// A usage as written: a four-byte one carries its own page in the high 16 bits.
struct RawUsage {
    std::uint32_t value = 0;
    bool extended = false;
    // The global page is passed in when the main item is handled, so a short usage takes the page
    // in force there, not the one at the usage item. The four-byte value 0x00010030 is page 1,
    // usage 0x30, whatever the global page.
    std::uint16_t Page(std::uint32_t globalPage) const {
        return static_cast<std::uint16_t>(extended ? value >> 16 : globalPage);
    }
    std::uint16_t Id() const { return static_cast<std::uint16_t>(value); }
};

struct UsageEntry {  // a single usage has min == max
    RawUsage min;
    RawUsage max;
};

// A range end still waiting for its partner adds no entry and is dropped with the rest at the next
// main item; the one use of a lone minimum is as the usage of the first collection.
struct Locals {
    std::vector<UsageEntry> usages;
    std::optional<RawUsage> pendingMin;
    std::optional<RawUsage> pendingMax;
};

// The counts may pass 16 bits while parsing; Run refuses them afterwards. In an accepted result
// the number of records in values equals valueCaps.
struct TypeCounts {
    std::uint64_t buttonCaps = 0;
    std::uint64_t valueCaps = 0;
    std::uint64_t dataIndices = 0;
    std::vector<ValueCap> values;
};

// Holds a view of the descriptor, not a copy, so the bytes must stay alive until Run returns.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<ParsedDescriptor> Run(std::string& error);

private:
    // Moves forward once through each state: InFirst at the first top-level Collection, After at
    // the End Collection that closes it. Items count in the first two states.
    enum class Phase { BeforeFirst, InFirst, After };

    bool NextItem(std::size_t& pos, Item& item);
    bool OnMain(const Item& item);
    bool OnGlobal(const Item& item);
    void OnLocal(const Item& item);
    bool OnReportItem(int type, const Item& item);
    // Returns false so that a handler can store the reason and fail in one statement.
    bool Refuse(std::string reason) {
        error_ = std::move(reason);
        return false;
    }
    bool Counting() const { return phase_ != Phase::After; }

    std::span<const std::uint8_t> bytes_;
    std::string error_;
    Globals globals_;
    std::vector<Globals> stack_;
    Locals locals_;
    Phase phase_ = Phase::BeforeFirst;
    std::uint64_t depth_ = 0;
    std::uint64_t linkNodes_ = 0;
    std::uint16_t usagePage_ = 0;
    std::uint16_t usage_ = 0;
    // The first index of these three tables is the report type. In the two below, the second is
    // the report ID, with 0 for fields read while no Report ID is in force.
    std::array<TypeCounts, 3> counts_;
    std::array<std::array<std::uint64_t, 256>, 3> bits_{};
    // Tells a report of zero bits, which still has its ID byte, from one that does not occur and
    // has length 0.
    std::array<std::array<bool, 256>, 3> seen_{};
};

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

// Needs pos inside the descriptor. Success moves pos past the item, by at least one byte; a
// refusal leaves it alone. The bytes 75 08 give size 1, type 1 and tag 7, which is Report Size 8.
bool Parser::NextItem(std::size_t& pos, Item& item) {
    const std::size_t left = bytes_.size() - pos;
    const std::uint8_t prefix = bytes_[pos];
    item = Item{};
    item.offset = pos;
    // Three header bytes must be there before the length byte is read, and testing that first also
    // keeps left - 3 from wrapping.
    if (prefix == LongItemPrefix) {
        // bDataSize and bLongItemTag follow; no long item tag is defined, so the data is skipped.
        if (left < 3 || left - 3 < bytes_[pos + 1]) return Refuse("long item" + At(pos) + " runs past the end");
        item.type = 3;
        pos += 3 + std::size_t(bytes_[pos + 1]);
        return true;
    }
    static constexpr std::uint8_t DataBytes[4] = {0, 1, 2, 4};
    item.size = DataBytes[prefix & 0x03];
    item.type = (prefix >> 2) & 0x03;
    item.tag = prefix >> 4;
    if (left - 1 < item.size) return Refuse("item" + At(pos) + " runs past the end");
    for (std::uint8_t i = 0; i < item.size; ++i) item.value |= std::uint32_t(bytes_[pos + 1 + i]) << (8 * i);
    pos += 1 + std::size_t(item.size);
    return true;
}

bool Parser::OnGlobal(const Item& item) {
    switch (item.tag) {
    case UsagePageTag: globals_.usagePage = item.value; break;
    case LogicalMinTag: globals_.logicalMin = item.Signed(); break;
    case LogicalMaxTag: globals_.logicalMax = item.Signed(); break;
    case ReportSizeTag:
        // With size and count both capped, their product is at most 65535 * 65535 = 4294836225,
        // which is what keeps the bit sums in OnReportItem far below 64 bits.
        if (item.value > Max16) return Refuse("Report Size " + std::to_string(item.value) + At(item.offset) + " is above 65535");
        globals_.reportSize = item.value;
        break;
    case ReportCountTag:
        if (item.value > Max16) return Refuse("Report Count " + std::to_string(item.value) + At(item.offset) + " is above 65535");
        globals_.reportCount = item.value;
        break;
    case ReportIdTag:
        // Refusing 0 keeps row 0 of the tables for unnumbered reports, and the upper bound keeps
        // the ID a valid table index.
        if (item.value == 0 || item.value > 255)
            return Refuse("Report ID " + std::to_string(item.value) + At(item.offset) + " is outside 1 to 255");
        globals_.reportId = item.value;
        break;
    case PushTag:
        // Tested before the copy is made, so sixteen saved states are accepted and the seventeenth
        // Push is refused.
        if (stack_.size() >= MaxGlobalStackDepth)
            return Refuse("Push" + At(item.offset) + " nests deeper than " + std::to_string(MaxGlobalStackDepth));
        stack_.push_back(globals_);
        break;
    case PopTag:
        if (stack_.empty()) return Refuse("Pop" + At(item.offset) + " without Push");
        globals_ = stack_.back();
        stack_.pop_back();
        break;
    default: break;  // physical range, unit and exponent count for nothing here
    }
    return true;
}

void Parser::OnLocal(const Item& item) {
    // The item's size, not its value, decides whether the usage names its own page: a four-byte
    // item with zero high bits means page 0.
    const RawUsage usage{item.value, item.size == 4};
    Locals& l = locals_;
    switch (item.tag) {
    case UsageTag: l.usages.push_back({usage, usage}); break;
    // A range is complete when both ends have been given, in either order.
    case UsageMinTag:
        // Maximum 5 followed by minimum 1 is stored as the range 1 to 5. A second minimum before
        // any maximum replaces the first.
        if (l.pendingMax) {
            l.usages.push_back({usage, *l.pendingMax});
            l.pendingMax.reset();
        } else {
            l.pendingMin = usage;
        }
        break;
    case UsageMaxTag:
        if (l.pendingMin) {
            l.usages.push_back({*l.pendingMin, usage});
            l.pendingMin.reset();
        } else {
            l.pendingMax = usage;
        }
        break;
    default: break;  // designators, strings and delimiters make no cap of their own
    }
}

// Applies one Input, Output or Feature item: checks its usages, adds its bits to the report's
// length, then turns its usages into button or value capabilities.
bool Parser::OnReportItem(int type, const Item& item) {
    const Globals& g = globals_;
    // Runs ahead of the Counting test so that collections after the first are checked too. It also
    // guarantees that the index count computed below is at least 1.
    for (const UsageEntry& u : locals_.usages)
        if (u.min.Id() > u.max.Id()) return Refuse("usage range" + At(item.offset) + " has its minimum above its maximum");
    if (!Counting()) return true;

    const std::uint8_t id = static_cast<std::uint8_t>(g.reportId);
    // Length is recorded before constant fields are let go, because padding takes up room in the
    // report.
    seen_[type][id] = true;
    bits_[type][id] += std::uint64_t(g.reportSize) * g.reportCount;  // at most 4096 items of < 2^32 bits

    // Constant fields are padding whatever usages they carry; no count, no field.
    if ((item.value & ConstantBit) != 0 || g.reportCount == 0) return true;
    const bool variable = (item.value & VariableBit) != 0;
    // One-bit fields and arrays are buttons; a variable field of any other size is a value. An
    // array of 8-bit key codes is thus a button capability, an 8-bit variable axis a value.
    const bool button = g.reportSize == 1 || !variable;
    TypeCounts& c = counts_[type];

    std::vector<UsageEntry> usages = locals_.usages;
    if (usages.empty()) usages.push_back({});  // a field without usage still has one, usage 0

    // Arrays list every usage they may report; a variable item gives its fields the usages in
    // order, the last usage taking the fields left over and usages beyond the count dropping out.
    std::uint64_t fieldsLeft = g.reportCount;
    for (std::size_t i = 0; i < usages.size() && (!variable || fieldsLeft > 0); ++i) {
        const UsageEntry& u = usages[i];
        // Widened before the subtraction so that the full range 0 to 65535 gives 65536 rather than
        // wrapping to 0.
        std::uint64_t indices = std::uint64_t(u.max.Id()) - u.min.Id() + 1;
        std::uint64_t fields = 1;
        if (variable) {
            // Count 4 with usages 0x30 and 0x31 gives the first one field and the last the three
            // left over, yet one data index each. Count 3 with the single range 1 to 8 gives three
            // indices and three fields.
            indices = std::min(indices, fieldsLeft);
            fields = i + 1 == usages.size() ? fieldsLeft : indices;
            fieldsLeft -= fields;
        }
        // Buttons and values of one report type draw on the same index sequence, so the index
        // advances before the two part ways.
        const std::uint64_t firstIndex = c.dataIndices;
        c.dataIndices += indices;
        if (button) {
            ++c.buttonCaps;
            continue;
        }
        ++c.valueCaps;
        ValueCap v;
        v.UsagePage = u.min.Page(g.usagePage);
        v.ReportID = id;
        v.IsRange = u.min.value != u.max.value;
        v.IsAbsolute = (item.value & RelativeBit) == 0;
        v.BitSize = static_cast<std::uint16_t>(g.reportSize);
        v.ReportCount = static_cast<std::uint16_t>(fields);  // values are always variable
        v.LogicalMin = g.logicalMin;
        v.LogicalMax = g.logicalMax;
        v.UsageMin = u.min.Id();
        // Computed from the indices granted, so a range of 1 to 8 cut to three fields ends at
        // usage 3.
        v.UsageMax = static_cast<std::uint16_t>(u.min.Id() + (indices - 1));
        // The clamp merely keeps the cast in range: an index beyond 65535 means a total that Run
        // refuses, so a clamped record is not handed out.
        v.DataIndexMin = static_cast<std::uint16_t>(std::min(firstIndex, Max16));
        v.DataIndexMax = static_cast<std::uint16_t>(std::min(firstIndex + indices - 1, Max16));
        // Stops storing at 65536 records while valueCaps goes on counting, which bounds memory and
        // still lets Run see the excess.
        if (c.values.size() <= Max16) c.values.push_back(v);
    }
    return true;
}

// Ends the scope of the local items: whatever the main tag, an accepted item leaves locals_ empty
// for the next.
bool Parser::OnMain(const Item& item) {
    bool ok = true;
    switch (item.tag) {
    case InputTag: ok = OnReportItem(HidP_Input, item); break;
    case OutputTag: ok = OnReportItem(HidP_Output, item); break;
    case FeatureTag: ok = OnReportItem(HidP_Feature, item); break;
    case CollectionTag:
        // The first top-level collection names the whole result. Its usage is the first complete
        // entry, else a lone usage minimum, else usage 0 on the current page.
        if (depth_ == 0 && phase_ == Phase::BeforeFirst) {
            phase_ = Phase::InFirst;
            RawUsage usage;
            if (!locals_.usages.empty())
                usage = locals_.usages.front().min;
            else if (locals_.pendingMin)
                usage = *locals_.pendingMin;
            usagePage_ = usage.Page(globals_.usagePage);
            usage_ = usage.Id();
        }
        // Comes after the phase change, so the top-level collection is itself the first node;
        // nested ones add to it and later top-level ones do not.
        if (Counting()) ++linkNodes_;
        ++depth_;
        break;
    case EndCollectionTag:
        if (depth_ == 0) return Refuse("End Collection" + At(item.offset) + " without a collection");
        // Depth is tracked for later collections as well, but their closing leaves the phase at
        // After.
        if (--depth_ == 0 && phase_ == Phase::InFirst) phase_ = Phase::After;
        break;
    default: break;
    }
    locals_ = Locals{};
    return ok;
}

// Reads every item before judging totals, so a malformed item is reported ahead of a figure that
// is too large.
std::optional<ParsedDescriptor> Parser::Run(std::string& error) {
    auto refused = [&]() -> std::optional<ParsedDescriptor> {
        error = error_;
        return std::nullopt;
    };
    if (bytes_.empty()) {
        Refuse("the report descriptor is empty");
        return refused();
    }
    if (bytes_.size() > MaxReportDescriptorSize) {
        Refuse("the report descriptor has " + std::to_string(bytes_.size()) + " bytes, more than " +
               std::to_string(MaxReportDescriptorSize));
        return refused();
    }
    // NextItem advances pos on each success, which is what ends this loop.
    for (std::size_t pos = 0; pos < bytes_.size();) {
        Item item;
        if (!NextItem(pos, item)) return refused();
        bool ok = true;
        if (item.type == MainItem)
            ok = OnMain(item);
        else if (item.type == GlobalItem)
            ok = OnGlobal(item);
        else if (item.type == LocalItem)
            OnLocal(item);
        if (!ok) return refused();
    }
    if (depth_ != 0) {
        Refuse("a collection is still open at the end of the report descriptor");
        return refused();
    }
    if (phase_ == Phase::BeforeFirst) {
        Refuse("the report descriptor has no collection");
        return refused();
    }

    static const char* const TypeNames[3] = {"input", "output", "feature"};
    ParsedDescriptor parsed;
    HidpCaps& caps = parsed.Caps;
    caps.UsagePage = usagePage_;
    caps.Usage = usage_;
    std::array<std::uint16_t*, 3> lengths{&caps.InputReportByteLength, &caps.OutputReportByteLength,
                                          &caps.FeatureReportByteLength};
    // Rows follow the report type, columns run button caps, value caps, data indices; the loop
    // below fills them in that order.
    std::array<std::array<std::uint16_t*, 3>, 3> figures{{
        {&caps.NumberInputButtonCaps, &caps.NumberInputValueCaps, &caps.NumberInputDataIndices},
        {&caps.NumberOutputButtonCaps, &caps.NumberOutputValueCaps, &caps.NumberOutputDataIndices},
        {&caps.NumberFeatureButtonCaps, &caps.NumberFeatureValueCaps, &caps.NumberFeatureDataIndices},
    }};
    for (int type = 0; type < 3; ++type) {
        // Every report starts with its ID byte, counted even when the device numbers no reports.
        std::uint64_t longest = 0;
        // Adds 8 bits for the ID and rounds up: 12 bits of fields give (8 + 12 + 7) / 8 = 3 bytes.
        // The longest report of the type wins.
        for (int id = 0; id < 256; ++id)
            if (seen_[type][id]) longest = std::max(longest, (8 + bits_[type][id] + 7) / 8);
        if (longest > Max16) {
            Refuse(std::string("an ") + TypeNames[type] + " report of " + std::to_string(longest) +
                   " bytes is longer than 65535");
            return refused();
        }
        const TypeCounts& c = counts_[type];
        // Has to precede the casts below, which would otherwise drop the high bits unnoticed.
        if (c.buttonCaps > Max16 || c.valueCaps > Max16 || c.dataIndices > Max16) {
            Refuse(std::string("more than 65535 ") + TypeNames[type] + " capabilities or data indices");
            return refused();
        }
        *lengths[type] = static_cast<std::uint16_t>(longest);
        *figures[type][0] = static_cast<std::uint16_t>(c.buttonCaps);
        *figures[type][1] = static_cast<std::uint16_t>(c.valueCaps);
        *figures[type][2] = static_cast<std::uint16_t>(c.dataIndices);
        parsed.ValueCaps[type] = c.values;
    }
    caps.NumberLinkCollectionNodes = static_cast<std::uint16_t>(linkNodes_);  // at most 4096 items
    return parsed;
}

}  // namespace

// Writes *error on failure alone, and then only if a pointer was given; on success the caller's
// string keeps its old text.
std::optional<ParsedDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> descriptor, std::string* error) {
    std::string reason;
    std::optional<ParsedDescriptor> parsed = Parser(descriptor).Run(reason);
    if (!parsed && error) *error = reason;
    return parsed;
}

}  // namespace qelt::platform::hidraw
