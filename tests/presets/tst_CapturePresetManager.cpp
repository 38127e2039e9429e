/*
 * Tests the preset manager against settings managers held in memory: which keys it writes and
 * when, what it restores from whole, damaged or foreign data, and which signals a change gives.
 * Before each test function and data row, init() installs a fresh recording manager, which has to
 * happen before a preset manager is constructed. Tests prepare and inspect stored data past the
 * recording, so the log of written keys shows the preset manager's own writes. Variants of the
 * settings manager refuse writes or keep updates to be run again. Many tests go on after
 * destroying the preset manager, since destruction stores what has changed.
 */
#include "presets/CapturePresetManager.h"

#include "platform/Application.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"

#include "PrefixTranslator.h"
#include "RecordingSettingsManager.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <stdexcept>

using LumoraTest::RecordingSettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;
using Tavrel::Lumora::CaptureSettings;
using PresetPtr = std::shared_ptr<CapturePreset>;
using PresetList = QVector<PresetPtr>;
using Converter = Tavrel::App::ByteArrayConverter<PresetList>;
using Bytes = std::vector<unsigned char>;

namespace {

// The keys are spelled out here, so a manager that stores under other names fails these tests
// instead of silently losing the lists users already have.
const std::string movieKey = "movie_capture_presets";
const std::string imageKey = "image_capture_presets";
const std::string scrollPositionKey = "image_capture_presets_scroll_position";
const std::string scrollDigestKey = "image_capture_presets_scroll_position_digest";

// The order is that of the positions in a list: last, fullscreen, region and, for images, the
// scroll preset. User presets follow, so the first one stands at position 3 in a movie list and at
// 4 in an image list.
const QStringList movieNames{"Repeat last recording", "Fullscreen recording", "Record region"};
const QStringList imageNames{"Repeat last capture", "Fullscreen screenshot", "Region screenshot",
                             "Web-page screenshot"};

/// Counts the language changes that reach the application object after the
/// filters installed later than this one.
class LanguageChangeCounter : public QObject
{
public:
    // Qt asks the filter installed last first and stops at one that returns true. A count of one
    // therefore proves that the filters asked earlier let the event pass, and returning false here
    // passes it on in turn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

/// Refuses every byte write once armed, as a settings manager that cannot
/// keep a value does.
class FailingSettingsManager : public RecordingSettingsManager
{
public:
    // The attempt is noted before the throw, so a test can tell a refused write from one never
    // tried. The base class is not called on refusal, which leaves the stored value as it was.
    // Integers and strings are not refused: only byte values go through here.
    void SetBytes(const std::string& key, const Bytes& value) override
    {
        attempts.append(QString::fromStdString(key));
        if (failing) {
            throw std::runtime_error("storage unavailable");
        }
        RecordingSettingsManager::SetBytes(key, value);
    }
    bool failing = false;
    QStringList attempts;
};

/// Keeps every update it runs, as a manager that runs them again later
/// (when a batch of its own is saved) does.
class ReplayingSettingsManager : public RecordingSettingsManager
{
public:
    // Stores a copy of the update before running it, so the copy can outlive both the call and the
    // preset manager that made it.
    void UpdateStored(const Update& update) override
    {
        updates.push_back(update);
        RecordingSettingsManager::UpdateStored(update);
    }
    std::vector<Update> updates;
};

QStringList namesOf(const PresetList& list)
{
    QStringList names;
    for (const PresetPtr& preset : list) {
        names.append(preset->name);
    }
    return names;
}

// Gives a preset that differs from the standard ones by its name and by its single modifier. As it
// does not scroll, it cannot be mistaken for the scroll preset when it lands at position 3 of an
// image list.
PresetPtr userPreset(const QString& name, CaptureMode mode)
{
    auto preset = std::make_shared<CapturePreset>(name);
    preset->settings.mode = mode;
    preset->modifiers = CapturePreset::SELECT_FULLSCREEN;
    return preset;
}

// Gives the argument of the first emission, or null when there was none, so a missing signal shows
// as a failed comparison and not as a crash. The pointer refers to the emitted object itself,
// which lets callers compare identity.
PresetPtr argumentOf(const QSignalSpy& spy)
{
    return spy.isEmpty() ? PresetPtr() : spy.first().first().value<PresetPtr>();
}

enum Operation
{
    Mark,
    Add,
    Remove,
};

// Lets one test body serve rows for all three operations. An exception of the manager passes
// through, which failedStore_changesNothingAndTheCallRepeatedLaterStores relies on.
void apply(CapturePresetManager& manager, Operation operation,
           const std::shared_ptr<CapturePreset>& preset)
{
    switch (operation) {
        case Mark:
            manager.MarkCapturePresetAsLast(preset);
            break;
        case Add:
            manager.AddCapturePreset(preset);
            break;
        case Remove:
            manager.RemoveCapturePreset(preset);
            break;
    }
}

}  // namespace

// Makes the enum usable as a test data column. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(Operation)

class tst_CapturePresetManager : public QObject
{
    Q_OBJECT

private:
    // stored() and store() work on this object. A test that installs another settings manager and
    // still wants these helpers has to assign it here too, as renameCapturePreset does.
    std::shared_ptr<RecordingSettingsManager> settings;
    // Destroying a QTranslator also removes it from the application, which sends a language
    // change. So reset() is how the tests switch back to the untranslated names.
    std::unique_ptr<QTranslator> translator;

    // Straight to the memory, past the recording, so that the log shows only
    // what the manager did.
    PresetList stored(const std::string& key) const
    {
        // The qualified call goes round the virtual override. A key that is not stored gives no
        // bytes, which the converter reads as an empty list.
        return Converter()(settings->MemorySettingsManager::GetBytes(key, {}));
    }
    void store(const std::string& key, const PresetList& list)
    {
        settings->MemorySettingsManager::SetBytes(key, Converter()(list));
    }
    /// Stores a list of \a mode under \a key: the standard presets, then
    /// three user presets "one", "two", "three" of which the first is damaged
    /// (a value of a type no reader knows). Gives the stored bytes.
    QByteArray damagedList(const std::string& key, CaptureMode mode)
    {
        PresetList list;
        // Three standard presets for movies, four for images; the one at position 3 is named
        // "scroll", the id by which the manager can recognise it.
        for (int i = 0; i < (mode == CaptureMode::MOVIE ? 3 : 4); ++i) {
            list.append(std::make_shared<CapturePreset>(i == 3 ? "scroll" : "standard"));
            list.last()->settings.mode = mode;
        }
        // At this point the last entry is still a standard preset: the scroll preset in an image
        // list, which needs its modifier, or the third one in a movie list.
        list.last()->modifiers =
            mode == CaptureMode::IMAGE ? CapturePreset::SCROLL_REGION : CapturePreset::NONE;
        for (const char* name : {"one", "two", "three"}) {
            list.append(userPreset(name, mode));
        }
        QByteArray bytes = toQByteArray(Converter()(list));
        // The name "one" as a variant of type id 200.
        const QByteArray one = QByteArray::fromHex("0000000a0000000006006f006e0065");
        // The pattern reads: type id 0x0a, a null flag of 0, a length of 6 bytes and the three
        // UTF-16 units of "one". Searching for the whole of it avoids hitting the same letters
        // elsewhere.
        const int at = bytes.indexOf(one);
        // If the stream form changes, the pattern is no longer found. Stopping here keeps the
        // callers from testing an undamaged list and passing for the wrong reason.
        if (at < 0) {
            qFatal("the damage does not fit the list");
        }
        // Four bytes replace four, 0xc8 being 200, so the rest of the list keeps its offsets and
        // just the type of this one value is wrong.
        bytes.replace(at, 4, QByteArray::fromHex("000000c8"));
        settings->MemorySettingsManager::SetBytes(key, toBytes(bytes));
        return bytes;
    }
    static Bytes toBytes(const QByteArray& data)
    {
        return Tavrel::App::ByteArrayConverter<QByteArray>()(data);
    }
    static QByteArray toQByteArray(const Bytes& bytes)
    {
        return Tavrel::App::ByteArrayConverter<QByteArray>()(bytes);
    }
    // Installing sends the language change before it returns, so a living preset manager has
    // renamed its standard presets by the next line. The QVERIFY leaves only this helper on
    // failure; the calling test runs on, but is marked as failed.
    void installTranslator()
    {
        translator = std::make_unique<PrefixTranslator>();
        QVERIFY(QCoreApplication::installTranslator(translator.get()));
    }

private slots:
    // Runs before each test function and each data row, so no row sees lists stored by another.
    // The manager installed here replaces whatever the last test left, including the null one of
    // missingSettingsManager_throwsAtConstruction.
    void init()
    {
        settings = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(settings));
    }

    // Runs after each row, also when a check left the test early. Without it the "xx:" names would
    // leak into the tests that expect the untranslated ones.
    void cleanup() { translator.reset(); }

    // Installing null is accepted; the failure comes when a preset manager is constructed. Only
    // the start of the message is compared, as more text follows the line break.
    void missingSettingsManager_throwsAtConstruction()
    {
        QVERIFY(Tavrel::App::SetSettingsManager(nullptr));

        try {
            CapturePresetManager manager;
            QFAIL("constructed without a settings manager");
        } catch (const std::logic_error& e) {
            QVERIFY(
                QString::fromUtf8(e.what()).startsWith("NotNull can not initialized by null\n"));
        }
    }

    void firstStart_storesBuiltInListsThenNamesThem_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("name");
        // The whole flag set as one integer. The test converts both the stored and the live
        // modifiers with int() before it compares them with this column.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("systemAudio");

        const auto M = CaptureMode::MOVIE;
        const auto I = CaptureMode::IMAGE;
        // clang-format off
        //                                 mode pos stored name    translated name          mods valid  audio
        QTest::newRow("movie last")       << M << 0 << "last"       << movieNames[0] << 39 << false << true;
        QTest::newRow("movie fullscreen") << M << 1 << "fullscreen" << movieNames[1] << 48 << true  << true;
        QTest::newRow("movie region")     << M << 2 << "region"     << movieNames[2] << 36 << true  << true;
        QTest::newRow("image last")       << I << 0 << "last"       << imageNames[0] << 39 << false << false;
        QTest::newRow("image fullscreen") << I << 1 << "fullscreen" << imageNames[1] << 48 << true  << false;
        QTest::newRow("image region")     << I << 2 << "region"     << imageNames[2] << 36 << true  << false;
        QTest::newRow("image scroll")     << I << 3 << "scroll"     << imageNames[3] << 8  << true  << false;
        // clang-format on
    }

    void firstStart_storesBuiltInListsThenNamesThem()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(int, position);
        QFETCH(QString, storedName);
        QFETCH(QString, name);
        QFETCH(int, modifiers);
        QFETCH(bool, valid);
        QFETCH(bool, systemAudio);

        CapturePresetManager manager;

        // The order matters as well as the keys: each list is written before what describes it, so
        // the image list comes before its scroll position and digest.
        QCOMPARE(settings->writtenKeys(),
                 QStringList({"movie_capture_presets", "image_capture_presets",
                              "image_capture_presets_scroll_position",
                              "image_capture_presets_scroll_position_digest"}));
        // The default of -2 is no value the manager would be expected to store here, so a missing
        // entry cannot pass for position 3.
        QCOMPARE(settings->GetInt(scrollPositionKey, -2), 3);
        const PresetList storedList = stored(mode == CaptureMode::MOVIE ? movieKey : imageKey);
        const PresetList list = manager.GetAllCapturePresets(mode);
        QCOMPARE(storedList.size(), mode == CaptureMode::MOVIE ? 3 : 4);
        // Both sizes are checked before the lists are indexed with the row's position, since
        // QCOMPARE leaves the test when it fails.
        QCOMPARE(list.size(), storedList.size());

        // Stored before the names are applied: ids, not translations.
        QCOMPARE(storedList[position]->name, storedName);
        QCOMPARE(int(storedList[position]->modifiers), modifiers);
        QCOMPARE(storedList[position]->settings.mode, mode);

        const PresetPtr preset = list[position];
        QCOMPARE(preset->name, name);
        QCOMPARE(int(preset->modifiers), modifiers);
        QCOMPARE(preset->IsValid(), valid);
        // Default settings with just the mode set are what the fullscreen and scroll presets must
        // hold. The last and region presets are compared with each other instead.
        CaptureSettings expected;
        expected.mode = mode;
        if (position == 3) {
            QVERIFY(preset->settings == expected);
        } else {
            // The last preset starts as a copy of the region preset.
            QVERIFY(list[0]->settings == list[2]->settings);
            QVERIFY(list[1]->settings == expected);
        }
        QCOMPARE(preset->settings.audio.systemAudioEnabled, systemAudio);
    }

    void construction_appliesTheCurrentLanguage()
    {
        installTranslator();

        CapturePresetManager manager;

        // The stored names show what is translated before the first store: only the scroll id is,
        // the other three ids are stored as they are. The live names below are the translated
        // display names of the positions.
        QCOMPARE(namesOf(stored(imageKey)),
                 QStringList({"last", "fullscreen", "region", "xx:scroll"}));
        QCOMPARE(manager.GetLastCapturePreset(CaptureMode::MOVIE)->name,
                 QStringLiteral("xx:Repeat last recording"));
        QCOMPARE(namesOf(manager.GetAllCapturePresets(CaptureMode::IMAGE)).last(),
                 QStringLiteral("xx:Web-page screenshot"));
    }

    // INVALID belongs to neither list. The getters must answer with an empty list or a null
    // pointer and not fall back to the movie or image presets.
    void invalidMode_hasNoList()
    {
        CapturePresetManager manager;

        QVERIFY(manager.GetAllCapturePresets(CaptureMode::INVALID).isEmpty());
        QVERIFY(!manager.GetLastCapturePreset(CaptureMode::INVALID));
        QVERIFY(!manager.GetFullscreenCapturePreset(CaptureMode::INVALID));
        QVERIFY(!manager.GetRegionCapturePreset(CaptureMode::INVALID));
    }

    void destruction_storesBothListsMovieFirst()
    {
        auto manager = std::make_unique<CapturePresetManager>();
        const PresetPtr mine = userPreset("mine", CaptureMode::MOVIE);
        manager->AddCapturePreset(mine);
        // Changes the shared object directly, so the manager is not told and nothing is stored
        // yet. Destruction has to notice it by comparing the list's bytes with the stored ones.
        mine->name = "renamed behind the manager's back";
        // Empties the log of written keys only; the stored values stay, as the tests that restart
        // a manager after this call depend on.
        settings->clear();

        manager.reset();

        // The names stored at the first start were the ids; the IMAGE list's
        // digest follows its bytes.
        QCOMPARE(settings->writtenKeys(),
                 QStringList({"movie_capture_presets", "image_capture_presets",
                              "image_capture_presets_scroll_position_digest"}));
        QCOMPARE(namesOf(stored(movieKey)), movieNames + QStringList{mine->name});
        QCOMPARE(namesOf(stored(imageKey)), imageNames);
    }

    // A rename counts only when a user preset gets a different name: the same name and a standard
    // preset both give false. A refused store throws and must leave the old name in place.
    void renameCapturePreset_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("user preset") << 3 << QStringLiteral("renamed") << false << true;
        QTest::newRow("user preset, same name") << 3 << QStringLiteral("mine") << false << false;
        QTest::newRow("standard preset") << 1 << QStringLiteral("renamed") << false << false;
        QTest::newRow("store fails") << 3 << QStringLiteral("renamed") << true << false;
    }

    void renameCapturePreset()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(bool, failing);
        QFETCH(bool, renamed);
        const auto refusing = std::make_shared<FailingSettingsManager>();
        // Lets stored() at the end read from the manager that is actually installed, instead of
        // the one init() made.
        settings = refusing;
        QVERIFY(Tavrel::App::SetSettingsManager(refusing));
        CapturePresetManager manager;
        // Adding stores the whole movie list again, now with the display names. That is why the
        // stored name of the untouched standard preset can be compared with oldName below, and not
        // with its id.
        manager.AddCapturePreset(userPreset(QStringLiteral("mine"), CaptureMode::MOVIE));
        const PresetPtr preset = manager.GetAllCapturePresets(CaptureMode::MOVIE).at(position);
        // Taken by value before the call, since renaming changes the very object that preset
        // points to.
        const QString oldName = preset->name;
        QCOMPARE(manager.IsStandardCapturePreset(preset), position < 3);
        QSignalSpy changed(&manager, &CapturePresetManager::PresetChanged);
        // Refusal begins only now, so that the construction and the addition above could store
        // normally.
        refusing->failing = failing;

        if (failing) {
            QVERIFY_EXCEPTION_THROWN(manager.RenameCapturePreset(preset, name), std::runtime_error);
        } else {
            QCOMPARE(manager.RenameCapturePreset(preset, name), renamed);
        }

        QCOMPARE(preset->name, renamed ? name : oldName);
        QCOMPARE(changed.size(), renamed ? 1 : 0);
        // The manager is destroyed at the end of this function and then stores what differs, such
        // as the image names that replaced the ids. Lifting the refusal first lets that succeed.
        refusing->failing = false;
        QCOMPARE(namesOf(stored(movieKey)).at(position), renamed ? name : oldName);
    }

    void destruction_survivesARefusingSettingsManager()
    {
        const auto failing = std::make_shared<FailingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(failing));
        auto manager = std::make_unique<CapturePresetManager>();
        // Drops the attempts made at construction. Both lists still hold ids in the store but
        // display names in memory, so destruction has a reason to write each of them.
        failing->attempts.clear();
        failing->failing = true;

        manager.reset();

        // The image list must be tried although the movie list was refused, and no exception may
        // leave the destructor. The digest does not appear, because attempts records byte values
        // only.
        QCOMPARE(failing->attempts,
                 QStringList({"movie_capture_presets", "image_capture_presets"}));
    }

    // A list is stored only where its bytes differ from the stored ones: a
    // manager over lists as an earlier one left them (standard names
    // applied, user presets in both) writes nothing at shutdown, also after
    // marking as last a preset whose settings the last one already holds.
    void destruction_withUnchangedLists_writesNothing_data()
    {
        QTest::addColumn<bool>("markLastAgain");
        QTest::newRow("destroyed as restored") << false;
        QTest::newRow("last marked again with the same settings") << true;
    }

    void destruction_withUnchangedLists_writesNothing()
    {
        QFETCH(bool, markLastAgain);
        {
            // The inner block ends this manager's life, and that stores both lists with their
            // display names. Had only the built-in lists with their ids been stored, the second
            // manager would rightly write at its end.
            CapturePresetManager first;
            first.AddCapturePreset(userPreset("movie user", CaptureMode::MOVIE));
            first.AddCapturePreset(userPreset("image user", CaptureMode::IMAGE));
            first.MarkCapturePresetAsLast(first.GetRegionCapturePreset(CaptureMode::MOVIE));
        }
        const auto storedMovie = settings->MemorySettingsManager::GetBytes(movieKey, {});
        auto manager = std::make_unique<CapturePresetManager>();
        settings->clear();
        if (markLastAgain) {
            // The last preset has held the region preset's settings and modifiers since the first
            // manager marked it. Copying them again gives the same bytes, so neither this call nor
            // the destruction may write.
            manager->MarkCapturePresetAsLast(manager->GetRegionCapturePreset(CaptureMode::MOVIE));
        }

        manager.reset();

        QVERIFY2(settings->writtenKeys().isEmpty(),
                 qPrintable(settings->writtenKeys().join(QStringLiteral(", "))));
        QVERIFY(settings->MemorySettingsManager::GetBytes(movieKey, {}) == storedMovie);
    }

    // Restoring must not write, keep user presets behind the standard ones in both lists and bring
    // back what was marked as last. All checks run against the second manager, whose lists come
    // from the stored bytes.
    void restart_restoresBothListsWithUserPresets()
    {
        auto first = std::make_unique<CapturePresetManager>();
        first->AddCapturePreset(userPreset("movie user", CaptureMode::MOVIE));
        first->AddCapturePreset(userPreset("image user", CaptureMode::IMAGE));
        first->MarkCapturePresetAsLast(first->GetFullscreenCapturePreset(CaptureMode::MOVIE));
        first.reset();
        settings->clear();

        CapturePresetManager manager;

        QVERIFY(settings->writtenKeys().isEmpty());
        QCOMPARE(namesOf(manager.GetAllCapturePresets(CaptureMode::MOVIE)),
                 movieNames + QStringList{"movie user"});
        QCOMPARE(namesOf(manager.GetAllCapturePresets(CaptureMode::IMAGE)),
                 imageNames + QStringList{"image user"});
        const PresetPtr last = manager.GetLastCapturePreset(CaptureMode::MOVIE);
        // The marked fullscreen preset had no MANUAL flag at the last preset's expense: marking
        // adds it to the copied modifiers.
        QCOMPARE(last->modifiers, CapturePreset::SELECT_FULLSCREEN |
                                      CapturePreset::REPLACE_EFFECTS | CapturePreset::MANUAL);
        // The built-in last preset is not valid, as the "last" rows of the first start show.
        // Having been marked once makes it valid, and that has to survive the restart.
        QVERIFY(last->IsValid());
        QCOMPARE(manager.GetRegionCapturePreset(CaptureMode::IMAGE),
                 manager.GetAllCapturePresets(CaptureMode::IMAGE)[2]);
    }

    void restoreSinglePreset_servesAllThreeGetters_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<QString>("name");

        QTest::newRow("movie") << CaptureMode::MOVIE << movieNames[2];
        QTest::newRow("image") << CaptureMode::IMAGE << imageNames[2];
    }

    // With a single stored preset, the positions for last, fullscreen and region all have to fall
    // on it instead of reaching past the end of the list. The preset ends up with the region name,
    // the third of the standard names.
    void restoreSinglePreset_servesAllThreeGetters()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(QString, name);
        store(movieKey, {userPreset("solo", CaptureMode::MOVIE)});
        store(imageKey, {userPreset("solo", CaptureMode::IMAGE)});

        CapturePresetManager manager;

        const PresetList list = manager.GetAllCapturePresets(mode);
        QCOMPARE(list.size(), 1);
        QCOMPARE(manager.GetLastCapturePreset(mode), list[0]);
        QCOMPARE(manager.GetFullscreenCapturePreset(mode), list[0]);
        QCOMPARE(manager.GetRegionCapturePreset(mode), list[0]);
        QCOMPARE(list[0]->name, name);
    }

    // The two lists are restored independently. The one found in the settings keeps its bytes,
    // while the missing one is built and stored at once, together with the scroll position and
    // digest if it is the image list.
    void restoreOneStoredList_keepsItAndStoresTheOtherBuiltIn_data()
    {
        QTest::addColumn<CaptureMode>("storedMode");
        QTest::addColumn<CaptureMode>("otherMode");

        QTest::newRow("only movie stored") << CaptureMode::MOVIE << CaptureMode::IMAGE;
        QTest::newRow("only image stored") << CaptureMode::IMAGE << CaptureMode::MOVIE;
    }

    void restoreOneStoredList_keepsItAndStoresTheOtherBuiltIn()
    {
        QFETCH(CaptureMode, storedMode);
        QFETCH(CaptureMode, otherMode);
        const std::string storedKey = storedMode == CaptureMode::MOVIE ? movieKey : imageKey;
        const std::string otherKey = otherMode == CaptureMode::MOVIE ? movieKey : imageKey;
        const QStringList otherNames = otherMode == CaptureMode::MOVIE ? movieNames : imageNames;
        PresetList list;
        // The first three take the standard positions and so get standard names in memory,
        // whatever they were stored as. Only the fourth counts as the user's, also in the image
        // list, where the scroll preset would stand.
        for (const char* name : {"a", "b", "c", "mine"}) {
            list.append(userPreset(name, storedMode));
        }
        store(storedKey, list);
        const auto storedBytes = settings->MemorySettingsManager::GetBytes(storedKey, {});

        CapturePresetManager manager;

        QCOMPARE(namesOf(manager.GetAllCapturePresets(storedMode)).mid(3), QStringList{"mine"});
        QCOMPARE(namesOf(manager.GetAllCapturePresets(otherMode)), otherNames);
        QStringList written{QString::fromStdString(otherKey)};
        if (otherMode == CaptureMode::IMAGE) {
            written.append(QString::fromStdString(scrollPositionKey));
            written.append(QString::fromStdString(scrollDigestKey));
        }
        QCOMPARE(settings->writtenKeys(), written);
        QCOMPARE(stored(otherKey).size(), otherNames.size());
        // The names in memory already differ from "a", "b" and "c" here, yet construction must
        // leave the stored bytes alone. Writing them is left to a later change or to destruction.
        QVERIFY(settings->MemorySettingsManager::GetBytes(storedKey, {}) == storedBytes);
    }

    void restoreDamagedList_keepsTheReadablePresets_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("storedAtOnce");

        PresetList list;
        for (const char* name : {"a", "b", "c", "mine"}) {
            list.append(userPreset(name, CaptureMode::MOVIE));
        }
        const QByteArray whole = Tavrel::App::ByteArrayConverter<QByteArray>()(Converter()(list));
        QByteArray hugeCount = whole;
        // The first four bytes are the count; they now claim 2147483647 presets while the four
        // real ones follow unchanged.
        hugeCount.replace(0, 4, QByteArray("\x7f\xff\xff\xff", 4));

        // Cutting three bytes off damages only the user preset at the end. As the standard presets
        // were read, nothing is written at construction.
        QTest::newRow("last preset cut short") << whole.chopped(3) << movieNames << false;
        QTest::newRow("count 0x7fffffff") << hugeCount << movieNames + QStringList{"mine"} << false;
        // Twenty bytes hold the count and the beginning of the first preset, too little for any
        // preset. The built-in list takes over, and since nothing usable is stored, it is written
        // at once.
        QTest::newRow("nothing readable") << whole.left(20) << movieNames << true;
    }

    void restoreDamagedList_keepsTheReadablePresets()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, names);
        QFETCH(bool, storedAtOnce);
        settings->MemorySettingsManager::SetBytes(
            movieKey, Tavrel::App::ByteArrayConverter<QByteArray>()(data));
        // Nothing is stored for images yet, so this gives a list of one preset. With it in place
        // the image list is restored as well and not built anew.
        store(imageKey, stored(imageKey) + PresetList{userPreset("x", CaptureMode::IMAGE)});

        CapturePresetManager manager;

        QCOMPARE(namesOf(manager.GetAllCapturePresets(CaptureMode::MOVIE)), names);
        QCOMPARE(settings->writtenKeys().contains("movie_capture_presets"), storedAtOnce);
    }

    // Positions are fixed, so a list that lost its scroll preset (or never had
    // one) gets user presets where the scroll preset would stand.
    void listWithoutScrollPreset_neverGivesAUserPresetTheWebPageName_data()
    {
        QTest::addColumn<bool>("storeThreePresets");
        QTest::addColumn<int>("modifiers");  // of the user's preset that lands at position 3

        const int scrolling = CapturePreset::SCROLL_REGION;
        const int fullscreen = CapturePreset::SELECT_FULLSCREEN;
        QTest::newRow("stored list of three") << true << fullscreen;
        QTest::newRow("stored list of three, user's scrolling preset") << true << scrolling;
        QTest::newRow("scroll preset removed") << false << fullscreen;
        QTest::newRow("scroll preset removed, user's scrolling preset") << false << scrolling;
    }

    void listWithoutScrollPreset_neverGivesAUserPresetTheWebPageName()
    {
        QFETCH(bool, storeThreePresets);
        QFETCH(int, modifiers);
        if (storeThreePresets) {
            store(imageKey,
                  {userPreset("a", CaptureMode::IMAGE), userPreset("b", CaptureMode::IMAGE),
                   userPreset("c", CaptureMode::IMAGE)});
        }
        auto manager = std::make_unique<CapturePresetManager>();
        if (!storeThreePresets) {
            const PresetPtr scroll = manager->GetAllCapturePresets(CaptureMode::IMAGE)[3];
            // Unlike the other three standard presets, the scroll preset can be removed. What is
            // added next then moves up to position 3.
            manager->RemoveCapturePreset(scroll);
            QCOMPARE(manager->GetAllCapturePresets(CaptureMode::IMAGE).size(), 3);
        }
        const PresetPtr mine = userPreset("mine", CaptureMode::IMAGE);
        // The scrolling rows give the user's preset the same modifier as the standard scroll
        // preset, so neither position nor modifier may be enough to take it for that one.
        mine->modifiers = CapturePreset::Modifiers(modifiers);
        manager->AddCapturePreset(mine);

        // The language change makes the living manager name its standard presets again, which is
        // one moment at which "mine" could be overwritten. The restart below is the other.
        installTranslator();
        QCOMPARE(manager->GetAllCapturePresets(CaptureMode::IMAGE)[3]->name,
                 QStringLiteral("mine"));
        manager.reset();
        manager = std::make_unique<CapturePresetManager>();
        QCOMPARE(manager->GetAllCapturePresets(CaptureMode::IMAGE)[3]->name,
                 QStringLiteral("mine"));
    }

    // The standard scroll preset is stored under its id at the first start,
    // and later under its name in the language of the time.
    void restoredScrollPreset_isKnownByTheNamesItIsStoredUnder_data()
    {
        QTest::addColumn<QString>("storedName");

        QTest::newRow("id") << "scroll";
        QTest::newRow("translated id") << "xx:scroll";
        QTest::newRow("untranslated name") << "Web-page screenshot";
        QTest::newRow("name in the current language") << "xx:Web-page screenshot";
    }

    void restoredScrollPreset_isKnownByTheNamesItIsStoredUnder()
    {
        QFETCH(QString, storedName);
        // Only the list is stored, with neither position nor digest, so the preset has to be
        // recognised from what it holds.
        const PresetPtr scroll = std::make_shared<CapturePreset>(storedName);
        scroll->settings.mode = CaptureMode::IMAGE;
        scroll->modifiers = CapturePreset::SCROLL_REGION;
        store(imageKey, {userPreset("a", CaptureMode::IMAGE), userPreset("b", CaptureMode::IMAGE),
                         userPreset("c", CaptureMode::IMAGE), scroll});
        // Installed before the manager exists, so the names are in the "xx:" language from the
        // start, whichever of the four forms was stored.
        installTranslator();

        CapturePresetManager manager;

        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE)[3]->name,
                 QStringLiteral("xx:Web-page screenshot"));
    }

    // Where the list holds the scroll preset is stored beside it, so the
    // preset is known whatever language its name was stored in and whatever
    // the application made of its settings; a list stored without that (by
    // an earlier version) is known by the preset being the standard one as
    // built, apart from its name.
    void restoredScrollPreset_isKnownWhateverLanguageItWasStoredIn_data()
    {
        QTest::addColumn<bool>("storedByManager");
        QTest::addColumn<bool>("settingsChanged");

        QTest::newRow("stored by the manager") << true << false;
        QTest::newRow("stored by the manager, settings changed") << true << true;
        QTest::newRow("stored without its position") << false << false;
    }

    void restoredScrollPreset_isKnownWhateverLanguageItWasStoredIn()
    {
        QFETCH(bool, storedByManager);
        QFETCH(bool, settingsChanged);
        if (storedByManager) {
            installTranslator();
            CapturePresetManager first;
            const PresetPtr scroll = first.GetAllCapturePresets(CaptureMode::IMAGE)[3];
            QCOMPARE(scroll->name, QStringLiteral("xx:Web-page screenshot"));
            if (settingsChanged) {
                scroll->settings.effects.showCursor = false;
            }
            first.AddCapturePreset(userPreset("mine", CaptureMode::IMAGE));
            translator.reset();
        } else {
            // This name is neither the id nor a name the translator gives. The preset is
            // recognised because it is otherwise built like the standard one: image mode, the
            // scroll modifier and default settings.
            const PresetPtr scroll = std::make_shared<CapturePreset>("Webseiten-Screenshot");
            scroll->settings.mode = CaptureMode::IMAGE;
            scroll->modifiers = CapturePreset::SCROLL_REGION;
            store(imageKey,
                  {userPreset("a", CaptureMode::IMAGE), userPreset("b", CaptureMode::IMAGE),
                   userPreset("c", CaptureMode::IMAGE), scroll,
                   userPreset("mine", CaptureMode::IMAGE)});
        }

        CapturePresetManager manager;

        const PresetList list = manager.GetAllCapturePresets(CaptureMode::IMAGE);
        // Position 3 must carry the current display name while the preset behind it keeps its own,
        // so the naming reached the scroll preset and went no further.
        QCOMPARE(list[3]->name, imageNames[3]);
        QCOMPARE(list[4]->name, QStringLiteral("mine"));
    }

    // The stored position is trusted where its digest ties it to the list,
    // and in a file written before digests were stored; not where the list
    // was stored since by a writer that keeps no position, which leaves the
    // digest stale: a scrolling preset of the user's there keeps its name.
    void restoredScrollPosition_isTrustedOnlyForTheListItDescribes_data()
    {
        QTest::addColumn<int>("position");    // -2: none stored
        QTest::addColumn<QString>("digest");  // of which list, if any
        QTest::addColumn<bool>("webPage");

        QTest::newRow("tied by its digest") << 3 << "this list" << true;
        QTest::newRow("written before digests") << 3 << "none" << true;
        QTest::newRow("list stored since without it") << 3 << "another list" << false;
        QTest::newRow("neither position nor digest") << -2 << "none" << false;
    }

    void restoredScrollPosition_isTrustedOnlyForTheListItDescribes()
    {
        QFETCH(int, position);
        QFETCH(QString, digest);
        QFETCH(bool, webPage);
        // Neither named nor built like the standard preset.
        const PresetPtr scrolling = userPreset("Webseiten-Screenshot", CaptureMode::IMAGE);
        scrolling->modifiers = CapturePreset::SCROLL_REGION;
        scrolling->settings.effects.showCursor = false;
        const PresetList list{userPreset("a", CaptureMode::IMAGE),
                              userPreset("b", CaptureMode::IMAGE),
                              userPreset("c", CaptureMode::IMAGE), scrolling};
        store(imageKey, list);
        // -2 marks a row without a stored position. The key is then left out altogether, because a
        // stored -2 would be a different case.
        if (position != -2) {
            settings->MemorySettingsManager::SetInt(scrollPositionKey, position);
        }
        if (digest != "none") {
            // The digest of "another list" is taken over the first three presets. The stored list
            // has four, so the two digests differ and position 3 may not be used.
            const PresetList described = digest == "this list" ? list : list.mid(0, 3);
            // The digest is computed over converted bytes, the same form that store() wrote. Any
            // other form of the list would not match, not even for "this list".
            settings->MemorySettingsManager::SetString(
                scrollDigestKey,
                Tavrel::Lumora::CapturePresetStorage::ListDigest(Converter()(described)));
        }

        CapturePresetManager manager;

        // Without a trusted position the preset keeps its stored name: its changed cursor setting
        // also rules out recognising it as the standard preset.
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE)[3]->name,
                 webPage ? imageNames[3] : QStringLiteral("Webseiten-Screenshot"));
    }

    // A damaged user preset costs only itself: the presets after it stay.
    void restoreDamagedFirstUserPreset_keepsTheUserPresetsAfterIt_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::newRow("movie") << CaptureMode::MOVIE;
        QTest::newRow("image") << CaptureMode::IMAGE;
    }

    void restoreDamagedFirstUserPreset_keepsTheUserPresetsAfterIt()
    {
        QFETCH(CaptureMode, mode);
        const std::string key = mode == CaptureMode::MOVIE ? movieKey : imageKey;
        const QStringList standardNames = mode == CaptureMode::MOVIE ? movieNames : imageNames;
        damagedList(key, mode);

        CapturePresetManager manager;

        // "one" is missing, and the other two move up by one position. The standard presets in
        // front are whole, so they keep their positions and names.
        const QStringList expected = standardNames + QStringList{"two", "three"};
        QCOMPARE(namesOf(manager.GetAllCapturePresets(mode)), expected);
    }

    // Before a list that could not be read whole is stored over, its
    // stored bytes are kept under a key of their own, once, and never over
    // an earlier copy.
    void restoreDamagedList_keepsTheOriginalBytesBeforeStoringOverThem()
    {
        const QByteArray original = damagedList(movieKey, CaptureMode::MOVIE);
        // Earlier copies under every name this second and the next can give.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Bytes earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        QStringList taken;
        // Occupies the names for this second and the two after it. Should the clock move on before
        // the copy is made, the copy still meets a taken name and has to get the suffix "-2".
        for (int second = 0; second < 3; ++second) {
            const QString stamp =
                now.addSecs(second).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            taken.append(QStringLiteral("movie_capture_presets.unreadable-") + stamp);
            settings->MemorySettingsManager::SetBytes(taken.last().toStdString(), earlier);
        }
        auto manager = std::make_unique<CapturePresetManager>();
        // Nothing stored over it yet, so nothing kept yet.
        QVERIFY(settings->writtenKeys().filter(QStringLiteral("movie")).isEmpty());

        // The message has to be announced before the call that gives it, and the test fails if it
        // does not come. The pattern also demands a name ending in "-2", the first free one beside
        // a taken stamp.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("\"movie_capture_presets\" could not be read "
                                                "whole.*\"movie_capture_presets\\.unreadable-"
                                                "\\d{8}T\\d{6}Z-2\""));
        // This is the first store over the damaged list, so it has to save the original bytes
        // before it writes. The destruction that follows must not make a second copy.
        manager->AddCapturePreset(userPreset("four", CaptureMode::MOVIE));
        manager.reset();

        QStringList copies;
        for (const QString& written : settings->writtenKeys()) {
            // A key may be logged more than once, so repeated entries are skipped. What is counted
            // are different copies, not writes.
            if (written.startsWith(QLatin1String("movie_capture_presets.")) &&
                !copies.contains(written)) {
                copies.append(written);
            }
        }
        QCOMPARE(copies.size(), 1);
        // Without the two characters "-2" the name must be one of those taken above, which shows
        // that the suffix was added to a stamp already in use.
        QVERIFY2(taken.contains(copies.first().chopped(2)), qPrintable(copies.first()));
        QVERIFY(copies.first().endsWith(QLatin1String("-2")));
        // The copy holds the bytes exactly as they were found, including the damaged preset that
        // the restored list leaves out.
        QCOMPARE(settings->GetBytes(copies.first().toStdString(), {}), toBytes(original));
        for (const QString& key : taken) {
            QCOMPARE(settings->GetBytes(key.toStdString(), {}), earlier);
        }
        const QStringList expected = movieNames + QStringList{"two", "three", "four"};
        QCOMPARE(namesOf(stored(movieKey)), expected);
    }

    // A hand edit or another program left a value of another type under the
    // list's key: it reads as no list, and is kept before the built-in list
    // is stored over it.
    void restoreValueOfAnotherType_keepsItBeforeStoringOverIt()
    {
        settings->MemorySettingsManager::SetString(movieKey, "my notes");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));
        // No list can be read from a string, so the built-in list is stored already at
        // construction, and the copy has to be made then too.
        CapturePresetManager manager;

        const QStringList copies =
            settings->writtenKeys().filter(QStringLiteral("movie_capture_presets.unreadable-"));
        QCOMPARE(copies.size(), 1);
        // Read back as a string: the copy keeps the value in its own type instead of turning it
        // into bytes.
        QCOMPARE(settings->GetString(copies.first().toStdString(), ""), std::string("my notes"));
        QCOMPARE(stored(movieKey).size(), manager.GetAllCapturePresets(CaptureMode::MOVIE).size());
    }

    // A list that reads back whole is stored over without a copy. (Only the
    // addition writes: at destruction both lists are as stored.)
    void restoreWholeList_keepsNoCopy()
    {
        // The temporary lives until the end of the statement, so its destruction also stores the
        // image list with its display names. The second temporary below then finds both lists as
        // it would write them.
        CapturePresetManager().AddCapturePreset(userPreset("mine", CaptureMode::MOVIE));
        settings->clear();

        CapturePresetManager().AddCapturePreset(userPreset("more", CaptureMode::MOVIE));

        QCOMPARE(settings->writtenKeys(), QStringList({"movie_capture_presets"}));
    }

    // A standard preset's name follows the language of whoever stores the
    // list: a list that reads back whole with another name there (another
    // language, or a changed byte) is stored under the current names without
    // a copy, its other bytes as they were. The same name on a user preset is
    // the user's and stays, and nothing is stored.
    void restoreStandardNameNotTheCurrentOne_isStoredRenamedWithoutACopy_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("storedName");

        // In UTF-16, "i" is 0x0069 and the character used here is 0x0269, so the two names differ
        // in one byte. Such a list still reads whole, and nothing but the standard name tells of
        // the change.
        const QString changedByte = QStringLiteral("Reg\u0269on screenshot");
        QTest::newRow("image region, a changed character")
            << CaptureMode::IMAGE << 2 << changedByte;
        QTest::newRow("image region, another language")
            << CaptureMode::IMAGE << 2 << QStringLiteral("Bereich aufnehmen");
        QTest::newRow("movie last, by its id") << CaptureMode::MOVIE << 0 << QStringLiteral("last");
        QTest::newRow("user preset of that name") << CaptureMode::IMAGE << 4 << changedByte;
    }

    void restoreStandardNameNotTheCurrentOne_isStoredRenamedWithoutACopy()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(int, position);
        QFETCH(QString, storedName);
        const std::string key = mode == CaptureMode::MOVIE ? movieKey : imageKey;
        const QStringList standardNames = mode == CaptureMode::MOVIE ? movieNames : imageNames;
        CapturePresetManager().AddCapturePreset(userPreset("mine", mode));
        // What a manager last stored, current names included. It is the state the renamed list has
        // to return to.
        const PresetList current = stored(key);
        PresetList list;
        for (const PresetPtr& preset : current) {
            // Copies the presets and not just the pointers. Otherwise the change of name below
            // would alter current too, and the comparison at the end would prove nothing.
            list.append(std::make_shared<CapturePreset>(*preset));
        }
        list[position]->name = storedName;
        store(key, list);
        const Bytes storedBytes = settings->MemorySettingsManager::GetBytes(key, {});
        settings->clear();

        // Restores the list and destroys the manager in one statement; a list whose bytes differ
        // is stored by the destruction at the latest.
        CapturePresetManager().GetAllCapturePresets(mode);

        QVERIFY2(settings->writtenKeys().filter(QStringLiteral(".unreadable-")).isEmpty(),
                 qPrintable(settings->writtenKeys().join(QStringLiteral(", "))));
        const Bytes now = settings->MemorySettingsManager::GetBytes(key, {});
        // At a standard position the current name must come back with all other bytes unchanged.
        // Position 4 of the image list holds the user's preset, where the same odd name stays and
        // nothing is written.
        if (position < standardNames.size()) {
            QVERIFY(now == Converter()(current));
        } else {
            QVERIFY(!settings->writtenKeys().contains(QString::fromStdString(key)));
            QVERIFY(now == storedBytes);
            QCOMPARE(namesOf(stored(key)), standardNames + QStringList{storedName});
        }
    }

    // A settings manager that cannot write (a read-only settings file) does
    // not keep the application from starting: the lists stay in memory and
    // the refusal is reported once per list. Explicit changes still throw,
    // and destruction never does.
    void refusingSettingsManager_atConstruction_listsStayInMemory_data()
    {
        QTest::addColumn<bool>("damagedStored");
        QTest::newRow("first start") << false;
        QTest::newRow("nothing readable stored") << true;
    }

    void refusingSettingsManager_atConstruction_listsStayInMemory()
    {
        QFETCH(bool, damagedStored);
        const auto failing = std::make_shared<FailingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(failing));
        // A count of two followed by five bytes, which is too little for a preset, so the stored
        // value gives nothing readable.
        const Bytes damaged = toBytes(QByteArray::fromHex("00000002000000ff00"));
        if (damagedStored) {
            failing->MemorySettingsManager::SetBytes(movieKey, damaged);
        }
        // Set before the manager is constructed, so even its first store of the built-in lists is
        // refused.
        failing->failing = true;

        for (const char* key : {"movie_capture_presets", "image_capture_presets"}) {
            // One warning is expected for each list, and it has to carry the text of the
            // exception. Since ignoreMessage swallows one message per call, a repeated warning
            // would show up in the output.
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("\"%1\" could not be stored.*storage unavailable")
                                       .arg(QLatin1String(key))));
        }
        auto manager = std::make_unique<CapturePresetManager>();

        QCOMPARE(namesOf(manager->GetAllCapturePresets(CaptureMode::MOVIE)), movieNames);
        QCOMPARE(namesOf(manager->GetAllCapturePresets(CaptureMode::IMAGE)), imageNames);
        // A change the user asked for must not be lost silently, so here the exception reaches the
        // caller, unlike during construction.
        QVERIFY_EXCEPTION_THROWN(manager->AddCapturePreset(userPreset("mine", CaptureMode::MOVIE)),
                                 std::runtime_error);
        QVERIFY_EXCEPTION_THROWN(
            manager->MarkCapturePresetAsLast(manager->GetRegionCapturePreset(CaptureMode::IMAGE)),
            std::runtime_error);
        // The lists in memory were never stored, so destruction tries each once more and can only
        // report the refusal.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("movie_capture_presets.*shutdown"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("image_capture_presets.*shutdown"));
        manager.reset();
        // The unreadable original was never stored over.
        QCOMPARE(failing->MemorySettingsManager::GetBytes(movieKey, {}),
                 damagedStored ? damaged : Bytes());
    }

    // A store the settings manager refuses leaves the list, the stored
    // bytes and the signals as they were, and the same call once the fault
    // has cleared stores it.
    void failedStore_changesNothingAndTheCallRepeatedLaterStores_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<int>("position");  // of the preset operated on; -1: a new user preset

        QTest::newRow("add movie preset") << Add << CaptureMode::MOVIE << -1;
        QTest::newRow("add image preset") << Add << CaptureMode::IMAGE << -1;
        QTest::newRow("remove movie user preset") << Remove << CaptureMode::MOVIE << 3;
        QTest::newRow("remove image scroll preset") << Remove << CaptureMode::IMAGE << 3;
        QTest::newRow("mark movie fullscreen") << Mark << CaptureMode::MOVIE << 1;
        QTest::newRow("mark image user preset") << Mark << CaptureMode::IMAGE << 4;
    }

    void failedStore_changesNothingAndTheCallRepeatedLaterStores()
    {
        QFETCH(Operation, operation);
        QFETCH(CaptureMode, mode);
        QFETCH(int, position);
        const auto failing = std::make_shared<FailingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(failing));
        CapturePresetManager manager;
        // Puts a user preset behind the standard ones: at position 3 for movies and 4 for images,
        // the positions that some rows operate on.
        manager.AddCapturePreset(userPreset("user", mode));
        const PresetPtr preset =
            position < 0 ? userPreset("new", mode) : manager.GetAllCapturePresets(mode)[position];
        const std::string key = mode == CaptureMode::MOVIE ? movieKey : imageKey;
        const PresetList before = manager.GetAllCapturePresets(mode);
        // before shares its presets with the manager, so comparing pointers would not reveal an
        // edit inside one. The bytes hold the contents as they were before the call.
        const Bytes contentsBefore = Converter()(before);
        const Bytes storedBefore = failing->MemorySettingsManager::GetBytes(key, {});
        // The failing manager refuses only byte values, so the position could still be written.
        // Comparing it later shows that it was not changed without the list it describes.
        const int positionBefore = failing->MemorySettingsManager::GetInt(scrollPositionKey, -2);
        QSignalSpy changed(&manager, &CapturePresetManager::Changed);
        failing->failing = true;

        QVERIFY_EXCEPTION_THROWN(apply(manager, operation, preset), std::runtime_error);

        QCOMPARE(manager.GetAllCapturePresets(mode), before);
        // Converts the same objects again: a mark that copied the settings first and failed to
        // store them afterwards would differ here.
        QVERIFY(Converter()(before) == contentsBefore);
        QVERIFY(failing->MemorySettingsManager::GetBytes(key, {}) == storedBefore);
        QCOMPARE(failing->MemorySettingsManager::GetInt(scrollPositionKey, -2), positionBefore);
        QCOMPARE(changed.count(), 0);

        failing->failing = false;
        // The same call with the same object must now work. If the failed add had left the preset
        // in the list, for example, this one would count as a repetition and store nothing.
        apply(manager, operation, preset);

        QCOMPARE(changed.count(), 1);
        const PresetList after = manager.GetAllCapturePresets(mode);
        QVERIFY(failing->MemorySettingsManager::GetBytes(key, {}) == Converter()(after));
        switch (operation) {
            case Add:
                QCOMPARE(after, before + PresetList{preset});
                break;
            case Remove:
                QVERIFY(!after.contains(preset));
                QCOMPARE(after.size(), before.size() - 1);
                break;
            case Mark:
                // Marking changes the contents of the last preset and replaces no object, so the
                // pointers stay the same while its settings and modifiers follow the marked
                // preset.
                QCOMPARE(after, before);
                QVERIFY(after[0]->settings == preset->settings);
                QCOMPARE(after[0]->modifiers, preset->modifiers | CapturePreset::MANUAL);
                break;
        }
    }

    // An update holds what it needs by value: run again after the preset
    // manager is gone, on a list another writer stored meanwhile, it stores
    // its operation merged with that list.
    void update_runAgainAfterTheManagerIsGone_mergesWithWhatIsStoredThen()
    {
        const auto replaying = std::make_shared<ReplayingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(replaying));
        auto manager = std::make_unique<CapturePresetManager>();
        manager->AddCapturePreset(userPreset("mine", CaptureMode::MOVIE));
        // A copy, taken before the manager is destroyed: its destruction may run further updates,
        // which would change what back() gives and could move the stored ones.
        const auto add = replaying->updates.back();
        manager.reset();
        PresetList meanwhile =
            Converter()(replaying->MemorySettingsManager::GetBytes(movieKey, {}));
        // Puts another writer's preset in the place of "mine", so the stored list no longer knows
        // the added preset when the update runs again.
        meanwhile.replace(3, userPreset("theirs", CaptureMode::MOVIE));
        replaying->MemorySettingsManager::SetBytes(movieKey, Converter()(meanwhile));

        // The base version runs the update without keeping or recording it once more.
        replaying->MemorySettingsManager::UpdateStored(add);

        const PresetList list =
            Converter()(replaying->MemorySettingsManager::GetBytes(movieKey, {}));
        // The update adds "mine" to the list as it is stored now. Had it held the whole old list,
        // "theirs" would be gone.
        QCOMPARE(namesOf(list), movieNames + QStringList({"theirs", "mine"}));
    }

    // Copies of values that could not be read whole are kept at most ten
    // per list key, the oldest dropped first, and a value is kept once: not
    // again where a kept copy holds it already.
    void keptCopies_areBoundedAndNeverRepeated_data()
    {
        QTest::addColumn<QString>("held");      // what the list key holds
        QTest::addColumn<int>("earlier");       // copies kept before, each of another value
        QTest::addColumn<bool>("alreadyKept");  // the last of them holds what is stored now
        QTest::addColumn<int>("copies");        // copies kept afterwards
        QTest::addColumn<bool>("oldestDropped");

        // clang-format off
        // a new copy                                                        held          earlier kept   copies dropped
        QTest::newRow("damaged list, none kept before") << "damaged list" << 0  << false << 1  << false;
        QTest::newRow("damaged list, nine kept before") << "damaged list" << 9  << false << 10 << false;
        QTest::newRow("damaged list, ten kept before")  << "damaged list" << 10 << false << 10 << true;
        QTest::newRow("text, ten kept before")          << "text"         << 10 << false << 10 << true;
        QTest::newRow("number, none kept before")       << "number"       << 0  << false << 1  << false;
        // no new copy
        QTest::newRow("damaged list kept already")      << "damaged list" << 3  << true  << 3  << false;
        QTest::newRow("text kept already, ten kept")    << "text"         << 10 << true  << 10 << false;
        QTest::newRow("number kept already")            << "number"       << 1  << true  << 1  << false;
        // clang-format on
    }

    void keptCopies_areBoundedAndNeverRepeated()
    {
        QFETCH(QString, held);
        QFETCH(int, earlier);
        QFETCH(bool, alreadyKept);
        QFETCH(int, copies);
        QFETCH(bool, oldestDropped);
        Tavrel::App::MemorySettingsManager& memory = *settings;
        // damagedList() also stores the list under the movie key. For the text and number rows
        // that value is replaced by keep(movieKey) below.
        const Bytes damaged = toBytes(damagedList(movieKey, CaptureMode::MOVIE));
        // Writes the row's value under a given key, in the type it belongs to, for the list key as
        // well as for a copy kept earlier.
        const auto keep = [&](const std::string& key) {
            if (held == "damaged list") {
                memory.SetBytes(key, damaged);
            } else if (held == "text") {
                memory.SetString(key, "my notes");
            } else {
                memory.SetInt(key, 42);
            }
        };
        const std::string prefix = movieKey + ".unreadable-";
        for (int i = 0; i < earlier; ++i) {
            // The index fills the seconds, from 00 to 09, so the names sort by age and the one
            // ending in 000000Z is the oldest.
            const std::string key =
                prefix +
                QStringLiteral("20200101T0000%1Z").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            if (alreadyKept && i == earlier - 1) {
                keep(key);
            } else {
                // Each earlier copy holds a different value, so none of them can count as a copy
                // of what is stored now.
                memory.SetBytes(key, Bytes{'o', static_cast<unsigned char>(i)});
            }
        }
        keep(movieKey);

        {
            CapturePresetManager manager;
            // The first store over the unreadable value, at construction or here, has to decide
            // whether a copy is needed. With ten kept and a new value, one is added and the oldest
            // goes, which leaves ten again.
            manager.AddCapturePreset(userPreset("mine", CaptureMode::MOVIE));
        }

        QStringList kept;
        int holdingIt = 0;
        for (const std::string& key : memory.StoredKeys()) {
            // rfind with position 0 looks at the beginning only, so it tests for the prefix and
            // leaves out the list key itself.
            if (key.rfind(prefix, 0) == 0) {
                kept.append(QString::fromStdString(key));
                const bool holds = held == "damaged list" ? memory.GetBytes(key, {}) == damaged
                                   : held == "text"       ? memory.GetString(key, "") == "my notes"
                                                          : memory.GetInt(key, 0) == 42;
                holdingIt += holds ? 1 : 0;
            }
        }
        QCOMPARE(kept.size(), copies);
        // The value must be held exactly once: by the new copy, or by the earlier one where the
        // row says it was kept already.
        QCOMPARE(holdingIt, 1);
        if (earlier > 0) {
            QCOMPARE(kept.contains(QString::fromStdString(prefix) + "20200101T000000Z"),
                     !oldestDropped);
        }
        QCOMPARE(namesOf(stored(movieKey)).last(), QStringLiteral("mine"));
    }

    // A writer that stores the list damaged again and again, differently
    // each time: the copies kept are those of the last ten times, also
    // when they share their second and are told apart by a number.
    void keptCopies_ofManyDamagedListsAreTheLastTen()
    {
        // One manager lives through all the rounds, so it has to notice at each change that the
        // stored list was replaced by a damaged one.
        CapturePresetManager manager;
        QList<Bytes> damaged;
        for (int round = 0; round < 30; ++round) {
            PresetList list = manager.GetAllCapturePresets(CaptureMode::MOVIE).mid(0, 3);
            list.append(userPreset(QStringLiteral("round %1").arg(round), CaptureMode::MOVIE));
            Bytes bytes = Converter()(list);
            // The round's number is in the name of the preset that is cut, so the bytes differ
            // each time and each list needs a copy of its own.
            bytes.resize(bytes.size() - 3);  // the last preset cut short
            damaged.append(bytes);
            settings->MemorySettingsManager::SetBytes(movieKey, bytes);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));
            manager.AddCapturePreset(
                userPreset(QStringLiteral("mine %1").arg(round), CaptureMode::MOVIE));
        }

        QList<Bytes> kept;
        for (const std::string& key : settings->StoredKeys()) {
            if (key.rfind(movieKey + ".unreadable-", 0) == 0) {
                kept.append(settings->MemorySettingsManager::GetBytes(key, {}));
            }
        }
        QCOMPARE(kept.size(), 10);
        // Rounds 20 to 29 are the last ten. The rounds run fast enough to share a second, so the
        // numbers behind the stamp have to count as numbers: as text, "-10" would come before "-2"
        // and newer copies would be dropped.
        for (const Bytes& bytes : damaged.mid(20)) {
            QVERIFY(kept.contains(bytes));
        }
        // The three standard presets and the thirty added ones. The damaged lists hold none of the
        // added presets, yet the manager must not take them for removed; the cut "round" presets
        // never appear.
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::MOVIE).size(), 3 + 30);
    }

    void change_isStoredBeforeItsSignalAndChangedComesFirst_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<int>("position");  // of the preset operated on; -1: a new user preset

        QTest::newRow("mark movie fullscreen") << Mark << CaptureMode::MOVIE << 1;
        QTest::newRow("mark image region") << Mark << CaptureMode::IMAGE << 2;
        QTest::newRow("mark last itself") << Mark << CaptureMode::MOVIE << 0;
        QTest::newRow("add movie preset") << Add << CaptureMode::MOVIE << -1;
        QTest::newRow("add image preset") << Add << CaptureMode::IMAGE << -1;
        QTest::newRow("remove movie user preset") << Remove << CaptureMode::MOVIE << 3;
        QTest::newRow("remove image scroll preset") << Remove << CaptureMode::IMAGE << 3;
        QTest::newRow("remove image user preset") << Remove << CaptureMode::IMAGE << 4;
    }

    void change_isStoredBeforeItsSignalAndChangedComesFirst()
    {
        QFETCH(Operation, operation);
        QFETCH(CaptureMode, mode);
        QFETCH(int, position);
        CapturePresetManager manager;
        manager.AddCapturePreset(userPreset("user", mode));
        const PresetPtr preset =
            position < 0 ? userPreset("new", mode) : manager.GetAllCapturePresets(mode)[position];
        // Kept as a pointer, because marking has to announce this object and not the preset that
        // was marked.
        const PresetPtr last = manager.GetLastCapturePreset(mode);
        settings->clear();

        QSignalSpy changed(&manager, &CapturePresetManager::Changed);
        QSignalSpy presetChanged(&manager, &CapturePresetManager::PresetChanged);
        QSignalSpy added(&manager, &CapturePresetManager::PresetAdded);
        QSignalSpy removed(&manager, &CapturePresetManager::PresetRemoved);
        QStringList keysAtSignal;
        // Stays at -1 if none of the three signals comes, which the comparison with 1 then
        // reveals.
        int changedAtSignal = -1;
        // Takes the state at the moment of the signal: what is written by then, and how often
        // Changed has come. Checking after the call alone could not tell in which order these
        // happened.
        const auto observe = [&] {
            keysAtSignal = settings->writtenKeys();
            changedAtSignal = changed.count();
        };
        connect(&manager, &CapturePresetManager::PresetChanged, this, observe);
        connect(&manager, &CapturePresetManager::PresetAdded, this, observe);
        connect(&manager, &CapturePresetManager::PresetRemoved, this, observe);

        const PresetList before = manager.GetAllCapturePresets(mode);
        apply(manager, operation, preset);

        const QString key =
            QString::fromStdString(mode == CaptureMode::MOVIE ? movieKey : imageKey);
        QStringList keys{key};
        if (operation == Mark && position == 0) {
            // Marking the last preset itself changes no byte of the list,
            // so nothing is stored.
            keys.clear();
        }
        if (operation == Remove && mode == CaptureMode::IMAGE && position == 3) {
            // The list no longer holds the scroll preset.
            keys.append(QString::fromStdString(scrollPositionKey));
        }
        if (mode == CaptureMode::IMAGE && !keys.isEmpty()) {
            // The digest of the list the scroll position describes.
            keys.append(QString::fromStdString(scrollDigestKey));
        }
        QCOMPARE(settings->writtenKeys(), keys);
        // The same keys as after the call, so the store was complete, position and digest
        // included, before the signal went out.
        QCOMPARE(keysAtSignal, keys);
        QCOMPARE(changedAtSignal, 1);
        QCOMPARE(changed.count(), 1);
        // Exactly one of the three signals comes, once; the switch below checks that it is the one
        // for the operation and which preset it carries.
        QCOMPARE(presetChanged.count() + added.count() + removed.count(), 1);
        const PresetList after = manager.GetAllCapturePresets(mode);
        switch (operation) {
            case Mark:
                QCOMPARE(argumentOf(presetChanged), last);
                QCOMPARE(after, before);
                break;
            case Add:
                QCOMPARE(argumentOf(added), preset);
                QCOMPARE(after, before + PresetList{preset});
                break;
            case Remove:
                QCOMPARE(argumentOf(removed), preset);
                QVERIFY(!after.contains(preset));
                QCOMPARE(after.size(), before.size() - 1);
                break;
        }
        QCOMPARE(stored(key.toStdString()).size(), after.size());
    }

    void unchangingCall_storesAndEmitsNothing_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("target");

        // no list for the preset
        QTest::newRow("mark invalid-mode preset") << Mark << "invalid mode";
        QTest::newRow("add invalid-mode preset") << Add << "invalid mode";
        QTest::newRow("remove invalid-mode preset") << Remove << "invalid mode";
        QTest::newRow("mark null") << Mark << "null";
        QTest::newRow("add null") << Add << "null";
        QTest::newRow("remove null") << Remove << "null";
        // already there, or not there
        QTest::newRow("add same object again") << Add << "user";
        QTest::newRow("remove preset not in list") << Remove << "stranger";
        // standard presets stay
        QTest::newRow("remove movie last") << Remove << "movie 0";
        QTest::newRow("remove movie fullscreen") << Remove << "movie 1";
        QTest::newRow("remove movie region") << Remove << "movie 2";
        QTest::newRow("remove image last") << Remove << "image 0";
        QTest::newRow("remove image fullscreen") << Remove << "image 1";
        QTest::newRow("remove image region") << Remove << "image 2";
    }

    void unchangingCall_storesAndEmitsNothing()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, target);
        CapturePresetManager manager;
        const PresetPtr user = userPreset("user", CaptureMode::MOVIE);
        manager.AddCapturePreset(user);
        // Stays null for the target "null", which none of the branches below handles.
        PresetPtr preset;
        if (target == "invalid mode") {
            preset = userPreset("invalid", CaptureMode::INVALID);
        } else if (target == "user") {
            preset = user;
        } else if (target == "stranger") {
            // Equal to a listed preset, but another object.
            preset = std::make_shared<CapturePreset>(*user);
        } else if (target.startsWith("movie ") || target.startsWith("image ")) {
            const CaptureMode mode =
                target.startsWith("movie") ? CaptureMode::MOVIE : CaptureMode::IMAGE;
            // The number behind the space is the position, so "image 2" gives the region preset of
            // the image list.
            preset = manager.GetAllCapturePresets(mode)[target.section(' ', 1).toInt()];
        }
        const PresetList movie = manager.GetAllCapturePresets(CaptureMode::MOVIE);
        const PresetList image = manager.GetAllCapturePresets(CaptureMode::IMAGE);
        // A copy by value: marking would change the last preset in place, which the comparison of
        // the lists' pointers cannot show.
        const CapturePreset lastBefore = *manager.GetLastCapturePreset(CaptureMode::MOVIE);
        settings->clear();
        QSignalSpy changed(&manager, &CapturePresetManager::Changed);

        apply(manager, operation, preset);

        QVERIFY(settings->writtenKeys().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::MOVIE), movie);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE), image);
        QVERIFY(*manager.GetLastCapturePreset(CaptureMode::MOVIE) == lastBefore);
    }

    void markAsLast_copiesSettingsAndModifiersButKeepsTheName()
    {
        CapturePresetManager manager;
        const PresetPtr last = manager.GetLastCapturePreset(CaptureMode::MOVIE);
        const PresetPtr fullscreen = manager.GetFullscreenCapturePreset(CaptureMode::MOVIE);
        // A copy to compare with later, since marking may read from the preset but must not change
        // it.
        const CapturePreset fullscreenBefore = *fullscreen;

        manager.MarkCapturePresetAsLast(fullscreen);

        // The last preset stays the same object, so pointers that callers hold to it see the new
        // settings.
        QCOMPARE(manager.GetLastCapturePreset(CaptureMode::MOVIE), last);
        QCOMPARE(last->name, movieNames[0]);
        QCOMPARE(last->modifiers, CapturePreset::SELECT_FULLSCREEN |
                                      CapturePreset::REPLACE_EFFECTS | CapturePreset::MANUAL);
        QVERIFY(last->settings == fullscreen->settings);
        QVERIFY(*fullscreen == fullscreenBefore);
        // Read from the store, so the mark was written during the call and not left for the
        // destruction.
        QCOMPARE(stored(movieKey)[0]->modifiers, last->modifiers);

        const CaptureSettings lastSettings = last->settings;
        // Here source and target are one object. Copying onto itself must neither lose settings
        // nor change the modifiers, which hold MANUAL already.
        manager.MarkCapturePresetAsLast(last);
        QVERIFY(last->settings == lastSettings);
        QCOMPARE(last->modifiers, CapturePreset::SELECT_FULLSCREEN |
                                      CapturePreset::REPLACE_EFFECTS | CapturePreset::MANUAL);
    }

    void addCapturePreset_goesByIdentityAndByTheCurrentMode()
    {
        CapturePresetManager manager;
        const PresetList movieBefore = manager.GetAllCapturePresets(CaptureMode::MOVIE);
        const PresetPtr fullscreen = manager.GetFullscreenCapturePreset(CaptureMode::IMAGE);
        // Equal to a listed preset in every value, but another object. It is added at index 4,
        // behind the four standard image presets, so equality does not count as being in the list.
        const auto twin = std::make_shared<CapturePreset>(*fullscreen);

        manager.AddCapturePreset(twin);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE).indexOf(twin), 4);

        // The list follows settings.mode, not where the preset came from.
        const PresetPtr moved = movieBefore[1];
        // The mode is changed on the object that the movie list still holds. Adding it puts the
        // same object into the image list as well, and the movie list does not let go of it.
        moved->settings.mode = CaptureMode::IMAGE;
        manager.AddCapturePreset(moved);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE).last(), moved);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::MOVIE), movieBefore);
    }

    void getAllCapturePresets_isACopyOfSharedObjects()
    {
        CapturePresetManager manager;
        const PresetList before = manager.GetAllCapturePresets(CaptureMode::MOVIE);

        // The list taken before keeps its three entries, so callers can walk through it while
        // presets are added. The presets themselves are shared, as the edit below shows.
        manager.AddCapturePreset(userPreset("later", CaptureMode::MOVIE));
        before[2]->name = "edited";

        QCOMPARE(before.size(), 3);
        QCOMPARE(manager.GetRegionCapturePreset(CaptureMode::MOVIE)->name,
                 QStringLiteral("edited"));
    }

    void languageChange_renamesInPlaceAndIsNotConsumed()
    {
        LanguageChangeCounter laterFilter;
        // Installed before the manager's filter and therefore asked after it: a count means that
        // the manager let the event through.
        QCoreApplication::instance()->installEventFilter(&laterFilter);
        CapturePresetManager manager;
        manager.AddCapturePreset(userPreset("mine", CaptureMode::IMAGE));
        const PresetList movie = manager.GetAllCapturePresets(CaptureMode::MOVIE);
        const PresetList image = manager.GetAllCapturePresets(CaptureMode::IMAGE);
        settings->clear();
        QSignalSpy changed(&manager, &CapturePresetManager::Changed);

        installTranslator();

        QStringList translated;
        for (const QString& name : movieNames + imageNames) {
            translated.append("xx:" + name);
        }
        // The same pointers as before: names change inside the presets, and no object is replaced.
        // The user's preset keeps its name.
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::MOVIE), movie);
        QCOMPARE(manager.GetAllCapturePresets(CaptureMode::IMAGE), image);
        QCOMPARE(namesOf(movie) + namesOf(image), translated + QStringList{"mine"});
        QCOMPARE(laterFilter.count, 1);

        translator.reset();

        // Removing the translator is a language change too, so the original names have to return
        // and the counter reaches two.
        QCOMPARE(namesOf(movie) + namesOf(image), movieNames + imageNames + QStringList{"mine"});
        QCOMPARE(laterFilter.count, 2);
        // A new language changes only what is shown. Neither a store nor Changed may follow from
        // it; the new names reach the settings with a later store.
        QVERIFY(settings->writtenKeys().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCoreApplication::instance()->removeEventFilter(&laterFilter);
    }

    // Queued connections and QSignalSpy find a signal's parameter type by the name written in its
    // signature. That name therefore has to lead to the same type id as the shared pointer type
    // itself.
    void signalParameter_isKnownByItsSignatureName()
    {
        CapturePresetManager manager;
        const QMetaObject* meta = manager.metaObject();
        const int offset = meta->methodOffset();
        const int id = qMetaTypeId<PresetPtr>();

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QCOMPARE(QMetaType::type("SharedPtr<CapturePreset>"), id);
#else
        QCOMPARE(QMetaType::fromName("SharedPtr<CapturePreset>").id(), id);
#endif
        // methodOffset() is the index of the first method this class adds to its base, so these
        // lines fix the order of the signals as well as their signatures.
        QCOMPARE(meta->indexOfSignal("PresetChanged(SharedPtr<CapturePreset>)"), offset + 0);
        QCOMPARE(meta->indexOfSignal("PresetAdded(SharedPtr<CapturePreset>)"), offset + 1);
        QCOMPARE(meta->indexOfSignal("PresetRemoved(SharedPtr<CapturePreset>)"), offset + 2);
        QCOMPARE(meta->indexOfSignal("Changed()"), offset + 3);
        // The meta object itself must resolve the parameter, and not just a lookup of the name. An
        // unknown type would give another id here.
        QCOMPARE(meta->method(offset + 2).parameterType(0), id);
    }
};

// Runs the tests with a QCoreApplication and no GUI, which is enough for translators, language
// changes and event filters.
QTEST_GUILESS_MAIN(tst_CapturePresetManager)
#include "tst_CapturePresetManager.moc"
