// libFuzzer entry: every module's wire records through the one record codec. The first byte
// picks the record; the rest is the JSON text. A record that reads must write and read back.
#include "ZentProto/RecordCodec.h"

#include "NoteKit/NoteTypes.h"
#include "battery/Shared/BatteryTypes.h"
#include "calendar/Shared/CalTypes.h"
#include "clipboard/Shared/ClipTypes.h"
#include "lanshare/Shared/LanTypes.h"
#include "pomodoro/Shared/PomoTypes.h"
#include "screenshot/Shared/ShotTypes.h"
#include "shelf/Shared/ShelfTypes.h"
#include "sysmon/Shared/SysTypes.h"
#include "vibeusage/Shared/UsageTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using Reader = void (*)(const zent::JSONValue&);

// Reads the JSON as T, writes it and reads that back. The two records are not compared: what
// counts is that the second reading does not throw.
template <class T>
void roundTrip(const zent::JSONValue& json) {
    // Declared outside the try so that the write below can use it, hence T needs a default
    // constructor.
    T record;
    try {
        record = zent::decode<T>(json);
    } catch (const zent::DecodeError&) {
        // Arbitrary JSON rarely fits T, so a refusal here is an ordinary end of the run.
        return;
    }
    // Kept outside the try on purpose: a DecodeError here means the codec refused its own output,
    // and left uncaught it ends the process, which the fuzzer reports as a crash.
    zent::decode<T>(zent::encode(record));
}

// The position in this table is what an input's first byte selects, so inserting or reordering
// entries makes saved corpus files exercise different records; append new ones at the end to
// disturb fewer. One byte reaches at most 256 entries.
constexpr Reader readers[] = {
    roundTrip<battery::InternalBattery>, roundTrip<battery::Peripheral>, roundTrip<battery::BatterySnapshot>,
    roundTrip<calendar::DayInfo>, roundTrip<calendar::MonthInfo>, roundTrip<calendar::TodayInfo>,
    roundTrip<calendar::AlmanacFull>, roundTrip<calendar::Todo>, roundTrip<calendar::DayMark>,
    roundTrip<calendar::FortuneResult>, roundTrip<calendar::YearMonth>, roundTrip<calendar::DateParam>,
    roundTrip<calendar::AddTodo>, roundTrip<calendar::TodoDone>, roundTrip<calendar::TodoID>,
    roundTrip<calendar::SetMark>, roundTrip<calendar::SoundName>,
    roundTrip<clipboard::ClipEntry>, roundTrip<clipboard::ClipDetail>, roundTrip<clipboard::ClipListParams>,
    roundTrip<clipboard::ClipID>, roundTrip<clipboard::ClipPin>, roundTrip<clipboard::ClipPurge>,
    roundTrip<clipboard::ClipStats>,
    roundTrip<lanshare::LanInfo>, roundTrip<lanshare::LanLog>,
    roundTrip<pomodoro::PomoConfig>, roundTrip<pomodoro::PomoConfigPatch>, roundTrip<pomodoro::PomoStart>,
    roundTrip<pomodoro::PomoHistoryItem>, roundTrip<pomodoro::PomoHistory>, roundTrip<pomodoro::PomoSnapshot>,
    roundTrip<screenshot::OCRBox>, roundTrip<screenshot::BarCode>, roundTrip<screenshot::RecognizeParams>,
    roundTrip<screenshot::RecognizeResult>, roundTrip<screenshot::CustomOCRParams>,
    roundTrip<screenshot::CustomOCRResponse>, roundTrip<screenshot::TextParams>,
    roundTrip<screenshot::TranslateResult>, roundTrip<screenshot::AIStatus>,
    roundTrip<shelf::ShelfItem>, roundTrip<shelf::ShelfPaths>, roundTrip<shelf::ShelfID>, roundTrip<shelf::ShelfClear>,
    roundTrip<sysmon::DiskInfo>, roundTrip<sysmon::SysSnapshot>, roundTrip<sysmon::PortEntry>,
    roundTrip<sysmon::PidParam>,
    roundTrip<vibeusage::UsageConfig>, roundTrip<vibeusage::UsageConfigPatch>, roundTrip<vibeusage::ClaudeUsage>,
    roundTrip<vibeusage::CodexUsage>, roundTrip<vibeusage::UsageSnapshot>,
    roundTrip<note::NoteDoc>, roundTrip<note::NoteTreeNode>, roundTrip<note::NoteSearchHit>,
    roundTrip<note::NoteFrame>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is nothing to pick by, and size - 1 below would wrap round.
    if (size == 0) return 0;
    Reader reader = readers[data[0] % std::size(readers)];
    zent::JSONValue json;
    try {
        json = zent::JSONValue::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const zent::JSONDecodeError&) {
        return 0;
    }
    // Runs outside the try above, so nothing thrown by the round trip is mistaken for bad JSON.
    reader(json);
    return 0;
}
