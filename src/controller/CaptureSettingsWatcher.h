#pragma once

#include "LumoraExport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Tavrel {
namespace Lumora {

class ICaptureSettingsController;

/// One place to hear of every declared setting of the six stores once its
/// value is stored, whoever stored it: a store's setter, SyncFrom, Reset,
/// another instance or the command-line tool (read through the settings
/// manager's live reload). Keys only carried over into a newer key are
/// announced too when their stored value changes.
///
/// Built over the settings manager bound to the running application object
/// when the watcher is made, which must be the one the stores were made
/// over, and which must offer watching (the file-backed QSettingsManager
/// does; over a manager that does not, nothing is announced). Used on the
/// thread of that manager.
///
/// Never lets an exception out of its signals' sources or of Set and Reset: a slot
/// that throws is logged and the other announcements go on; a failed save
/// is reported by SaveFailed and Set's result.
class LUMORA_EXPORT CaptureSettingsWatcher : public QObject
{
    Q_OBJECT

public:
    /// Throws std::logic_error when the application holds no settings
    /// manager. \a controller must outlive the watcher.
    explicit CaptureSettingsWatcher(const ICaptureSettingsController& controller,
                                    QObject* parent = nullptr);
    ~CaptureSettingsWatcher() override;

    /// Stores \a value under \a key through the catalog (its checks, the
    /// store's setter). Returns whether it was stored; otherwise \a reason
    /// (when given) names the key and why: a value the setting refuses, or a
    /// save that failed, which SaveFailed reports as well. Never throws.
    bool Set(const QString& key, const QVariant& value, QString* reason = nullptr);

    /// Gives \a key its default through the catalog's Reset (keys carried
    /// over into it too). Returns whether that succeeded, also when nothing
    /// had to be written; otherwise \a reason (when given) names the key and
    /// why: an undeclared key, or a save that failed, which SaveFailed
    /// reports as well. Never throws.
    bool Reset(const QString& key, QString* reason = nullptr);

signals:
    /// \a key's value is stored now: the value in the form of its
    /// declaration's Type, the default where nothing is stored, and an
    /// invalid QVariant where what is stored does not read as the setting.
    void SettingChanged(const QString& key, const QVariant& value);
    /// A save of \a keys did not reach the settings; they read as before.
    void SaveFailed(const QString& reason, const QStringList& keys);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
