#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stream operators, the preset list
// converter and their tests and fuzz targets use these. It may change from
// version to version without notice.
//

#include "LumoraExport.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <QByteArray>
#include <QDataStream>

#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// The stream form of the records without QVariant: the writer produces the
// bytes of the generic writer (a QVariant holding the record's variant map),
// and the reader takes exactly those bytes, keys and type names matched as
// bytes and fields filled in place. Whatever the direct reader does not
// recognise (another key, another value type, a duplicate key, damage of any
// kind) it leaves to the generic reader, which reads it as it always has, so
// no input reads differently. The keys and their order come from the field
// tables (model/RecordFields_p.h).

/// Whether \a stream is set up the way the direct forms are written: a Qt 5
/// version, big-endian, double precision.
LUMORA_EXPORT bool TakesDirectForm(const QDataStream& stream);

/// Appends the stream form of \a value, as the generic writer writes it on a
/// stream that TakesDirectForm, to \a out.
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const CapturePreset& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const CaptureSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const AreaSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const VideoSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const AudioSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const EffectsSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const WebCameraSettings& value);
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const SequenceSettings& value);
LUMORA_EXPORT void AppendStreamForm(std::vector<unsigned char>& out, const CapturePreset& value);

/// Reads one record from the \a size bytes at \a data, as the generic reader
/// would from a stream that TakesDirectForm and ends after those bytes.
/// Gives the number of bytes it took, or -1, leaving \a value alone, where
/// the bytes are not exactly the form the writer writes: the caller then
/// reads them with the generic reader.
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, CapturePreset& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, CaptureSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, AreaSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, VideoSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, AudioSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, EffectsSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, WebCameraSettings& value);
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, SequenceSettings& value);

/// The generic reader and writer of the two records, which the stream
/// operators fall back to: QVariant and the variant map form.
LUMORA_EXPORT void ReadWithGenericReader(QDataStream& stream, CapturePreset& value);
LUMORA_EXPORT void ReadWithGenericReader(QDataStream& stream, CaptureSettings& value);
LUMORA_EXPORT void WriteWithGenericWriter(QDataStream& stream, const CapturePreset& value);
LUMORA_EXPORT void WriteWithGenericWriter(QDataStream& stream, const CaptureSettings& value);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
