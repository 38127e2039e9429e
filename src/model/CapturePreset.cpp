/*
 * Decides whether a capture preset can be used, and edits it while keeping its modifier flags in
 * step with its settings. IsValid rejects bad flags and modes first, then gets the full set of
 * failing parts from CaptureSettings and works out which of them a flag excuses. Fixing the area
 * or the effects clears the flags that would leave that part open until use.
 */
#include "model/CapturePreset.h"

namespace Tavrel {
namespace Lumora {

namespace {

constexpr CapturePreset::Modifiers areaModifiers =
    CapturePreset::Modifiers(CapturePreset::SELECT_REGION) | CapturePreset::SCROLL_REGION |
    CapturePreset::SELECT_FULLSCREEN;

int CountAreaModifiers(CapturePreset::Modifiers modifiers)
{
    // SELECT_REGION with SCROLL_REGION (4 | 8 = 12) counts 2, which AreModifiersValid refuses;
    // with none set the count is 0 and passes.
    return int(modifiers.testFlag(CapturePreset::SELECT_REGION)) +
           int(modifiers.testFlag(CapturePreset::SCROLL_REGION)) +
           int(modifiers.testFlag(CapturePreset::SELECT_FULLSCREEN));
}

}  // namespace

CapturePreset::CapturePreset(const QString& name) : name(name) {}

bool CapturePreset::IsValid() const
{
    if (modifiers.testFlag(INVALID)) {
        return false;
    }
    if (settings.mode == CaptureMode::INVALID) {
        return false;
    }
    if (!AreModifiersValid()) {
        return false;
    }

    // The bits of ~0 ask for every part, even those the mode does not use: a movie whose only
    // failure is SEQUENCE reaches the last return and is valid.
    const CaptureSettings::Fields invalid =
        settings.FindInvalidFields(CaptureSettings::Fields(QFlag(~0)));
    if (!invalid) {
        return true;
    }

    // Parts that no modifier can excuse.
    const CaptureSettings::Fields required =
        settings.mode == CaptureMode::MOVIE
            ? CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::VIDEO |
                  CaptureSettings::AUDIO | CaptureSettings::WEB_CAMERA
            : CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::SEQUENCE;
    if (invalid & required) {
        return false;
    }

    // An area decided at use excuses the stored area, and the effects are
    // then not looked at either.
    if (invalid.testFlag(CaptureSettings::AREA)) {
        return bool(modifiers & areaModifiers);
    }
    if (invalid.testFlag(CaptureSettings::EFFECTS)) {
        return modifiers.testFlag(REPLACE_EFFECTS);
    }
    // Only parts the mode does not use are left.
    return true;
}

bool CapturePreset::AreModifiersValid() const
{
    return CountAreaModifiers(modifiers) <= 1;
}

void CapturePreset::Invalidate()
{
    settings.mode = CaptureMode::INVALID;
}

void CapturePreset::SyncFrom(const CapturePreset& other)
{
    settings = other.settings;
    modifiers = other.modifiers;
}

void CapturePreset::ModifyArea(const QRect& rect)
{
    settings.area.rect = rect;
    // From flags 36 (SELECT_REGION and REPLACE_EFFECTS), clearing the mask 4 | 8 | 16 = 28 leaves
    // 32, so the effects stay open.
    modifiers &= ~areaModifiers;
}

void CapturePreset::ModifyEffects(const EffectsSettings& effects)
{
    settings.effects = effects;
    modifiers &= ~Modifiers(REPLACE_EFFECTS);
}

bool CapturePreset::operator==(const CapturePreset& other) const
{
    return name == other.name && settings == other.settings && modifiers == other.modifiers;
}

}  // namespace Lumora
}  // namespace Tavrel
