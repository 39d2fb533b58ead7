#include "platform/hidraw/ReportDescriptor.h"

#include <algorithm>
#include <limits>

namespace qelt::platform::hidraw {

namespace {

// Held in 64 bits so that it compares with the running sums, and enters std::min with them,
// without a cast.
constexpr std::uint64_t Max16 = std::numeric_limits<std::uint16_t>::max();

enum ItemType : std::uint8_t { MainItem = 0, GlobalItem = 1, LocalItem = 2 };
enum MainTag : std::uint8_t { InputTag = 8, OutputTag = 9, CollectionTag = 10, FeatureTag = 11, EndCollectionTag = 12 };
enum GlobalTag : std::uint8_t {
    UsagePageTag = 0,
    LogicalMinTag = 1,
    LogicalMaxTag = 2,
    ReportSizeTag = 7,
    ReportIdTag = 8,
    ReportCountTag = 9,
    PushTag = 10,
    PopTag = 11
};
enum LocalTag : std::uint8_t { UsageTag = 0, UsageMinTag = 1, UsageMaxTag = 2 };

// Read as a short item this byte would mean type 3, tag 15 and two data bytes, so NextItem has to
// test for it before splitting the prefix.
constexpr std::uint8_t LongItemPrefix = 0xFE;
constexpr std::uint32_t ConstantBit = 0x01;
constexpr std::uint32_t VariableBit = 0x02;
constexpr std::uint32_t RelativeBit = 0x04;

struct Item {
    std::uint8_t Type = 0;
    std::uint8_t Tag = 0;
    std::uint8_t Size = 0;  // data bytes: 0, 1, 2 or 4
    std::uint32_t Value = 0;
    std::size_t Offset = 0;

    std::int32_t Signed() const {
        if (Size == 1) return static_cast<std::int8_t>(Value);
        if (Size == 2) return static_cast<std::int16_t>(Value);
        return static_cast<std::int32_t>(Value);
    }
};

struct Globals {
    std::uint32_t UsagePage = 0;
    std::int32_t LogicalMin = 0;
    std::int32_t LogicalMax = 0;
    std::uint32_t ReportSize = 0;
    std::uint32_t ReportCount = 0;
    std::uint32_t ReportId = 0;
};

// A usage as written: a four-byte one carries its own page in the high 16 bits.
struct RawUsage {
    std::uint32_t Value = 0;
    bool Extended = false;
    std::uint16_t Page(std::uint32_t globalPage) const {
        return static_cast<std::uint16_t>(Extended ? Value >> 16 : globalPage);
    }
    std::uint16_t Id() const { return static_cast<std::uint16_t>(Value); }
};

struct UsageEntry {  // a single usage has min == max
    RawUsage Min;
    RawUsage Max;
};

struct Locals {
    std::vector<UsageEntry> Usages;
    std::optional<RawUsage> PendingMin;
    std::optional<RawUsage> PendingMax;
};

struct TypeCounts {
    std::uint64_t ButtonCaps = 0;
    std::uint64_t ValueCaps = 0;
    std::uint64_t DataIndices = 0;
    std::vector<ValueCap> Values;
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

bool Parser::NextItem(std::size_t& pos, Item& item) {
    const std::size_t left = bytes_.size() - pos;
    const std::uint8_t prefix = bytes_[pos];
    item = Item{};
    item.Offset = pos;
    if (prefix == LongItemPrefix) {
        // bDataSize and bLongItemTag follow; no long item tag is defined, so the data is skipped.
        if (left < 3 || left - 3 < bytes_[pos + 1]) return Refuse("long item" + At(pos) + " runs past the end");
        item.Type = 3;
        pos += 3 + std::size_t(bytes_[pos + 1]);
        return true;
    }
    static constexpr std::uint8_t DataBytes[4] = {0, 1, 2, 4};
    item.Size = DataBytes[prefix & 0x03];
    item.Type = (prefix >> 2) & 0x03;
    item.Tag = prefix >> 4;
    if (left - 1 < item.Size) return Refuse("item" + At(pos) + " runs past the end");
    for (std::uint8_t i = 0; i < item.Size; ++i) item.Value |= std::uint32_t(bytes_[pos + 1 + i]) << (8 * i);
    pos += 1 + std::size_t(item.Size);
    return true;
}

bool Parser::OnGlobal(const Item& item) {
    switch (item.Tag) {
        case UsagePageTag:
            globals_.UsagePage = item.Value;
            break;
        case LogicalMinTag:
            globals_.LogicalMin = item.Signed();
            break;
        case LogicalMaxTag:
            globals_.LogicalMax = item.Signed();
            break;
        case ReportSizeTag:
            if (item.Value > Max16)
                return Refuse("Report Size " + std::to_string(item.Value) + At(item.Offset) + " is above 65535");
            globals_.ReportSize = item.Value;
            break;
        case ReportCountTag:
            if (item.Value > Max16)
                return Refuse("Report Count " + std::to_string(item.Value) + At(item.Offset) + " is above 65535");
            globals_.ReportCount = item.Value;
            break;
        case ReportIdTag:
            if (item.Value == 0 || item.Value > 255)
                return Refuse("Report ID " + std::to_string(item.Value) + At(item.Offset) + " is outside 1 to 255");
            globals_.ReportId = item.Value;
            break;
        case PushTag:
            if (stack_.size() >= MaxGlobalStackDepth)
                return Refuse("Push" + At(item.Offset) + " nests deeper than " + std::to_string(MaxGlobalStackDepth));
            stack_.push_back(globals_);
            break;
        case PopTag:
            if (stack_.empty()) return Refuse("Pop" + At(item.Offset) + " without Push");
            globals_ = stack_.back();
            stack_.pop_back();
            break;
        default:
            break;  // physical range, unit and exponent count for nothing here
    }
    return true;
}

void Parser::OnLocal(const Item& item) {
    const RawUsage usage{item.Value, item.Size == 4};
    Locals& l = locals_;
    switch (item.Tag) {
        case UsageTag:
            l.Usages.push_back({usage, usage});
            break;
        // A range is complete when both ends have been given, in either order.
        case UsageMinTag:
            if (l.PendingMax) {
                l.Usages.push_back({usage, *l.PendingMax});
                l.PendingMax.reset();
            } else {
                l.PendingMin = usage;
            }
            break;
        case UsageMaxTag:
            if (l.PendingMin) {
                l.Usages.push_back({*l.PendingMin, usage});
                l.PendingMin.reset();
            } else {
                l.PendingMax = usage;
            }
            break;
        default:
            break;  // designators, strings and delimiters make no cap of their own
    }
}

bool Parser::OnReportItem(int type, const Item& item) {
    const Globals& g = globals_;
    for (const UsageEntry& u : locals_.Usages)
        if (u.Min.Id() > u.Max.Id())
            return Refuse("usage range" + At(item.Offset) + " has its minimum above its maximum");
    if (!Counting()) return true;

    const std::uint8_t id = static_cast<std::uint8_t>(g.ReportId);
    seen_[type][id] = true;
    bits_[type][id] += std::uint64_t(g.ReportSize) * g.ReportCount;  // at most 4096 items of < 2^32 bits

    // Constant fields are padding whatever usages they carry; no count, no field.
    if ((item.Value & ConstantBit) != 0 || g.ReportCount == 0) return true;
    const bool variable = (item.Value & VariableBit) != 0;
    const bool button = g.ReportSize == 1 || !variable;
    TypeCounts& c = counts_[type];

    std::vector<UsageEntry> usages = locals_.Usages;
    if (usages.empty()) usages.push_back({});  // a field without usage still has one, usage 0

    // Arrays list every usage they may report; a variable item gives its fields the usages in
    // order, the last usage taking the fields left over and usages beyond the count dropping out.
    std::uint64_t fieldsLeft = g.ReportCount;
    for (std::size_t i = 0; i < usages.size() && (!variable || fieldsLeft > 0); ++i) {
        const UsageEntry& u = usages[i];
        std::uint64_t indices = std::uint64_t(u.Max.Id()) - u.Min.Id() + 1;
        std::uint64_t fields = 1;
        if (variable) {
            indices = std::min(indices, fieldsLeft);
            fields = i + 1 == usages.size() ? fieldsLeft : indices;
            fieldsLeft -= fields;
        }
        const std::uint64_t firstIndex = c.DataIndices;
        c.DataIndices += indices;
        if (button) {
            ++c.ButtonCaps;
            continue;
        }
        ++c.ValueCaps;
        ValueCap v;
        v.UsagePage = u.Min.Page(g.UsagePage);
        v.ReportID = id;
        v.IsRange = u.Min.Value != u.Max.Value;
        v.IsAbsolute = (item.Value & RelativeBit) == 0;
        v.BitSize = static_cast<std::uint16_t>(g.ReportSize);
        v.ReportCount = static_cast<std::uint16_t>(fields);  // values are always variable
        v.LogicalMin = g.LogicalMin;
        v.LogicalMax = g.LogicalMax;
        v.UsageMin = u.Min.Id();
        v.UsageMax = static_cast<std::uint16_t>(u.Min.Id() + (indices - 1));
        v.DataIndexMin = static_cast<std::uint16_t>(std::min(firstIndex, Max16));
        v.DataIndexMax = static_cast<std::uint16_t>(std::min(firstIndex + indices - 1, Max16));
        if (c.Values.size() <= Max16) c.Values.push_back(v);
    }
    return true;
}

bool Parser::OnMain(const Item& item) {
    bool ok = true;
    switch (item.Tag) {
        case InputTag:
            ok = OnReportItem(HidP_Input, item);
            break;
        case OutputTag:
            ok = OnReportItem(HidP_Output, item);
            break;
        case FeatureTag:
            ok = OnReportItem(HidP_Feature, item);
            break;
        case CollectionTag:
            if (depth_ == 0 && phase_ == Phase::BeforeFirst) {
                phase_ = Phase::InFirst;
                RawUsage usage;
                if (!locals_.Usages.empty())
                    usage = locals_.Usages.front().Min;
                else if (locals_.PendingMin)
                    usage = *locals_.PendingMin;
                usagePage_ = usage.Page(globals_.UsagePage);
                usage_ = usage.Id();
            }
            if (Counting()) ++linkNodes_;
            ++depth_;
            break;
        case EndCollectionTag:
            if (depth_ == 0) return Refuse("End Collection" + At(item.Offset) + " without a collection");
            if (--depth_ == 0 && phase_ == Phase::InFirst) phase_ = Phase::After;
            break;
        default:
            break;
    }
    locals_ = Locals{};
    return ok;
}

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
    for (std::size_t pos = 0; pos < bytes_.size();) {
        Item item;
        if (!NextItem(pos, item)) return refused();
        bool ok = true;
        if (item.Type == MainItem)
            ok = OnMain(item);
        else if (item.Type == GlobalItem)
            ok = OnGlobal(item);
        else if (item.Type == LocalItem)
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
    std::array<std::array<std::uint16_t*, 3>, 3> figures{{
        {&caps.NumberInputButtonCaps, &caps.NumberInputValueCaps, &caps.NumberInputDataIndices},
        {&caps.NumberOutputButtonCaps, &caps.NumberOutputValueCaps, &caps.NumberOutputDataIndices},
        {&caps.NumberFeatureButtonCaps, &caps.NumberFeatureValueCaps, &caps.NumberFeatureDataIndices},
    }};
    for (int type = 0; type < 3; ++type) {
        // Every report starts with its ID byte, counted even when the device numbers no reports.
        std::uint64_t longest = 0;
        for (int id = 0; id < 256; ++id)
            if (seen_[type][id]) longest = std::max(longest, (8 + bits_[type][id] + 7) / 8);
        if (longest > Max16) {
            Refuse(std::string("an ") + TypeNames[type] + " report of " + std::to_string(longest) +
                   " bytes is longer than 65535");
            return refused();
        }
        const TypeCounts& c = counts_[type];
        if (c.ButtonCaps > Max16 || c.ValueCaps > Max16 || c.DataIndices > Max16) {
            Refuse(std::string("more than 65535 ") + TypeNames[type] + " capabilities or data indices");
            return refused();
        }
        *lengths[type] = static_cast<std::uint16_t>(longest);
        *figures[type][0] = static_cast<std::uint16_t>(c.ButtonCaps);
        *figures[type][1] = static_cast<std::uint16_t>(c.ValueCaps);
        *figures[type][2] = static_cast<std::uint16_t>(c.DataIndices);
        parsed.ValueCaps[type] = c.Values;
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
