// The file's lock as other programs see it while a save holds it, and the
// watch of the file: that it follows its folder being made again, and that
// the managers destroyed leave no inotify instance open.

#include "platform/QSettingsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using Tavrel::App::ISettingsManager;
using Tavrel::App::QSettingsManager;

namespace {

// The inotify instances this process has open.
int openInotifyInstances()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const ssize_t length =
            ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, int(length)) == "anon_inode:inotify") {
            ++count;
        }
    }
    return count;
}

}  // namespace

class tst_QSettingsManagerLockAndWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void heldLockNamesThisProcessToQLockFile();
    void folderMadeAgainIsStillWatched();
    void destroyedWatchesCloseTheirInstances();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    // The inotify instances open before any manager of this test exists.
    int idleInstances = 0;
};

void tst_QSettingsManagerLockAndWatch::initTestCase()
{
    idleInstances = openInotifyInstances();
}

void tst_QSettingsManagerLockAndWatch::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("settings.ini"));
}

void tst_QSettingsManagerLockAndWatch::heldLockNamesThisProcessToQLockFile()
{
    // What QSettings of another program sees while a save holds the lock: a
    // live holder (it waits), named as QLockFile names one.
    QSettingsManager manager(path);
    const QString lockPath = QSettingsManager::LockFilePath(path);
    bool tried = false;
    bool taken = true;
    QLockFile::LockError error = QLockFile::NoError;
    qint64 pid = 0;
    QString host;
    QString application;
    manager.UpdateStored([&](ISettingsManager& stored) {
        QLockFile other(lockPath);
        other.setStaleLockTime(0);
        tried = true;
        taken = other.tryLock(0);
        error = other.error();
        other.getLockInfo(&pid, &host, &application);
        stored.SetInt("capture/mode", 1);
    });

    QVERIFY(tried);
    QVERIFY(!taken);
    QCOMPARE(error, QLockFile::LockFailedError);
    QCOMPARE(pid, QCoreApplication::applicationPid());
    QCOMPARE(application, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(!QFile::exists(lockPath));
    QCOMPARE(QSettingsManager(path).GetInt("capture/mode", 0), 1);
}

void tst_QSettingsManagerLockAndWatch::folderMadeAgainIsStillWatched()
{
    // The folder goes away with its file and is made again at once, as a
    // user's "reset settings" might do; the watch of the new folder tells of
    // the file written in it later.
    const QString folder = dir->filePath(QStringLiteral("app"));
    path = folder + QStringLiteral("/settings.ini");
    QVERIFY(QDir().mkpath(folder));
    QSettingsManager(path).SetInt("capture/mode", 1);
    QSettingsManager watched(path);
    std::vector<std::string> told;
    watched.AddChangeListener([&told](const std::vector<std::string>& keys) {
        told.insert(told.end(), keys.begin(), keys.end());
    });

    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    // The removal is told (the key now reads its default) once the watch
    // has seen it, and with it looked at the folder again.
    QTRY_VERIFY_WITH_TIMEOUT(std::find(told.begin(), told.end(), "capture/mode") != told.end(),
                             5000);
    told.clear();
    QSettingsManager(path).SetInt("capture/mode", 2);

    QTRY_VERIFY_WITH_TIMEOUT(std::find(told.begin(), told.end(), "capture/mode") != told.end(),
                             5000);
    QCOMPARE(watched.GetInt("capture/mode", 0), 2);
}

void tst_QSettingsManagerLockAndWatch::destroyedWatchesCloseTheirInstances()
{
    // The managers of the tests before are closed aside too: counted from
    // when theirs are gone, not while one may still be closing.
    QTRY_COMPARE_WITH_TIMEOUT(openInotifyInstances(), idleInstances, 10000);
    const int before = idleInstances;
    {
        std::vector<std::unique_ptr<QSettingsManager>> managers;
        for (int i = 0; i < 20; ++i) {
            managers.push_back(std::make_unique<QSettingsManager>(path));
            managers.back()->AddChangeListener([](const std::vector<std::string>&) {});
        }
        QCOMPARE(openInotifyInstances(), before + 20);
    }
    // Closed aside, each soon after its manager went.
    QTRY_COMPARE_WITH_TIMEOUT(openInotifyInstances(), before, 10000);
}

QTEST_GUILESS_MAIN(tst_QSettingsManagerLockAndWatch)
#include "tst_QSettingsManagerLockAndWatch.moc"
