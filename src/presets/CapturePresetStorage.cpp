#include "presets/CapturePresetStorage.h"

#include "presets/CapturePresetListConverter.h"

#include <QByteArray>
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
    return key == ScrollPositionKey();
}

CapturePresetStorage::StoredList CapturePresetStorage::Read(const App::ISettingsManager& manager,
                                                            CaptureMode mode)
{
    StoredList stored;
    const std::string key = ListKey(mode);
    if (key.empty()) {
        return stored;
    }
    const Bytes bytes = manager.GetBytes(key, Bytes{0});
    const bool holdsBytes = bytes != Bytes{0} || manager.GetBytes(key, Bytes{1}) != Bytes{1};
    if (!holdsBytes) {
        // A value of another type reads as no list.
        stored.present = manager.GetString(key, "0") != "0" || manager.GetString(key, "1") != "1" ||
                         manager.GetInt(key, 0) != 0 || manager.GetInt(key, 1) != 1 ||
                         manager.GetDouble(key, 0.0) != 0.0 || manager.GetDouble(key, 1.0) != 1.0 ||
                         manager.GetBool(key, false) || !manager.GetBool(key, true);
        stored.readWhole = !stored.present;
        return stored;
    }
    stored.present = true;
    const App::ByteArrayConverter<PresetList> converter;
    stored.presets = converter(bytes);
    // The preset manager's test: the list written again gives the stored bytes.
    stored.readWhole = bytes.empty() || converter(stored.presets) == bytes;
    QDataStream count(App::ByteArrayConverter<QByteArray>()(bytes));
    qint32 storedCount = 0;
    count >> storedCount;
    stored.storedCount = storedCount;
    return stored;
}

}  // namespace Lumora
}  // namespace Tavrel
