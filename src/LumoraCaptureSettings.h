#pragma once

// Everything the capture settings library offers, in one include.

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
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
