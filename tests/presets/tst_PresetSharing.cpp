// Several preset managers over one settings file, as several instances of
// the application (or an instance and the command-line tool) have them: each
// keeps what the others stored.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include "PresetManagerOverFile.h"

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
using Tavrel::Lumora::CapturePresetStorage;
using PresetPtr = std::shared_ptr<CapturePreset>;
using PresetList = QVector<PresetPtr>;

namespace {

// Opens managers over one temporary settings file, changes the list through one of them or by
// writing the file directly, and checks both the running manager and what a newly opened one
// reads. The managers meet only in the file: a change reaches a running one when it reloads, which
// needs the event loop, or when it next stores. Destroying a manager stores its list too, so
// scopes and reset() set the order of the stores. In the MOVIE list the three built-in presets
// come first, and the user presets start at index 3.
std::shared_ptr<CapturePreset> userPreset(const QString& name,
                                          CaptureMode mode = CaptureMode::MOVIE)
{
    auto preset = std::make_shared<CapturePreset>(name);
    preset->settings.mode = mode;
    preset->modifiers = CapturePreset::SELECT_REGION;
    return preset;
}

QStringList namesOf(const PresetList& presets)
{
    QStringList names;
    for (const PresetPtr& preset : presets) {
        names << preset->name;
    }
    return names;
}

// Skips the three built-in presets of the MOVIE list; with no user presets the result is empty.
QStringList userNames(const CapturePresetManager& manager)
{
    return namesOf(manager.GetAllCapturePresets(CaptureMode::MOVIE).mid(3));
}

// The preset carried by the signal emission at the given index, or null if there were fewer
// emissions, so that a comparison fails instead of reading past the end of the spy.
PresetPtr argumentOf(const QSignalSpy& spy, int index = 0)
{
    return spy.size() <= index ? PresetPtr() : spy.at(index).first().value<PresetPtr>();
}

// The raw text of the file, past any settings class; a file that cannot be opened reads as empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class tst_PresetSharing : public QObject
{
    Q_OBJECT

private:
    // Makes a new manager over the same file with each call, and the caller owns it. A result that
    // is not kept is destroyed at the end of its statement, which stores its list.
    std::unique_ptr<CapturePresetManager> open() const { return OpenPresetManager(path); }

    // Asks a newly opened manager, so the answer comes from the file and not from the memory of
    // one that is running.
    QStringList storedUserNames() { return userNames(*open()); }

    // Deletes its folder when destroyed; init puts a new one in its place, so no test sees the
    // settings file of another.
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
        // Both are open before either adds, so neither has the other's preset in the list it
        // loaded. Storing that list unmerged would drop the preset stored first.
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
            // The tool loaded "mine" from the file and added its own preset behind it, so index 3
            // is "mine". Removal is given the tool's own object, not the one the running manager
            // holds.
            const auto mine = tool->GetAllCapturePresets(CaptureMode::MOVIE).at(3);
            tool->RemoveCapturePreset(mine);
        }

        // The running manager still has "mine" in memory and has not seen "tool's". Its last store
        // has to take over both the removal and the addition, which leaves "tool's" alone.
        running.reset();

        QCOMPARE(storedUserNames(), QStringList({"tool's"}));
    }

    void changesStoredElsewhereAreTakenOverWhileRunning()
    {
        auto running = open();
        QSignalSpy added(running.get(), &CapturePresetManager::PresetAdded);
        QSignalSpy changed(running.get(), &CapturePresetManager::Changed);

        // This manager is gone at the end of the statement, so its stores are done before the wait
        // below starts.
        open()->AddCapturePreset(userPreset(QStringLiteral("tool's")));

        // Nothing is called that would make the running manager store. The wait runs the event
        // loop, and the new preset can arrive only by a reload.
        QTRY_COMPARE_WITH_TIMEOUT(userNames(*running), QStringList({"tool's"}), 1000);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().first().value<std::shared_ptr<CapturePreset>>()->name,
                 QStringLiteral("tool's"));
        // The reload is told of once, beside the one PresetAdded.
        QCOMPARE(changed.size(), 1);
    }

    // A preset renamed (or otherwise changed) by another instance is the
    // same preset here: its object is changed in place and PresetChanged
    // tells of it, whether the change arrives by reload or at this
    // instance's next store.
    void changeElsewhere_arrivesAsAChangeOfTheSameObject_data()
    {
        QTest::addColumn<bool>("byReload");
        QTest::addColumn<bool>("renamed");  // else: the same name, other settings

        QTest::newRow("renamed, by reload") << true << true;
        QTest::newRow("renamed, at the next add") << false << true;
        QTest::newRow("settings changed, by reload") << true << false;
        QTest::newRow("settings changed, at the next add") << false << false;
    }

    void changeElsewhere_arrivesAsAChangeOfTheSameObject()
    {
        QFETCH(bool, byReload);
        QFETCH(bool, renamed);
        auto running = open();
        // Kept as a pointer because the checks below are about identity: the manager must go on
        // using this very object.
        const PresetPtr mine = userPreset(QStringLiteral("mine"));
        running->AddCapturePreset(mine);
        running->AddCapturePreset(userPreset(QStringLiteral("other")));
        QSignalSpy changed(running.get(), &CapturePresetManager::PresetChanged);
        QSignalSpy added(running.get(), &CapturePresetManager::PresetAdded);
        QSignalSpy removed(running.get(), &CapturePresetManager::PresetRemoved);
        {
            auto elsewhere = open();
            const PresetPtr theirs = elsewhere->GetAllCapturePresets(CaptureMode::MOVIE).at(3);
            if (renamed) {
                // Changes the other manager's object directly; the edit gets into the file when
                // that manager is destroyed.
                theirs->name = QStringLiteral("renamed");
            } else {
                theirs->settings.video.frameRate = 12.5;
            }
        }  // stored at destruction

        if (byReload) {
            QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        } else {
            // Adding makes the running manager store, and the change from elsewhere is merged
            // within this call, with no event loop. The single PresetAdded is for "later"; the
            // changed preset is not announced as a new one.
            running->AddCapturePreset(userPreset(QStringLiteral("later")));
            QCOMPARE(added.size(), 1);
        }

        QCOMPARE(changed.size(), 1);
        QCOMPARE(argumentOf(changed), mine);
        // A renamed preset that was not recognised would show up as one removed and another added.
        QCOMPARE(removed.size(), 0);
        QCOMPARE(running->GetAllCapturePresets(CaptureMode::MOVIE).at(3), mine);
        QCOMPARE(mine->name, renamed ? QStringLiteral("renamed") : QStringLiteral("mine"));
        // Each row changes one property, so the other must keep its value: 30.0 is the rate of the
        // preset that was only renamed.
        QCOMPARE(mine->settings.video.frameRate, renamed ? 30.0 : 12.5);
        // In the rows that add, "later" is stored as a third user preset, so just the first two
        // are compared.
        QCOMPARE(userNames(*open()).mid(0, 2), QStringList({mine->name, "other"}));
    }

    // Another writer removes the web-page preset while this instance runs:
    // this instance takes the removal over, keeps every user preset, and
    // never gives a user's preset the web-page name, whether the writer
    // stores where the list holds it (another instance), only the position
    // (an earlier version) or neither (another program).
    void webPageRemovedElsewhere_keepsTheUserPresets_data()
    {
        QTest::addColumn<QString>("writer");

        QTest::newRow("another instance") << "instance";
        QTest::newRow("an earlier version") << "position only";
        QTest::newRow("a writer that keeps no position") << "list only";
    }

    void webPageRemovedElsewhere_keepsTheUserPresets()
    {
        QFETCH(QString, writer);
        const CaptureMode image = CaptureMode::IMAGE;
        auto running = open();
        running->AddCapturePreset(userPreset(QStringLiteral("one"), image));
        running->AddCapturePreset(userPreset(QStringLiteral("two"), image));
        // In the IMAGE list the web-page preset follows the three built-in ones at index 3, with
        // "one" and "two" behind it at 4 and 5.
        const PresetPtr scroll = running->GetAllCapturePresets(image).at(3);
        QSignalSpy removed(running.get(), &CapturePresetManager::PresetRemoved);
        if (writer == "instance") {
            auto elsewhere = open();
            elsewhere->RemoveCapturePreset(elsewhere->GetAllCapturePresets(image).at(3));
        } else {
            QSettingsManager file(path);
            PresetList list = CapturePresetStorage::Read(file, image).presets;
            // Moves "one" from index 4 to 3, the place the web-page preset had. A manager that
            // went by the position alone would now take "one" for the web-page preset.
            list.remove(3);
            file.SetBytes(CapturePresetStorage::ListKey(image),
                          Tavrel::App::ByteArrayConverter<PresetList>()(list));
            if (writer == "position only") {
                // With -1 the file says that the list has no web-page preset. In the "list only"
                // row the position stored earlier stays and no longer fits the list.
                file.SetInt(CapturePresetStorage::ScrollPositionKey(), -1);
            }
        }

        // Makes the running manager store, and so merge with the list that was written behind its
        // back.
        running->AddCapturePreset(userPreset(QStringLiteral("mine"), image));

        const QStringList expected{"Repeat last capture",
                                   "Fullscreen screenshot",
                                   "Region screenshot",
                                   "one",
                                   "two",
                                   "mine"};
        QCOMPARE(namesOf(running->GetAllCapturePresets(image)), expected);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(argumentOf(removed), scroll);
        running.reset();
        // Opened again to see that the file has the same list and that a new manager does not
        // bring the web-page preset back.
        QCOMPARE(namesOf(open()->GetAllCapturePresets(image)), expected);
    }

    // A hand edit left a value of another form under a list's key: it is
    // kept under a key of its own, as the text the file holds, before the
    // list is stored over it.
    void listKeyHoldingAnotherForm_isKeptBeforeItIsStoredOver_data()
    {
        QTest::addColumn<QByteArray>("value");

        QTest::newRow("text") << QByteArray("my notes");
        QTest::newRow("number") << QByteArray("42");
        // QSettings reads this form as a rectangle and the unquoted comma in the next row as a
        // list of strings, so neither value arrives as plain text.
        QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("comma list") << QByteArray("a, b");
    }

    void listKeyHoldingAnotherForm_isKeptBeforeItIsStoredOver()
    {
        QFETCH(QByteArray, value);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as plain text so that the value has the form a hand edit gives it. Keys without
        // a group stand under [General] in an INI file.
        file.write("[General]\nmovie_capture_presets=" + value + "\n");
        file.close();
        // Set up before open(), as the manager reads the list while it is being built.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));

        auto running = open();

        // None of the foreign value becomes a preset; the built-in ones are there as if nothing
        // had been stored.
        QCOMPARE(running->GetAllCapturePresets(CaptureMode::MOVIE).size(), 3);
        running->AddCapturePreset(userPreset(QStringLiteral("mine")));
        QCOMPARE(userNames(*running), QStringList{"mine"});
        running.reset();

        Tavrel::App::QSettingsManager stored(path);
        QStringList copies;
        for (const std::string& key : stored.Keys()) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            if (key.rfind("movie_capture_presets.unreadable-", 0) == 0) {
                copies << QString::fromStdString(stored.GetString(key, "-"));
            }
        }
        // There must be exactly one copy, holding the text as it stood in the file: "a, b" comes
        // back in one piece, not as two values.
        QCOMPARE(copies, QStringList{QString::fromUtf8(value)});
        // The equals sign keeps the copy from matching, since its key goes on after the list key.
        QVERIFY(!FileBytes(path).contains("movie_capture_presets=" + value));
    }

    // A list another program stores while this manager runs, damaged: its
    // bytes are kept before this manager stores its own list over them.
    void damagedListStoredElsewhereIsKeptBeforeItIsStoredOver()
    {
        auto running = open();
        Tavrel::App::QSettingsManager other(path);
        const std::string key = "movie_capture_presets";
        std::vector<unsigned char> damaged = other.GetBytes(key, {});
        // Opening the manager has already stored a list. The check keeps the subtraction below
        // from wrapping around on a short or empty value.
        QVERIFY(damaged.size() > 8);
        damaged.resize(damaged.size() - 7);  // the last preset cut short
        other.SetBytes(key, damaged);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read whole"));
        // The running manager meets the damaged list here, at its next store, and not while
        // loading.
        running->AddCapturePreset(userPreset(QStringLiteral("mine")));

        bool kept = false;
        for (const std::string& stored : Tavrel::App::QSettingsManager(path).Keys()) {
            // The bytes are compared too: a copy of the manager's own list under such a key would
            // not count.
            kept = kept || (stored.rfind(key + ".unreadable-", 0) == 0 &&
                            Tavrel::App::QSettingsManager(path).GetBytes(stored, {}) == damaged);
        }
        QVERIFY(kept);
    }
};

QTEST_GUILESS_MAIN(tst_PresetSharing)
#include "tst_PresetSharing.moc"
