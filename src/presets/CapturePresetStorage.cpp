/*
 * Names the settings keys that belong to the capture presets and reads a stored list without
 * changing the settings. The key names build on each other: ListKey gives the base, and the scroll
 * position, its digest and the kept copies add suffixes to it. IsPresetManagerKey tests against
 * that same set, so a new kind of key has to be added there too. Read also reports how far a
 * stored list can be read back.
 */
#include "presets/CapturePresetStorage.h"

#include "core/StreamVersion.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/PresetListStore_p.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>

namespace Tavrel {
namespace Lumora {

namespace {

using Bytes = std::vector<unsigned char>;
using PresetList = QVector<std::shared_ptr<CapturePreset>>;

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

std::string CapturePresetStorage::ListKey(CaptureMode mode)
{
    switch (mode) {
        case CaptureMode::MOVIE:
            return "movie_capture_presets";
        case CaptureMode::IMAGE:
            return "image_capture_presets";
        default:
            return std::string();
    }
}

std::string CapturePresetStorage::ScrollPositionKey()
{
    return ListKey(CaptureMode::IMAGE) + "_scroll_position";
}

std::string CapturePresetStorage::ScrollPositionDigestKey()
{
    return ScrollPositionKey() + "_digest";
}

std::string CapturePresetStorage::ListDigest(const std::vector<unsigned char>& listBytes)
{
    // fromRawData wraps the vector's memory without copying it, which works because the hash is
    // finished before listBytes can go away.
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char*>(listBytes.data()), static_cast<int>(listBytes.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

std::string CapturePresetStorage::UnreadableCopyInfix()
{
    return ".unreadable-";
}

bool CapturePresetStorage::IsPresetManagerKey(const std::string& key)
{
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        const std::string listKey = ListKey(mode);
        if (key == listKey || StartsWith(key, listKey + UnreadableCopyInfix())) {
            return true;
        }
    }
    return key == ScrollPositionKey() || key == ScrollPositionDigestKey();
}

CapturePresetStorage::StoredList CapturePresetStorage::Read(const App::ISettingsManager& manager,
                                                            CaptureMode mode)
{
    StoredList stored;
    const std::string key = ListKey(mode);
    if (key.empty()) {
        return stored;
    }
    const Bytes bytes = manager.GetBytes(key, Bytes());
    // The default passed to GetBytes tells two empty results apart: stored empty bytes come back
    // empty again, while a key without bytes gives the one-byte default and ends here.
    if (bytes.empty() && !manager.GetBytes(key, Bytes{0}).empty()) {
        // A value of another form reads as no list.
        stored.present = Internal::HoldsValue(manager, key);
        stored.readWhole = !stored.present;
        return stored;
    }
    stored.present = true;
    const App::ByteArrayConverter<PresetList> converter;
    stored.presets = converter(bytes);
    // The preset manager's test: the list written again gives the stored bytes.
    stored.readWhole = bytes.empty() || converter(stored.presets) == bytes;
    // Read apart from the list, so that a damaged one still shows what it claims: bytes beginning
    // 00 00 00 05 give 5 even if only three presets could be read.
    QDataStream count(App::ByteArrayConverter<QByteArray>()(bytes));
    count.setVersion(StoredStreamVersion);
    qint32 storedCount = 0;
    count >> storedCount;
    stored.storedCount = storedCount;
    return stored;
}

}  // namespace Lumora
}  // namespace Tavrel
