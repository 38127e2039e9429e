#pragma once

// A preset manager over a settings manager of its own on \a path: what one
// process has. Nothing is shared in memory between two of them, so what one
// stores reaches another only through the file.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"

#include <QString>

#include <memory>

inline std::unique_ptr<Tavrel::Lumora::CapturePresetManager> OpenPresetManager(const QString& path)
{
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(path));
    auto manager = std::make_unique<Tavrel::Lumora::CapturePresetManager>();
    Tavrel::App::SetSettingsManager(nullptr);
    return manager;
}
