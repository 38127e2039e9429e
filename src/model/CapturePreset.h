#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"
#include "model/CaptureSettings.h"

#include <QFlags>
#include <QMetaType>
#include <QRect>
#include <QString>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// A named capture recipe: a complete CaptureSettings plus modifier flags
/// that say which of its parts are decided only when the preset is used.
class LUMORA_EXPORT CapturePreset
{
public:
    /// The numbers are stored in users' settings and must never be renumbered.
    enum Modifier : std::int32_t
    {
        NONE = 0,
        INVALID = 1,             ///< the preset is unusable while set
        MANUAL = 2,              ///< status mark only; nothing here reads it
        SELECT_REGION = 4,       ///< area: a region selected at use
        SCROLL_REGION = 8,       ///< area: a scrolling region chosen at use
        SELECT_FULLSCREEN = 16,  ///< area: the full screen, chosen at use
        REPLACE_EFFECTS = 32,    ///< the stored effects are replaced at use
    };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    explicit CapturePreset(const QString& name = QString());

    QString name;
    CaptureSettings settings;
    Modifiers modifiers = NONE;

    /// Whether the preset can be used. An area modifier excuses an invalid
    /// area and REPLACE_EFFECTS invalid effects; the parts the mode needs
    /// must hold in any case.
    bool IsValid() const;
    /// True when at most one area modifier is set.
    bool AreModifiersValid() const;
    /// Marks the settings unusable (mode INVALID); the flags are kept.
    void Invalidate();
    /// Takes the settings and modifiers of \a other; the name stays.
    void SyncFrom(const CapturePreset& other);
    /// Fixes the area to \a rect and drops the area modifiers.
    void ModifyArea(const QRect& rect);
    /// Fixes the effects to \a effects and drops REPLACE_EFFECTS.
    void ModifyEffects(const EffectsSettings& effects);

    bool operator==(const CapturePreset& other) const;
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_OPERATORS_FOR_FLAGS(Tavrel::Lumora::CapturePreset::Modifiers)

/// Stream form of a modifier set: a qint32 count, then the names of the set
/// flags in ascending bit order. Reading replaces the value; unknown names
/// add nothing, and a count larger than the names that follow ends at the
/// end of the data with the flags read so far. Declared beside the type, as
/// the preset's operators, so that every use of their meta types sees them
/// (the definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      Tavrel::Lumora::CapturePreset::Modifiers value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream,
                                      Tavrel::Lumora::CapturePreset::Modifiers& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::CapturePreset& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::CapturePreset& value);

// Declared through the typedef: the recorded name must be
// "Tavrel::Lumora::CapturePreset::Modifiers", not the QFlags<...> spelling,
// because it is written into streams.
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::CapturePreset::Modifiers, CapturePresetModifiers)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::CapturePreset, CapturePreset)
