#pragma once

#include "LumoraExport.h"
#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "platform/SettingsManager.h"

#include <QVector>

#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

/// Where the preset manager keeps its lists in the settings, and how a stored
/// list reads, for callers that inspect or repair stored lists without a
/// preset manager (whose construction stores lists).
class LUMORA_EXPORT CapturePresetStorage
{
public:
    /// A mode's stored list, as the preset manager reads it at start.
    struct StoredList
    {
        /// Whether the list's key holds any value (bytes or another type).
        bool present = false;
        /// Whether the key holds bytes that read back whole: written again,
        /// the presets read give exactly the stored bytes. False for a value
        /// of another type than bytes, which the manager reads as no list.
        bool readWhole = true;
        /// The count the stored bytes begin with (0 without bytes).
        int storedCount = 0;
        /// The presets that could be read, in stored order.
        QVector<std::shared_ptr<CapturePreset>> presets;
    };

    /// "movie_capture_presets" for MOVIE, "image_capture_presets" for IMAGE;
    /// empty for a mode without a list.
    static std::string ListKey(CaptureMode mode);
    /// The key under which the manager keeps where the IMAGE list holds the
    /// standard scroll preset.
    static std::string ScrollPositionKey();
    /// The key beside it that ties the position to the list it describes:
    /// ListDigest of the IMAGE list's bytes as they were stored with it. A
    /// writer that stores the list without both leaves a digest that no
    /// longer matches, and the position is then not trusted.
    static std::string ScrollPositionDigestKey();
    /// The digest of a stored list's bytes (SHA-1, in hexadecimal).
    static std::string ListDigest(const std::vector<unsigned char>& listBytes);
    /// What a copy of an unreadable stored list is kept under: the list's key,
    /// this text and a UTC time stamp.
    static std::string UnreadableCopyInfix();

    /// Whether the preset manager keeps \a key: a list, the scroll position,
    /// its digest or a kept copy of an unreadable list.
    static bool IsPresetManagerKey(const std::string& key);

    /// The mode's stored list, read without a preset manager; reads only.
    static StoredList Read(const App::ISettingsManager& manager, CaptureMode mode);
};

}  // namespace Lumora
}  // namespace Tavrel
