// QSettings is the oracle of how QSettingsManager reads a settings file.
//
// A child process (SettingsFileOracleChild) writes random files through
// QSettings; this test makes hand-style edits of them (comments, indentation,
// blank lines, CRLF and lone CR, a byte-order mark, spaces around '=',
// duplicate keys and sections, [general] in other cases, odd escapes, raw
// UTF-8, hand-written numbers and booleans, keys ending in '/', U+FEFF); the
// child reads every file with QSettings, and each file is then read here
// through QSettingsManager and compared key by key and getter by getter
// (SettingsFileOracle.h lists the documented exceptions). Then one write
// through QSettingsManager, to an existing key and to a new one, must change
// only that entry's line, and QSettings must read the new value and every
// other key as before.
//
// The files come from a seed: LUMORA_ORACLE_SEED (20 unless set) and
// LUMORA_ORACLE_FILES (files QSettings writes, 1000 unless set; as many hand
// edits of them are made); LUMORA_ORACLE_WRITES (files of each kind written
// to, 80 unless set). A failure prints the seed, the file's bytes, the
// key, the getter and both readings.

#include "SettingsFileOracle.h"

#include "platform/QSettingsManager.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using SettingsFileOracle::Escaped;
using SettingsFileOracle::Random;
using SettingsFileOracle::Reading;
using Readings = std::vector<Reading>;

namespace {

// One settings file as the test knows it. The bytes must match what is on disk at path, because
// QSettings and QSettingsManager read the disk while line comparisons and reports use the bytes.
struct TestFile
{
    int number = 0;       ///< of the QSettings file it is or was made from
    bool edited = false;  ///< a hand-style edit of it
    QStringList edits;    ///< the edits made, in order
    // Also identifies the file to the child, which repeats the path ahead of its answer.
    QString path;
    QByteArray bytes;
    // Empty until ReadWithQSettings fills it; a comparison made before that has nothing to compare
    // with.
    Readings oracle;
};

// An unset variable, or text that is not a whole number, gives the fallback. "0" is a number and
// is returned as such, so callers that divide by the result guard against it themselves.
quint64 EnvironmentNumber(const char* name, quint64 otherwise)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : otherwise;
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opened without QIODevice::Text, so CR and LF reach the disk exactly as given, which the
    // line-ending edits depend on. A short or failed write returns a count other than the size,
    // and so false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

/// The file's lines, each with its line ending.
QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    int start = 0;
    // Ends a line at LF, CR or the pair CRLF, so "a\r\nb\rc" gives "a\r\n", "b\r" and "c". In
    // "a\n\rb" the LF ends one line and the CR is a line of its own. No byte is lost: joining the
    // result gives the input back, which Shrink relies on.
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            lines << bytes.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    // Text after the last line ending is a line without one. A file that ends in a line ending
    // gets no empty line here, and an empty file has no lines.
    if (start < bytes.size()) {
        lines << bytes.mid(start);
    }
    return lines;
}

QString ShowFile(const QByteArray& bytes)
{
    QString out;
    for (const QByteArray& line : Lines(bytes)) {
        out += QStringLiteral("    |") + Escaped(line) + QLatin1Char('\n');
    }
    return out;
}

// ---- Hand-style edits ------------------------------------------------------

const char* const handValues[] = {"+25",
                                  "\" 5\"",
                                  " 5 ",
                                  "yes",
                                  "No",
                                  "ON",
                                  "off",
                                  "True",
                                  "FALSE",
                                  "0x10",
                                  "1e3",
                                  "4294967297",
                                  "-0",
                                  "1,5",
                                  "/home/j\xc3\xbcrgen/klick.wav",
                                  "\xe9t\xe9",
                                  "#FF00FF00",
                                  "0,0,100,100",
                                  "MJPEG",
                                  "\\q\\x41\\101",
                                  "\"unterminated",
                                  "trailing\\",
                                  "a ; comment",
                                  ("\xef\xbb\xbf"  // two literals: "\xbfb" would be one escape
                                   "bom"),
                                  "@Invalid()",
                                  "@Rect(1 2 3 4)",
                                  "@ByteArray(ab\\0c)",
                                  "\"\"",
                                  "",
                                  "int:5",
                                  "string:x",
                                  "\\x263a",
                                  "60",
                                  "\xe4\xb8\xad\xe6\x96\x87",
                                  " spaced ",
                                  "a\tb",
                                  "\\\"q\\\"",
                                  "@@at",
                                  "@String(s)",
                                  "2.5",
                                  "nan",
                                  "-inf",
                                  "1 000"};

// Spellings that go into the file byte for byte, not key names that still need escaping: decoding
// the percent escapes and backslashes is left to the two readers under comparison.
const char* const handKeys[] = {"frame_rate",
                                "my key",
                                "fps/",
                                "fps%2F",
                                "/",
                                "a\\b",
                                "j\xc3\xbcrgen",
                                "%UFEFFkey",
                                "\xef\xbb\xbfkey",
                                "General\\x",
                                "\xe9t\xe9",
                                "Key With Caps",
                                "k%20sp",
                                "x\\\\y",
                                "codec",
                                "%41",
                                "%",
                                "%U00e9",
                                "trail ",
                                "\xe4\xb8\xad",
                                "a/b",
                                "show_cursor"};

// Looks only at the first character that is not white space, so "[unterminated" and "[a]b=c" count
// as headers too.
bool IsHeader(const QByteArray& line)
{
    return line.trimmed().startsWith('[');
}

// An entry has at least one '=', so the edits can use indexOf('=') on it without testing for -1. A
// ';' or '#' makes a comment only in the first column here: "  ;a=b" counts as an entry, and
// callers that want it otherwise trim first.
bool IsEntry(const QByteArray& line)
{
    return !IsHeader(line) && line.contains('=') && !line.startsWith(';') && !line.startsWith('#');
}

/// Indexes of the lines for which \a test holds.
template <typename Test>
std::vector<int> Where(const QList<QByteArray>& lines, Test test)
{
    // The indexes come out in ascending order, which the search for the first entry below a header
    // needs. They hold only until a line is inserted or removed.
    std::vector<int> found;
    for (int i = 0; i < lines.size(); ++i) {
        if (test(lines[i])) {
            found.push_back(i);
        }
    }
    return found;
}

/// One hand-style edit of the lines (without their line endings); returns
/// its name. Line endings and a byte-order mark are chosen by the caller.
QString EditLines(Random& random, QList<QByteArray>& lines, QByteArray& ending, bool& bom)
{
    // at(0) picks an existing line and at(1) also the position after the last, for inserting: with
    // five lines, 0 to 4 and 0 to 5. An empty list has no line for at(0) to pick, so the indent
    // edit checks for that first.
    const auto at = [&](int extra) { return random.Below(lines.size() + extra); };
    // The list must not be empty; each edit that picks an entry or a header returns early with
    // "(nothing)" in its name when there is none.
    const auto pickLine = [&](const std::vector<int>& candidates) {
        return candidates[static_cast<std::size_t>(random.Below(int(candidates.size())))];
    };
    const std::vector<int> entries = Where(lines, IsEntry);
    const std::vector<int> headers = Where(lines, IsHeader);
    // Cases 0 to 16 and the default for 17. A new case needs a higher bound to be reached, and
    // changing the bound or the order of the random draws gives other files for the same seed.
    switch (random.Below(18)) {
        case 0: {
            static const char* const comments[] = {"; comment", "# note", ";a=b",
                                                   "#[x]",      ";",      "  ; indented comment"};
            lines.insert(at(1), random.Pick(comments));
            return QStringLiteral("comment");
        }
        case 1: {
            if (lines.isEmpty()) {
                return QStringLiteral("indent (nothing)");
            }
            static const char* const indents[] = {"  ", "\t", " \t "};
            const int line = at(0);
            lines[line].prepend(random.Pick(indents));
            // IsHeader trims, so it still recognises the header after the indent was put in front.
            // The two get separate names because the report counts failing files by edit name.
            return IsHeader(lines[line]) ? QStringLiteral("indented header")
                                         : QStringLiteral("indent");
        }
        case 2:
            lines.insert(at(1), random.OneIn(2) ? "" : "   ");
            return QStringLiteral("blank line");
        case 3: {
            static const char* const endings[] = {"\r\n", "\r", "\n\r"};
            // Only noted here; HandEdit puts it after every line when it joins them. A later edit
            // of the same kind replaces the choice.
            ending = random.Pick(endings);
            return QStringLiteral("line endings ") + Escaped(ending);
        }
        case 4:
            bom = true;
            return QStringLiteral("byte-order mark");
        case 5: {
            if (entries.empty()) {
                return QStringLiteral("spaces around = (nothing)");
            }
            static const char* const spaced[] = {" = ", "\t= ", " =", "=  "};
            QByteArray& line = lines[pickLine(entries)];
            // Only the first '=' separates key and value; any later one belongs to the value and
            // stays as it is.
            const int eq = line.indexOf('=');
            line.replace(eq, 1, random.Pick(spaced));
            return QStringLiteral("spaces around =");
        }
        case 6: {
            if (entries.empty()) {
                return QStringLiteral("duplicate key (nothing)");
            }
            const int line = pickLine(entries);
            // Copied as spelled, with its escapes, indent and any space before the '=', so both
            // lines name the same key. It is a copy, not a reference, since the insert below may
            // move the lines.
            const QByteArray key = lines[line].left(lines[line].indexOf('='));
            // After the entry or the line after it, at most at the end (where
            // Qt 5's QList::insert put a position past it).
            const int where = std::min<int>(line + 1 + random.Below(2), lines.size());
            lines.insert(where, key + '=' + random.Pick(handValues));
            return QStringLiteral("duplicate key");
        }
        case 7: {
            if (headers.empty()) {
                return QStringLiteral("duplicate section (nothing)");
            }
            const QByteArray header = lines[pickLine(headers)].trimmed();
            // Stands in for a key when the file has no entries. Otherwise the key comes from any
            // entry, not necessarily one of the repeated section, so the new section may repeat a
            // key or add one.
            QByteArray key = "k";
            if (!entries.empty()) {
                const QByteArray& entry = lines[pickLine(entries)];
                key = entry.left(entry.indexOf('='));
            }
            lines << header << key + '=' + random.Pick(handValues);
            return QStringLiteral("duplicate section");
        }
        case 8: {
            static const char* const spellings[] = {"[general]", "[GENERAL]", "[gEnErAl]",
                                                    "[General]"};
            const QByteArray spelling = random.Pick(spellings);
            // Only a line that is exactly "[General]" is respelled, not an indented one or one
            // respelled by an earlier edit. Drawing "[General]" itself leaves that line unchanged.
            for (QByteArray& line : lines) {
                if (line == "[General]") {
                    line = spelling;
                    return QStringLiteral("general spelled ") + QString::fromLatin1(spelling);
                }
            }
            // The entry goes in first and the header after it, since each is put at the very top:
            // the header ends up above its entry. The section the file began with follows them.
            lines.prepend(QByteArray("g_key=") + random.Pick(handValues));
            lines.prepend(spelling);
            return QStringLiteral("general added as ") + QString::fromLatin1(spelling);
        }
        case 9: {
            if (entries.empty()) {
                return QStringLiteral("hand value (nothing)");
            }
            QByteArray& line = lines[pickLine(entries)];
            line = line.left(line.indexOf('=') + 1) + random.Pick(handValues);
            return QStringLiteral("hand value");
        }
        case 10:
            lines.insert(at(1), QByteArray(random.Pick(handKeys)) + '=' + random.Pick(handValues));
            return QStringLiteral("hand key");
        case 11:
            lines.insert(at(1), "  frame_rate=60");
            // The comment goes directly above the first line with this exact text, which may come
            // from an earlier edit of the same kind rather than from the insert just made.
            lines.insert(lines.indexOf("  frame_rate=60"), "; my fps");
            return QStringLiteral("indented entry after a comment");
        case 12: {
            const int line = at(1);
            // Three inserts at one position, last line first: each pushes the former down, so the
            // file reads comment, header, entry. Entries that followed this position now fall
            // under [webcam].
            lines.insert(line, "codec=MJPEG");
            lines.insert(line, "  [webcam]");
            lines.insert(line, "; web camera");
            return QStringLiteral("indented header after a comment");
        }
        case 13: {
            // [a] b= beside [General] a\b=: the same key in two sections.
            if (headers.empty() || entries.empty()) {
                return QStringLiteral("key in two sections (nothing)");
            }
            const QByteArray header = lines[headers.front()].trimmed();
            int entry = -1;
            // The indexes ascend, so this finds the first entry below the first header. Entries
            // above every header are in no named section and would not give the pair wanted here.
            for (const int e : entries) {
                if (e > headers.front()) {
                    entry = e;
                    break;
                }
            }
            // A header shorter than three characters, such as "[]", has no name to put in front of
            // the key.
            if (entry < 0 || header.size() < 3) {
                return QStringLiteral("key in two sections (nothing)");
            }
            const QByteArray group = header.mid(1, header.size() - 2);
            const QByteArray key = lines[entry].left(lines[entry].indexOf('='));
            // For "[webcam]" followed by "codec=MJPEG" this gives "webcam\codec", which under
            // [General] names the same key as the entry in its own section. If the header is
            // [General] itself, the key stays as it is and becomes a plain duplicate.
            const QByteArray spelled = group == "General" ? key : group + '\\' + key;
            const QByteArray value = QByteArray("=") + random.Pick(handValues);
            // Without a [General] line the entry goes to the top of the file, because entries
            // before the first header belong to the general section too.
            const int general = lines.indexOf("[General]");
            if (general >= 0) {
                lines.insert(general + 1, spelled + value);
            } else {
                lines.prepend(spelled + value);
            }
            return QStringLiteral("key in two sections");
        }
        case 14: {
            static const char* const garbage[] = {
                "no equals here", "[unterminated", "=value", "]", "==", "[]", "[a]b=c", "\x01\x02"};
            // "[unterminated", "[]" and "[a]b=c" pass IsHeader, and "=value" and "==" pass
            // IsEntry, so later edits of the same file may pick these lines and build on them.
            lines.insert(at(1), random.Pick(garbage));
            return QStringLiteral("line without an entry");
        }
        case 15: {
            const int line = at(1);
            // The second part goes in first and is pushed down by the line that continues into it.
            // The backslash must be the last character before the line ending for the two to join.
            lines.insert(line, "  second part");
            lines.insert(line, "long=first part\\");
            return QStringLiteral("continued line");
        }
        case 16: {
            static const char* const feff[] = {"\xef\xbb\xbfkey=1", "k=\xef\xbb\xbfv", "%UFEFF=2",
                                               "f\xef\xbb\xbfkey=3"};
            lines.insert(at(1), random.Pick(feff));
            return QStringLiteral("U+FEFF");
        }
        default: {
            static const char* const raw[] = {"sound=/home/j\xc3\xbcrgen/klick.wav",
                                              "j\xc3\xbcrgen=1",
                                              "[Vid\xc3\xa9o]",
                                              "caf\xe9=latin1",
                                              "\xe4\xb8\xad=\xe6\x96\x87",
                                              "mix=\xc3\xa9\xe9"};
            lines.insert(at(1), random.Pick(raw));
            return QStringLiteral("raw UTF-8 or Latin-1");
        }
    }
}

/// A hand-style edit of a file QSettings wrote.
QByteArray HandEdit(Random& random, const QByteArray& bytes, QStringList& edits)
{
    // Splitting "a=1\nb=2\n" gives "a=1", "b=2" and an empty piece after the last LF. That piece
    // is removed below, or joining would add a blank line to every edited file.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    QByteArray ending = "\n";
    bool bom = false;
    // One edit is twice as likely as any other count: a file with a single edit shows most plainly
    // which one matters. The edits build on each other, each working on the lines the previous
    // ones left.
    const int count = random.Pick({1, 1, 2, 3, 4, 6});
    for (int i = 0; i < count; ++i) {
        edits << EditLines(random, lines, ending, bom);
    }
    // The mark is written once, at the very start, however many times that edit was drawn.
    QByteArray result = bom ? QByteArray("\xef\xbb\xbf") : QByteArray();
    for (const QByteArray& line : lines) {
        result += line + ending;
    }
    // Removes the whole chosen ending, so with CRLF both bytes go and no lone CR is left behind.
    // Without any lines there is no ending to remove, and the edit is not recorded.
    if (random.OneIn(5) && result.endsWith(ending)) {
        result.chop(ending.size());
        edits << QStringLiteral("no line ending at the end");
    }
    return result;
}

/// Whether the lines a new key added are its entry alone, or, where its
/// section has no header yet, blank lines, a header and the entry.
bool OnlyNewEntry(const QList<QByteArray>& lines)
{
    // One added line is accepted without looking at it; whether it holds the right key and value
    // is found when QSettings reads the file afterwards.
    if (lines.size() == 1) {
        return true;
    }
    // Traced on "", "[webcam]", "oracle_new_key=777": i skips the blank line and stops at 1 on the
    // header, then moves to 2, which must be both the last line and an entry. No lines at all, or
    // only blank ones, give false.
    int i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty()) {
        ++i;
    }
    if (i >= lines.size() || !IsHeader(lines[i])) {
        return false;
    }
    ++i;
    return i == lines.size() - 1 && IsEntry(lines[i].trimmed());
}

/// A key as QSettings normalises it: no slash at an end, none repeated.
QString NormalizedKey(const QString& key)
{
    // "/a//b/" becomes "a/b", and a key of slashes alone becomes the empty string.
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// ---- The oracle ------------------------------------------------------------

QString ChildPath()
{
    // CHILD_PATH is a macro set by the build and must expand to a string literal, since
    // QStringLiteral builds its data at compile time.
    return QStringLiteral(CHILD_PATH);
}

/// QSettings' readings of the files, from one run of the child.
bool ReadWithQSettings(std::vector<TestFile*> files, QString& error)
{
    // The paths go to the child's standard input, one a line, and its answers come back on
    // standard output in the same order: path, number of readings, readings. One process serves
    // all files, which saves starting one for each. The results are stored through the pointers
    // into the caller's files, so the caller must not resize its vector during the call.
    QProcess child;
    child.start(ChildPath(), {QStringLiteral("read")});
    if (!child.waitForStarted(30000)) {
        error = QStringLiteral("the oracle did not start: ") + child.errorString();
        return false;
    }
    QByteArray paths;
    for (const TestFile* file : files) {
        paths += file->path.toUtf8() + '\n';
    }
    child.write(paths);
    // Ends the child's input, which tells it that no more paths follow.
    child.closeWriteChannel();
    // QProcess keeps collecting the child's output while it waits, so a long answer does not block
    // the child on a full pipe. A timeout, a crash and a nonzero exit code all end up here.
    if (!child.waitForFinished(240000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        error = QStringLiteral("the oracle failed: ") + child.errorString() + QLatin1Char(' ') +
                QString::fromLocal8Bit(child.readAllStandardError());
        child.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        child.waitForFinished();
        return false;
    }
    const QByteArray output = child.readAllStandardOutput();
    QDataStream stream(output);
    // Fixes the encoding independently of the Qt version in use; the child has to write with the
    // same setting.
    stream.setVersion(QDataStream::Qt_5_15);
    for (TestFile* file : files) {
        QString path;
        quint32 count = 0;
        stream >> path >> count;
        // Catches an answer out of step with the question. An answer that ends early reads an
        // empty path, so it stops here before the count is used to size the vector.
        if (path != file->path) {
            error = QStringLiteral("the oracle answered for %1, not %2").arg(path, file->path);
            return false;
        }
        file->oracle.assign(count, Reading());
        for (Reading& reading : file->oracle) {
            stream >> reading;
        }
    }
    // The stream keeps its error once a read failed, so one check after the loop covers all
    // readings. Left-over bytes mean that the two sides disagree on the format.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) {
        error = QStringLiteral("the oracle's answer did not read whole");
        return false;
    }
    return true;
}

/// Keeps the manager's notes on what it could not read or kept out of the
/// test's output; what goes wrong is a failed comparison.
class QuietMessages
{
public:
    // The message handler is global to the process, so the one in place is kept and put back by
    // the destructor, also when a failed QVERIFY or QFAIL returns from the test early.
    QuietMessages() : previous(qInstallMessageHandler(&Drop)) {}
    ~QuietMessages() { qInstallMessageHandler(previous); }

private:
    static void Drop(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // A fatal message ends the process, so its text is printed first; dropped like the others,
        // it would leave an abort without a reason.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
            std::abort();
        }
    }
    QtMessageHandler previous;
};

/// A mismatch's class: its getter (or Keys, Contains) and what QSettings
/// read there.
QString ClassOf(const SettingsFileOracle::Mismatch& m)
{
    // Keeps the first two words of the getter's text, so "A B C" counts as "A B": mismatches that
    // differ only in what follows share a class, and the report stays short.
    return m.getter.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" of ") + m.kind;
}

/// The mismatches of the class in the file, asking QSettingsManager.
std::vector<SettingsFileOracle::Mismatch> MismatchesOfClass(const TestFile& file,
                                                            const QString& name)
{
    // Opens the file afresh from disk, so path must exist and the oracle must already be filled
    // for the same bytes.
    const Tavrel::App::QSettingsManager manager(file.path);
    std::vector<SettingsFileOracle::Mismatch> found;
    for (auto& m : SettingsFileOracle::CompareWithOracle(manager, file.oracle)) {
        if (ClassOf(m) == name) {
            found.push_back(std::move(m));
        }
    }
    return found;
}

/// A failing file made as small as it goes while it keeps a mismatch of its
/// class: lines are dropped as long as one still shows it, the candidates of
/// every class read by QSettings in one child run a round.
struct Shrinking
{
    QString name;  ///< the class
    TestFile file;
    std::vector<SettingsFileOracle::Mismatch> mismatches;
    bool done = false;
};

// Each round takes up to two child runs: one tries every line left out singly, the next tries all
// lines found droppable left out together. The entries of all are updated in place. False means
// only that the child failed; reaching the limit of 12 rounds keeps the smallest files found so
// far and returns true.
bool Shrink(std::vector<Shrinking>& all, const QString& folder, QString& error)
{
    // Counts on through all rounds, so no candidate overwrites the file that an earlier round
    // settled on.
    int made = 0;
    const auto candidate = [&](const Shrinking& s, const QList<QByteArray>& lines) {
        // Starts from a copy, which keeps the number and the list of edits for the report. The
        // copied oracle belongs to the longer file and is out of date until QSettings has read the
        // candidate.
        TestFile file = s.file;
        file.bytes = lines.join();
        file.path = QDir(folder).filePath(QStringLiteral("shrink-%1.ini").arg(made++));
        WriteAll(file.path, file.bytes);
        return file;
    };
    for (int round = 0; round < 12; ++round) {
        // Each line left out on its own.
        std::vector<TestFile> candidates;
        // Runs parallel to candidates: origins[k] tells which class and which line candidates[k]
        // stands for.
        std::vector<std::pair<std::size_t, int>> origins;  // (class, line left out)
        for (std::size_t c = 0; c < all.size(); ++c) {
            const QList<QByteArray> lines = Lines(all[c].file.bytes);
            // A file of a single line cannot lose a line and still show anything, so it is
            // finished.
            if (all[c].done || lines.size() < 2) {
                all[c].done = true;
                continue;
            }
            for (int i = 0; i < lines.size(); ++i) {
                QList<QByteArray> fewer = lines;
                fewer.removeAt(i);
                candidates.push_back(candidate(all[c], fewer));
                origins.push_back({c, i});
            }
        }
        if (candidates.empty()) {
            return true;
        }
        // The pointers are taken only now that candidates is complete, because push_back may move
        // the elements. The same holds for together further down.
        std::vector<TestFile*> asked;
        for (TestFile& file : candidates) {
            asked.push_back(&file);
        }
        if (!ReadWithQSettings(asked, error)) {
            return false;
        }
        std::map<std::size_t, std::vector<int>> droppable;  // per class
        std::map<std::size_t, std::size_t> first;           // its first working candidate
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::size_t c = origins[k].first;
            // The mismatch must be of the same class: a shorter file that fails in some other way
            // does not count, or the search would drift to a different problem.
            if (!MismatchesOfClass(candidates[k], all[c].name).empty()) {
                if (droppable[c].empty()) {
                    first[c] = k;
                }
                // Candidates were made in line order, so the indexes of each class ascend, which
                // the removal from the back below needs.
                droppable[c].push_back(origins[k].second);
            }
        }
        // Then every droppable line at once, else the first of them.
        std::vector<TestFile> together;
        std::vector<std::size_t> togetherOf;
        for (std::size_t c = 0; c < all.size(); ++c) {
            if (all[c].done) {
                continue;
            }
            // No single line can go without losing the mismatch, so this class is as small as this
            // method gets it.
            if (droppable.count(c) == 0) {
                all[c].done = true;
                continue;
            }
            QList<QByteArray> lines = Lines(all[c].file.bytes);
            const std::vector<int>& drop = droppable[c];
            for (auto i = drop.rbegin(); i != drop.rend(); ++i) {
                lines.removeAt(*i);
            }
            together.push_back(candidate(all[c], lines));
            togetherOf.push_back(c);
        }
        asked.clear();
        for (TestFile& file : together) {
            asked.push_back(&file);
        }
        if (!asked.empty() && !ReadWithQSettings(asked, error)) {
            return false;
        }
        for (std::size_t t = 0; t < together.size(); ++t) {
            Shrinking& s = all[togetherOf[t]];
            // Lines that can go one by one need not go together: of two duplicates, either alone
            // may be enough to show the mismatch.
            auto mismatches = MismatchesOfClass(together[t], s.name);
            if (!mismatches.empty()) {
                s.file = together[t];
                s.mismatches = std::move(mismatches);
            } else {
                // The first single-line candidate is known to show the mismatch and its oracle is
                // already read. So every class still open loses at least one line a round, even
                // when dropping all the lines together failed.
                s.file = candidates[first[togetherOf[t]]];
                s.mismatches = MismatchesOfClass(s.file, s.name);
            }
        }
    }
    return true;
}

}  // namespace

class tst_SettingsFileOracle : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the test functions and fills written and edited, which those only read. A
    // failed check in it makes QtTest skip the rest.
    void initTestCase();
    void readsAsQSettings_data();
    void readsAsQSettings();
    void oneWriteChangesOneLine_data();
    void oneWriteChangesOneLine();

private:
    QString Describe(const TestFile& file) const;
    QString Folder() const { return dir->path(); }

    // Created in initTestCase, once the place for it is chosen; destroying it removes all files
    // made by the tests, shrunk and rewritten ones included.
    std::unique_ptr<QTemporaryDir> dir;
    quint64 seed = 20;
    // written[n] and edited[n] belong together: the second is the hand edit of the first.
    std::vector<TestFile> written;
    std::vector<TestFile> edited;
};

QString tst_SettingsFileOracle::Describe(const TestFile& file) const
{
    // The seed fills both places marked %1. Each further arg() scans the text put in before it, so
    // the file's bytes come last: a key such as "%41" in them would otherwise be taken for a place
    // marker.
    return QStringLiteral(
               "seed %1 (LUMORA_ORACLE_SEED=%1 LUMORA_ORACLE_FILES=%2), %3 file %4%5:\n%6")
        .arg(seed)
        .arg(written.size())
        .arg(file.edited ? QStringLiteral("hand-edited") : QStringLiteral("QSettings"))
        .arg(file.number)
        .arg(file.edited ? QStringLiteral(" (edits: ") + file.edits.join(QStringLiteral(", ")) +
                               QLatin1Char(')')
                         : QString())
        .arg(ShowFile(file.bytes));
}

void tst_SettingsFileOracle::initTestCase()
{
    seed = EnvironmentNumber("LUMORA_ORACLE_SEED", 20);
    const int count = static_cast<int>(EnvironmentNumber("LUMORA_ORACLE_FILES", 1000));
    // Saves flush every file: in memory, where there is a tmpfs, they cost
    // nothing.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/lumora-oracle-XXXXXX"));
    QVERIFY(dir->isValid());

    QProcess child;
    // The child must leave qt-0.ini up to qt-(count - 1).ini in the folder, the names the loop
    // below reads.
    child.start(ChildPath(),
                {QStringLiteral("write"), Folder(), QString::number(seed), QString::number(count)});
    QVERIFY2(child.waitForFinished(240000) && child.exitStatus() == QProcess::NormalExit &&
                 child.exitCode() == 0,
             qPrintable(QStringLiteral("the oracle did not write its files: ") +
                        QString::fromLocal8Bit(child.readAllStandardError())));

    std::vector<TestFile*> all;
    // Both vectors get their full size before the loop, since the pointers collected in all would
    // dangle if the vectors grew.
    written.resize(static_cast<std::size_t>(count));
    edited.resize(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        TestFile& file = written[static_cast<std::size_t>(n)];
        file.number = n;
        file.path = QDir(Folder()).filePath(QStringLiteral("qt-%1.ini").arg(n));
        file.bytes = ReadAll(file.path);
        TestFile& edit = edited[static_cast<std::size_t>(n)];
        edit.number = n;
        edit.edited = true;
        edit.path = QDir(Folder()).filePath(QStringLiteral("edited-%1.ini").arg(n));
        // Each file has a random stream of its own, from the seed and its number: seed 20 and file
        // 3 give 20 * 7919 + 3 = 158383. The edits of a file thus depend on its own bytes and
        // number, not on the edits made to the files before it.
        Random random(seed * 7919u + static_cast<std::uint64_t>(n));
        edit.bytes = HandEdit(random, file.bytes, edit.edits);
        QVERIFY(WriteAll(edit.path, edit.bytes));
        all.push_back(&file);
        all.push_back(&edit);
    }
    QString error;
    // A single child run reads both kinds, so the test functions find every oracle filled.
    QVERIFY2(ReadWithQSettings(all, error), qPrintable(error));
}

void tst_SettingsFileOracle::readsAsQSettings_data()
{
    QTest::addColumn<bool>("handEdited");
    QTest::newRow("written by QSettings") << false;
    QTest::newRow("edited by hand") << true;
}

void tst_SettingsFileOracle::readsAsQSettings()
{
    QFETCH(bool, handEdited);
    const std::vector<TestFile>& files = handEdited ? edited : written;
    const QuietMessages quiet;

    // Mismatches fall into classes (ClassOf). Each class is shown once, on
    // its smallest file made smaller still (Shrink), with the file's
    // mismatches of the class.
    std::map<QString, int> filesOf;               // per class
    std::map<QString, const TestFile*> smallest;  // per class
    std::map<QString, int> byEdit;                // how many failing files hold each edit
    int failedFiles = 0;
    for (const TestFile& file : files) {
        const Tavrel::App::QSettingsManager manager(file.path);
        const auto mismatches = SettingsFileOracle::CompareWithOracle(manager, file.oracle);
        if (mismatches.empty()) {
            continue;
        }
        ++failedFiles;
        // A set, so a file with many mismatches of one class counts once for that class.
        std::set<QString> here;
        for (const auto& m : mismatches) {
            here.insert(ClassOf(m));
        }
        for (const QString& name : here) {
            ++filesOf[name];
            // A reference to the map's pointer, which is null for a class seen for the first time.
            // The strict comparison keeps the earlier of two files of equal size, so the choice
            // does not vary between runs.
            const TestFile*& small = smallest[name];
            if (!small || file.bytes.size() < small->bytes.size()) {
                small = &file;
            }
        }
        // An edit made twice in one file is counted once, since the report tells files and not
        // edits.
        for (const QString& edit : std::set<QString>(file.edits.begin(), file.edits.end())) {
            ++byEdit[edit];
        }
    }
    if (failedFiles == 0) {
        return;
    }
    std::vector<Shrinking> shrunk;
    for (const auto& [name, file] : smallest) {
        // Copies the file, so shrinking it leaves written and edited as they are for the other
        // test.
        shrunk.push_back({name, *file, MismatchesOfClass(*file, name)});
    }
    QString error;
    QVERIFY2(Shrink(shrunk, Folder(), error), qPrintable(error));

    QString report;
    for (const Shrinking& s : shrunk) {
        report += QStringLiteral("\n== %1 (%2 files); the smallest, shrunk: %3")
                      .arg(s.name)
                      .arg(filesOf[s.name])
                      .arg(Describe(s.file));
        for (const auto& m : s.mismatches) {
            report += QStringLiteral("  ") + m.Text() + QLatin1Char('\n');
        }
    }
    report += QStringLiteral(
                  "\n%1 of %2 files read otherwise than QSettings reads them. "
                  "Files in each class:\n")
                  .arg(failedFiles)
                  .arg(files.size());
    for (const auto& [name, n] : filesOf) {
        report += QStringLiteral("  %1: %2\n").arg(name).arg(n);
    }
    // Files written by QSettings have no edits, so the list would be empty for them.
    if (handEdited) {
        report += QStringLiteral("Failing files holding each edit:\n");
        for (const auto& [edit, n] : byEdit) {
            report += QStringLiteral("  %1: %2\n").arg(edit).arg(n);
        }
    }
    QFAIL(qPrintable(report));
}

void tst_SettingsFileOracle::oneWriteChangesOneLine_data()
{
    // The same two rows, so this test too runs once for each kind of file.
    readsAsQSettings_data();
}

void tst_SettingsFileOracle::oneWriteChangesOneLine()
{
    QFETCH(bool, handEdited);
    const std::vector<TestFile>& files = handEdited ? edited : written;
    const QuietMessages quiet;

    // Every file holding a key both readers list under one spelling gets a
    // write to it and a write to a new key beside it; each result is then
    // read by QSettings.
    struct Written
    {
        // Points into written or edited, neither of which changes size after initTestCase.
        const TestFile* source = nullptr;
        std::string key;     ///< the key written
        QString value;       ///< what QSettings must read under it
        bool isNew = false;  ///< a key the file did not hold
        TestFile result;     ///< the file after the write
    };
    std::vector<Written> writes;
    // Failures fall into classes (the write threw, more lines changed,
    // QSettings reads the key or the others otherwise, each for an existing
    // and a new key); each class is shown once, on the smallest file.
    struct Class
    {
        int writes = 0;
        int size = 0;  ///< of the file shown
        QString shown;
    };
    std::map<QString, Class> classes;
    std::set<std::pair<int, bool>> failed;
    int attempted = 0;  // (file, new key) of the failed writes
    // May be called several times for one write, which then counts in several classes. The set
    // failed holds each write once, by file number and isNew, so the total at the end does not
    // count it again; the number alone is enough because a row handles one kind of file.
    const auto fail = [&](const Written& w, const QString& name, const QString& what) {
        failed.insert({w.source->number, w.isNew});
        Class& c = classes[name + (w.isNew ? QStringLiteral(", new key")
                                           : QStringLiteral(", existing key"))];
        ++c.writes;
        if (c.shown.isEmpty() || w.source->bytes.size() < c.size) {
            c.size = w.source->bytes.size();
            c.shown =
                Describe(*w.source) + QStringLiteral("  after writing %1 to key %2: %3\n")
                                          .arg(w.value, SettingsFileOracle::Quoted(w.key), what);
        }
    };

    // Each write is a durable save: a share of the files is enough.
    const std::size_t step = std::max<std::size_t>(
        1, files.size() / std::max<quint64>(1, EnvironmentNumber("LUMORA_ORACLE_WRITES", 80)));
    // With 1000 files and 80 writes the step is 12, so files 0, 12 and so on up to 996 are used,
    // 84 in all. The inner maximum keeps a setting of 0 from dividing by zero; the outer one keeps
    // the step at 1 when more writes are asked for than there are files, as a step of 0 would
    // never end.
    for (std::size_t index = 0; index < files.size(); index += step) {
        const TestFile& file = files[index];
        const Tavrel::App::QSettingsManager reader(file.path);
        std::set<std::string> ours;
        for (const std::string& key : reader.Keys()) {
            ours.insert(key);
        }
        std::vector<std::string> common;
        std::set<std::string> theirs;
        for (const Reading& r : file.oracle) {
            const std::string key = r.key.toStdString();
            theirs.insert(key);
            // A key QSettings normalises to another (a slash at an end, two
            // slashes) cannot be read back through QSettings::value().
            const bool normal = !r.key.startsWith(QLatin1Char('/')) &&
                                !r.key.endsWith(QLatin1Char('/')) &&
                                !r.key.contains(QLatin1String("//"));
            // The key must survive the way to UTF-8 and back, because the manager takes a
            // std::string and the comparison afterwards uses the QString. Text with a lone
            // surrogate does not survive it.
            if (!r.key.isEmpty() && normal && ours.count(key) == 1 &&
                QString::fromStdString(key) == r.key) {
                common.push_back(key);
            }
        }
        if (common.empty()) {
            continue;
        }
        // Doubling the file number and adding the kind gives each file of either kind its own
        // stream: seed 20, file 3, hand-edited is 2094580 + 6 + 1 = 2094587.
        Random random(seed * 104729u + static_cast<std::uint64_t>(file.number) * 2 +
                      (handEdited ? 1 : 0));
        const std::string existing =
            common[static_cast<std::size_t>(random.Below(static_cast<int>(common.size())))];
        // The new key goes into the group of the existing one: "webcam/codec" leads to
        // "webcam/oracle_new_key", and a key without a slash to "oracle_new_key".
        const auto slash = existing.rfind('/');
        std::string fresh =
            (slash == std::string::npos ? std::string() : existing.substr(0, slash + 1)) +
            "oracle_new_key";
        // A key listed by either reader is taken; underscores are added until neither knows it, or
        // the write would change an entry instead of adding one.
        while (theirs.count(fresh) != 0 || ours.count(fresh) != 0) {
            fresh += "_";
        }
        for (const bool isNew : {false, true}) {
            Written w;
            w.source = &file;
            w.key = isNew ? fresh : existing;
            w.isNew = isNew;
            // The value must differ from the one in the file: writing an equal value could leave
            // the line unchanged, and then removed would be empty and the check below would report
            // a failure.
            const int value = isNew ? 777 : 424242;
            w.value = QString::number(value);
            w.result.number = file.number;
            w.result.edited = file.edited;
            w.result.path = QDir(Folder()).filePath(QStringLiteral("write-%1-%2-%3.ini")
                                                        .arg(handEdited ? "edited" : "qt")
                                                        .arg(file.number)
                                                        .arg(isNew ? "new" : "existing"));
            // Each write gets its own copy of the file, so the source keeps the bytes its oracle
            // was read from and the second write does not see the first.
            QVERIFY(WriteAll(w.result.path, file.bytes));
            ++attempted;
            try {
                // The writer's scope ends with the try block, so it is destroyed before the file
                // is read back.
                Tavrel::App::QSettingsManager writer(w.result.path);
                writer.SetInt(w.key, value);
            } catch (const std::exception& e) {
                fail(w, QStringLiteral("the write threw"),
                     QStringLiteral("the write threw: ") + QString::fromUtf8(e.what()));
                // A write that threw is not added to writes, so QSettings is not asked about its
                // file.
                continue;
            }
            w.result.bytes = ReadAll(w.result.path);

            // Only the entry's line changed (existing key), or one line was
            // added (new key; the last line may gain its line ending).
            const QList<QByteArray> before = Lines(file.bytes);
            const QList<QByteArray> after = Lines(w.result.bytes);
            // Finds the changed stretch as what is left between the longest common start and the
            // longest common end. It is one block: two changes far apart also take in the
            // unchanged lines between them, which makes the check fail as it should.
            int prefix = 0;
            while (prefix < before.size() && prefix < after.size() &&
                   before[prefix] == after[prefix]) {
                ++prefix;
            }
            int suffix = 0;
            // The end is compared only beyond the common start, so no line counts twice. From "a",
            // "a" to "a", "a", "a" the start takes 2, the end 0, and one "a" is left as added.
            while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
                   before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
                ++suffix;
            }
            const QList<QByteArray> removed = before.mid(prefix, before.size() - prefix - suffix);
            const QList<QByteArray> added = after.mid(prefix, after.size() - prefix - suffix);
            bool oneLine = false;
            if (isNew) {
                // The last line may gain the line ending it lacked.
                QList<QByteArray> gone = removed;
                QList<QByteArray> come = added;
                // If the last line was "a=1" without an ending, the write gives "a=1\n" and then
                // the new entry. The old line then shows as removed and its longer form as added;
                // both are taken out here, and only the new entry is left to judge.
                if (removed.size() == 1 && prefix + 1 == before.size() && !added.isEmpty() &&
                    !removed[0].endsWith('\n') && !removed[0].endsWith('\r') &&
                    added[0].size() > removed[0].size() && added[0].startsWith(removed[0]) &&
                    added[0].mid(removed[0].size()).trimmed().isEmpty()) {
                    gone.clear();
                    come.removeFirst();
                }
                oneLine = gone.isEmpty() && OnlyNewEntry(come);
            } else {
                // More than one line may go, because an entry continued over several lines by
                // backslashes can come back as one. Exactly one line must take their place.
                oneLine = !removed.isEmpty() && added.size() == 1;
            }
            if (!oneLine) {
                QString diff;
                for (const QByteArray& line : removed) {
                    diff += QStringLiteral("    -") + Escaped(line) + QLatin1Char('\n');
                }
                for (const QByteArray& line : added) {
                    diff += QStringLiteral("    +") + Escaped(line) + QLatin1Char('\n');
                }
                fail(w, QStringLiteral("other lines changed"),
                     QStringLiteral("lines %1 to %2 of %3 changed:\n")
                             .arg(prefix + 1)
                             .arg(before.size() - suffix)
                             .arg(before.size()) +
                         diff);
            }
            writes.push_back(std::move(w));
        }
    }

    // Taken after the loop, when writes no longer grows and the addresses of its elements stay
    // put.
    std::vector<TestFile*> results;
    for (Written& w : writes) {
        results.push_back(&w.result);
    }
    QString error;
    QVERIFY2(ReadWithQSettings(results, error), qPrintable(error));
    for (const Written& w : writes) {
        // The readings before and after the write, by key, so that the order in which QSettings
        // lists them plays no part.
        std::map<QString, const Reading*> then;
        for (const Reading& r : w.source->oracle) {
            then[r.key] = &r;
        }
        std::map<QString, const Reading*> now;
        for (const Reading& r : w.result.oracle) {
            now[r.key] = &r;
        }
        const QString key = QString::fromStdString(w.key);
        const auto found = now.find(key);
        if (found == now.end()) {
            // Key and file go in with a single arg() call, which replaces both markers at once; a
            // percent sign in the key is not taken for a marker.
            fail(w, QStringLiteral("QSettings does not find the key"),
                 QStringLiteral("QSettings finds no key %1 afterwards:\n%2")
                     .arg(key, ShowFile(w.result.bytes)));
            continue;
        }
        // An INI file holds the number as text, so QSettings must return a string, "424242" or
        // "777", and not an integer. A reading whose value is not known is left out of the
        // comparison.
        if (found->second->valueKnown &&
            (found->second->type != Reading::String || found->second->text != w.value)) {
            fail(w, QStringLiteral("QSettings reads another value"),
                 QStringLiteral("QSettings reads %1 instead:\n%2")
                     .arg(found->second->type == Reading::String
                              ? QLatin1Char('"') + found->second->text + QLatin1Char('"')
                              : QStringLiteral("a value of another type"),
                          ShowFile(w.result.bytes)));
        }
        QStringList changed;
        for (const auto& [k, r] : then) {
            const auto other = now.find(k);
            // A key QSettings lists with extra slashes reads, through
            // value(), the entry of the key written.
            if (k != key && NormalizedKey(k) != key &&
                (other == now.end() || *other->second != *r)) {
                changed << QLatin1Char('"') + k + QLatin1Char('"');
            }
        }
        // The other direction: a key that appears only after the write, apart from the one
        // written, means that the write altered how some other line is read.
        for (const auto& [k, r] : now) {
            if (k != key && then.count(k) == 0) {
                changed << QLatin1Char('"') + k + QStringLiteral("\" (new)");
            }
        }
        if (!changed.isEmpty()) {
            fail(w, QStringLiteral("QSettings reads other keys otherwise"),
                 QStringLiteral("QSettings reads other keys otherwise: %1; the file now:\n%2")
                     .arg(changed.join(QStringLiteral(", ")), ShowFile(w.result.bytes)));
        }
    }
    if (failed.empty()) {
        return;
    }
    QString report;
    for (const auto& [name, c] : classes) {
        // The shown text holds file bytes and goes in last, so no later arg() can replace a
        // percent sequence in it.
        report += QStringLiteral("\n== %1 (%2 writes); the smallest: %3")
                      .arg(name)
                      .arg(c.writes)
                      .arg(c.shown);
    }
    report += QStringLiteral("\n%1 of %2 writes failed. Writes in each class:\n")
                  .arg(failed.size())
                  .arg(attempted);
    for (const auto& [name, c] : classes) {
        report += QStringLiteral("  %1: %2\n").arg(name).arg(c.writes);
    }
    QFAIL(qPrintable(report));
}

// Starts a QCoreApplication and not a graphical one, so the test also runs where there is no
// display.
QTEST_GUILESS_MAIN(tst_SettingsFileOracle)
#include "tst_SettingsFileOracle.moc"
