/*
 * Tests the file-backed QSettingsManager through real files, real locks and real child processes.
 * Each test gets a new folder, writes through one manager and checks the result through the
 * getters, the raw bytes of the file, a second manager or a child started by runChild. A second
 * manager on the same path stands for another process, since managers share nothing in memory.
 * Later tests cover batches, updates, change reports and deferred writes; those waiting for the
 * file watcher must let the event loop run, while a manager's own saves are reported without it.
 */
#include "QSettingsManagerSamples.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsBatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using Tavrel::App::ISettingsManager;
using Tavrel::App::MemorySettingsManager;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsBatch;
using Tavrel::App::SettingsFileError;
using Tavrel::App::SettingsWriteError;

namespace {

// Writes `text` as the given type: "bool" and "int"/"double" parse it, "string"
// and "bytes" take its UTF-8 bytes.
void writeAs(QSettingsManager& manager, const QString& type, const std::string& key,
             const QString& text)
{
    // The type is a string so that rows of test data can choose the setter. What is not one of the
    // four names goes to SetBytes.
    const QByteArray bytes = text.toUtf8();
    if (type == QLatin1String("bool")) {
        // Text other than "true" writes false, including the "1" that one test passes for all
        // types.
        manager.SetBool(key, text == QLatin1String("true"));
    } else if (type == QLatin1String("int")) {
        manager.SetInt(key, text.toInt());
    } else if (type == QLatin1String("double")) {
        manager.SetDouble(key, text.toDouble());
    } else if (type == QLatin1String("string")) {
        manager.SetString(key, bytes.toStdString());
    } else {
        manager.SetBytes(key, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
}

// Whether the getter of `type` falls back to its default: asked with two
// different defaults, it must return each of them.
bool readsAsDefault(const QSettingsManager& manager, const QString& type, const std::string& key)
{
    // One default is not enough, since the stored value might happen to equal it. No stored value
    // can equal both defaults, so two matches prove that the getter found nothing it could use.
    // For bool the two defaults are the only two values.
    if (type == QLatin1String("bool")) {
        return manager.GetBool(key, true) && !manager.GetBool(key, false);
    }
    if (type == QLatin1String("int")) {
        return manager.GetInt(key, 11) == 11 && manager.GetInt(key, 22) == 22;
    }
    if (type == QLatin1String("double")) {
        return manager.GetDouble(key, 1.5) == 1.5 && manager.GetDouble(key, 2.5) == 2.5;
    }
    if (type == QLatin1String("string")) {
        return manager.GetString(key, "x") == "x" && manager.GetString(key, "y") == "y";
    }
    return manager.GetBytes(key, {1}) == std::vector<unsigned char>{1} &&
           manager.GetBytes(key, {2}) == std::vector<unsigned char>{2};
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Writes into the existing file and does not replace it, as an editor saving in place would;
    // the manager's own saves put a new file there. A check that fails here leaves only this
    // helper: the test is marked as failed but its next line still runs.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Sets or clears the immutable attribute, which stops writes even by root.
bool setImmutable(const QString& path, bool immutable)
{
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    // The attributes form one word that is read, changed in one bit and written back, so the file
    // keeps its other attributes. If reading fails, nothing is written and the result is false, on
    // which the calling test skips itself.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(immutable)
    return false;
#endif
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file. Tests that
    // care about the difference ask whether the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every sample that does not read back exactly, one line each.
QString sampleMismatches(const QSettingsManager& manager)
{
    QStringList problems;
    for (const auto& sample : QSettingsManagerSamples::samples()) {
        const std::string problem = QSettingsManagerSamples::mismatch(manager, sample);
        if (!problem.empty()) {
            problems << QString::fromStdString(problem);
        }
    }
    return problems.join(QLatin1Char('\n'));
}

// Runs `body` in a child process as user and group "nobody" when the test
// runs as root (whom permissions do not stop), in this process otherwise.
// Returns what `body` returns: empty for success, else what went wrong.
QString runUnprivileged(const std::function<QString()>& body)
{
    // An ordinary user is already stopped by permissions, so no child is needed. The body must
    // therefore work in both settings and report failures as text, not through QVERIFY.
    if (::geteuid() != 0) {
        return body();
    }
    int channel[2];
    if (::pipe(channel) != 0) {
        return QStringLiteral("pipe() failed");
    }
    // The child starts as a copy of this process, so the body finds the test's members, such as
    // the path, as they were. What it changes in memory is lost; only the text sent through the
    // pipe comes back.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray result;
        // The group goes first: after setuid() the process is no longer root and could not change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            result = "cannot become nobody";
        } else {
            result = body().toUtf8();
        }
        // _exit() ends the child without running destructors or the rest of the test program,
        // which would delete the temporary folder under the parent. A short write gives exit code
        // 1, so a message cut off is not taken for a full one.
        const ssize_t written = ::write(channel[1], result.constData(), size_t(result.size()));
        ::_exit(written == result.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray result;
    char buffer[4096];
    ssize_t got;
    // Reads until the child's end of the pipe is closed. The parent closed its own writing end
    // above; while that stayed open, this loop would not see the end and would wait for ever.
    // Reading before waitpid() also keeps a long message from blocking the child on a full pipe.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, int(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An error found by the body comes back as text with exit code 0. This branch is for a child
    // that crashed or could not deliver its text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("the unprivileged child failed: ") + QString::fromUtf8(result);
    }
    return QString::fromUtf8(result);
}

// The message of the SettingsWriteError that `write` throws; empty if it
// throws none.
QString writeErrorOf(const std::function<void()>& write)
{
    // Only this one exception type is caught. Another one leaves the helper and fails the test, so
    // a wrong type is not mistaken for the expected error.
    try {
        write();
    } catch (const SettingsWriteError& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// Every file in the folder but the settings file itself and its copies.
QStringList strayFiles(const QString& folder)
{
    // Hidden files are listed too, so that no leftover of a save escapes. A lock file that is
    // still there counts as stray.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeOne(QStringLiteral("settings.ini"));
    // The lookahead keeps the names that do not begin with the prefix of a kept copy.
    return files.filter(QRegularExpression(QStringLiteral("^(?!settings\\.ini\\.corrupt-)")));
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function, and for a function with a data
// table around each of its rows, so rows cannot see each other's files.
class tst_QSettingsManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valueReadsBackAsWritten_data();
    void valueReadsBackAsWritten();
    void valuesPersistIntoAnotherProcess();
    void valuesWrittenByAnotherProcessReadBack();

    void missingKeyReadsAsDefault();
    void getterOfAnotherTypeReturnsDefault_data();
    void getterOfAnotherTypeReturnsDefault();
    void storedTextThatDoesNotParseReadsAsDefault_data();
    void storedTextThatDoesNotParseReadsAsDefault();
    void plainTextReadsAsTheGettersType_data();
    void plainTextReadsAsTheGettersType();
    void valuesAreWrittenInPlainForms();

    void unparsableLinesAreKeptInOneCopy_data();
    void unparsableLinesAreKeptInOneCopy();
    void existingCopyIsNeverOverwritten();
    void fileCorruptedAfterOpeningIsCopiedBeforeRewrite();
    void copiesAreFewAndDifferent_data();
    void copiesAreFewAndDifferent();

    void unwritableLocationThrowsNamingFileAndKey_data();
    void unwritableLocationThrowsNamingFileAndKey();
    void failedWriteHasNoEffect();
    void invalidKeyIsRejected_data();
    void invalidKeyIsRejected();
    void emptyPathIsRejected();

    void filesWrittenByQSettingsReadTheSame();
    void qsettingsReadsWhatWeWrite();
    void untouchedEntriesKeepTheirText();
    void textARewriteWouldDropIsCopiedFirst_data();
    void textARewriteWouldDropIsCopiedFirst();
    void unbalancedQuoteDoesNotSwallowLaterLines();

    void fullDiskThrowsAndKeepsTheFile();
    void fullTmpfsThrowsAndKeepsTheFile();
    void emptyLockLeftByKilledWriterIsTakenOver();
    void lockOfLiveProcessIsWaitedForThenNamed();
    void lockOfKilledProcessIsTakenOverAtOnce();
    void leftoverTemporaryFilesAreRemoved();
    void pathThatIsNotARegularFileIsRefused_data();
    void pathThatIsNotARegularFileIsRefused();
    void symbolicLinkToAFileIsFollowed();
    void lockPathHoldingAnythingButALockFileFailsAtOnce_data();
    void lockPathHoldingAnythingButALockFileFailsAtOnce();
    void pathsToOneFileShareItsLock();
    void valueTooLargeIsRefused_data();
    void valueTooLargeIsRefused();
    void unreadableFileReadsAsDefaultsAndIsNeverWritten();
    void readOnlyFileIsNotReplaced();

    void batchIsSavedOnceAndWhole();
    void failedBatchLeavesFileAndReadsAsBefore();
    void batchNotCommittedIsDropped();
    void batchThatChangesNothingSavesNothing();
    void batchOverManagerWithoutBatchingWritesAtOnce();
    void batchKilledAtAnyMomentLandsWholeOrNotAtAll();
    void twoProcessesWritingDifferentKeysLoseNone();

    void changesOfAnotherWriterAreSeenWithinASecond();
    void fileEditedInPlaceOrDeletedAndCreatedAgainIsSeen();
    void ownWritesAreReportedOnceStored();
    void changesMergedByASaveAreReported();
    void fileCreatedInFoldersThatDidNotExistIsSeen_data();
    void fileCreatedInFoldersThatDidNotExistIsSeen();

    void updateWorksOnWhatIsStoredNow();
    void updateThatThrowsKeepsNothing();
    void failedUpdateThrowsNamingItsKeys();
    void updateInBatchRunsAgainOnWhatIsStoredAtCommit();
    void updateWithinUpdateRunsInline();
    void updateCannotEndABatchItDidNotBegin();
    void removalIsSavedAndTold_data();
    void removalIsSavedAndTold();
    void removingAnAbsentKeySavesNothing();
    void abandonedInnerBatchDropsOnlyItsWrites();
    void writesThatCannotBeSavedYetAreKeptAndSavedNext();
    void laterWritesOfADeferredKeyWin_data();
    void laterWritesOfADeferredKeyWin();

private:
    QStringList copiesOfFile() const;
    // Runs the child helper; returns its exit code and fills `output`.
    int runChild(const QString& mode, const QString& iniPath, QByteArray* output,
                 const QStringList& extra = {}) const;

    // Held by pointer because a QTemporaryDir cannot be assigned, while each test needs a new one.
    std::unique_ptr<QTemporaryDir> dir;
    // A fresh path per test: QSettings caches files by path for the whole
    // process, which would let one test see another's values.
    QString path;
};

void tst_QSettingsManager::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("settings.ini"));
}

void tst_QSettingsManager::cleanup()
{
    // A failed test leaves its folder on disk and prints where it is, so its files can be looked
    // at. This has to be decided before the reset below, which is what deletes the folder.
    dir->setAutoRemove(!QTest::currentTestFailed());
    if (QTest::currentTestFailed()) {
        qInfo("kept %s", qPrintable(dir->path()));
    }
    dir.reset();
}

QStringList tst_QSettingsManager::copiesOfFile() const
{
    // Lock and temporary files do not match this pattern. The fixed order by name lets two calls
    // be compared directly.
    return QDir(dir->path())
        .entryList({QStringLiteral("settings.ini.corrupt-*")}, QDir::Files, QDir::Name);
}

int tst_QSettingsManager::runChild(const QString& mode, const QString& iniPath, QByteArray* output,
                                   const QStringList& extra) const
{
    QProcess child;
    // Puts the child's error output into the same text, so a failing check shows what the child
    // complained about.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(CHILD_PATH), QStringList{mode, iniPath} + extra);
    // A child that hangs for a minute, crashes or cannot be started gives -1. An exit code of the
    // child itself is returned as it is, so a test can ask for exactly 0.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) {
        *output = "child did not finish: " + child.errorString().toUtf8();
        return -1;
    }
    *output = child.readAll();
    return child.exitCode();
}

void tst_QSettingsManager::valueReadsBackAsWritten_data()
{
    QTest::addColumn<int>("index");
    const auto& samples = QSettingsManagerSamples::samples();
    // The row carries only the index of a sample, since the samples hold values of different types
    // that would not fit one column.
    for (int i = 0; i < int(samples.size()); ++i) {
        QTest::newRow(samples[i].name) << i;
    }
}

void tst_QSettingsManager::valueReadsBackAsWritten()
{
    QFETCH(int, index);
    const auto& sample = QSettingsManagerSamples::samples()[index];
    QSettingsManager manager(path);
    // Proves that the value found later comes from this write and not from something already in
    // the file.
    QVERIFY(!manager.Contains(sample.key));

    QSettingsManagerSamples::write(manager, sample);

    QVERIFY(manager.Contains(sample.key));
    const std::string problem = QSettingsManagerSamples::mismatch(manager, sample);
    QVERIFY2(problem.empty(), problem.c_str());
}

void tst_QSettingsManager::valuesPersistIntoAnotherProcess()
{
    {
        // The manager is gone before the child starts, so the child can find the values only in
        // the file.
        QSettingsManager manager(path);
        for (const auto& sample : QSettingsManagerSamples::samples()) {
            QSettingsManagerSamples::write(manager, sample);
        }
    }

    QByteArray output;
    const int exitCode = runChild(QStringLiteral("check"), path, &output);

    QVERIFY2(exitCode == 0, output.constData());
}

void tst_QSettingsManager::valuesWrittenByAnotherProcessReadBack()
{
    QByteArray output;
    QCOMPARE(runChild(QStringLiteral("write"), path, &output), 0);

    // This process has never opened the file, so it parses it from disk.
    QSettingsManager manager(path);
    const QString problems = sampleMismatches(manager);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void tst_QSettingsManager::missingKeyReadsAsDefault()
{
    QSettingsManager manager(path);
    // One key in the same section makes sure that the file and the section exist, so only the
    // asked key is absent.
    manager.SetInt("capture/present", 1);

    for (const char* type : {"bool", "int", "double", "string", "bytes"}) {
        QVERIFY2(readsAsDefault(manager, QLatin1String(type), "capture/absent"), type);
    }
    QVERIFY(!manager.Contains("capture/absent"));
    QVERIFY2(!manager.Contains("capture"), "a group is not a key");
}

void tst_QSettingsManager::getterOfAnotherTypeReturnsDefault_data()
{
    QTest::addColumn<QString>("writtenAs");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readAs");

    // text that does not parse as the getter's type
    QTest::newRow("bool read as int") << "bool"
                                      << "true"
                                      << "int";
    QTest::newRow("double 0.5 read as int") << "double"
                                            << "0.5"
                                            << "int";
    QTest::newRow("string read as double") << "string"
                                           << "fast"
                                           << "double";
    // GetBytes reads only bytes
    QTest::newRow("string read as bytes") << "string"
                                          << "abc"
                                          << "bytes";
    // a string that looks like a tagged value of another type
    QTest::newRow("string int:5 read as int") << "string"
                                              << "int:5"
                                              << "int";
}

void tst_QSettingsManager::getterOfAnotherTypeReturnsDefault()
{
    QFETCH(QString, writtenAs);
    QFETCH(QString, value);
    QFETCH(QString, readAs);
    QSettingsManager manager(path);

    // The text goes through the setter of one type and is then asked for through the getter of
    // another. The entry must be there all the same, which tells a refused value from a lost one.
    writeAs(manager, writtenAs, "capture/value", value);

    QVERIFY(manager.Contains("capture/value"));
    QVERIFY(readsAsDefault(manager, readAs, "capture/value"));
}

void tst_QSettingsManager::storedTextThatDoesNotParseReadsAsDefault_data()
{
    QTest::addColumn<QByteArray>("storedText");
    QTest::addColumn<QString>("readAs");

    // a tagged value read through another type's getter
    QTest::newRow("tagged double read as int") << QByteArray("double:2") << "int";
    // plain text that does not parse as the getter's type
    QTest::newRow("plain word read as int") << QByteArray("fast") << "int";
    // int
    QTest::newRow("int not a number") << QByteArray("int:abc") << "int";
    QTest::newRow("int empty") << QByteArray("int:") << "int";
    // The largest int32 is 2147483647, so this is one too many, and the next row is one below the
    // smallest. A parser that wrapped around or clamped would return a number here in place of the
    // default.
    QTest::newRow("int above int32") << QByteArray("int:2147483648") << "int";
    QTest::newRow("int below int32") << QByteArray("int:-2147483649") << "int";
    QTest::newRow("int plus sign") << QByteArray("int:+5") << "int";
    QTest::newRow("int hexadecimal") << QByteArray("int:0x10") << "int";
    QTest::newRow("int with fraction") << QByteArray("int:1.5") << "int";
    // bool
    QTest::newRow("bool other word") << QByteArray("bool:yes") << "bool";
    QTest::newRow("bool upper case") << QByteArray("bool:TRUE") << "bool";
    QTest::newRow("bool number") << QByteArray("bool:1") << "bool";
    // double
    QTest::newRow("double not a number") << QByteArray("double:abc") << "double";
    QTest::newRow("double trailing text") << QByteArray("double:1.5x") << "double";
    QTest::newRow("double hexadecimal") << QByteArray("double:0x1p3") << "double";
    // The largest double is about 1.8e308. The value must be refused, not turned into infinity.
    QTest::newRow("double out of range") << QByteArray("double:1e400") << "double";
    // The form carries the bits of the number. These have an empty exponent, so they are a tiny
    // ordinary number and contradict the word nan.
    QTest::newRow("double NaN form, bits not NaN")
        << QByteArray("double:nan(0x0000000000000001)") << "double";
    // string: an unquoted comma makes QSettings read a list
    QTest::newRow("string split by comma") << QByteArray("string:a, b") << "string";
}

void tst_QSettingsManager::storedTextThatDoesNotParseReadsAsDefault()
{
    QFETCH(QByteArray, storedText);
    QFETCH(QString, readAs);
    // The bytes go into the file as they are, without escaping, so a row must be written the way
    // an ini file spells it.
    writeFile(path, "[capture]\nvalue=" + storedText + "\n");

    const QSettingsManager manager(path);

    QVERIFY2(manager.Contains("capture/value"), "the entry is there, only its value is bad");
    QVERIFY(readsAsDefault(manager, readAs, "capture/value"));
}

void tst_QSettingsManager::plainTextReadsAsTheGettersType_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readAs");
    QTest::addColumn<QString>("expected");

    // As a person writes them, or QSettings does.
    QTest::newRow("frame_rate=30 as double") << QByteArray("30") << "double"
                                             << "30";
    QTest::newRow("frame_rate=30 as int") << QByteArray("30") << "int"
                                          << "30";
    QTest::newRow("fraction as double") << QByteArray("29.97") << "double"
                                        << "29.97";
    QTest::newRow("true as bool") << QByteArray("true") << "bool"
                                  << "true";
    // Plain text takes the word in mixed case and takes 1 for true, whereas the tagged forms
    // bool:TRUE and bool:1 are refused in the table above.
    QTest::newRow("False as bool") << QByteArray("False") << "bool"
                                   << "false";
    QTest::newRow("1 as bool") << QByteArray("1") << "bool"
                               << "true";
    QTest::newRow("word as string") << QByteArray("hello") << "string"
                                    << "hello";
    QTest::newRow("number as string") << QByteArray("42") << "string"
                                      << "42";
    QTest::newRow("quoted text with comma") << QByteArray("\"a, b\"") << "string"
                                            << "a, b";
    // The doubled backslashes put the escapes \xfc and \xdf into the file as text. The manager
    // turns them into the characters ü and ß and hands them out as UTF-8.
    QTest::newRow("escaped UTF-8 as string")
        << QByteArray("Gr\\xfc\\xdf") << "string" << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f");
    QTest::newRow("unknown tag is text") << QByteArray("text:hello") << "string"
                                         << "text:hello";
    // More hex digits than a character holds: the low 16 bits, as in Qt.
    QTest::newRow("long hex escape")
        << QByteArray("\\x99999999999") << "string" << QString(QChar(0x9999));
    // The tagged forms of files written so far.
    QTest::newRow("tagged double") << QByteArray("double:25") << "double"
                                   << "25";
    QTest::newRow("tagged bool") << QByteArray("bool:true") << "bool"
                                 << "true";
    // Only the first tag is taken off. What follows is the string's own text, even when it looks
    // like a tag.
    QTest::newRow("tagged string") << QByteArray("string:int:5") << "string"
                                   << "int:5";
}

void tst_QSettingsManager::plainTextReadsAsTheGettersType()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, readAs);
    QFETCH(QString, expected);
    writeFile(path, "[capture]\nvalue=" + line + "\n");

    const QSettingsManager manager(path);

    QString actual;
    if (readAs == QLatin1String("double")) {
        // The default -1 is not among the expected values, so a value that failed to parse shows
        // up as a mismatch.
        actual = QString::number(manager.GetDouble("capture/value", -1));
    } else if (readAs == QLatin1String("int")) {
        actual = QString::number(manager.GetInt("capture/value", -1));
    } else if (readAs == QLatin1String("bool")) {
        // A default of false would look just like the stored false of one row. This first makes
        // sure that a value is read at all.
        QVERIFY(!readsAsDefault(manager, readAs, "capture/value"));
        actual = manager.GetBool("capture/value", false) ? "true" : "false";
    } else {
        actual = QString::fromStdString(manager.GetString("capture/value", "<default>"));
    }
    QCOMPARE(actual, expected);
}

void tst_QSettingsManager::valuesAreWrittenInPlainForms()
{
    QSettingsManager manager(path);
    manager.SetDouble("video/frame_rate", 25);
    manager.SetBool("cursor/show_cursor", true);
    manager.SetInt("video/video_codec_id", 2);
    manager.SetString("web/uid", "cam 1");
    // Written plainly, this text would later read as a tagged int. It therefore goes into the file
    // inside @String(), while "cam 1" needs no wrapping.
    manager.SetString("web/tagged", "int:5");

    const QByteArray file = readFile(path);

    // The line break at the end of each text makes sure that the value ends there: frame_rate=25.0
    // would not match.
    for (const char* line : {"frame_rate=25\n", "show_cursor=true\n", "video_codec_id=2\n",
                             "uid=cam 1\n", "tagged=@String(int:5)\n"}) {
        QVERIFY2(file.contains(line), file.constData());
    }
}

void tst_QSettingsManager::unparsableLinesAreKeptInOneCopy_data()
{
    QTest::addColumn<QByteArray>("badPart");

    // QSettings reports this one only once the section has been parsed.
    QTest::newRow("line without = in a later section")
        << QByteArray("[capture]\nmode=int:1\nthis line has no equals sign\n");
    QTest::newRow("unterminated section header") << QByteArray("[capture\nmode=int:1\n");
    QByteArray garbage;
    // 97 is odd, so the 256 steps reach each byte value exactly once: 0, 97, 194, then 291 - 256 =
    // 35, and so on. The garbage thus includes quotes, backslashes, line breaks and zero bytes,
    // and is the same in each run.
    for (int i = 0; i < 256; ++i) {
        garbage += char((i * 97) % 256);
    }
    QTest::newRow("binary garbage") << garbage;
}

void tst_QSettingsManager::unparsableLinesAreKeptInOneCopy()
{
    // Lines QSettings skips are kept where they are; only text QSettings'
    // own reading makes the save change (the garbage ends inside quotes or
    // after a lone backslash) needs a copy.
    QFETCH(QByteArray, badPart);
    const QByteArray original = "[General]\ngood=int:7\n" + badPart;
    writeFile(path, original);
    QSettingsManager manager(path);
    QCOMPARE(manager.GetInt("good", 0), 7);
    QVERIFY2(copiesOfFile().isEmpty(), "reading alone must not copy");

    manager.SetInt("new", 1);

    const QStringList copies = copiesOfFile();
    // The table does not say which rows lead to a copy. Either outcome is accepted, but the
    // branches below demand that the old text survive in full, in the file or in the copy.
    QVERIFY(copies.size() <= 1);
    if (copies.isEmpty()) {
        // The original with one line added.
        QByteArray written = readFile(path);
        const int added = written.indexOf("new=1\n");
        // Taking the six bytes of the new line out again must leave the text from before, byte for
        // byte.
        QVERIFY(added >= 0);
        QCOMPARE(written.remove(added, 6), original);
    } else {
        QCOMPARE(readFile(dir->filePath(copies.first())), original);
    }
    QCOMPARE(manager.GetInt("good", 0), 7);

    // Two more saves, one of them by another manager, must not make another copy: what needed
    // keeping was kept at the first save.
    manager.SetInt("new", 2);
    QSettingsManager(path).SetInt("other", 3);

    QCOMPARE(copiesOfFile(), copies);
    QCOMPARE(manager.GetInt("new", 0), 2);
    // No lock or temporary file is left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("settings.ini")}) + copies);
}

void tst_QSettingsManager::existingCopyIsNeverOverwritten()
{
    // Take the names a copy made in the next few seconds would get.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList decoys;
    // The name holds a UTC time in whole seconds. Three files cover this second and the next two,
    // so a copy made promptly finds its first choice taken.
    for (int second = 0; second < 3; ++second) {
        const QString name = QStringLiteral("settings.ini.corrupt-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        writeFile(dir->filePath(name), "decoy");
        decoys << name;
    }
    // The value's quote swallows the next line: a new value drops that line.
    const QByteArray original = "good=int:7\nnote=\"never closed\nmode=int:1\"\n";
    writeFile(path, original);
    QSettingsManager manager(path);

    manager.SetInt("note", 1);

    QStringList copies = copiesOfFile();
    // One more file than the decoys: the copy was made under a name of its own, and the loop below
    // shows that no decoy lost its content.
    QCOMPARE(copies.size(), decoys.size() + 1);
    for (const QString& decoy : decoys) {
        QCOMPARE(readFile(dir->filePath(decoy)), QByteArray("decoy"));
        copies.removeOne(decoy);
    }
    QCOMPARE(readFile(dir->filePath(copies.first())), original);
}

void tst_QSettingsManager::fileCorruptedAfterOpeningIsCopiedBeforeRewrite()
{
    QSettingsManager manager(path);
    manager.SetInt("first", 1);
    const QByteArray corrupted = "first=int:1\nsecond=int:2\nnote=\"never closed\nthird=int:3\"\n";
    // Written behind the back of a manager that has already read and saved the file. The quoted
    // value of note takes in the next line, so writing note drops the text third=int:3.
    writeFile(path, corrupted);

    manager.SetInt("note", 3);

    const QStringList copies = copiesOfFile();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(dir->filePath(copies.first())), corrupted);
    // This manager had never seen the second key. It reads it now because the save worked on the
    // file's present text and not on what was in memory.
    QCOMPARE(manager.GetInt("second", 0), 2);
}

void tst_QSettingsManager::copiesAreFewAndDifferent_data()
{
    // Which damaged text the file holds before each rewrite, and which of
    // them are kept as copies afterwards.
    QTest::addColumn<QList<int>>("damaged");
    QTest::addColumn<QList<int>>("kept");
    // Ten copies are kept at most, so texts 0 and 1 are dropped once 10 and 11 arrive.
    QTest::newRow("twelve different: the newest ten")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
        << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("the same twice: one copy") << QList<int>{0, 0} << QList<int>{0};
    QTest::newRow("an earlier one again: no new copy") << QList<int>{0, 1, 0} << QList<int>{0, 1};
}

void tst_QSettingsManager::copiesAreFewAndDifferent()
{
    QFETCH(QList<int>, damaged);
    QFETCH(QList<int>, kept);
    // The texts differ only in the number inside the quote. Equal numbers therefore give equal
    // bytes, which is what decides whether a new copy is made.
    const auto text = [](int variant) {
        return QByteArray("good=1\nnote=\"never closed ") + QByteArray::number(variant) +
               "\nround=int:0\"\n";
    };
    QSettingsManager manager(path);

    for (int round = 0; round < damaged.size(); ++round) {
        // The file is damaged anew in each round, because the save of the round before has
        // replaced the broken value with a number.
        writeFile(path, text(damaged[round]));
        manager.SetInt("note", round);
    }

    QList<QByteArray> expected;
    for (int variant : kept) {
        expected << text(variant);
    }
    QList<QByteArray> copies;
    for (const QString& copy : copiesOfFile()) {
        copies << readFile(dir->filePath(copy));
    }
    // Compared by content, without regard to the names or the order of the copies.
    std::sort(copies.begin(), copies.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(copies, expected);
    QCOMPARE(manager.GetInt("note", -1), damaged.size() - 1);
}

void tst_QSettingsManager::unwritableLocationThrowsNamingFileAndKey_data()
{
    QTest::addColumn<QString>("type");
    for (const char* type : {"bool", "int", "double", "string", "bytes"}) {
        QTest::newRow(type) << QString::fromLatin1(type);
    }
}

void tst_QSettingsManager::unwritableLocationThrowsNamingFileAndKey()
{
    QFETCH(QString, type);
    // Permissions do not stop root, a regular file in place of the folder does.
    writeFile(dir->filePath(QStringLiteral("not-a-folder")), "");
    // The path leads through a regular file, so the system answers ENOTDIR whoever asks. The test
    // expects exactly that reason in the message.
    const QString unwritable = dir->filePath(QStringLiteral("not-a-folder/settings.ini"));
    QSettingsManager manager(unwritable);

    QString message;
    try {
        // The "1" is valid for all five setters; for bool it writes false. The exception must
        // carry path and key as fields and also name them in its message.
        writeAs(manager, type, "capture/stream_write_mode", QStringLiteral("1"));
        QFAIL("the write did not throw");
    } catch (const SettingsWriteError& error) {
        message = QString::fromUtf8(error.what());
        QCOMPARE(error.FilePath(), unwritable);
        QCOMPARE(error.Key(), std::string("capture/stream_write_mode"));
    }

    QVERIFY2(message.contains(unwritable), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("capture/stream_write_mode")), qPrintable(message));
    // The lock file cannot be created, for the reason the system gives.
    QVERIFY2(message.contains(QSettingsManager::LockFilePath(unwritable)) &&
                 message.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))),
             qPrintable(message));
    QVERIFY2(!manager.Contains("capture/stream_write_mode"), "the unsaved value is visible");
    QVERIFY(readsAsDefault(manager, type, "capture/stream_write_mode"));
}

void tst_QSettingsManager::failedWriteHasNoEffect()
{
    QSettingsManager manager(path);
    manager.SetInt("mode", 1);
    // The file is read fine but cannot be replaced, so the failure shows only
    // when QSettings saves, after the new value has entered its memory.
    if (!setImmutable(path, true)) {
        QSKIP("cannot mark files immutable here (needs CAP_LINUX_IMMUTABLE and ext2/3/4 or xfs)");
    }

    // The outcomes are stored and checked only after the immutable attribute is cleared. A check
    // that failed earlier would return with the attribute set, and the temporary folder could not
    // be deleted.
    bool changeThrew = false;
    bool additionThrew = false;
    try {
        manager.SetInt("mode", 2);
    } catch (const SettingsWriteError&) {
        changeThrew = true;
    }
    try {
        manager.SetString("added", "x");
    } catch (const SettingsWriteError&) {
        additionThrew = true;
    }
    // Read while the file is still immutable, so what shows is the manager's state right after the
    // failure and not something repaired by the next save.
    const int modeAfterFailure = manager.GetInt("mode", 0);
    const bool addedAfterFailure = manager.Contains("added");
    QVERIFY(setImmutable(path, false));
    // A later successful save must not carry the failed values along.
    manager.SetInt("other", 3);

    QVERIFY(changeThrew);
    QVERIFY(additionThrew);
    QCOMPARE(modeAfterFailure, 1);
    QVERIFY(!addedAfterFailure);
    const QByteArray saved = readFile(path);
    // The failed 2 and the failed new key must not be in the file although the same manager has
    // saved since. A value left behind in its memory would be written here.
    QVERIFY2(saved.contains("mode=1\n") && saved.contains("other=3\n") && !saved.contains("added"),
             saved.constData());
}

void tst_QSettingsManager::invalidKeyIsRejected_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("slashes only") << QByteArray("//");
    QTest::newRow("invalid UTF-8") << QByteArray("capture/\xff");
}

void tst_QSettingsManager::invalidKeyIsRejected()
{
    QFETCH(QByteArray, key);
    QSettingsManager manager(path);

    QVERIFY_EXCEPTION_THROWN(manager.SetInt(key.toStdString(), 1), std::invalid_argument);

    // Reading an invalid key does not throw: the getter gives the default and Contains says no.
    // Only a write is refused with an exception.
    QCOMPARE(manager.GetInt(key.toStdString(), 5), 5);
    QVERIFY(!manager.Contains(key.toStdString()));
}

void tst_QSettingsManager::emptyPathIsRejected()
{
    // The braces create an object. With round brackets this statement would declare a function
    // named QString and construct nothing.
    QVERIFY_EXCEPTION_THROWN(QSettingsManager{QString()}, std::invalid_argument);
}

void tst_QSettingsManager::filesWrittenByQSettingsReadTheSame()
{
    // Every settings file on users' machines so far was written by QSettings.
    QByteArray output;
    QCOMPARE(runChild(QStringLiteral("qt-write"), path, &output), 0);

    const QSettingsManager manager(path);

    const QString problems = sampleMismatches(manager);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void tst_QSettingsManager::qsettingsReadsWhatWeWrite()
{
    {
        // The manager ends with this block, before the child opens the file.
        QSettingsManager manager(path);
        for (const auto& sample : QSettingsManagerSamples::samples()) {
            QSettingsManagerSamples::write(manager, sample);
        }
    }

    QByteArray output;
    QVERIFY2(runChild(QStringLiteral("qt-check"), path, &output) == 0, output.constData());
}

void tst_QSettingsManager::untouchedEntriesKeepTheirText()
{
    // Forms this manager never writes: another program's value, a list, a
    // hand-written quoted text.
    const QByteArray kept =
        "variant=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6UnknownType\\0\\x1)\n"
        "list=a, b, c\n"
        "quoted=\"spaced, and = quoted\"\n";
    writeFile(path, "[General]\n" + kept + "\n[capture]\nmode=int:1\n");
    QSettingsManager manager(path);

    manager.SetInt("capture/mode", 2);

    // Only the edited value takes the plain form, from int:1 to 2. The entries nobody touched keep
    // their exact bytes, down to the commas and quotes.
    QCOMPARE(readFile(path), "[General]\n" + kept + "\n[capture]\nmode=2\n");
    QVERIFY(copiesOfFile().isEmpty());
}

void tst_QSettingsManager::textARewriteWouldDropIsCopiedFirst_data()
{
    // Comments, duplicates and text QSettings skips are kept in place now;
    // a copy is kept only where QSettings' reading forces a change.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("reason");

    QTest::newRow("comment line") << QByteArray("; chosen by support, ticket 4711\nmode=int:1\n")
                                  << QByteArray(
                                         "; chosen by support, ticket 4711\nmode=int:1\n"
                                         "other=1\n")
                                  << QString();
    QTest::newRow("comment after a value")
        << QByteArray("mode=int:1 ; was 3\n") << QByteArray("mode=int:1 ; was 3\nother=1\n")
        << QString();
    QTest::newRow("duplicate key") << QByteArray("mode=int:1\nmode=int:3\n")
                                   << QByteArray("mode=int:1\nmode=int:3\nother=1\n") << QString();
    // The only section is [capture], so a key without a prefix needs a [General] header of its
    // own. It goes to the end with a blank line before it.
    QTest::newRow("text after a section header")
        << QByteArray("[capture] old\nmode=int:1\n")
        << QByteArray("[capture] old\nmode=int:1\n\n[General]\nother=1\n") << QString();
    QTest::newRow("open quote at the end: the new key before it")
        << QByteArray("note=\"never closed") << QByteArray("other=1\nnote=\"never closed")
        << QString();
    // The byte-order mark is glued to the first key: nothing can go before it.
    QTest::newRow("open quote at the end")
        << QByteArray("\xef\xbb\xbfnote=\"never closed")
        << QByteArray("\xef\xbb\xbfnote=\"never closed\"\nother=1\n")
        << "a value whose open quote runs to the end of the file";
    // The backslash would take the line break that now has to follow, and the new key with it. The
    // letter after it gives it something else to take, which changes the line and so needs a copy.
    QTest::newRow("backslash at the end") << QByteArray("\xef\xbb\xbfnote=ends in \\")
                                          << QByteArray("\xef\xbb\xbfnote=ends in \\z\nother=1\n")
                                          << "a backslash at the very end of the file";
}

void tst_QSettingsManager::textARewriteWouldDropIsCopiedFirst()
{
    const auto toQStringList = [](const std::vector<std::string>& keys) {
        QStringList list;
        for (const std::string& key : keys) {
            list << QString::fromStdString(key);
        }
        list.sort();
        return list;
    };
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, written);
    QFETCH(QString, reason);
    writeFile(path, content);
    QSettingsManager manager(path);
    // Taken before the save, so that the keys afterwards can be compared with these plus the new
    // one.
    const QStringList keys = toQStringList(manager.Keys());

    if (!reason.isEmpty()) {
        // Does more than silence the log: Qt Test fails the test if the announced warning does not
        // come. The reason is escaped because it is plain text and not a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
    }
    manager.SetInt("other", 1);

    QCOMPARE(readFile(path), written);
    QStringList expectedKeys = keys + QStringList{QStringLiteral("other")};
    expectedKeys.sort();
    // A new manager reads the keys from disk, so this shows that no key was lost or invented by
    // the save.
    QCOMPARE(toQStringList(QSettingsManager(path).Keys()), expectedKeys);
    const QStringList copies = copiesOfFile();
    QCOMPARE(copies.size(), reason.isEmpty() ? 0 : 1);
    if (reason.isEmpty()) {
        return;
    }
    QCOMPARE(readFile(dir->filePath(copies.first())), content);
    // The first save has mended the text, so a second one has nothing to drop and must add no
    // copy.
    manager.SetInt("other", 2);
    QCOMPARE(copiesOfFile().size(), 1);
}

void tst_QSettingsManager::unbalancedQuoteDoesNotSwallowLaterLines()
{
    writeFile(path, "[General]\nnote=\"never closed");
    QSettingsManager manager(path);
    // Read before the save, to show below that closing or moving the open quote did not change the
    // value.
    const std::string note = manager.GetString("note", "<none>");

    manager.SetInt("capture/mode", 1);

    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("capture/mode", 0), 1);
    // Exactly note and capture/mode. A line swallowed by the quote would give one key, a line torn
    // apart more than two.
    QCOMPARE(reread.Keys().size(), std::size_t(2));
    QCOMPARE(reread.GetString("note", "<none>"), note);
}

void tst_QSettingsManager::fullDiskThrowsAndKeepsTheFile()
{
    {
        QSettingsManager manager(path);
        manager.SetInt("capture/mode", 1);
    }
    const QByteArray before = readFile(path);

    // A file-size limit makes writes fail like a full disk: short, then EFBIG.
    QByteArray output;
    // The number is handed to the child as its limit. Exit code 0 here means that the child ran as
    // planned; what the failed write said is in its output.
    QCOMPARE(runChild(QStringLiteral("limited"), path, &output, {QStringLiteral("4096")}), 0);

    QVERIFY2(
        output.contains("capture/big") && output.contains("larger than this process may write"),
        output.constData());
    // The old bytes are untouched and no temporary or lock file remains, although the write broke
    // off half way.
    QCOMPARE(readFile(path), before);
    QCOMPARE(strayFiles(dir->path()), QStringList());
}

void tst_QSettingsManager::fullTmpfsThrowsAndKeepsTheFile()
{
    const QString mountPoint = dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    // Mounting needs root. Without it the test is skipped, and the file-size limit above still
    // covers the short write.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0) {
        QSKIP("cannot mount a small tmpfs here (needs root)");
    }
    const QString small = mountPoint + QStringLiteral("/settings.ini");
    QString message;
    QByteArray before;
    {
        QSettingsManager manager(small);
        // The sizes are chosen against 65536 bytes. The next save writes both values, about 50000
        // bytes, which fits alone; beside the old file of about 25000 it does not, and a save must
        // have both on the disk at once.
        manager.SetBytes("capture/old", QSettingsManagerSamples::Bytes(25000, 'o'));
        before = readFile(small);
        // The new file fits alone, but not beside the old one.
        message = writeErrorOf(
            [&] { manager.SetBytes("capture/big", QSettingsManagerSamples::Bytes(25000, 'x')); });
        QVERIFY(manager.Contains("capture/old"));
        QVERIFY(!manager.Contains("capture/big"));
    }
    // Read before the unmount, since the files go with it, and compared after it.
    const QByteArray after = readFile(small);
    const QStringList stray = strayFiles(mountPoint);
    ::umount(QFile::encodeName(mountPoint).constData());

    QVERIFY2(message.contains(QLatin1String("the disk is full")), qPrintable(message));
    QCOMPARE(after, before);
    QCOMPARE(stray, QStringList());
}

void tst_QSettingsManager::emptyLockLeftByKilledWriterIsTakenOver()
{
    // A writer killed between creating the lock file and filling it in.
    writeFile(QSettingsManager::LockFilePath(path), QByteArray());
    QSettingsManager manager(path);

    QElapsedTimer timer;
    timer.start();
    manager.SetInt("capture/mode", 1);

    // The limit is well below the lock timeout of 5 s, so the empty file cannot have been waited
    // out.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(QSettingsManager(path).GetInt("capture/mode", 0), 1);
    QVERIFY(!QFile::exists(QSettingsManager::LockFilePath(path)));
}

void tst_QSettingsManager::lockOfLiveProcessIsWaitedForThenNamed()
{
    QProcess holder;
    holder.start(QStringLiteral(CHILD_PATH), {QStringLiteral("hold-lock"), path});
    // The child's first output is taken as the sign that it holds the lock. Without this wait the
    // write below could come first and succeed.
    QVERIFY(holder.waitForReadyRead(10000));
    QSettingsManager manager(path);
    manager.SetLockTimeout(std::chrono::milliseconds(300));

    QElapsedTimer timer;
    timer.start();
    const QString message = writeErrorOf([&] { manager.SetInt("capture/mode", 1); });
    // Taken before the child is stopped, so the time for ending it does not count.
    const qint64 waited = timer.elapsed();
    holder.kill();
    holder.waitForFinished();

    QVERIFY2(message.contains(QStringLiteral("locked by process %1").arg(holder.processId())) ||
                 message.contains(QLatin1String("locked by process")),
             qPrintable(message));
    // At least the 300 ms set above, so the manager did wait, and well below the 5 s it would wait
    // unasked, so the setting took effect.
    QVERIFY2(waited >= 300 && waited < 3000, qPrintable(QString::number(waited)));
    QVERIFY(!manager.Contains("capture/mode"));
}

void tst_QSettingsManager::lockOfKilledProcessIsTakenOverAtOnce()
{
    QProcess holder;
    holder.start(QStringLiteral(CHILD_PATH), {QStringLiteral("hold-lock"), path});
    QVERIFY(holder.waitForReadyRead(10000));
    // A killed process cannot tidy up, so its lock file stays. The check after it makes sure that
    // the test really begins with such a file.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY(QFile::exists(QSettingsManager::LockFilePath(path)));

    QElapsedTimer timer;
    timer.start();
    // A new manager with the timeout left as it is: if it waited for the dead owner, the limit of
    // one second below would be passed.
    QSettingsManager(path).SetInt("capture/mode", 1);

    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void tst_QSettingsManager::leftoverTemporaryFilesAreRemoved()
{
    // What a save killed before its rename leaves, and names that only look
    // alike, which are the user's.
    writeFile(path + QStringLiteral(".save-0123abcd"), "[General]\nmode=int:1\n");
    writeFile(path + QStringLiteral(".save-backup"), "mine");
    writeFile(path + QStringLiteral(".backup"), "mine");

    QSettingsManager(path).SetInt("capture/mode", 1);

    // Only the name with eight hexadecimal digits after ".save-" is gone. The file with another
    // word in that place and the one with another ending stay.
    QCOMPARE(strayFiles(dir->path()), QStringList({QStringLiteral("settings.ini.backup"),
                                                   QStringLiteral("settings.ini.save-backup")}));
}

void tst_QSettingsManager::pathThatIsNotARegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FIFO") << "fifo" << false << "a FIFO";
    QTest::newRow("link to a FIFO") << "fifo" << true << "a FIFO";
    QTest::newRow("folder") << "folder" << false << "a folder";
    QTest::newRow("link to a device") << "device" << true << "a character device";
}

void tst_QSettingsManager::pathThatIsNotARegularFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QFETCH(QString, expected);
    QString target = dir->filePath(QStringLiteral("target"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else {
        target = QStringLiteral("/dev/null");
    }
    // With a link, the manager is given the link's path and the special file lies behind it.
    // Without one, it gets the special file directly.
    const QString settingsPath = throughLink ? path : target;
    if (throughLink) {
        QVERIFY(QFile::link(target, path));
    }
    struct stat before;
    // stat() follows links, so this describes the target. Mode and inode are compared at the end
    // to show that the target was neither changed nor replaced by a settings file.
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        QSettingsManager manager(settingsPath);
        QFAIL("the constructor did not throw");
    } catch (const SettingsFileError& error) {
        message = QString::fromUtf8(error.what());
        // The error names the path the caller gave, also when the obstacle lies behind a link.
        QCOMPARE(error.FilePath(), settingsPath);
    }

    // Opening a FIFO for reading waits until somebody writes to it. The limit shows that the
    // constructor does not get caught in that.
    QVERIFY(timer.elapsed() < 3000);
    QVERIFY2(message.contains(settingsPath) && message.contains(expected), qPrintable(message));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
}

void tst_QSettingsManager::symbolicLinkToAFileIsFollowed()
{
    const QString target = dir->filePath(QStringLiteral("real.ini"));
    writeFile(target, "[General]\nkept=int:1\n");
    QVERIFY(QFile::link(target, path));

    QSettingsManager(path).SetInt("capture/mode", 2);

    // A save that put its new file at the link's own path would leave a regular file here and an
    // outdated target.
    QVERIFY(QFileInfo(path).isSymLink());
    const QSettingsManager reread(target);
    QCOMPARE(reread.GetInt("kept", 0), 1);
    QCOMPARE(reread.GetInt("capture/mode", 0), 2);
}

void tst_QSettingsManager::lockPathHoldingAnythingButALockFileFailsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dangling symbolic link") << "dangling"
                                            << "that does not exist";
    QTest::newRow("symbolic link to a file") << "link"
                                             << "a symbolic link to";
    QTest::newRow("folder") << "folder"
                            << "a folder";
    QTest::newRow("FIFO") << "fifo"
                          << "a FIFO";
}

void tst_QSettingsManager::lockPathHoldingAnythingButALockFileFailsAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QSettingsManager manager(path);
    // Saved while the lock path is still free, so there is a value and a file that the failed
    // write must leave alone.
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    const QString lock = QSettingsManager::LockFilePath(path);
    const QByteArray native = QFile::encodeName(lock);
    if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("nowhere")), lock));
    } else if (kind == QLatin1String("link")) {
        writeFile(dir->filePath(QStringLiteral("other")), "");
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("other")), lock));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(lock));
    } else {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    }
    struct stat atLock;
    // lstat() looks at the entry itself. For a link stat() would describe the target, and for a
    // dangling one it would fail.
    QCOMPARE(::lstat(native.constData(), &atLock), 0);

    QElapsedTimer timer;
    timer.start();
    const QString message = writeErrorOf([&] { manager.SetInt("capture/mode", 2); });
    const qint64 waited = timer.elapsed();

    QVERIFY2(message.contains(lock) && message.contains(expected) &&
                 message.contains(QLatin1String("capture/mode")),
             qPrintable(message));
    // The lock timeout is 5 s; nothing at the lock path will become a lock.
    QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
    QCOMPARE(readFile(path), before);
    QCOMPARE(manager.GetInt("capture/mode", 0), 1);
    struct stat after;
    QCOMPARE(::lstat(native.constData(), &after), 0);
    // The same inode as before: the manager has not removed or replaced what the user put at the
    // lock path.
    QCOMPARE(after.st_ino, atLock.st_ino);
}

void tst_QSettingsManager::pathsToOneFileShareItsLock()
{
    const QString real = dir->filePath(QStringLiteral("real/settings.ini"));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("real"))));
    // The target does not exist yet, so in the first round this link leads nowhere. The lock path
    // must be right even then, or two processes creating the file would use different locks.
    QVERIFY(QFile::link(real, path));
    QVERIFY(
        QFile::link(dir->filePath(QStringLiteral("real")), dir->filePath(QStringLiteral("alias"))));
    // The temporary folder may itself be reached through links, so the expected path starts from
    // its canonical form.
    const QString expected =
        QFileInfo(dir->path()).canonicalFilePath() + QStringLiteral("/real/settings.ini.lock");

    // Before the file exists, and after.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(QSettingsManager::LockFilePath(real), expected);
        QCOMPARE(QSettingsManager::LockFilePath(path), expected);
        QCOMPARE(
            QSettingsManager::LockFilePath(dir->filePath(QStringLiteral("alias/settings.ini"))),
            expected);
        QCOMPARE(QSettingsManager::LockFilePath(
                     dir->filePath(QStringLiteral("real/../real/./settings.ini"))),
                 expected);
        // The current folder belongs to the whole process. It is set back before the result is
        // compared, because a failed comparison leaves the test at once.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir->filePath(QStringLiteral("alias"))));
        const QString relative = QSettingsManager::LockFilePath(QStringLiteral("settings.ini"));
        QVERIFY(QDir::setCurrent(current));
        QCOMPARE(relative, expected);
        // The save of the first round creates the file, so the second round asks the same
        // questions with the file in place.
        QSettingsManager(path).SetInt("capture/mode", 1);
    }
    QVERIFY(QFileInfo(path).isSymLink());
}

void tst_QSettingsManager::valueTooLargeIsRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("bytes") << "bytes";
    QTest::newRow("string") << "string";
}

void tst_QSettingsManager::valueTooLargeIsRefused()
{
    QFETCH(QString, type);
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    // One byte over the limit, the smallest size that must be refused.
    const std::size_t size = QSettingsManager::MaxValueBytes + 1;

    const QString message = writeErrorOf([&] {
        if (type == QLatin1String("bytes")) {
            manager.SetBytes("capture/huge", QSettingsManagerSamples::Bytes(size, 'x'));
        } else {
            manager.SetString("capture/huge", std::string(size, 'x'));
        }
    });

    QVERIFY2(
        message.contains(QString::number(size)) && message.contains(QLatin1String("capture/huge")),
        qPrintable(message));
    QCOMPARE(readFile(path), before);
    QVERIFY(!manager.Contains("capture/huge"));
}

void tst_QSettingsManager::unreadableFileReadsAsDefaultsAndIsNeverWritten()
{
    writeFile(path, "[General]\nmode=int:7\n");
    // Write permission without read permission: the refusal has to come from not knowing what the
    // file holds, since writing as such would be allowed.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    // A temporary folder is open only to its owner. The child running as another user must be able
    // to create files in it, or the write would fail for a different reason.
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0777), 0);

    const QString failure = runUnprivileged([this]() -> QString {
        // Static because the message handler is a plain function pointer, and a lambda that
        // captures something does not convert to one.
        static int warnings = 0;
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("Cannot read"))) {
                ++warnings;
            }
        });
        QSettingsManager manager(path);
        if (manager.GetInt("mode", 5) != 5) {
            return QStringLiteral("an unreadable file did not read as defaults");
        }
        // Two writes, both of which must throw, while the warning about the unreadable file is
        // counted only once in all.
        for (int i = 0; i < 2; ++i) {
            const QString message = writeErrorOf([&] { manager.SetInt("mode", 1); });
            if (!message.contains(QLatin1String("cannot be read"))) {
                return QStringLiteral("write %1 did not throw as expected: %2").arg(i).arg(message);
            }
        }
        // Puts Qt's own handler back before the result is returned, since the body may run in the
        // test process itself.
        qInstallMessageHandler(nullptr);
        return warnings == 1 ? QString()
                             : QStringLiteral("logged %1 times instead of once").arg(warnings);
    });

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readFile(path), QByteArray("[General]\nmode=int:7\n"));
}

void tst_QSettingsManager::readOnlyFileIsNotReplaced()
{
    writeFile(path, "[General]\nmode=int:7\n");
    // Read permission for all and write permission for nobody. Putting a new file in its place
    // needs only the folder's permission, so the manager has to look at the file's own.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // The folder is writable: only the file's own permission protects it.
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0777), 0);

    const QString failure = runUnprivileged([this]() -> QString {
        QSettingsManager manager(path);
        if (manager.GetInt("mode", 0) != 7) {
            return QStringLiteral("a read-only file did not read");
        }
        const QString message = writeErrorOf([&] { manager.SetInt("mode", 1); });
        if (!message.contains(QLatin1String("read-only"))) {
            return QStringLiteral("the write did not throw as expected: ") + message;
        }
        // The failed value must not stay in memory: the getter still gives 7, as the file does.
        return manager.GetInt("mode", 0) == 7 ? QString()
                                              : QStringLiteral("the failed value shows");
    });

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readFile(path), QByteArray("[General]\nmode=int:7\n"));
}

void tst_QSettingsManager::batchIsSavedOnceAndWhole()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    struct stat saved;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &saved), 0);

    SettingsBatch batch(manager);
    manager.SetInt("capture/mode", 2);
    manager.SetString("capture/name", "batch");
    manager.SetBytes("capture/blob", {1, 2, 3});
    // Within the batch the getters see the held values, while the file read just after still has
    // its old bytes. Both are noted before the commit and checked after it.
    const bool readsHeldValues = manager.GetInt("capture/mode", 0) == 2 &&
                                 manager.GetString("capture/name", "") == "batch" &&
                                 manager.Contains("capture/blob");
    const QByteArray during = readFile(path);
    batch.Commit();

    QVERIFY(readsHeldValues);
    QCOMPARE(during, before);
    // A new manager reads from disk, so the values come from the file and not from the batch's
    // memory.
    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("capture/mode", 0), 2);
    QCOMPARE(reread.GetString("capture/name", ""), std::string("batch"));
    QCOMPARE(reread.GetBytes("capture/blob", {}), (std::vector<unsigned char>{1, 2, 3}));
    QCOMPARE(strayFiles(dir->path()), QStringList());
}

void tst_QSettingsManager::failedBatchLeavesFileAndReadsAsBefore()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    QProcess holder;
    holder.start(QStringLiteral(CHILD_PATH), {QStringLiteral("hold-lock"), path});
    QVERIFY(holder.waitForReadyRead(10000));
    // Set after the first save and only to keep the test short: the lock stays held until the
    // commit has given up.
    manager.SetLockTimeout(std::chrono::milliseconds(200));

    QString message;
    {
        SettingsBatch batch(manager);
        manager.SetInt("capture/mode", 2);
        manager.SetInt("capture/other", 3);
        // The setters in the batch only hold their values; the lock is first needed here, so it is
        // the commit that throws. Its message must name both keys of the batch.
        message = writeErrorOf([&] { batch.Commit(); });
    }
    holder.kill();
    holder.waitForFinished();

    QVERIFY2(message.contains(QLatin1String("\"capture/mode\", \"capture/other\"")) &&
                 message.contains(QLatin1String("locked")),
             qPrintable(message));
    // The held values are gone after the failure: the key written before reads 1 again and the new
    // one does not exist.
    QCOMPARE(manager.GetInt("capture/mode", 0), 1);
    QVERIFY(!manager.Contains("capture/other"));
    QCOMPARE(readFile(path), before);
}

void tst_QSettingsManager::batchNotCommittedIsDropped()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);

    try {
        SettingsBatch batch(manager);
        manager.SetInt("capture/mode", 2);
        // Leaves the block before a commit. The batch's destructor runs while the exception passes
        // and drops the held write.
        throw std::runtime_error("the caller gave up");
    } catch (const std::runtime_error&) {
    }

    QCOMPARE(manager.GetInt("capture/mode", 0), 1);
    QCOMPARE(readFile(path), before);
    // The manager is out of the batch: the next write is saved at once.
    manager.SetInt("capture/mode", 3);
    QCOMPARE(QSettingsManager(path).GetInt("capture/mode", 0), 3);
}

void tst_QSettingsManager::batchThatChangesNothingSavesNothing()
{
    {
        QSettingsManager manager(path);
        SettingsBatch batch(manager);
        batch.Commit();
    }
    QVERIFY(!QFile::exists(path));

    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    struct stat before;
    // A save puts a new file in place, which has another inode. The same inode before and after
    // therefore means that nothing was saved, which comparing the content could not show.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    SettingsBatch batch(manager);
    manager.SetInt("capture/mode", 1);  // the value the file already holds
    batch.Commit();

    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void tst_QSettingsManager::batchOverManagerWithoutBatchingWritesAtOnce()
{
    MemorySettingsManager memory;
    // The batch object accepts a manager that cannot batch and then has no effect: the value reads
    // back although no commit follows.
    SettingsBatch batch(memory);
    memory.SetInt("capture/mode", 2);
    QCOMPARE(memory.GetInt("capture/mode", 0), 2);
}

void tst_QSettingsManager::batchKilledAtAnyMomentLandsWholeOrNotAtAll()
{
    // A fixed seed gives the same delays in each run, though not the same moments in the child.
    QRandomGenerator random(20261224);
    int landed = 0;
    // The loop variable hides the system function of that name, which is why the call below is
    // written with the leading colons.
    for (int kill = 0; kill < 100; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(CHILD_PATH), {QStringLiteral("batches"), path});
        // The child speaks before the kill can come, and the check below that the first key is at
        // least 1 relies on a batch having been saved by then.
        QVERIFY(writer.waitForReadyRead(10000));
        // Waits from 0 to just under 20 ms, so the kills fall on different moments of the child's
        // work.
        QThread::usleep(random.bounded(20000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));

        const QSettingsManager reread(path);
        const int first = reread.GetInt("batch/key0", -1);
        // A batch gives all 23 keys, 0 to 22, one number. A key that differs from the first would
        // show that part of one batch was mixed with another.
        for (int k = 1; k < 23; ++k) {
            const int value = reread.GetInt("batch/key" + std::to_string(k), -1);
            QVERIFY2(value == first, qPrintable(QStringLiteral("kill %1: key%2 holds %3, key0 %4")
                                                    .arg(kill)
                                                    .arg(k)
                                                    .arg(value)
                                                    .arg(first)));
        }
        QVERIFY(first >= 1);
        // Remembers the highest number found. Above 1 at the end, it shows that later batches
        // landed as well, so the kills did not all come before the second save.
        landed = qMax(landed, first);
    }
    // Leftovers of killed saves go with the next save.
    QSettingsManager(path).SetInt("after", 1);
    QCOMPARE(strayFiles(dir->path()), QStringList());
    QVERIFY(landed > 1);
}

void tst_QSettingsManager::twoProcessesWritingDifferentKeysLoseNone()
{
    QProcess first;
    QProcess second;
    // Both children write to one file at the same time, 500 keys each under a prefix of their own,
    // so they never compete for a key.
    first.start(QStringLiteral(CHILD_PATH),
                {QStringLiteral("keys"), path, QStringLiteral("first/k"), QStringLiteral("500")});
    second.start(QStringLiteral(CHILD_PATH),
                 {QStringLiteral("keys"), path, QStringLiteral("second/k"), QStringLiteral("500")});
    QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    const QSettingsManager reread(path);
    for (int i = 0; i < 500; ++i) {
        // Key i holds i. A save built on an outdated reading would put back a file without the
        // other process's newest keys, and one of these would read -1.
        QCOMPARE(reread.GetInt("first/k" + std::to_string(i), -1), i);
        QCOMPARE(reread.GetInt("second/k" + std::to_string(i), -1), i);
    }
}

namespace {

// Collects what a manager reports as changed by others.
struct ChangeLog
{
    // The listener keeps a pointer to this object and is not removed again. The log must therefore
    // stay where it is for as long as the manager can report.
    explicit ChangeLog(QSettingsManager& manager)
    {
        manager.AddChangeListener([this](const std::vector<std::string>& keys) {
            QStringList names;
            for (const std::string& key : keys) {
                names << QString::fromStdString(key);
            }
            names.sort();
            // One report becomes one string, its keys sorted and joined by spaces. The length of
            // the list is thus the number of reports, and the strings tell which keys came
            // together.
            reports << names.join(QLatin1Char(' '));
        });
    }
    QStringList reports;
};

}  // namespace

void tst_QSettingsManager::changesOfAnotherWriterAreSeenWithinASecond()
{
    QSettingsManager watching(path);
    watching.SetInt("capture/mode", 1);
    watching.SetInt("capture/other", 1);
    ChangeLog log(watching);
    QSettingsManager other(path);  // as another process: it shares nothing

    other.SetInt("capture/mode", 2);
    // Runs the event loop while it waits. The file watcher delivers its news there, so a plain
    // sleep would see nothing.
    QTRY_COMPARE_WITH_TIMEOUT(log.reports, QStringList({QStringLiteral("capture/mode")}), 1000);
    QCOMPARE(watching.GetInt("capture/mode", 0), 2);

    // Each atomic replace makes a new file; the watch follows it.
    other.SetString("capture/name", "x");
    other.SetInt("capture/other", 1);  // unchanged: no save, no report
    QTRY_COMPARE_WITH_TIMEOUT(log.reports.size(), 2, 1000);
    QCOMPARE(log.reports.last(), QStringLiteral("capture/name"));
    // Gives a second report time to arrive: the write of an unchanged value must not cause one.
    QTest::qWait(200);
    QCOMPARE(log.reports.size(), 2);
}

void tst_QSettingsManager::fileEditedInPlaceOrDeletedAndCreatedAgainIsSeen()
{
    writeFile(path, "[capture]\nmode=1\n");
    QSettingsManager watching(path);
    ChangeLog log(watching);

    writeFile(path, "[capture]\nmode=2\n");  // an editor writing in place
    QTRY_COMPARE_WITH_TIMEOUT(watching.GetInt("capture/mode", 0), 2, 1000);

    QVERIFY(QFile::remove(path));
    // Lets the watcher see that the file is gone before a new one appears, so that it has to find
    // its way back to the path.
    QTest::qWait(200);
    writeFile(path, "[capture]\nmode=3\nnew=1\n");
    QTRY_COMPARE_WITH_TIMEOUT(watching.GetInt("capture/mode", 0), 3, 1000);
    QCOMPARE(watching.GetInt("capture/new", 0), 1);
    // Only the first report is fixed. The deletion may be reported on its own, so the number of
    // later ones is left open.
    QCOMPARE(log.reports.first(), QStringLiteral("capture/mode"));
}

void tst_QSettingsManager::ownWritesAreReportedOnceStored()
{
    QSettingsManager watching(path);
    ChangeLog log(watching);

    watching.SetInt("capture/mode", 1);
    // No event loop has run since the write, so the listener was called before SetInt returned.
    QCOMPARE(log.reports, QStringList({QStringLiteral("capture/mode")}));
    {
        SettingsBatch batch(watching);
        watching.SetInt("capture/mode", 2);
        watching.SetInt("capture/other", 2);
        QCOMPARE(log.reports.size(), 1);  // held, not stored yet
        batch.Commit();
    }
    QCOMPARE(log.reports.size(), 2);
    // The commit makes a single report with both keys, not one for each setter.
    QCOMPARE(log.reports.last(), QStringLiteral("capture/mode capture/other"));
    {
        SettingsBatch abandoned(watching);
        watching.SetInt("capture/mode", 5);
    }
    watching.SetInt("capture/mode", 2);  // what is stored already
    // By now the watcher has had time to notice the manager's own saves. It must not report them a
    // second time, nor the abandoned 5, nor the write of a value already stored.
    QTest::qWait(300);
    QCOMPARE(log.reports.size(), 2);  // and no echo from the file watcher
}

void tst_QSettingsManager::changesMergedByASaveAreReported()
{
    QSettingsManager watching(path);
    watching.SetInt("capture/mode", 1);
    ChangeLog log(watching);
    QSettingsManager other(path);
    // The watching manager has not heard of this write, because no event loop runs before its own
    // save.
    other.SetInt("capture/other", 2);

    // Before the event loop runs, this manager's own save merges the other
    // process's change: it is told then, not lost for the watcher.
    watching.SetInt("capture/mode", 3);

    QCOMPARE(log.reports, QStringList({QStringLiteral("capture/mode capture/other")}));
    QCOMPARE(watching.GetInt("capture/other", 0), 2);
    // The watcher's news about the same file comes in now and must add nothing, since both keys
    // have been told already.
    QTest::qWait(200);
    QCOMPARE(log.reports.size(), 1);
}

void tst_QSettingsManager::fileCreatedInFoldersThatDidNotExistIsSeen_data()
{
    QTest::addColumn<bool>("stepByStep");
    QTest::newRow("folders and file at once") << false;
    QTest::newRow("one folder after the other") << true;
}

void tst_QSettingsManager::fileCreatedInFoldersThatDidNotExistIsSeen()
{
    QFETCH(bool, stepByStep);
    const QString fresh = dir->filePath(QStringLiteral("a/b/settings.ini"));
    QSettingsManager watching(fresh);
    ChangeLog log(watching);

    if (stepByStep) {
        // The pauses let the manager take note of each folder on its own. In the other row all
        // levels appear at once, made by the save itself.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("a")));
        QTest::qWait(200);
        QVERIFY(QDir(dir->filePath(QStringLiteral("a"))).mkdir(QStringLiteral("b")));
        QTest::qWait(200);
    }
    QSettingsManager(fresh).SetInt("capture/mode", 2);  // as another process

    QTRY_COMPARE_WITH_TIMEOUT(log.reports, QStringList({QStringLiteral("capture/mode")}), 2000);
    QCOMPARE(watching.GetInt("capture/mode", 0), 2);
    // From now on the file itself is watched, as always.
    QSettingsManager(fresh).SetInt("capture/mode", 3);
    QTRY_COMPARE_WITH_TIMEOUT(watching.GetInt("capture/mode", 0), 3, 1000);
}

namespace {

void increment(ISettingsManager& stored)
{
    // Reads and writes in two steps, which is only right when nobody writes in between. Run
    // through UpdateStored, it gets the stored value while the lock is held.
    stored.SetInt("counter", stored.GetInt("counter", 0) + 1);
}

}  // namespace

void tst_QSettingsManager::updateWorksOnWhatIsStoredNow()
{
    QSettingsManager manager(path);
    manager.SetInt("counter", 1);
    ChangeLog log(manager);
    bool lockFreeWhenTold = false;
    manager.AddChangeListener([this, &lockFreeWhenTold](const std::vector<std::string>&) {
        QSettingsManager probe(path);
        // With no waiting time the probe must get the lock at its first try. Its write succeeds
        // only if the manager has let go of the lock before telling its listeners.
        probe.SetLockTimeout(std::chrono::milliseconds(0));
        lockFreeWhenTold = writeErrorOf([&] { probe.SetInt("probe", 1); }).isEmpty();
    });
    // Another process; this manager has not read its value.
    QSettingsManager(path).SetInt("counter", 10);

    manager.UpdateStored(increment);

    // 10 + 1: the update counted on from the other process's value. From the 1 in its own memory
    // the manager would have stored 2 and lost the other write.
    QCOMPARE(QSettingsManager(path).GetInt("counter", 0), 11);
    QCOMPARE(manager.GetInt("counter", 0), 11);
    QCOMPARE(log.reports, QStringList({QStringLiteral("counter")}));
    QVERIFY(lockFreeWhenTold);
}

void tst_QSettingsManager::updateThatThrowsKeepsNothing()
{
    QSettingsManager manager(path);
    manager.SetInt("a", 1);
    const QByteArray before = readFile(path);
    ChangeLog log(manager);
    // Writes an existing key and a new one before it throws, so both kinds of write have something
    // to undo.
    const auto failing = [](ISettingsManager& stored) {
        stored.SetInt("a", 2);
        stored.SetInt("b", 3);
        throw std::runtime_error("the update gave up");
    };

    QVERIFY_EXCEPTION_THROWN(manager.UpdateStored(failing), std::runtime_error);
    QCOMPARE(readFile(path), before);
    {
        // Within a batch the update's writes go; the batch's stay.
        SettingsBatch batch(manager);
        // Held by the batch before the update fails. The failing update takes back only its own
        // writes, and this one is still there for the commit.
        manager.SetInt("c", 1);
        QVERIFY_EXCEPTION_THROWN(manager.UpdateStored(failing), std::runtime_error);
        QCOMPARE(manager.GetInt("a", 0), 1);
        batch.Commit();
    }

    QCOMPARE(manager.GetInt("a", 0), 1);
    QVERIFY(!manager.Contains("b"));
    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("a", 0), 1);
    QVERIFY(!reread.Contains("b"));
    QCOMPARE(reread.GetInt("c", 0), 1);
    // Of all the writes only c was stored, so it is the only one told.
    QCOMPARE(log.reports, QStringList({QStringLiteral("c")}));
}

void tst_QSettingsManager::failedUpdateThrowsNamingItsKeys()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    QProcess holder;
    holder.start(QStringLiteral(CHILD_PATH), {QStringLiteral("hold-lock"), path});
    QVERIFY(holder.waitForReadyRead(10000));
    manager.SetLockTimeout(std::chrono::milliseconds(200));

    const QString message = writeErrorOf([&] {
        // Both writes must be named in the error although neither is stored, and the key that was
        // read and changed must read 1 afterwards.
        manager.UpdateStored([](ISettingsManager& stored) {
            stored.SetInt("capture/mode", stored.GetInt("capture/mode", 0) + 1);
            stored.SetInt("capture/other", 3);
        });
    });
    holder.kill();
    holder.waitForFinished();

    QVERIFY2(message.contains(QLatin1String("\"capture/mode\", \"capture/other\"")) &&
                 message.contains(QLatin1String("locked")) && message.contains(path),
             qPrintable(message));
    QCOMPARE(manager.GetInt("capture/mode", 0), 1);
    QVERIFY(!manager.Contains("capture/other"));
    QCOMPARE(readFile(path), before);
}

void tst_QSettingsManager::updateInBatchRunsAgainOnWhatIsStoredAtCommit()
{
    QSettingsManager manager(path);
    manager.SetInt("counter", 1);
    int runs = 0;

    SettingsBatch batch(manager);
    manager.SetInt("plain", 1);
    // In the batch the update starts from this held value and gives 101. At the commit it runs
    // again on the 10 stored meanwhile and gives 11, so neither the 100 nor the 101 reaches the
    // file.
    manager.SetInt("counter", 100);  // a plain write the update overrides
    manager.UpdateStored([&runs](ISettingsManager& stored) {
        ++runs;
        increment(stored);
    });
    const int runsBeforeCommit = runs;
    const int readInBatch = manager.GetInt("counter", 0);
    QSettingsManager(path).SetInt("counter", 10);  // another process, meanwhile
    batch.Commit();

    QCOMPARE(runsBeforeCommit, 1);
    QCOMPARE(readInBatch, 101);
    // Once when it was called and once at the commit. A function given to an update in a batch
    // must therefore bear being run twice.
    QCOMPARE(runs, 2);
    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("counter", 0), 11);
    // The plain write that no update touches is stored as it was given.
    QCOMPARE(reread.GetInt("plain", 0), 1);
    QCOMPARE(manager.GetInt("counter", 0), 11);
}

void tst_QSettingsManager::updateWithinUpdateRunsInline()
{
    QSettingsManager manager(path);
    ChangeLog log(manager);
    int innerRuns = 0;

    manager.UpdateStored([&innerRuns](ISettingsManager& stored) {
        stored.SetInt("a", 1);
        // The inner function sees what the outer one has just written, so b becomes 1 + 1 = 2. It
        // runs once, as part of the outer update.
        Tavrel::App::UpdateStored(stored, [&innerRuns](ISettingsManager& inner) {
            ++innerRuns;
            inner.SetInt("b", inner.GetInt("a", 0) + 1);
        });
        // The outer function catches the error, so only the writes of the inner update are taken
        // back; a and b are kept and saved.
        try {
            Tavrel::App::UpdateStored(stored, [](ISettingsManager& inner) {
                inner.SetInt("c", 1);
                throw std::runtime_error("the inner update gave up");
            });
        } catch (const std::runtime_error&) {
        }
    });

    QCOMPARE(innerRuns, 1);
    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("a", 0), 1);
    QCOMPARE(reread.GetInt("b", 0), 2);
    QVERIFY(!reread.Contains("c"));
    QCOMPARE(log.reports, QStringList({QStringLiteral("a b")}));
}

void tst_QSettingsManager::updateCannotEndABatchItDidNotBegin()
{
    QSettingsManager manager(path);
    const auto unbalanced = [](ISettingsManager& stored) {
        // A cast to a reference throws if the manager given to the update cannot batch, so the
        // test cannot pass without making the three calls.
        auto& batching = dynamic_cast<Tavrel::App::ISettingsBatching&>(stored);
        stored.SetInt("a", stored.GetInt("a", 0) + 1);
        // Each of these three calls is answered with a warning and otherwise ignored. The write
        // after them must still belong to the update, which the value of b shows.
        batching.CommitBatch();
        batching.AbandonBatch();
        batching.CommitBatchWhenPossible();
        stored.SetInt("b", 1);
    };

    for (int i = 0; i < 3; ++i) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not begin")));
    }
    manager.UpdateStored(unbalanced);
    SettingsBatch batch(manager);
    for (int i = 0; i < 6; ++i) {  // it runs now and again at the commit
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not begin")));
    }
    manager.UpdateStored(unbalanced);
    manager.SetInt("c", 1);
    batch.Commit();

    const QSettingsManager reread(path);
    // The first update stores 1. The second makes it 2, and its repeat at the commit starts again
    // from the stored 1, so the result is 2 and not 3.
    QCOMPARE(reread.GetInt("a", 0), 2);
    QCOMPARE(reread.GetInt("b", 0), 1);
    QCOMPARE(reread.GetInt("c", 0), 1);
}

void tst_QSettingsManager::removalIsSavedAndTold_data()
{
    QTest::addColumn<QString>("how");
    // What another process wrote is told when it is read: merged by the
    // first save, read when the batch begins, or under the update's lock.
    QTest::addColumn<QStringList>("reports");
    // The save of the first removal also brings in the other process's video/codec, hence two keys
    // in the first report. The second removal then tells that video/codec is gone.
    QTest::newRow("at once") << "at once" << QStringList{"capture/mode video/codec", "video/codec"};
    QTest::newRow("in a batch") << "batch"
                                << QStringList{"video/codec", "capture/mode video/codec"};
    QTest::newRow("in an update") << "update" << QStringList{"capture/mode video/codec"};
}

void tst_QSettingsManager::removalIsSavedAndTold()
{
    QFETCH(QString, how);
    QFETCH(QStringList, reports);
    writeFile(path, "[General]\nkept=1\n\n[capture]\nmode=2\nname=x\n\n[video]\nrate=30\n");
    QSettingsManager manager(path);
    ChangeLog log(manager);
    // Another process writes the key after this manager read the file: the
    // removal is made on what is stored when it is saved.
    QSettingsManager(path).SetInt("video/codec", 5);

    if (how == QLatin1String("at once")) {
        manager.RemoveStored("capture/mode");
        manager.RemoveStored("video/codec");
    } else if (how == QLatin1String("batch")) {
        SettingsBatch batch(manager);
        manager.RemoveStored("capture/mode");
        manager.RemoveStored("video/codec");
        // Within the batch the key is already gone for the getters and its neighbour still reads,
        // while the file keeps the old line until the commit.
        QVERIFY(!manager.Contains("capture/mode"));
        QCOMPARE(manager.GetString("capture/name", ""), std::string("x"));
        QCOMPARE(readFile(path).contains("mode=2"), true);
        batch.Commit();
    } else {
        manager.UpdateStored([](ISettingsManager& stored) {
            auto* updating = Tavrel::App::Updating(stored);
            updating->RemoveStored("capture/mode");
            updating->RemoveStored("video/codec");
        });
    }

    // All three ways must end in the same text. The other process's video/codec line has come and
    // gone, and the section is as it was.
    QCOMPARE(readFile(path),
             QByteArray("[General]\nkept=1\n\n[capture]\nname=x\n\n[video]\nrate=30\n"));
    // The keys come in the order of the file, and a key under [General] has no prefix.
    QCOMPARE(manager.StoredKeys(),
             (std::vector<std::string>{"kept", "capture/name", "video/rate"}));
    QCOMPARE(log.reports, reports);
}

void tst_QSettingsManager::removingAnAbsentKeySavesNothing()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    ChangeLog log(manager);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    manager.RemoveStored("capture/other");
    {
        // This removal would change the file, but the batch ends without a commit.
        SettingsBatch abandoned(manager);
        manager.RemoveStored("capture/mode");
    }

    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // Neither the absent key nor the abandoned removal led to a save, which would have put a file
    // with another inode in place.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(manager.GetInt("capture/mode", 0), 1);
    QCOMPARE(log.reports, QStringList());
    QVERIFY_EXCEPTION_THROWN(manager.RemoveStored("//"), std::invalid_argument);
}

void tst_QSettingsManager::abandonedInnerBatchDropsOnlyItsWrites()
{
    QSettingsManager manager(path);
    manager.SetInt("kept", 1);
    ChangeLog log(manager);
    int updateRuns = 0;

    SettingsBatch outer(manager);
    manager.SetInt("before", 1);
    manager.SetInt("kept", 2);
    {
        // A batch inside a batch. Its commit hands the write to the outer one; the single report
        // at the end shows that nothing was saved here.
        SettingsBatch committed(manager);
        manager.SetInt("committed", 1);
        committed.Commit();
    }
    try {
        SettingsBatch inner(manager);
        manager.SetInt("inner", 1);
        manager.SetInt("kept", 3);
        // Removes a key that only the outer batch holds. Dropping the inner batch has to bring
        // that held write back too, not just forget new keys.
        manager.RemoveStored("before");
        manager.UpdateStored([&updateRuns](ISettingsManager& stored) {
            ++updateRuns;
            stored.SetInt("updated", 1);
        });
        throw std::runtime_error("the caller gave up");
    } catch (const std::runtime_error&) {
    }
    // Taken between the two batches: kept reads the 2 of the outer batch and neither the 3 of the
    // inner one nor the stored 1.
    const bool readsWithoutInner = !manager.Contains("inner") && !manager.Contains("updated") &&
                                   manager.GetInt("kept", 0) == 2 && manager.Contains("before");
    manager.SetInt("after", 1);
    outer.Commit();

    QVERIFY(readsWithoutInner);
    QCOMPARE(updateRuns, 1);  // not run again at the commit
    const QSettingsManager reread(path);
    std::vector<std::string> keys = reread.Keys();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, (std::vector<std::string>{"after", "before", "committed", "kept"}));
    QCOMPARE(reread.GetInt("kept", 0), 2);
    // One report for the whole outer batch, including the write that the committed inner batch
    // handed over.
    QCOMPARE(log.reports, QStringList({QStringLiteral("after before committed kept")}));
}

namespace {

// Collects the warnings logged while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        // The handler is a plain function without an object, so it finds the log through this
        // static pointer. Only one log can live at a time. The pointer is set before the handler
        // is installed, so the first message finds it in place.
        current = this;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // Messages of other types are swallowed while a log lives; they are not passed on
                // to the handler that was there before.
                if (type == QtWarningMsg) {
                    current->warnings << text;
                }
            });
    }
    ~WarningLog()
    {
        // The old handler goes back first. Cleared earlier, the pointer would be null for a
        // warning that arrives in between.
        qInstallMessageHandler(previous);
        current = nullptr;
    }

    QStringList warnings;

private:
    static WarningLog* current;
    QtMessageHandler previous;
};

WarningLog* WarningLog::current = nullptr;

// A child holding the file's lock until it is destroyed.
class LockHolder
{
public:
    explicit LockHolder(const QString& path)
    {
        process.start(QStringLiteral(CHILD_PATH), {QStringLiteral("hold-lock"), path});
        // The child's first output means that the lock is held. The constructor only notes whether
        // it came within ten seconds; each test checks the flag before it relies on the lock.
        held = process.waitForReadyRead(10000);
    }
    ~LockHolder() { Release(); }
    void Release()
    {
        // Waiting for the end matters: until the process is gone, the next writer would still find
        // a live owner. Calling this twice does no harm, so a test may release early and leave the
        // rest to the destructor.
        process.kill();
        process.waitForFinished();
    }
    bool held = false;

private:
    QProcess process;
};

}  // namespace

void tst_QSettingsManager::writesThatCannotBeSavedYetAreKeptAndSavedNext()
{
    QSettingsManager manager(path);
    manager.SetInt("capture/mode", 1);
    const QByteArray before = readFile(path);
    ChangeLog log(manager);
    manager.SetLockTimeout(std::chrono::milliseconds(200));
    // Held by pointer because the lock is released and taken again by a second child further down.
    auto holder = std::make_unique<LockHolder>(path);
    QVERIFY(holder->held);
    WarningLog warnings;

    {
        SettingsBatch batch(manager);
        manager.SetInt("capture/carried", 5);
        manager.RemoveStored("capture/mode");
        // The lock cannot be had, and unlike Commit this does not throw. The new value and the
        // removal are kept in memory for a later save.
        batch.CommitWhenPossible();
    }
    const QByteArray afterDeferring = readFile(path);
    const int deferredReads = manager.GetInt("capture/carried", 0);
    const bool removalRead = !manager.Contains("capture/mode");
    // Another process's value is read beside them; the deferred ones stay.
    holder->Release();
    QSettingsManager(path).SetInt("capture/other", 7);
    // The new child is started before the old object is destroyed, so the old one must have let go
    // of the lock already, as it did above.
    holder = std::make_unique<LockHolder>(path);
    QVERIFY(holder->held);
    // Reads the other process's value without waiting for the watcher. The deferred value and the
    // deferred removal must survive this reading.
    manager.RefreshNow();
    // An ordinary setter still throws while the lock is held. Its own value is given up, unlike
    // the deferred ones.
    const QString failed = writeErrorOf([&] { manager.SetInt("capture/later", 1); });
    const QStringList loggedBeforeSaving = warnings.warnings;
    const int carriedWhileFailing = manager.GetInt("capture/carried", 0);
    holder->Release();
    // The first save that succeeds takes the deferred writes along.
    manager.SetInt("capture/next", 1);

    QCOMPARE(afterDeferring, before);
    QCOMPARE(deferredReads, 5);
    QVERIFY(removalRead);
    QVERIFY2(failed.contains(QLatin1String("capture/later")), qPrintable(failed));
    QCOMPARE(carriedWhileFailing, 5);
    // Only the deferral was logged. The failed setter tells its caller by the exception and adds
    // no warning.
    QCOMPARE(loggedBeforeSaving.size(), 1);
    const QString& logged = loggedBeforeSaving.first();
    QVERIFY2(logged.contains(path) && logged.contains(QLatin1String("capture/carried")) &&
                 logged.contains(QLatin1String("capture/mode")) &&
                 logged.contains(QLatin1String("locked")),
             qPrintable(logged));
    const QSettingsManager reread(path);
    QCOMPARE(reread.GetInt("capture/carried", 0), 5);
    QVERIFY(!reread.Contains("capture/mode"));
    QCOMPARE(reread.GetInt("capture/other", 0), 7);
    QCOMPARE(reread.GetInt("capture/next", 0), 1);
    // The failed write is not carried along: its caller was told that it was not stored.
    QVERIFY(!reread.Contains("capture/later"));
    // Told once stored: the other process's value when read, the deferred
    // ones with the save that stored them.
    QCOMPARE(log.reports,
             QStringList({QStringLiteral("capture/other"),
                          QStringLiteral("capture/carried capture/mode capture/next")}));
}

void tst_QSettingsManager::laterWritesOfADeferredKeyWin_data()
{
    QTest::addColumn<QString>("later");
    QTest::addColumn<int>("stored");
    // Saved at once, it stores over the deferred value.
    QTest::newRow("setter") << "setter" << 3;
    // Deferred too, it takes the earlier one's place.
    QTest::newRow("deferred") << "deferred" << 3;
    // A failed setter leaves the key reading as before: deferred.
    QTest::newRow("failed setter") << "failed setter" << 1;
    // The update reads the deferred 1 and adds 1.
    QTest::newRow("update") << "update" << 2;
}

void tst_QSettingsManager::laterWritesOfADeferredKeyWin()
{
    QFETCH(QString, later);
    QFETCH(int, stored);
    QSettingsManager manager(path);
    manager.SetLockTimeout(std::chrono::milliseconds(100));
    WarningLog warnings;
    auto holder = std::make_unique<LockHolder>(path);
    QVERIFY(holder->held);
    // The child holds the lock, so this 1 is deferred and nothing is in the file yet. Each branch
    // below then writes the key once more in its own way.
    Tavrel::App::WriteWhenPossible(manager, [](ISettingsManager& m) { m.SetInt("k", 1); });

    if (later == QLatin1String("setter")) {
        // The child must be gone before the write; otherwise this branch would test a failed
        // setter.
        holder.reset();
        manager.SetInt("k", 3);
    } else if (later == QLatin1String("deferred")) {
        Tavrel::App::WriteWhenPossible(manager, [](ISettingsManager& m) { m.SetInt("k", 3); });
        holder.reset();
        // Some save has to come after the lock is free, since a deferred value goes into the file
        // with the next one. The key itself does not matter.
        manager.SetInt("other", 1);
    } else if (later == QLatin1String("failed setter")) {
        QVERIFY(!writeErrorOf([&] { manager.SetInt("k", 3); }).isEmpty());
        holder.reset();
        manager.SetInt("other", 1);
    } else {
        holder.reset();
        manager.UpdateStored([](ISettingsManager& m) { m.SetInt("k", m.GetInt("k", 0) + 1); });
    }

    // Asked of the manager and of a new one reading from disk, so the value in memory and the
    // stored one must agree.
    QCOMPARE(manager.GetInt("k", 0), stored);
    QCOMPARE(QSettingsManager(path).GetInt("k", 0), stored);
}

// Creates an application object without a display. The tests that wait for the file watcher need
// its event loop.
QTEST_GUILESS_MAIN(tst_QSettingsManager)
#include "tst_QSettingsManager.moc"
