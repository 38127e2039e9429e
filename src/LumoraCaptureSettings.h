#pragma once

// Everything the capture settings library offers, in one include:
//
//   #include <Lumora/LumoraCaptureSettings.h>
//
// Every public header, layer by layer from the bottom; a test checks that
// none is missing.

#include "core/Pointers.h"
#include "core/StoredMetaType.h"
#include "core/StreamVersion.h"

#include "platform/Application.h"
#include "platform/AudioQuality.h"
#include "platform/CallStack.h"
#include "platform/CaptureUtils.h"
#include "platform/ISettingsBatching.h"
#include "platform/ISettingsPresence.h"
#include "platform/ISettingsUpdating.h"
#include "platform/ISettingsWatching.h"
#include "platform/QSettingsManager.h"
#include "platform/QtUtils.h"
#include "platform/SettingsBatch.h"
#include "platform/SettingsCapabilities.h"
#include "platform/SettingsManager.h"

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/DeviceTypeId.h"
#include "model/FrameSizeId.h"
#include "model/PIPWebCamPos.h"
#include "model/Seconds.h"
#include "model/StdStringMetaType.h"
#include "model/TypeRecordKeystrokes.h"
#include "model/VideoCaptureMethod.h"
#include "model/VideoCodecId.h"

#include "io/CaptureSettingsIO.h"

#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
#include "stores/SettingDeclaration.h"
#include "stores/SettingsWrapper.h"
#include "stores/StoreSetting.h"
#include "stores/StoredSetting.h"
#include "stores/StoresFwd.h"

#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"
#include "presets/SharedPtr.h"

#include "controller/CapturePresetModel.h"
#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/CaptureSettingsModel.h"
#include "controller/CaptureSettingsWatcher.h"
#include "controller/ICaptureSettingsController.h"
#include "controller/SettingRefusedError.h"
#include "controller/SettingText.h"
