// Reading the stored preset lists without a preset manager: the keys are the
// ones the manager writes, and a list reads as the manager reads it.

#include "presets/CapturePresetStorage.h"

#include "platform/Application.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

using LumoraTest::RecordingSettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;
using Tavrel::Lumora::CapturePresetStorage;
using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using Converter = Tavrel::App::ByteArrayConverter<PresetList>;
using Bytes = std::vector<unsigned char>;

namespace {

// Puts a fresh recording settings manager behind the application for each test and takes it away
// again afterwards. The tests fill it with converter bytes of their own or let a
// CapturePresetManager run over it, then look at what CapturePresetStorage makes of the same
// object. Read gets the settings as an argument while the manager finds the installed ones, so
// init has to install them before a manager is built. The presets made here carry their index in
// the name, so a check by name is also a check of position.
PresetList userPresets(int count)
{
    PresetList list;
    for (int i = 0; i < count; ++i) {
        auto preset = std::make_shared<CapturePreset>(QStringLiteral("user %1").arg(i));
        preset->settings.mode = CaptureMode::MOVIE;
        list.append(preset);
    }
    return list;
}

}  // namespace

class tst_CapturePresetStorage : public QObject
{
    Q_OBJECT

private:
    // Shared with the application while installed; the test keeps its own pointer to set values
    // and to see which keys were written.
    std::shared_ptr<RecordingSettingsManager> settings;

private slots:
    void init()
    {
        settings = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(settings));
    }

    void cleanup()
    {
        Tavrel::App::SetSettingsManager(nullptr);
        settings.reset();
    }

    void keys_areTheOnesTheManagerWrites()
    {
        {
            // The manager lives for this block alone, so what it writes while being built and
            // destroyed is recorded before the keys are read.
            CapturePresetManager manager;
        }
        QStringList written = settings->writtenKeys();
        // Keeps the first occurrence of each key, so the comparison also fixes the order in which
        // the keys are first written.
        written.removeDuplicates();
        QCOMPARE(
            written,
            (QStringList{QString::fromStdString(CapturePresetStorage::ListKey(CaptureMode::MOVIE)),
                         QString::fromStdString(CapturePresetStorage::ListKey(CaptureMode::IMAGE)),
                         QString::fromStdString(CapturePresetStorage::ScrollPositionKey()),
                         QString::fromStdString(CapturePresetStorage::ScrollPositionDigestKey())}));
        QVERIFY(CapturePresetStorage::ListKey(CaptureMode::INVALID).empty());
        for (const QString& key : written) {
            QVERIFY(CapturePresetStorage::IsPresetManagerKey(key.toStdString()));
        }
    }

    void isPresetManagerKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        QTest::newRow("movie list") << "movie_capture_presets" << true;
        // A copy's key is a list key with a suffix after it, so an exact comparison with the known
        // keys would miss it.
        QTest::newRow("kept copy") << "image_capture_presets.unreadable-20260101T000000Z-2" << true;
        QTest::newRow("scroll position") << "image_capture_presets_scroll_position" << true;
        QTest::newRow("scroll position digest")
            << "image_capture_presets_scroll_position_digest" << true;
        // Starting with a list key is not enough: "_x" is neither the suffix of a copy nor that of
        // a scroll position key.
        QTest::newRow("prefix only") << "movie_capture_presets_x" << false;
        QTest::newRow("store key") << "show_cursor" << false;
    }

    void isPresetManagerKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, known);
        QCOMPARE(CapturePresetStorage::IsPresetManagerKey(key.toStdString()), known);
    }

    void read_absentWholeDamagedAndForeignLists()
    {
        const std::string key = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
        // Nothing is stored yet. An absent list counts as read whole, so present is what tells it
        // from a damaged one, not the empty result.
        CapturePresetStorage::StoredList list =
            CapturePresetStorage::Read(*settings, CaptureMode::MOVIE);
        QVERIFY(!list.present);
        QVERIFY(list.readWhole);
        QCOMPARE(list.presets.size(), 0);

        const Bytes whole = Converter()(userPresets(4));
        settings->SetBytes(key, whole);
        list = CapturePresetStorage::Read(*settings, CaptureMode::MOVIE);
        QVERIFY(list.present);
        QVERIFY(list.readWhole);
        QCOMPARE(list.storedCount, 4);
        QCOMPARE(list.presets.size(), 4);
        QCOMPARE(list.presets.at(3)->name, QString("user 3"));

        // Three bytes off the end spoil just the last preset: the stored count still says 4 while
        // 3 presets are read.
        settings->SetBytes(key, Bytes(whole.begin(), whole.end() - 3));
        list = CapturePresetStorage::Read(*settings, CaptureMode::MOVIE);
        QVERIFY(list.present);
        QVERIFY(!list.readWhole);
        QCOMPARE(list.storedCount, 4);
        QCOMPARE(list.presets.size(), 3);

        // Also empties the record of writes. The check at the end then finds the one SetString
        // below, which shows that Read stores nothing itself, not even a copy of the damaged
        // value.
        settings->clear();
        settings->SetString(key, "notes");
        list = CapturePresetStorage::Read(*settings, CaptureMode::MOVIE);
        QVERIFY(list.present);
        QVERIFY(!list.readWhole);
        QCOMPARE(list.presets.size(), 0);
        QCOMPARE(settings->writtenKeys(), QStringList{QString::fromStdString(key)});
    }

    // What Read calls damaged is what the manager keeps a copy of, and it
    // reads the same presets.
    void read_agreesWithTheManager()
    {
        const std::string key = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
        const Bytes whole = Converter()(userPresets(5));
        settings->SetBytes(key, Bytes(whole.begin(), whole.end() - 3));
        // Read before a manager exists, because the manager may store its own list over the
        // damaged bytes.
        const CapturePresetStorage::StoredList list =
            CapturePresetStorage::Read(*settings, CaptureMode::MOVIE);

        // Has to be set up before the manager reads the list; the test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));
        {
            CapturePresetManager manager;
            QCOMPARE(manager.GetAllCapturePresets(CaptureMode::MOVIE).size(), list.presets.size());
        }
        bool copied = false;
        for (const QString& written : settings->writtenKeys()) {
            // A position of 0 means that the key starts with the list key and the infix; what
            // follows the infix is left open.
            copied = copied || (written.toStdString().find(
                                    key + CapturePresetStorage::UnreadableCopyInfix()) == 0);
        }
        QVERIFY(copied);
    }
};

QTEST_MAIN(tst_CapturePresetStorage)
#include "tst_CapturePresetStorage.moc"
