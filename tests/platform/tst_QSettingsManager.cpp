#include "QSettingsManagerSamples.h"
#include "platform/QSettingsManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsWriteError;

namespace {

// Writes `text` as the given type: "bool" and "int"/"double" parse it, "string"
// and "bytes" take its UTF-8 bytes.
void writeAs(QSettingsManager& manager, const QString& type, const std::string& key,
             const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (type == QLatin1String("bool")) {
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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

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

    void unparsableLinesAreKeptInOneCopy_data();
    void unparsableLinesAreKeptInOneCopy();
    void existingCopyIsNeverOverwritten();
    void fileCorruptedAfterOpeningIsCopiedBeforeRewrite();

    void unwritableLocationThrowsNamingFileAndKey_data();
    void unwritableLocationThrowsNamingFileAndKey();
    void failedWriteHasNoEffect();
    void invalidKeyIsRejected_data();
    void invalidKeyIsRejected();
    void emptyPathIsRejected();

private:
    QStringList copiesOfFile() const;
    // Runs the child helper; returns its exit code and fills `output`.
    int runChild(const QString& mode, const QString& iniPath, QByteArray* output) const;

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
    dir->setAutoRemove(!QTest::currentTestFailed());
    if (QTest::currentTestFailed()) {
        qInfo("kept %s", qPrintable(dir->path()));
    }
    dir.reset();
}

QStringList tst_QSettingsManager::copiesOfFile() const
{
    return QDir(dir->path())
        .entryList({QStringLiteral("settings.ini.corrupt-*")}, QDir::Files, QDir::Name);
}

int tst_QSettingsManager::runChild(const QString& mode, const QString& iniPath,
                                   QByteArray* output) const
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(CHILD_PATH), {mode, iniPath});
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
    for (int i = 0; i < int(samples.size()); ++i) {
        QTest::newRow(samples[i].name) << i;
    }
}

void tst_QSettingsManager::valueReadsBackAsWritten()
{
    QFETCH(int, index);
    const auto& sample = QSettingsManagerSamples::samples()[index];
    QSettingsManager manager(path);
    QVERIFY(!manager.Contains(sample.key));

    QSettingsManagerSamples::write(manager, sample);

    QVERIFY(manager.Contains(sample.key));
    const std::string problem = QSettingsManagerSamples::mismatch(manager, sample);
    QVERIFY2(problem.empty(), problem.c_str());
}

void tst_QSettingsManager::valuesPersistIntoAnotherProcess()
{
    {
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
    QStringList problems;
    for (const auto& sample : QSettingsManagerSamples::samples()) {
        const std::string problem = QSettingsManagerSamples::mismatch(manager, sample);
        if (!problem.empty()) {
            problems << QString::fromStdString(problem);
        }
    }

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void tst_QSettingsManager::missingKeyReadsAsDefault()
{
    QSettingsManager manager(path);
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

    // text that would parse as the other type
    QTest::newRow("string 42 read as int") << "string"
                                           << "42"
                                           << "int";
    QTest::newRow("string true read as bool") << "string"
                                              << "true"
                                              << "bool";
    QTest::newRow("string 0.5 read as double") << "string"
                                               << "0.5"
                                               << "double";
    QTest::newRow("string read as bytes") << "string"
                                          << "abc"
                                          << "bytes";
    // one number type read as another
    QTest::newRow("int read as double") << "int"
                                        << "2"
                                        << "double";
    QTest::newRow("int 1 read as bool") << "int"
                                        << "1"
                                        << "bool";
    QTest::newRow("double 2 read as int") << "double"
                                          << "2"
                                          << "int";
    QTest::newRow("bool read as int") << "bool"
                                      << "true"
                                      << "int";
    // non-text read as text and the reverse
    QTest::newRow("int read as string") << "int"
                                        << "5"
                                        << "string";
    QTest::newRow("bytes read as string") << "bytes"
                                          << "abc"
                                          << "string";
    QTest::newRow("bytes 42 read as int") << "bytes"
                                          << "42"
                                          << "int";
}

void tst_QSettingsManager::getterOfAnotherTypeReturnsDefault()
{
    QFETCH(QString, writtenAs);
    QFETCH(QString, value);
    QFETCH(QString, readAs);
    QSettingsManager manager(path);

    writeAs(manager, writtenAs, "capture/value", value);

    QVERIFY(manager.Contains("capture/value"));
    QVERIFY(readsAsDefault(manager, readAs, "capture/value"));
}

void tst_QSettingsManager::storedTextThatDoesNotParseReadsAsDefault_data()
{
    QTest::addColumn<QByteArray>("storedText");
    QTest::addColumn<QString>("readAs");

    // no type tag (written by hand or by another program)
    QTest::newRow("untagged number") << QByteArray("42") << "int";
    QTest::newRow("untagged bool") << QByteArray("true") << "bool";
    QTest::newRow("untagged text") << QByteArray("hello") << "string";
    QTest::newRow("unknown tag") << QByteArray("text:hello") << "string";
    // int
    QTest::newRow("int not a number") << QByteArray("int:abc") << "int";
    QTest::newRow("int empty") << QByteArray("int:") << "int";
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
    QTest::newRow("double out of range") << QByteArray("double:1e400") << "double";
    QTest::newRow("double NaN form, bits not NaN")
        << QByteArray("double:nan(0x0000000000000001)") << "double";
    // string: an unquoted comma makes QSettings read a list
    QTest::newRow("string split by comma") << QByteArray("string:a, b") << "string";
}

void tst_QSettingsManager::storedTextThatDoesNotParseReadsAsDefault()
{
    QFETCH(QByteArray, storedText);
    QFETCH(QString, readAs);
    writeFile(path, "[capture]\nvalue=" + storedText + "\n");

    const QSettingsManager manager(path);

    QVERIFY2(manager.Contains("capture/value"), "the entry is there, only its value is bad");
    QVERIFY(readsAsDefault(manager, readAs, "capture/value"));
}

void tst_QSettingsManager::unparsableLinesAreKeptInOneCopy_data()
{
    QTest::addColumn<QByteArray>("badPart");

    // QSettings reports this one only once the section has been parsed.
    QTest::newRow("line without = in a later section")
        << QByteArray("[capture]\nmode=int:1\nthis line has no equals sign\n");
    QTest::newRow("unterminated section header") << QByteArray("[capture\nmode=int:1\n");
    QByteArray garbage;
    for (int i = 0; i < 256; ++i) {
        garbage += char((i * 97) % 256);
    }
    QTest::newRow("binary garbage") << garbage;
}

void tst_QSettingsManager::unparsableLinesAreKeptInOneCopy()
{
    QFETCH(QByteArray, badPart);
    const QByteArray original = "[General]\ngood=int:7\n" + badPart;
    writeFile(path, original);
    QSettingsManager manager(path);
    QCOMPARE(manager.GetInt("good", 0), 7);
    QVERIFY2(copiesOfFile().isEmpty(), "reading alone must not copy");

    manager.SetInt("new", 1);

    const QStringList copies = copiesOfFile();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(dir->filePath(copies.first())), original);
    QCOMPARE(manager.GetInt("good", 0), 7);

    manager.SetInt("new", 2);
    QSettingsManager(path).SetInt("other", 3);

    QCOMPARE(copiesOfFile(), copies);
    QCOMPARE(manager.GetInt("new", 0), 2);
    // No lock or temporary file is left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("settings.ini"), copies.first()}));
}

void tst_QSettingsManager::existingCopyIsNeverOverwritten()
{
    // Take the names a copy made in the next few seconds would get.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList decoys;
    for (int second = 0; second < 3; ++second) {
        const QString name = QStringLiteral("settings.ini.corrupt-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        writeFile(dir->filePath(name), "decoy");
        decoys << name;
    }
    const QByteArray original = "[General]\ngood=int:7\nno equals sign\n";
    writeFile(path, original);
    QSettingsManager manager(path);

    manager.SetInt("new", 1);

    QStringList copies = copiesOfFile();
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
    const QByteArray corrupted = "[General]\nfirst=int:1\nsecond=int:2\nno equals sign\n";
    writeFile(path, corrupted);

    manager.SetInt("third", 3);

    const QStringList copies = copiesOfFile();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(dir->filePath(copies.first())), corrupted);
    QCOMPARE(manager.GetInt("second", 0), 2);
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
    const QString unwritable = dir->filePath(QStringLiteral("not-a-folder/settings.ini"));
    QSettingsManager manager(unwritable);

    QString message;
    try {
        writeAs(manager, type, "capture/stream_write_mode", QStringLiteral("1"));
        QFAIL("the write did not throw");
    } catch (const SettingsWriteError& error) {
        message = QString::fromUtf8(error.what());
        QCOMPARE(error.FilePath(), unwritable);
        QCOMPARE(error.Key(), std::string("capture/stream_write_mode"));
    }

    QVERIFY2(message.contains(unwritable), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("capture/stream_write_mode")), qPrintable(message));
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
    QVERIFY2(saved.contains("mode=int:1\n") && saved.contains("other=int:3\n") &&
                 !saved.contains("added"),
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

    QCOMPARE(manager.GetInt(key.toStdString(), 5), 5);
    QVERIFY(!manager.Contains(key.toStdString()));
}

void tst_QSettingsManager::emptyPathIsRejected()
{
    QVERIFY_EXCEPTION_THROWN(QSettingsManager{QString()}, std::invalid_argument);
}

QTEST_GUILESS_MAIN(tst_QSettingsManager)
#include "tst_QSettingsManager.moc"
