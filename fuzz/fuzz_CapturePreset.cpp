// Reading a CapturePreset from stored bytes: one record variant holding the
// name, the modifier names and a whole CaptureSettings map, at the stored
// stream version. This is what each element of a stored preset list is.

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Tavrel::Lumora::CapturePreset;
    LumoraFuzz::Initialize();

    const auto read = LumoraFuzz::Read<CapturePreset>(LumoraFuzz::ToBytes(data, size));
    if (read.status == QDataStream::Ok) {
        // Bytes after the record are the caller's; the value itself must
        // survive the stream form.
        LumoraFuzz::CheckRoundTrip(read.value);
    } else {
        // Damaged data gives the defaults, not a half-read value.
        LUMORA_FUZZ_REQUIRE(LumoraFuzz::Same(read.value, CapturePreset()));
    }
    return 0;
}
