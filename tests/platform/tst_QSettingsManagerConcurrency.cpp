// Several writers on one settings file: processes that update it at the same
// moment, and threads of this process that read one manager while another
// thread writes it.

#include "platform/QSettingsManager.h"
#include "platform/SettingsBatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Tavrel::App::ISettingsManager;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsBatch;

namespace {

// Child processes of the helper program that start their work together,
// once the go file exists, so that their writes overlap.
class Children
{
public:
    explicit Children(const QString& goFile) : goFile(goFile) {}
    ~Children()
    {
        for (const auto& child : children) {
            child->kill();
            child->waitForFinished();
        }
    }

    void Start(const QStringList& arguments, const QString& workingFolder = QString())
    {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::MergedChannels);
        children.back()->setWorkingDirectory(workingFolder);
        children.back()->start(QStringLiteral(CHILD_PATH), arguments + QStringList{goFile});
    }

    // Lets every child go, and waits for them all; empty when each of them
    // ended with exit code 0, else what they said.
    QString Run()
    {
        const QString problems = Go();
        return problems.isEmpty() ? Wait() : problems;
    }

    // Lets every child go once all have started; empty, or what failed.
    QString Go()
    {
        for (const auto& child : children) {
            if (!child->waitForStarted(10000)) {
                return QStringLiteral("a child did not start: ") + child->errorString();
            }
        }
        QFile go(goFile);
        if (!go.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot create ") + goFile;
        }
        return QString();
    }

    // Empty when every child ended with exit code 0, else what they said.
    QString Wait()
    {
        QString problems;
        for (const auto& child : children) {
            // A child that ended while the event loop ran is finished already.
            if (child->state() != QProcess::NotRunning) {
                child->waitForFinished(60000);
            }
            if (child->state() != QProcess::NotRunning ||
                child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0) {
                problems += QStringLiteral("child %1 failed (exit %2): %3\n")
                                .arg(child->arguments().join(QLatin1Char(' ')))
                                .arg(child->exitCode())
                                .arg(QString::fromLocal8Bit(child->readAll()));
            }
        }
        return problems;
    }

private:
    QString goFile;
    std::vector<std::unique_ptr<QProcess>> children;
};

// What one reader thread saw that was never written, or went back in time.
class Reader
{
public:
    Reader(const QSettingsManager& manager, const std::atomic<bool>& stop, int rounds)
        : manager(manager), stop(stop), rounds(rounds)
    {
    }

    // Reads until told to stop; every value read must be one the writer
    // wrote, and no later read may see an older round than an earlier one.
    void Run(std::atomic<int>& started)
    {
        started.fetch_add(1);
        int seen[4] = {0, 0, 0, 0};
        while (!stop.load()) {
            ++reads;
            const int plain = manager.GetInt("w/plain", -1);
            const int batched = manager.GetInt("w/batched", -1);
            const std::string text = manager.GetString("w/text", "");
            const std::vector<unsigned char> bytes = manager.GetBytes("w/bytes", {});
            const int updated = manager.GetInt("w/updated", -1);
            const int child = manager.GetInt("child/counter", -1);
            const double half = manager.GetDouble("w/half", -1);
            // Only that it answers: the writer adds and removes the key.
            manager.Contains("w/sometimes");
            const std::vector<std::string> keys = manager.Keys();

            // A batch lands whole: its text was saved with `batched`, and is
            // read later, so it is of that round or a later one.
            const QStringList parts = QString::fromStdString(text).split(QLatin1Char(':'));
            const int textRound = parts.size() == 2 && parts[0] == parts[1] ? parts[0].toInt() : -1;
            const bool bytesWhole =
                bytes.size() == 8 && std::all_of(bytes.begin(), bytes.end(), [&](unsigned char b) {
                    return b == bytes.front();
                });
            Check(plain >= 0 && plain <= rounds, "w/plain", plain);
            Check(batched >= 0 && batched <= rounds, "w/batched", batched);
            Check(textRound >= batched, "w/text", textRound);
            Check(bytesWhole && int(bytes.front()) >= batched, "w/bytes",
                  bytes.empty() ? -1 : bytes.front());
            Check(updated >= 0 && updated <= rounds, "w/updated", updated);
            Check(child >= 0, "child/counter", child);
            Check(half == -1 || (half * 2 >= 0 && half * 2 <= rounds && half * 2 == int(half * 2)),
                  "w/half", int(half * 2));
            Check(std::find(keys.begin(), keys.end(), "w/plain") != keys.end(), "keys", 0);
            const int now[4] = {plain, batched, updated, child};
            for (int i = 0; i < 4; ++i) {
                Check(now[i] >= seen[i], "an earlier round", now[i]);
                seen[i] = std::max(seen[i], now[i]);
            }
        }
    }

    QStringList problems;
    long reads = 0;

private:
    void Check(bool ok, const char* what, int value)
    {
        if (!ok && problems.size() < 10) {
            problems << QStringLiteral("%1 read as %2").arg(QLatin1String(what)).arg(value);
        }
    }

    const QSettingsManager& manager;
    const std::atomic<bool>& stop;
    const int rounds;
};

}  // namespace

class tst_QSettingsManagerConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updatesOfTwoProcessesAtOnceLoseNone();
    void readersBesideAWriterReadOnlyWrittenValues();
    void writersThroughDifferentPathsToOneFileLoseNone();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

void tst_QSettingsManagerConcurrency::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("settings.ini"));
}

void tst_QSettingsManagerConcurrency::cleanup()
{
    dir->setAutoRemove(!QTest::currentTestFailed());
    dir.reset();
}

void tst_QSettingsManagerConcurrency::updatesOfTwoProcessesAtOnceLoseNone()
{
    // Each increment reads the counter and writes it plus one; a read and a
    // write apart would let the other process's increments between them be
    // lost.
    constexpr int perProcess = 150;
    QSettingsManager(path).SetInt("counter", 0);
    Children children(dir->filePath(QStringLiteral("go")));
    for (int i = 0; i < 2; ++i) {
        children.Start({QStringLiteral("increment"), path, QStringLiteral("counter"),
                        QString::number(perProcess)});
    }

    const QString problems = children.Run();

    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(QSettingsManager(path).GetInt("counter", -1), 2 * perProcess);
}

void tst_QSettingsManagerConcurrency::readersBesideAWriterReadOnlyWrittenValues()
{
    constexpr int rounds = 150;
    constexpr int readerCount = 8;
    QSettingsManager manager(path);
    manager.SetLockTimeout(std::chrono::seconds(30));
    {
        SettingsBatch batch(manager);
        manager.SetInt("w/plain", 0);
        manager.SetInt("w/batched", 0);
        manager.SetString("w/text", "0:0");
        manager.SetBytes("w/bytes", std::vector<unsigned char>(8, 0));
        manager.SetInt("w/updated", 0);
        manager.SetInt("child/counter", 0);
        batch.Commit();
    }
    // Reloads of the other process's changes run on this, the writing,
    // thread, from its event loop.
    int told = 0;
    manager.AddChangeListener([&told](const std::vector<std::string>&) { ++told; });
    Children children(dir->filePath(QStringLiteral("go")));
    children.Start({QStringLiteral("increment"), path, QStringLiteral("child/counter"),
                    QString::number(rounds)});
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::unique_ptr<Reader>> readers;
    std::vector<std::thread> threads;
    for (int i = 0; i < readerCount; ++i) {
        readers.push_back(std::make_unique<Reader>(manager, stop, rounds));
        threads.emplace_back([&reader = *readers.back(), &started] { reader.Run(started); });
    }
    while (started.load() < readerCount) {
        std::this_thread::yield();
    }

    const QString notStarted = children.Go();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    for (int round = 1; round <= rounds; ++round) {
        manager.SetInt("w/plain", round);
        {
            SettingsBatch batch(manager);
            manager.SetInt("w/batched", round);
            manager.SetString("w/text", std::to_string(round) + ":" + std::to_string(round));
            manager.SetBytes("w/bytes", std::vector<unsigned char>(8, (unsigned char)(round)));
            batch.Commit();
        }
        manager.UpdateStored([](ISettingsManager& stored) {
            stored.SetInt("w/updated", stored.GetInt("w/updated", 0) + 1);
        });
        if (round % 2 == 0) {
            manager.SetDouble("w/half", round / 2.0);
            manager.RemoveStored("w/sometimes");
        } else {
            manager.SetBool("w/sometimes", true);
        }
        if (round % 10 == 0) {
            manager.RefreshNow();
        }
        QCoreApplication::processEvents();
    }
    const QString childProblems = children.Wait();
    manager.RefreshNow();
    stop.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }

    QVERIFY2(childProblems.isEmpty(), qPrintable(childProblems));
    for (const auto& reader : readers) {
        QVERIFY2(reader->problems.isEmpty(), qPrintable(reader->problems.join(QLatin1Char('\n'))));
        QVERIFY(reader->reads > 0);
    }
    QCOMPARE(manager.GetInt("w/updated", 0), rounds);
    QCOMPARE(manager.GetInt("child/counter", 0), rounds);
    QCOMPARE(QSettingsManager(path).GetInt("w/plain", 0), rounds);
    QVERIFY(told > 0);
}

void tst_QSettingsManagerConcurrency::writersThroughDifferentPathsToOneFileLoseNone()
{
    // Each save reads the file and writes it whole: two writers that took
    // different locks would each write over what the other just saved.
    constexpr int perProcess = 200;
    const QString real = dir->filePath(QStringLiteral("real.ini"));
    QVERIFY(QFile::link(real, path));
    Children children(dir->filePath(QStringLiteral("go")));
    const QString count = QString::number(perProcess);
    children.Start({QStringLiteral("keys"), path, QStringLiteral("link/k"), count});
    // The real file, relative to the child's working folder.
    children.Start(
        {QStringLiteral("keys"), QStringLiteral("real.ini"), QStringLiteral("real/k"), count},
        dir->path());

    const QString problems = children.Run();

    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(QFileInfo(path).isSymLink());
    const QSettingsManager reread(real);
    QStringList lost;
    for (const char* prefix : {"link/k", "real/k"}) {
        for (int i = 0; i < perProcess; ++i) {
            const std::string key = prefix + std::to_string(i);
            if (reread.GetInt(key, -1) != i) {
                lost << QString::fromStdString(key);
            }
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(tst_QSettingsManagerConcurrency)
#include "tst_QSettingsManagerConcurrency.moc"
