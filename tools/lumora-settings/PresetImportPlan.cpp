/*
 * Decides what an import does with each preset and applies that decision to the stored lists.
 * MakePlan works only on its arguments: it turns the presets, the conflict rule and a snapshot of
 * the lists into steps and problems. ImportUpdate hands back a function that, when run, reads the
 * stored lists, has MakePlan plan on them, edits them in memory and stores those that ChangesList
 * reports. Problems in that plan end the run with an exception before a list is stored; otherwise
 * the steps reach the caller through the shared outcome.
 */
#include "PresetImportPlan.h"

#include "Errors.h"
#include "Output.h"
#include "PresetSupport.h"
#include "controller/SettingText.h"

#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"

#include <QHash>

namespace LumoraSettings {
namespace PresetImport {

// Each pass of the main loop appends exactly one step, so a step's place in plan.steps equals its
// index in the presets. The positions kept in planned rely on this: they are taken from
// plan.steps.size() just before the step is appended.
Plan MakePlan(const QVector<CapturePreset>& presets, OnConflict conflicts, const Lists& lists)
{
    Plan plan;
    QMap<CaptureMode, QHash<QString, int>> listed;   // name -> first position
    QMap<CaptureMode, QHash<QString, int>> planned;  // name -> step that adds it
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        QHash<QString, int>& names = listed[it.key()];
        for (int position = 0; position < it.value().size(); ++position) {
            // With two presets called "A" at positions 4 and 7, position 4 is kept, so a
            // replacement goes to the first of them.
            if (!names.contains(it.value()[position].name)) {
                names.insert(it.value()[position].name, position);
            }
        }
    }
    // Both hashes match names exactly, so "Night" and "night" do not conflict.
    const auto nameTaken = [&](CaptureMode mode, const QString& name) {
        return planned[mode].contains(name) || listed[mode].contains(name);
    };
    for (int i = 0; i < presets.size(); ++i) {
        Step step;
        step.index = i;
        step.preset = presets[i];
        step.originalName = presets[i].name;
        const CaptureMode mode = step.preset.settings.mode;
        const QString name = step.preset.name;
        // A preset already there as it is: importing it again changes
        // nothing, so a repeated import leaves the file as it is.
        bool identical = planned[mode].contains(name) &&
                         plan.steps[planned[mode].value(name)].preset == step.preset;
        // Goes through the whole list instead of using listed, which knows only the first preset
        // of a name; an equal one further down counts too.
        for (const Listed& other : lists.value(mode)) {
            identical = identical || other.preset == step.preset;
        }
        if (identical) {
            step.action = Step::Skip;
            step.identical = true;
            plan.steps << step;
            continue;
        }
        if (!nameTaken(mode, name)) {
            planned[mode].insert(name, plan.steps.size());
            plan.steps << step;
            continue;
        }
        switch (conflicts) {
            case OnConflict::Skip:
                step.action = Step::Skip;
                break;
            case OnConflict::Rename: {
                QString renamed;
                // The condition stores each candidate in renamed, so the loop ends with the first
                // free one. With "Night" and "Night (2)" taken, n = 2 fails and n = 3 gives "Night
                // (3)".
                for (int n = 2;
                     nameTaken(mode, renamed = QStringLiteral("%1 (%2)").arg(name).arg(n)); ++n) {
                }
                step.action = Step::Rename;
                step.preset.name = renamed;
                // Reserves the new name, so that a later preset of this import cannot take it as
                // well.
                planned[mode].insert(renamed, plan.steps.size());
                break;
            }
            case OnConflict::Replace: {
                step.action = Step::Replace;
                if (planned[mode].contains(name)) {
                    step.targetStep = planned[mode].value(name);
                    planned[mode].insert(name, plan.steps.size());
                    break;
                }
                const int position = listed[mode].value(name);
                // The loop goes on after a problem, so that one plan gathers every such refusal.
                // The step is still appended, with both targets at -1, so a caller must look at
                // the problems before it applies the steps.
                if (lists.value(mode)[position].standard) {
                    plan.problems << QStringLiteral(
                                         "presets[%1] (%2): cannot replace the standard preset %3 "
                                         "of %4; use --on-conflict rename or skip")
                                         .arg(i)
                                         .arg(Quoted(name), Quoted(name), CaptureModeToText(mode));
                } else {
                    step.targetPosition = position;
                }
                break;
            }
        }
        plan.steps << step;
    }
    // A replaced step of this import is replaced in the plan itself.
    for (const Step& step : plan.steps) {
        if (step.action == Step::Replace && step.targetStep >= 0) {
            plan.steps[step.targetStep].preset.SyncFrom(step.preset);
        }
    }
    return plan;
}

bool ChangesList(const QVector<Step>& steps, CaptureMode mode)
{
    for (const Step& step : steps) {
        if (step.action != Step::Skip && step.preset.settings.mode == mode) {
            return true;
        }
    }
    return false;
}

Tavrel::App::ISettingsUpdating::Update ImportUpdate(
    const QVector<CapturePreset>& presets, OnConflict conflicts,
    const QMap<CaptureMode, std::vector<unsigned char>>& started,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file,
    const std::shared_ptr<Outcome>& outcome)
{
    // Captures copies and shared pointers, so the function can still run once the caller's
    // arguments are gone.
    return [presets, conflicts, started, file, outcome](Tavrel::App::ISettingsManager& stored) {
        const Tavrel::App::ByteArrayConverter<PresetList> converter;
        QMap<CaptureMode, StoredPresetList> now;
        QMap<CaptureMode, PresetList> lists;
        Lists listed;
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            now[mode] = ReadStoredPresetList(stored, file.get(), mode);
            // What a preset manager would restore: the presets read, or the
            // list it starts with where none can be.
            lists[mode] =
                now[mode].presets.isEmpty() ? converter(started.value(mode)) : now[mode].presets;
            for (int position = 0; position < lists[mode].size(); ++position) {
                const CapturePreset& preset = *lists[mode][position];
                listed[mode] << Listed{preset.name, IsStandardPosition(mode, position, preset),
                                       preset};
            }
        }
        const Plan plan = MakePlan(presets, conflicts, listed);
        if (!plan.problems.isEmpty()) {
            // The caller's own plan may have passed and this one still fail, for instance when the
            // name to replace belongs to a standard preset by now.
            throw OperationError(
                QStringLiteral("the presets stored meanwhile conflict with the import: %1; "
                               "nothing was changed")
                    .arg(plan.problems.join(QStringLiteral("; "))));
        }
        // Additions only append, so the target positions taken from the plan stay valid whatever
        // the order of the steps.
        for (const Step& step : plan.steps) {
            PresetList& list = lists[step.preset.settings.mode];
            if (step.action == Step::Add || step.action == Step::Rename) {
                list << std::make_shared<CapturePreset>(step.preset);
            } else if (step.action == Step::Replace && step.targetPosition >= 0) {
                list[step.targetPosition]->SyncFrom(step.preset);
            }
        }
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            if (ChangesList(plan.steps, mode)) {
                StorePresetList(stored, mode, now[mode], lists[mode]);
            }
        }
        outcome->steps = plan.steps;
    };
}

}  // namespace PresetImport
}  // namespace LumoraSettings
