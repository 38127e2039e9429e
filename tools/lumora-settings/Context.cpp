#include "Context.h"

#include "Errors.h"
#include "Output.h"
#include "PendingSettings.h"
#include "StoredPresetList.h"

#include "controller/CaptureSettingsController.h"
#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace LumoraSettings {

using namespace Tavrel::Lumora;

namespace {

/// The stores and the preset manager, each built when it is first asked
/// for; the whole controller, for snapshots, over all of them.
class StoresOnDemand : public ICaptureSettingsController
{
public:
    StoresOnDemand(PendingSettings& settings, const Tavrel::App::ISettingsManager& stored)
        : settings(settings), stored(stored)
    {
    }

    std::shared_ptr<CaptureAudioSettings> GetAudioSettings() const override { return built(audio); }
    std::shared_ptr<CaptureCursorSettings> GetCursorSettings() const override
    {
        if (!cursor) {
            // As it is built, the store drops the sounds whose files it
            // cannot see now: a sound on media that is not mounted at this
            // moment would be lost by any command that uses the store. The
            // application cleans the list as it starts; the tool keeps what
            // is stored unless asked to change it (a write this command
            // already made, before the stores were built again, stays).
            const bool written =
                settings.GetBytes(clickSoundListKey, {}) != stored.GetBytes(clickSoundListKey, {});
            cursor = std::make_shared<CaptureCursorSettings>();
            if (!written) {
                settings.DropPlainWrites(clickSoundListKey);
            }
        }
        return cursor;
    }
    std::shared_ptr<CaptureGeneralSettings> GetGeneralSettings() const override
    {
        return built(general);
    }
    std::shared_ptr<CaptureKeyboardSettings> GetKeyboardSettings() const override
    {
        return built(keyboard);
    }
    std::shared_ptr<CaptureVideoSettings> GetVideoSettings() const override { return built(video); }
    std::shared_ptr<CaptureWebCameraSettings> GetWebCameraSettings() const override
    {
        return built(webCamera);
    }
    std::shared_ptr<CapturePresetManager> GetCapturePresetManager() const override
    {
        return built(presets);
    }
    CaptureSettings CreateCaptureSettings() const override
    {
        return whole().CreateCaptureSettings();
    }
    void SyncFrom(const CaptureSettings& settings) override { whole().SyncFrom(settings); }

private:
    template <class Built>
    static std::shared_ptr<Built> built(std::shared_ptr<Built>& object)
    {
        if (!object) {
            object = std::make_shared<Built>();
        }
        return object;
    }

    CaptureSettingsController& whole() const
    {
        if (!controller) {
            controller = std::make_unique<CaptureSettingsController>(
                GetAudioSettings(), GetCursorSettings(), GetGeneralSettings(),
                GetKeyboardSettings(), GetVideoSettings(), GetWebCameraSettings(),
                GetCapturePresetManager());
        }
        return *controller;
    }

    static constexpr const char* clickSoundListKey = "custom_click_down_sound_list";

    PendingSettings& settings;
    const Tavrel::App::ISettingsManager& stored;
    mutable std::shared_ptr<CaptureAudioSettings> audio;
    mutable std::shared_ptr<CaptureCursorSettings> cursor;
    mutable std::shared_ptr<CaptureGeneralSettings> general;
    mutable std::shared_ptr<CaptureKeyboardSettings> keyboard;
    mutable std::shared_ptr<CaptureVideoSettings> video;
    mutable std::shared_ptr<CaptureWebCameraSettings> webCamera;
    mutable std::shared_ptr<CapturePresetManager> presets;
    mutable std::unique_ptr<CaptureSettingsController> controller;
};

}  // namespace

void RefuseUnusablePath(const QString& filePath)
{
    // stat() follows links, as every reader and writer of the file does;
    // it never opens the file, so a FIFO or a device is not touched.
    struct stat info;
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return;
        }
        throw OperationError(
            QStringLiteral("cannot use %1: %2")
                .arg(Quoted(filePath), QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!S_ISREG(info.st_mode)) {
        throw OperationError(QStringLiteral("cannot use %1: it is %2, not a regular file")
                                 .arg(Quoted(filePath), KindOfFile(info.st_mode)));
    }
}

Context::Context(const QString& filePath, bool json, QTextStream& out, QTextStream& err)
    : filePath(filePath), json(json), out(out), err(err)
{
}

Context::~Context()
{
    closeController();
}

bool Context::ErrIsTerminal() const
{
    return !quiet && ::isatty(STDERR_FILENO) == 1;
}

PendingSettings& Context::Settings()
{
    if (!settings) {
        file = std::make_shared<Tavrel::App::QSettingsManager>(filePath);
        settings = std::make_shared<PendingSettings>(file);
        Tavrel::App::SetSettingsManager(settings);
    }
    return *settings;
}

Tavrel::App::QSettingsManager& Context::File()
{
    Settings();
    return *file;
}

ICaptureSettingsController& Context::Controller()
{
    Settings();
    if (!controller) {
        controller = std::make_unique<StoresOnDemand>(*settings, *file);
    }
    return *controller;
}

CapturePresetManager& Context::Presets()
{
    return *Controller().GetCapturePresetManager();
}

void Context::closeController()
{
    controller.reset();
}

void Context::CloseStores()
{
    closeController();
}

std::shared_ptr<Tavrel::App::QSettingsManager> Context::SharedFile()
{
    Settings();
    return file;
}

std::vector<std::string> Context::Commit(const std::function<void()>& beforeSave)
{
    closeController();
    if (!settings) {
        return {};
    }
    // A list the preset manager stored with a plain write lands through an
    // update that keeps an unreadable list first (a hand edit the manager
    // read as no list, damaged bytes); that update keeps what the file holds
    // at the commit, so the copy the manager made of what it read is not
    // kept as well.
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        if (const auto bytes = settings->TakePlainBytes(CapturePresetStorage::ListKey(mode))) {
            settings->DropPlainWrites(CopyKeyPrefix(mode));
            settings->UpdateStored(StoreListUpdate(mode, *bytes, file));
        }
    }
    return settings->Commit(beforeSave);
}

void Context::Discard()
{
    closeController();
    if (settings) {
        settings->Discard();
    }
}

}  // namespace LumoraSettings
