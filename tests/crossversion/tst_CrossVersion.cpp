// A settings file passed between the Qt 5 and the Qt 6 build of the library:
// one writes it, the other reads it, rewrites part of it, and the first
// reads it again. Every value and preset reads the same on both, every line
// the rewrite did not change keeps its bytes, and both builds write the same
// bytes for the same change.
//
// The two children are this source tree's CrossVersionChild built against
// each major (CHILD_QT5, CHILD_QT6). Where no Qt 6 was found when this
// build was configured, it prints why and exits with 77: ctest reports the
// test as skipped.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run RunChild(const QString& child, const QStringList& arguments, const QString& configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LUMORA_SETTINGS_FILE"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(child, arguments);
    Run run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        run.err = "did not run: " + process.errorString().toUtf8();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

/// The file's bytes, with the time in the key of a kept copy of a list
/// ("movie_capture_presets.unreadable-20260102T030405Z") replaced by "<UTC>":
/// two processes keep their copies at different times.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    static const QRegularExpression stamp(QStringLiteral("\\.unreadable-\\d{8}T\\d{6}Z(-\\d+)?"));
    return QString::fromLatin1(file.readAll())
        .replace(stamp, QStringLiteral(".unreadable-<UTC>"))
        .toLatin1();
}

/// The lines of a file by what they stand for: "[section] key" for an entry
/// (a repeated one gets "#2", "#3", ...), "[section]" for a header, and
/// "[section] line \"<text>\"" for anything else (blank lines, comments), so
/// that a line added elsewhere changes no other line's label. Each line
/// keeps its bytes, line end included.
QMap<QByteArray, QByteArray> LinesByKey(const QByteArray& bytes)
{
    QMap<QByteArray, QByteArray> lines;
    QByteArray section;
    int start = 0;
    while (start < bytes.size()) {
        int end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        start = end;
        const QByteArray text = line.trimmed();
        QByteArray label;
        if (text.startsWith('[')) {
            section = text;
            label = section;
        } else if (text.contains('=') && !text.startsWith(';')) {
            label = section + ' ' + text.left(text.indexOf('=')).trimmed();
        } else {
            label = section + " line \"" + text + '"';
        }
        QByteArray unique = label;
        for (int n = 2; lines.contains(unique); ++n) {
            unique = label + '#' + QByteArray::number(n);
        }
        lines.insert(unique, line);
    }
    return lines;
}

/// The entry's key without its section.
QByteArray KeyOf(const QByteArray& label)
{
    const int space = label.indexOf("] ");
    return space < 0 ? QByteArray() : label.mid(space + 2);
}

/// The bytes of \a a and \a b in hexadecimal, both from a little before
/// the first byte in which they differ, with that offset and their sizes.
QByteArray HexDifference(const char* nameA, const QByteArray& a, const char* nameB,
                         const QByteArray& b)
{
    int first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) {
        ++first;
    }
    const int from = std::max(0, first - 16);
    const auto window = [from](const QByteArray& bytes) {
        return bytes.mid(from, 64).toHex(' ') + (from + 64 < bytes.size() ? " ..." : "");
    };
    return "  first difference at byte " + QByteArray::number(first) + " (" + nameA + ' ' +
           QByteArray::number(a.size()) + " bytes, " + nameB + ' ' + QByteArray::number(b.size()) +
           " bytes); from byte " + QByteArray::number(from) + ":\n    " + nameA + ' ' + window(a) +
           "\n    " + nameB + ' ' + window(b) + '\n';
}

/// What QSettings reads under the entry of a line label ("[General] key"),
/// for the bytes of a stored byte list.
QVariant StoredValue(const QString& path, const QByteArray& label)
{
    const int space = label.indexOf("] ");
    if (!label.startsWith('[') || space < 0) {
        return QVariant();
    }
    const QString section = QString::fromUtf8(label.mid(1, space - 1));
    QString key = QString::fromUtf8(label.mid(space + 2));
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0) {
        key = section + QLatin1Char('/') + key;
    }
    return QSettings(path, QSettings::IniFormat).value(key);
}

/// How two versions of one line differ: the line's bytes and, where both
/// hold a byte list (a preset list, a colour, a rectangle), the list's.
QByteArray LineDifference(const QByteArray& label, const char* nameA, const QString& pathA,
                          const QByteArray& lineA, const char* nameB, const QString& pathB,
                          const QByteArray& lineB)
{
    QByteArray report = label + ":\n" + HexDifference(nameA, lineA, nameB, lineB);
    const QVariant valueA = StoredValue(pathA, label);
    const QVariant valueB = StoredValue(pathB, label);
    if (valueA.userType() == QMetaType::QByteArray && valueB.userType() == QMetaType::QByteArray) {
        report += "  as stored bytes:\n" +
                  HexDifference(nameA, valueA.toByteArray(), nameB, valueB.toByteArray());
    }
    return report;
}

/// Every line in which two files differ, with both byte strings, and the
/// number of differing bytes; empty when the files are the same.
QByteArray ByteDifferences(const char* nameA, const QString& pathA, const char* nameB,
                           const QString& pathB)
{
    const QByteArray a = FileBytes(pathA);
    const QByteArray b = FileBytes(pathB);
    if (a == b) {
        return QByteArray();
    }
    const auto linesA = LinesByKey(a);
    const auto linesB = LinesByKey(b);
    QByteArray report;
    QSet<QByteArray> labels;
    for (auto it = linesA.begin(); it != linesA.end(); ++it) {
        labels.insert(it.key());
    }
    for (auto it = linesB.begin(); it != linesB.end(); ++it) {
        labels.insert(it.key());
    }
    QList<QByteArray> sorted = labels.values();
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray& label : sorted) {
        const QByteArray lineA = linesA.value(label);
        const QByteArray lineB = linesB.value(label);
        if (lineA != lineB) {
            report += LineDifference(label, nameA, pathA, lineA, nameB, pathB, lineB);
        }
    }
    int differing = int(std::abs(a.size() - b.size()));
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    return report + QByteArray::number(differing) + " bytes differ overall (" + nameA + ' ' +
           QByteArray::number(a.size()) + " bytes, " + nameB + ' ' + QByteArray::number(b.size()) +
           " bytes)\n";
}

/// A dump's lines by what they name ("setting <key>", "preset MOVIE 3 name").
QMap<QByteArray, QByteArray> DumpByName(const QByteArray& dump)
{
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : dump.split('\n')) {
        const int equals = line.indexOf(" = ");
        if (equals > 0) {
            values.insert(line.left(equals), line.mid(equals + 3));
        }
    }
    return values;
}

/// The lines in which two dumps differ; empty when they are the same.
QByteArray DumpDifferences(const char* nameA, const QByteArray& a, const char* nameB,
                           const QByteArray& b)
{
    if (a == b) {
        return QByteArray();
    }
    const auto valuesA = DumpByName(a);
    const auto valuesB = DumpByName(b);
    QByteArray report;
    for (auto it = valuesA.begin(); it != valuesA.end(); ++it) {
        if (!valuesB.contains(it.key()) || valuesB.value(it.key()) != it.value()) {
            report += it.key() + ":\n  " + nameA + ' ' + it.value() + "\n  " + nameB + ' ' +
                      valuesB.value(it.key(), "(none)") + '\n';
        }
    }
    for (auto it = valuesB.begin(); it != valuesB.end(); ++it) {
        if (!valuesA.contains(it.key())) {
            report += it.key() + ":\n  " + nameA + " (none)\n  " + nameB + ' ' + it.value() + '\n';
        }
    }
    return report.isEmpty() ? QByteArray("the dumps differ outside their values\n") : report;
}

/// Whether a dump line or a file line names one of the changed stored keys.
bool DumpNameChanged(const QByteArray& name, const QSet<QByteArray>& changed)
{
    if (name.startsWith("setting ")) {
        return changed.contains(name.mid(8));
    }
    return name.startsWith("preset MOVIE ") && changed.contains("movie_capture_presets");
}

}  // namespace

class tst_CrossVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passedBothWays_data();
    void passedBothWays();
    void bothWriteTheSameBytes();

private:
    /// Runs \a child and fails the test unless it exits with 0; \a out gets
    /// what it printed.
    bool Child(const QString& child, const QStringList& arguments, QByteArray* out = nullptr);

    QTemporaryDir dir;
    QString sounds;
};

bool tst_CrossVersion::Child(const QString& child, const QStringList& arguments, QByteArray* out)
{
    const Run run = RunChild(child, arguments, dir.filePath(QStringLiteral("config")));
    if (run.status != 0) {
        const QByteArray message =
            (child + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).toUtf8() +
            " exited with " + QByteArray::number(run.status) + ":\n" + run.err;
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return false;
    }
    if (out) {
        *out = run.out;
    }
    return true;
}

void tst_CrossVersion::initTestCase()
{
    QVERIFY(dir.isValid());
    // The click-sound list names files that must exist when it is read.
    sounds = dir.filePath(QStringLiteral("sounds"));
    QVERIFY(QDir().mkpath(sounds));
    for (const QString& name : {QStringLiteral("klick ü.wav"), QStringLiteral("klick 2.wav")}) {
        QFile file(sounds + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void tst_CrossVersion::passedBothWays_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("reader");
    QTest::newRow("Qt 5 writes, Qt 6 rewrites")
        << QStringLiteral(CHILD_QT5) << QStringLiteral(CHILD_QT6);
    QTest::newRow("Qt 6 writes, Qt 5 rewrites")
        << QStringLiteral(CHILD_QT6) << QStringLiteral(CHILD_QT5);
}

void tst_CrossVersion::passedBothWays()
{
    QFETCH(QString, writer);
    QFETCH(QString, reader);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).left(4);
    const QString written = dir.filePath(name + QStringLiteral("-written.ini"));
    const QString byReader = dir.filePath(name + QStringLiteral("-rewritten-by-reader.ini"));
    const QString byWriter = dir.filePath(name + QStringLiteral("-rewritten-by-writer.ini"));

    if (!Child(writer, {QStringLiteral("write"), written, sounds})) {
        return;
    }
    const QByteArray start = FileBytes(written);
    QVERIFY(!start.isEmpty());
    QVERIFY(QFile::copy(written, byReader));
    QVERIFY(QFile::copy(written, byWriter));

    // The other build reads every value and preset as the writer does. The
    // first read keeps a copy of the MOVIE list, which holds entries this
    // version does not write, and stores the list again: the same on both.
    QByteArray writerRead;
    QByteArray readerRead;
    if (!Child(writer, {QStringLiteral("dump"), byWriter}, &writerRead) ||
        !Child(reader, {QStringLiteral("dump"), byReader}, &readerRead)) {
        return;
    }
    QVERIFY2(readerRead == writerRead,
             DumpDifferences("writer", writerRead, "reader", readerRead).constData());
    const QByteArray firstReads = ByteDifferences("reader", byReader, "writer", byWriter);
    QVERIFY2(firstReads.isEmpty(), firstReads.constData());

    // It rewrites part of the file; the lines of everything else keep their
    // bytes.
    QByteArray rewriteOutput;
    if (!Child(reader, {QStringLiteral("rewrite"), byReader}, &rewriteOutput)) {
        return;
    }
    QSet<QByteArray> changed;
    for (const QByteArray& line : rewriteOutput.split('\n')) {
        if (line.startsWith("changed ")) {
            changed.insert(line.mid(8));
        }
    }
    QVERIFY(changed.contains("movie_capture_presets"));
    const auto startLines = LinesByKey(start);
    const auto rewrittenLines = LinesByKey(FileBytes(byReader));
    QByteArray kept;
    for (auto it = startLines.begin(); it != startLines.end(); ++it) {
        if (!changed.contains(KeyOf(it.key())) && rewrittenLines.value(it.key()) != it.value()) {
            kept += LineDifference(it.key(), "written", written, it.value(), "rewritten", byReader,
                                   rewrittenLines.value(it.key()));
        }
    }
    QVERIFY2(kept.isEmpty(), ("lines the rewrite did not change differ:\n" + kept).constData());

    // The writer's build makes the same change to the same file byte for
    // byte.
    if (!Child(writer, {QStringLiteral("rewrite"), byWriter})) {
        return;
    }
    const QByteArray differences = ByteDifferences("reader", byReader, "writer", byWriter);
    QVERIFY2(differences.isEmpty(), differences.constData());

    // The writer reads back what the reader read, plus exactly its changes.
    QByteArray readerAfter;
    QByteArray writerAfter;
    if (!Child(reader, {QStringLiteral("dump"), byReader}, &readerAfter) ||
        !Child(writer, {QStringLiteral("dump"), byReader}, &writerAfter)) {
        return;
    }
    QVERIFY2(writerAfter == readerAfter,
             DumpDifferences("reader", readerAfter, "writer", writerAfter).constData());
    const auto before = DumpByName(readerRead);
    const auto after = DumpByName(writerAfter);
    QCOMPARE(after.keys(), before.keys());
    QByteArray unexpected;
    QSet<QByteArray> seenChanged;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const bool differs = after.value(it.key()) != it.value();
        if (differs && !DumpNameChanged(it.key(), changed)) {
            unexpected += it.key() + ": " + it.value() + " -> " + after.value(it.key()) + '\n';
        }
        if (differs && it.key().startsWith("setting ")) {
            seenChanged.insert(it.key().mid(8));
        }
    }
    QVERIFY2(unexpected.isEmpty(),
             ("values the rewrite did not change differ:\n" + unexpected).constData());
    for (const QByteArray& key : changed) {
        QVERIFY2(key == "movie_capture_presets" || seenChanged.contains(key), key.constData());
    }
}

void tst_CrossVersion::bothWriteTheSameBytes()
{
    const QString by5 = dir.filePath(QStringLiteral("written-by-qt5.ini"));
    const QString by6 = dir.filePath(QStringLiteral("written-by-qt6.ini"));
    if (!Child(QStringLiteral(CHILD_QT5), {QStringLiteral("write"), by5, sounds}) ||
        !Child(QStringLiteral(CHILD_QT6), {QStringLiteral("write"), by6, sounds})) {
        return;
    }
    const QByteArray differences = ByteDifferences("qt5", by5, "qt6", by6);
    QVERIFY2(differences.isEmpty(), differences.constData());
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Only a build that found no Qt 6 skips; a child that is missing where
    // one was built fails the test.
    if (*CHILD_QT6 == '\0') {
        std::printf(
            "SKIP: Qt 6 was not found when this build was configured, so there is no "
            "Qt 6 build to pass the settings file to; install qt6-base-dev (or set "
            "LUMORA_CROSSVERSION_QT6_DIR to the folder of Qt6Config.cmake) and "
            "configure again\n");
        return 77;
    }
    tst_CrossVersion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrossVersion.moc"
