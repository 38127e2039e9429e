/*
 * Supplies fixed capture values and the plumbing that puts a chosen settings manager under the
 * library's stores. A BoundManager installs the manager for the whole application, and
 * MakeController has to run while that binding lives, since the stores take the manager bound at
 * that moment. If the bound manager is a CallRecorder, what the stores ask for flows through it to
 * the real manager and leaves a list of Call records behind. Replay takes such a record and issues
 * it again on any manager, trusting that the record's kind and the type held in its value agree.
 */
#pragma once

// What the benchmark files share: sample values, a controller over whatever
// settings manager the application holds, and a settings manager that records
// the calls made on it, so that a floor can replay exactly the calls one of
// our operations made, directly on the manager.

#include "controller/CaptureSettingsController.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "platform/Application.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace LumoraBench {

using Bytes = std::vector<unsigned char>;

/// A capture with every part filled in, about what a user's preset holds.
inline Tavrel::Lumora::CaptureSettings Sample()
{
    using namespace Tavrel::Lumora;
    CaptureSettings value;
    value.mode = CaptureMode::MOVIE;
    value.area.rect = QRect(10, 20, 1280, 720);
    value.video.codecId = VideoCodecId::H264;
    value.video.frameRate = 30.0;
    value.video.frameSizeId = FrameSizeId::HALF;
    value.audio.deviceUids = {"{0.0.1.00000000}.{6a1f3c2e-built-in-microphone}",
                              "{0.0.1.00000000}.{9b8d7e6f-usb-headset}"};
    value.audio.systemAudioEnabled = true;
    value.effects.highlightCursor = true;
    value.effects.highlightCursorColor = QColor(255, 255, 0, 128);
    value.effects.highlightClicks = true;
    value.effects.customClickDownSound = QStringLiteral("/home/user/sounds/click.wav");
    value.webCamera.enabled = true;
    value.webCamera.deviceUid = "usb-camera-0";
    value.webCamera.captureResolution = QSize(1280, 720);
    value.sequence.quantity = 5;
    return value;
}

inline Tavrel::Lumora::CapturePreset SamplePreset(int index)
{
    using namespace Tavrel::Lumora;
    // Only the name depends on the index: SamplePreset(3) is "Preset 3", and its settings and
    // modifiers equal those of each other index.
    CapturePreset preset(QStringLiteral("Preset %1").arg(index));
    preset.settings = Sample();
    preset.modifiers = CapturePreset::SELECT_REGION | CapturePreset::MANUAL;
    return preset;
}

/// Two snapshots that differ in every field SyncFrom writes.
inline Tavrel::Lumora::CaptureSettings Snapshot(bool odd)
{
    using namespace Tavrel::Lumora;
    // Fields not assigned below, such as the mode, keep their defaults and so are equal in both
    // snapshots. A field added to SyncFrom needs a line here with two different values, or
    // alternating the snapshots will not exercise it.
    CaptureSettings settings;
    settings.area.rect = odd ? QRect(1, 2, 300, 200) : QRect(5, 6, 640, 480);
    settings.video.codecId = odd ? VideoCodecId::H264 : VideoCodecId::MJPEG;
    settings.video.frameRate = odd ? 25.0 : 30.0;
    settings.video.frameSizeId = odd ? FrameSizeId::ORIGIN : FrameSizeId::HALF;
    settings.video.videoCaptureMethod =
        odd ? VideoCaptureMethod::DEFAULT : VideoCaptureMethod::DIRECTX;
    settings.effects.translationRecordKeystrokes = odd;
    settings.effects.showCursor = odd;
    // Runs against its neighbours: with odd true the cursor is shown but not highlighted, with odd
    // false it is the other way round. The two snapshots still differ in it.
    settings.effects.highlightCursor = !odd;
    settings.effects.highlightCursorSize = odd ? 40 : 60;
    settings.effects.highlightCursorColor = odd ? QColor(1, 2, 3) : QColor(4, 5, 6);
    settings.effects.highlightClicks = odd;
    settings.effects.highlightClicksColorLeft = odd ? QColor(7, 8, 9) : QColor(10, 11, 12);
    settings.effects.highlightClicksColorRight = odd ? QColor(13, 14, 15) : QColor(16, 17, 18);
    settings.effects.useClickSounds = odd;
    settings.effects.customClickDownSound = odd ? QStringLiteral("a.wav") : QStringLiteral("b.wav");
    settings.effects.volumeClickSound = odd ? 0.5 : 0.75;
    settings.webCamera.enabled = odd;
    settings.webCamera.fps = odd ? 15.0 : 30.0;
    settings.webCamera.deviceUid = odd ? "cam-1" : "cam-2";
    settings.webCamera.cameraPosition = odd ? PIPWebCamPos::TOP_LEFT : PIPWebCamPos::BOTTOM_RIGHT;
    settings.webCamera.PiPProcentSize = odd ? 20 : 30;
    settings.webCamera.captureResolution = odd ? QSize(320, 240) : QSize(640, 480);
    return settings;
}

/// The six stores and a preset manager over the application's settings
/// manager, bound when this is called.
inline std::unique_ptr<Tavrel::Lumora::CaptureSettingsController> MakeController()
{
    using namespace Tavrel::Lumora;
    // C++ leaves open the order in which these arguments are built, so if a recorder is bound, the
    // order of calls noted while the stores are constructed may differ between compilers.
    return std::make_unique<CaptureSettingsController>(
        std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
        std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
        std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
        std::make_shared<CapturePresetManager>());
}

/// One call on a settings manager: which getter or setter, the key, and the
/// default (getters) or value (setters) it was given.
struct Call
{
    // Names the getter and setter pair, and with it the alternative that Value must hold. A new
    // kind needs a new alternative, a recorder override and a case in Replay.
    enum class Kind
    {
        Bool,
        Int,
        String,
        Bytes,
        Double
    };
    using Value = std::variant<bool, int, std::string, Bytes, double>;

    bool write = false;
    Kind kind = Kind::Int;
    std::string key;
    // Has to hold the alternative that kind names: Replay fetches it with std::get, which throws
    // std::bad_variant_access on a mismatch.
    Value value;
};

/// Passes every call on to \a target and notes it.
class CallRecorder : public Tavrel::App::ISettingsManager
{
public:
    // Shares ownership of the target, which must not be null, as each call is forwarded through it
    // without a check.
    explicit CallRecorder(std::shared_ptr<Tavrel::App::ISettingsManager> target)
        : target_(std::move(target))
    {
    }

    void SetBool(const std::string& key, bool value) override
    {
        // Noted before it is forwarded, so the record exists even if the target throws. The
        // argument's own type picks the variant's alternative, bool here, which is why it matches
        // the kind passed beside it.
        note(true, Call::Kind::Bool, key, value);
        target_->SetBool(key, value);
    }
    void SetInt(const std::string& key, int value) override
    {
        note(true, Call::Kind::Int, key, value);
        target_->SetInt(key, value);
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        note(true, Call::Kind::String, key, value);
        target_->SetString(key, value);
    }
    void SetBytes(const std::string& key, const Bytes& value) override
    {
        note(true, Call::Kind::Bytes, key, value);
        target_->SetBytes(key, value);
    }
    void SetDouble(const std::string& key, double value) override
    {
        note(true, Call::Kind::Double, key, value);
        target_->SetDouble(key, value);
    }
    bool GetBool(const std::string& key, bool defaultValue) const override
    {
        // A read is noted with the default it was given, not with the answer, because the default
        // is what a replay has to pass again.
        note(false, Call::Kind::Bool, key, defaultValue);
        return target_->GetBool(key, defaultValue);
    }
    int GetInt(const std::string& key, int defaultValue) const override
    {
        note(false, Call::Kind::Int, key, defaultValue);
        return target_->GetInt(key, defaultValue);
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) const override
    {
        note(false, Call::Kind::String, key, defaultValue);
        return target_->GetString(key, defaultValue);
    }
    Bytes GetBytes(const std::string& key, const Bytes& defaultValue) const override
    {
        note(false, Call::Kind::Bytes, key, defaultValue);
        return target_->GetBytes(key, defaultValue);
    }
    double GetDouble(const std::string& key, double defaultValue) const override
    {
        note(false, Call::Kind::Double, key, defaultValue);
        return target_->GetDouble(key, defaultValue);
    }

    // A copy in call order, which stays valid when more calls are noted or Clear is run.
    std::vector<Call> Reads() const { return only(false); }
    std::vector<Call> Writes() const { return only(true); }
    // Forgets reads and writes together, for instance to drop the calls of a set-up phase before
    // the operation of interest. The target is not touched.
    void Clear() { calls_.clear(); }

private:
    // Const because the getters are const and have to note their calls too. There is no locking,
    // so a recorder belongs to one thread at a time.
    void note(bool write, Call::Kind kind, const std::string& key, Call::Value value) const
    {
        calls_.push_back(Call{write, kind, key, std::move(value)});
    }
    std::vector<Call> only(bool write) const
    {
        // Keeps order and repeats: for get a, set b, get a, only(false) gives a twice and
        // only(true) gives b once.
        std::vector<Call> result;
        for (const Call& call : calls_) {
            if (call.write == write) {
                result.push_back(call);
            }
        }
        return result;
    }

    std::shared_ptr<Tavrel::App::ISettingsManager> target_;
    // Mutable so that the const getters can append to it through note.
    mutable std::vector<Call> calls_;
};

/// Makes \a call directly on \a manager, as a store would.
inline void Replay(Tavrel::App::ISettingsManager& manager, const Call& call)
{
    switch (call.kind) {
        case Call::Kind::Bool:
            if (call.write) {
                manager.SetBool(call.key, std::get<bool>(call.value));
            } else {
                // The result of a read is otherwise unused; DoNotOptimize keeps the compiler from
                // dropping the work. The setters need no such guard, as their effect lies in the
                // manager.
                benchmark::DoNotOptimize(manager.GetBool(call.key, std::get<bool>(call.value)));
            }
            break;
        case Call::Kind::Int:
            if (call.write) {
                manager.SetInt(call.key, std::get<int>(call.value));
            } else {
                benchmark::DoNotOptimize(manager.GetInt(call.key, std::get<int>(call.value)));
            }
            break;
        case Call::Kind::String:
            if (call.write) {
                manager.SetString(call.key, std::get<std::string>(call.value));
            } else {
                benchmark::DoNotOptimize(
                    manager.GetString(call.key, std::get<std::string>(call.value)));
            }
            break;
        case Call::Kind::Bytes:
            if (call.write) {
                manager.SetBytes(call.key, std::get<Bytes>(call.value));
            } else {
                benchmark::DoNotOptimize(manager.GetBytes(call.key, std::get<Bytes>(call.value)));
            }
            break;
        case Call::Kind::Double:
            if (call.write) {
                manager.SetDouble(call.key, std::get<double>(call.value));
            } else {
                benchmark::DoNotOptimize(manager.GetDouble(call.key, std::get<double>(call.value)));
            }
            break;
    }
}

/// Binds \a manager to the application for the lifetime of this object.
class BoundManager
{
public:
    // Takes the place of whatever manager was bound before, without remembering it.
    explicit BoundManager(std::shared_ptr<Tavrel::App::ISettingsManager> manager)
    {
        Tavrel::App::SetSettingsManager(std::move(manager));
    }
    // Leaves no manager bound rather than restoring an earlier one, so the lifetimes of two of
    // these must not overlap: the end of the inner one would unbind the outer one's manager as
    // well.
    ~BoundManager() { Tavrel::App::SetSettingsManager(nullptr); }
    // Not copyable, since the end of a copy would unbind the manager while the first object still
    // counts on it.
    BoundManager(const BoundManager&) = delete;
    BoundManager& operator=(const BoundManager&) = delete;
};

}  // namespace LumoraBench
