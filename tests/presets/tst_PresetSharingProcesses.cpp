// Application instances in processes of their own, adding presets to one
// settings file at the same moment: each add is merged with what is stored
// at that moment, under the file's lock, so nothing is lost or repeated, and
// no instance takes its own new preset for one another removed.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;
using Tavrel::Lumora::CapturePresetStorage;
using PresetList = QVector<std::shared_ptr<CapturePreset>>;

namespace {

/// What one instance reported.
struct Report
{
    // The value -1 stands for "not reported". An instance that ends without its removed-own line
    // thus differs from one that reports 0.
    int exitCode = -1;
    int removedOwn = -1;
    QStringList names;  ///< its user presets, sorted
    QByteArray output;
};

// Picks the "removed-own" and "preset" lines out of what the process printed; other lines stay in
// output for the failure message. Call it once, after the process has ended: reading takes the
// text out of the process, and the exit code is not valid before.
Report Parse(QProcess& process)
{
    Report report;
    // After a crash the exit code means nothing, so -1 is reported in its place.
    report.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    report.output = process.readAllStandardOutput() + process.readAllStandardError();
    for (const QByteArray& line : report.output.split('\n')) {
        if (line.startsWith("removed-own ")) {
            // Skips the 12 characters of "removed-own ", so "removed-own 0" gives 0; the 7 below
            // is the length of "preset ".
            report.removedOwn = line.mid(12).toInt();
        } else if (line.startsWith("preset ")) {
            report.names.append(QString::fromUtf8(line.mid(7)));
        }
    }
    report.names.sort();
    return report;
}

/// Stores the built-in MOVIE list and \a count user presets "seed <i>" in
/// the file, in one save.
QStringList Seed(const QString& path, int count)
{
    PresetList list;
    {
        // The built-in presets come from a manager over settings in memory, so that making the
        // seed does not touch the file under test.
        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::MemorySettingsManager>());
        // The manager is destroyed at the end of this statement, while the settings are still
        // installed; the shared pointers in the list keep the presets alive.
        list = CapturePresetManager().GetAllCapturePresets(CaptureMode::MOVIE);
        Tavrel::App::SetSettingsManager(nullptr);
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("seed %1").arg(i));
        auto preset = std::make_shared<CapturePreset>(names.last());
        preset->settings.mode = CaptureMode::MOVIE;
        preset->modifiers = CapturePreset::SELECT_FULLSCREEN;
        list.append(preset);
    }
    // With a count of 0 nothing is written, and the instances start without a settings file.
    if (count > 0) {
        Tavrel::App::QSettingsManager(path).SetBytes(
            CapturePresetStorage::ListKey(CaptureMode::MOVIE),
            Tavrel::App::ByteArrayConverter<PresetList>()(list));
    }
    return names;
}

QStringList StoredUserNames(const QString& path)
{
    QStringList names;
    const PresetList presets =
        CapturePresetStorage::Read(Tavrel::App::QSettingsManager(path), CaptureMode::MOVIE).presets;
    // Leaves out the three built-in presets. The names are sorted afterwards because the stored
    // order depends on which instance stored first.
    for (int i = 3; i < presets.size(); ++i) {
        names.append(presets[i]->name);
    }
    names.sort();
    return names;
}

// Polls until every named file exists. The 30 seconds are shared by all the names, not granted to
// each, and false means that they ran out.
bool WaitForFiles(const QString& folder, const QStringList& names)
{
    const QDeadlineTimer deadline(30000);
    for (const QString& name : names) {
        while (!QFile::exists(folder + QLatin1Char('/') + name)) {
            if (deadline.hasExpired()) {
                return false;
            }
            QTest::qWait(2);
        }
    }
    return true;
}

}  // namespace

class tst_PresetSharingProcesses : public QObject
{
    Q_OBJECT

private slots:
    void instancesAddingAtOnce_loseNothingAndRepeatNothing_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("seeded");  // user presets in the file before
        QTest::addColumn<int>("count");   // presets each instance adds

        // With one preset each the adds overlap only briefly, so the round is repeated. The other
        // row has many adds over a long list: 300 seeded and 2 times 20 added make 340 names.
        QTest::newRow("one preset each, 20 rounds") << 20 << 0 << 1;
        QTest::newRow("20 each into a list of 300") << 1 << 300 << 20;
    }

    void instancesAddingAtOnce_loseNothingAndRepeatNothing()
    {
        QFETCH(int, rounds);
        QFETCH(int, seeded);
        QFETCH(int, count);
        const QStringList instances{"A", "B"};

        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("lumora.ini"));
            QStringList expected = Seed(path, seeded);
            // Held by pointer because a QProcess can be neither copied nor moved.
            std::vector<std::unique_ptr<QProcess>> children;
            for (const QString& name : instances) {
                for (int i = 0; i < count; ++i) {
                    // Gives "A 0", "B 0" and so on, the names the instances must use for their
                    // presets.
                    expected.append(name + QLatin1Char(' ') + QString::number(i));
                }
                children.push_back(std::make_unique<QProcess>());
                children.back()->start(QStringLiteral(CHILD_PATH),
                                       {QStringLiteral("add"), path, dir.path(), name,
                                        QString::number(count), QString::number(instances.size())});
            }
            // Sorted as text, with "A 10" before "A 2"; the lists it is compared with are sorted
            // the same way.
            expected.sort();
            // Waits for both instances before giving the signal, so that a slow start of one does
            // not let the other finish its adds alone.
            QVERIFY(WaitForFiles(dir.path(), {"A.ready", "B.ready"}));
            // An empty file is the signal to start; it is created only once both instances are
            // ready.
            QFile go(dir.filePath(QStringLiteral("go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
            go.close();

            for (const auto& child : children) {
                // Both must have ended before the file is read, since either may be the last to
                // store.
                QVERIFY(child->waitForFinished(60000));
            }
            const QByteArray where = QByteArray("round ") + QByteArray::number(round);
            QCOMPARE(StoredUserNames(path), expected);
            for (const auto& child : children) {
                const Report report = Parse(*child);
                // Checked before the counts and names, so that a failed instance shows its round
                // and its own output.
                QVERIFY2(report.exitCode == 0, where + "\n" + report.output);
                QCOMPARE(report.removedOwn, 0);
                // Each instance must end up with the presets of the other as well as its own, not
                // just leave them in the file.
                QCOMPARE(report.names, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_PresetSharingProcesses)
#include "tst_PresetSharingProcesses.moc"
