// Reading a stored preset list through its byte converter, as the preset
// manager does with the lists in the user's settings: a qint32 count, then
// the presets in their stream form. The converter, which reads presets
// with the direct reader where it can, must give what the generic reader
// alone gives.

#include "FuzzSupport.h"

#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetListConverter_p.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Tavrel::Lumora::CapturePreset;
    using PresetList = QVector<std::shared_ptr<CapturePreset>>;
    const Tavrel::App::ByteArrayConverter<PresetList> converter;
    LumoraFuzz::Initialize();

    const std::vector<unsigned char> bytes(data, data + size);
    const PresetList presets = converter(bytes);

    const PresetList generic = Tavrel::App::ReadPresetListGenerically(bytes);
    LUMORA_FUZZ_REQUIRE(presets.size() == generic.size());
    for (int i = 0; i < presets.size(); ++i) {
        const CapturePreset& mine = *presets.at(i);
        const CapturePreset& theirs = *generic.at(i);
        LUMORA_FUZZ_REQUIRE(LumoraFuzz::HasNaN(mine)
                                ? LumoraFuzz::Write(mine) == LumoraFuzz::Write(theirs)
                                : LumoraFuzz::Same(mine, theirs));
    }

    // Every preset comes from data: the shortest one is an invalid variant
    // (type id and null flag, 5 bytes), read as the defaults.
    constexpr size_t countSize = 4;
    constexpr size_t shortestPreset = 5;
    LUMORA_FUZZ_REQUIRE(size >= countSize || presets.isEmpty());
    LUMORA_FUZZ_REQUIRE(static_cast<size_t>(presets.size()) <=
                        (size < countSize ? 0 : (size - countSize) / shortestPreset));

    // A few kilobytes can hold a thousand presets of five bytes, each of
    // which writes about two kilobytes. The round trips are limited to the
    // first presets and short lists, which keeps the target fast; the preset
    // target checks the elements themselves in full.
    constexpr int checkedPresets = 8;
    constexpr int checkedListLength = 64;
    for (int i = 0; i < presets.size(); ++i) {
        LUMORA_FUZZ_REQUIRE(presets.at(i) != nullptr);
        if (i < checkedPresets) {
            LumoraFuzz::CheckRoundTrip(*presets.at(i));
        }
    }

    // The list's own stored form reads back to a list of the same length.
    if (presets.size() <= checkedListLength) {
        const PresetList again = converter(converter(presets));
        LUMORA_FUZZ_REQUIRE(again.size() == presets.size());
    }
    return 0;
}
