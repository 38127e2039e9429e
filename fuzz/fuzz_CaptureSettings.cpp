// Reading a CaptureSettings from stored bytes: one record variant holding
// six nested record maps, at the stored stream version.

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Tavrel::Lumora::CaptureSettings;
    LumoraFuzz::Initialize();

    const auto read = LumoraFuzz::Read<CaptureSettings>(LumoraFuzz::ToBytes(data, size));
    if (read.status == QDataStream::Ok) {
        // Bytes after the record are the caller's; the value itself must
        // survive the stream form.
        LumoraFuzz::CheckRoundTrip(read.value);
    } else {
        // Damaged data gives the defaults, not a half-read value.
        LUMORA_FUZZ_REQUIRE(LumoraFuzz::Same(read.value, CaptureSettings()));
    }
    return 0;
}
