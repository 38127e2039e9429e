#pragma once

#include "LumoraExport.h"
#include "stores/StoresFwd.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Tavrel {
namespace Lumora {

/// The cursor and click effects of a capture: whether the cursor is
/// recorded, its highlight, the highlight of clicks and the click sounds.
/// Reads and writes go straight to the application's settings manager; every
/// setter that changes the stored value then announces it with the value it
/// was given. Nothing is validated or clamped.
class LUMORA_EXPORT CaptureCursorSettings : public QObject
{
    Q_OBJECT

public:
    /// Takes the settings manager from the running application object and
    /// drops the sound files that no longer exist from the stored sound list
    /// (without a signal). Throws std::logic_error ("NotNull can not
    /// initialized by null ...") when there is no settings manager.
    CaptureCursorSettings();
    ~CaptureCursorSettings() override;

    bool IsCursorEnabled() const;
    void SetCursorEnabled(bool enabled);

    bool IsCursorHighlightEnabled() const;
    void SetCursorHighlightEnabled(bool enabled);

    int GetCursorHighlightSize() const;
    void SetCursorHighlightSize(int size);

    QColor GetCursorHighlightColor() const;
    void SetCursorHighlightColor(const QColor& color);

    bool IsClicksHighlightEnabled() const;
    void SetClicksHighlightEnabled(bool enabled);

    QColor GetLeftClicksHighlightColor() const;
    void SetLeftClicksHighlightColor(const QColor& color);

    QColor GetRightClicksHighlightColor() const;
    void SetRightClicksHighlightColor(const QColor& color);

    bool IsUseClickSoundsEnabled() const;
    void SetUseClickSounds(bool enabled);

    /// The chosen sound file; it is not checked for existence.
    QString GetCustomClickDownSound() const;
    void SetCustomClickDownSound(const QString& fileName);

    /// The user's sound files.
    QStringList GetCustomClickDownSoundList() const;
    void SetCustomClickDownSoundList(const QStringList& sounds);

    /// In percent.
    int GetVolumeClick() const;
    void SetVolumeClick(int volume);

    /// Gives every effect but the click volume its default, one after the
    /// other in the order of the setters above, each exactly like its setter.
    void ResetCursorEffectsSettingsToDefaults();

signals:
    void CursorEnabledChanged(bool enabled);
    void CursorHighlightEnabledChanged(bool enabled);
    void CursorHighlightColorChanged(const QColor& color);
    void CursorHighlightSizeChanged(int size);
    void ClicksHighlightEnabledChanged(bool enabled);
    void LeftClicksHighlightColorChanged(const QColor& color);
    void RightClicksHighlightColorChanged(const QColor& color);
    void UseClickSoundsChanged(bool enabled);
    void CustomClickDownSoundChanged(const QString& fileName);
    void CustomClickDownSoundListChanged(const QStringList& sounds);
    void VolumeClickChanged(int volume);

    LUMORA_STORE_PRIVATE_PART
};

}  // namespace Lumora
}  // namespace Tavrel
