// Several preset managers over one settings file, as several instances of
// the application (or an instance and the command-line tool) have them: each
// keeps what the others stored.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Tavrel::App::QSettingsManager;
using Tavrel::App::SetSettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;

namespace {

std::shared_ptr<CapturePreset> userPreset(const QString& name)
{
    auto preset = std::make_shared<CapturePreset>(name);
    preset->settings.mode = CaptureMode::MOVIE;
    preset->modifiers = CapturePreset::SELECT_REGION;
    return preset;
}

QStringList userNames(const CapturePresetManager& manager)
{
    QStringList names;
    const auto presets = manager.GetAllCapturePresets(CaptureMode::MOVIE);
    for (int i = 3; i < presets.size(); ++i) {
        names << presets[i]->name;
    }
    return names;
}

}  // namespace

class tst_PresetSharing : public QObject
{
    Q_OBJECT

private:
    // A preset manager over its own settings manager of the file: what one
    // process has. Nothing is shared in memory between two of them.
    std::unique_ptr<CapturePresetManager> open()
    {
        SetSettingsManager(std::make_shared<QSettingsManager>(path));
        auto manager = std::make_unique<CapturePresetManager>();
        SetSettingsManager(nullptr);
        return manager;
    }

    QStringList storedUserNames() { return userNames(*open()); }

    std::unique_ptr<QTemporaryDir> dir;
    QString path;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
    }

    void twoInstancesThatEachAddAPresetKeepBoth()
    {
        auto first = open();
        auto second = open();

        first->AddCapturePreset(userPreset(QStringLiteral("first's")));
        second->AddCapturePreset(userPreset(QStringLiteral("second's")));
        first.reset();
        second.reset();

        // In the order of the instance that stored last.
        QStringList names = storedUserNames();
        names.sort();
        QCOMPARE(names, QStringList({"first's", "second's"}));
    }

    void presetSavedElsewhereSurvivesTheStoreAtDestruction()
    {
        auto running = open();
        running->AddCapturePreset(userPreset(QStringLiteral("mine")));
        {
            auto tool = open();
            tool->AddCapturePreset(userPreset(QStringLiteral("tool's")));
            const auto mine = tool->GetAllCapturePresets(CaptureMode::MOVIE).at(3);
            tool->RemoveCapturePreset(mine);
        }

        running.reset();

        QCOMPARE(storedUserNames(), QStringList({"tool's"}));
    }

    void changesStoredElsewhereAreTakenOverWhileRunning()
    {
        auto running = open();
        QSignalSpy added(running.get(), &CapturePresetManager::PresetAdded);
        QSignalSpy changed(running.get(), &CapturePresetManager::Changed);

        open()->AddCapturePreset(userPreset(QStringLiteral("tool's")));

        QTRY_COMPARE_WITH_TIMEOUT(userNames(*running), QStringList({"tool's"}), 1000);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().first().value<std::shared_ptr<CapturePreset>>()->name,
                 QStringLiteral("tool's"));
        QCOMPARE(changed.size(), 1);
    }

    // A list another program stores while this manager runs, damaged: its
    // bytes are kept before this manager stores its own list over them.
    void damagedListStoredElsewhereIsKeptBeforeItIsStoredOver()
    {
        auto running = open();
        Tavrel::App::QSettingsManager other(path);
        const std::string key = "movie_capture_presets";
        std::vector<unsigned char> damaged = other.GetBytes(key, {});
        QVERIFY(damaged.size() > 8);
        damaged.resize(damaged.size() - 7);  // the last preset cut short
        other.SetBytes(key, damaged);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));
        running->AddCapturePreset(userPreset(QStringLiteral("mine")));

        bool kept = false;
        for (const std::string& stored : Tavrel::App::QSettingsManager(path).Keys()) {
            kept = kept || (stored.rfind(key + ".unreadable-", 0) == 0 &&
                            Tavrel::App::QSettingsManager(path).GetBytes(stored, {}) == damaged);
        }
        QVERIFY(kept);
    }
};

QTEST_GUILESS_MAIN(tst_PresetSharing)
#include "tst_PresetSharing.moc"
