#pragma once

// Everything the capture settings library offers, in one include.

#include "platform/SettingsManager.h"
