// Reading a preset's modifier set from stored bytes: a count, then that many
// flag names. The count is not trusted.

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Modifiers = Tavrel::Lumora::CapturePreset::Modifiers;
    LumoraFuzz::Initialize();

    // Whatever the status, the reader leaves a set made of named flags only,
    // and that set has an exact stream form.
    const auto read = LumoraFuzz::Read<Modifiers>(LumoraFuzz::ToBytes(data, size));
    LUMORA_FUZZ_REQUIRE(LumoraFuzz::HasNamesOnly(read.value));

    const auto again = LumoraFuzz::Read<Modifiers>(LumoraFuzz::Write(read.value));
    LUMORA_FUZZ_REQUIRE(again.status == QDataStream::Ok && again.atEnd);
    LUMORA_FUZZ_REQUIRE(again.value == read.value);
    return 0;
}
