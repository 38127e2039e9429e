// The name-dependent parts of the stream form, from the field tables and the
// registered type names.

#include "io/StreamFormKeys_p.h"

#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"
#include "model/StoredTypeNames_p.h"

#include <QtEndian>

#include <cstring>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

void Put32(QByteArray& out, quint32 value)
{
    char word[4];
    qToBigEndian<quint32>(value, word);
    out.append(word, 4);
}

template <class Record>
void MakeKeyForms(KeyForms<Record>& table)
{
    int i = 0;
    ForEachField<Record>([&](const auto& field) {
        QByteArray& form = table.forms[i++];
        Put32(form, static_cast<quint32>(2 * field.key.size()));
        for (const char c : field.key) {
            form.append('\0');
            form.append(c);
        }
    });
}

/// As QVariant writes a user type: the name as a C string, its length
/// counting the terminating zero.
template <class T>
void MakeHeader(UserHeader<T>& header)
{
    const char* name = StoredTypeName<T>::name;
    const quint32 length = static_cast<quint32>(std::strlen(name)) + 1;
    Put32(header.form, WireType::User);
    header.form.append('\0');
    Put32(header.form, length);
    header.form.append(name, static_cast<int>(length));
}

StreamForms MakeStreamForms()
{
    StreamForms forms;
    std::apply([](auto&... table) { (MakeKeyForms(table), ...); }, forms.keys);
    std::apply([](auto&... header) { (MakeHeader(header), ...); }, forms.headers);
    return forms;
}

}  // namespace

const StreamForms& TheStreamForms()
{
    static const StreamForms forms = MakeStreamForms();
    return forms;
}

bool TakesDirectForm(const QDataStream& stream)
{
    // Qt 5's versions, on Qt 6 too (not the default version of this build):
    // at a later version the generic writer writes the same bytes.
    return stream.version() >= QDataStream::Qt_5_0 && stream.version() <= QDataStream::Qt_5_15 &&
           stream.byteOrder() == QDataStream::BigEndian &&
           stream.floatingPointPrecision() == QDataStream::DoublePrecision;
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
