/*
 * Checks that the names CapturePresetManager gives its standard presets follow the installed
 * translator. The German catalogue is loaded once from TRANSLATIONS_DIR before the first test, and
 * init() then binds a new settings manager before each data row, so that presets one row might
 * store do not reach the next.
 */
#include "presets/CapturePresetManager.h"

#include "platform/Application.h"

#include "RecordingSettingsManager.h"

#include <QTranslator>
#include <QtTest>

using LumoraTest::RecordingSettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePresetManager;

/// The German .qm file built from translations/ gives the standard presets
/// German names.
class tst_PresetTranslations : public QObject
{
    Q_OBJECT

private:
    // A member because QCoreApplication keeps only a pointer to an installed translator; as a
    // local of initTestCase() it would be gone, and its texts with it, before the tests ran.
    QTranslator translator;

private slots:
    void initTestCase()
    {
        QVERIFY(translator.load(QStringLiteral("lumora-capture-settings_de"),
                                QStringLiteral(TRANSLATIONS_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }

    void init()
    {
        QVERIFY(Tavrel::App::SetSettingsManager(std::make_shared<RecordingSettingsManager>()));
    }

    void germanQm_namesTheStandardPresets_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("movie") << CaptureMode::MOVIE
                               << QStringList{"Letzte Aufnahme wiederholen", "Vollbildaufnahme",
                                              "Bereich aufnehmen"};
        QTest::newRow("image") << CaptureMode::IMAGE
                               << QStringList{"Letztes Bildschirmfoto wiederholen",
                                              "Vollbild-Bildschirmfoto", "Bereichs-Bildschirmfoto",
                                              "Webseiten-Bildschirmfoto"};
    }

    void germanQm_namesTheStandardPresets()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(QStringList, names);

        CapturePresetManager manager;

        QStringList actual;
        for (const auto& preset : manager.GetAllCapturePresets(mode)) {
            actual << preset->name;
        }
        // Order and number count too: a preset added, dropped or moved fails like a wrong name.
        QCOMPARE(actual, names);
    }
};

QTEST_GUILESS_MAIN(tst_PresetTranslations)
#include "tst_PresetTranslations.moc"
