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
// kind) it leaves to the fallback reader, which reads it as it always has,
// so no input reads differently. The keys and their order come from the
// field tables (model/RecordFields_p.h).
//
// Each function template below is instantiated for every record (the types
// of LUMORA_FOR_EACH_RECORD) and nothing else.

/// Whether \a stream is set up the way the direct forms are written: a Qt 5
/// version (Qt_5_0 to Qt_5_15, whatever Qt this is), big-endian, double
/// precision.
LUMORA_EXPORT bool TakesDirectForm(const QDataStream& stream);

/// Appends the stream form of \a value, as the generic writer writes it on a
/// stream that TakesDirectForm, to \a out.
template <class Record>
LUMORA_EXPORT void AppendStreamForm(QByteArray& out, const Record& value);
LUMORA_EXPORT void AppendStreamForm(std::vector<unsigned char>& out, const CapturePreset& value);

/// Reads one record from the \a size bytes at \a data, as the fallback
/// reader would from a stream that TakesDirectForm and ends after those
/// bytes. Gives the number of bytes it took, or -1, leaving \a value alone,
/// where the bytes are not exactly the form the writer writes: the caller
/// then reads them with the fallback reader.
template <class Record>
LUMORA_EXPORT int ReadStreamFormDirect(const char* data, int size, Record& value);

/// The fallback the stream operators take where the direct form does not
/// apply: QVariant's encoding of the variant map form, read by a reader
/// bounded by the data (other stream versions and byte orders, bytes the
/// direct reader leaves), written by the library's writer of Qt 5's QVariant
/// encoding (io/StoredVariantWriter_p.h) for streams that do not
/// TakesDirectForm, and elsewhere the tests' oracle for the direct writer.
template <class Record>
LUMORA_EXPORT void ReadWithGenericReader(QDataStream& stream, Record& value);
template <class Record>
LUMORA_EXPORT void WriteWithGenericWriter(QDataStream& stream, const Record& value);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
