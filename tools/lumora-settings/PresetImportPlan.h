#pragma once

// The plan of "presets import": what happens to each preset of the document
// against the lists, and the import as an update of what is stored, which
// plans again on the lists the file holds at the commit.

// The update stores the lists as StoredPresetList.h does.
#include "StoredPresetList.h"

#include <QMap>
#include <QStringList>

namespace LumoraSettings {
namespace PresetImport {

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;

enum class OnConflict
{
    Rename,
    Skip,
    Replace,
};

/// What the import does with one preset of the document.
struct Step
{
    /// actionText (PresetTransfer.cpp) names them in this order.
    enum Action
    {
        Add,
        Rename,
        Skip,
        Replace,
    };
    Action action = Add;
    int index = 0;  ///< in the document
    CapturePreset preset;
    QString originalName;
    /// Skip: the list (or an earlier preset of this import) holds a preset
    /// of the same name and the same contents, whatever --on-conflict says.
    bool identical = false;
    /// Replace: the step of this import that it replaces, or the position of
    /// the user preset of the list that takes the new contents.
    int targetStep = -1;
    int targetPosition = -1;
};

/// A preset of a list, as the plan sees it.
struct Listed
{
    QString name;
    bool standard = false;
    CapturePreset preset;
};
using Lists = QMap<CaptureMode, QVector<Listed>>;

struct Plan
{
    QVector<Step> steps;
    QStringList problems;
};

/// Each preset against the names its list holds and those the import adds
/// before it.
Plan MakePlan(const QVector<CapturePreset>& presets, OnConflict conflicts, const Lists& lists);

/// Whether the steps add to, or change, the list of \a mode.
bool ChangesList(const QVector<Step>& steps, CaptureMode mode);

/// What the import's update did when it last ran: at the commit, on the
/// lists the file held then.
struct Outcome
{
    QVector<Step> steps;
};

/// The import as an update of what is stored: it plans again against the
/// lists stored when it runs, adds its presets to them and stores them, so
/// that presets another process stored meanwhile stay. \a started holds each
/// list as this command's preset manager stored it, for a key that holds no
/// preset then (the manager's built-in list on a fresh file).
Tavrel::App::ISettingsUpdating::Update ImportUpdate(
    const QVector<CapturePreset>& presets, OnConflict conflicts,
    const QMap<CaptureMode, std::vector<unsigned char>>& started,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file,
    const std::shared_ptr<Outcome>& outcome);

}  // namespace PresetImport
}  // namespace LumoraSettings
