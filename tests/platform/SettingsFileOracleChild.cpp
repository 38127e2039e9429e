// QSettings' side of tst_SettingsFileOracle, in a process of its own so that
// QSettings' cache of parsed files and the library never share a process.
//
//   SettingsFileOracleChild write <folder> <seed> <count>
//       writes <folder>/qt-<n>.ini for n = 0 ... count-1 through QSettings,
//       each with random keys and values made from the seed and n
//   SettingsFileOracleChild read
//       reads the paths on standard input (one a line, UTF-8) and writes,
//       per file, its QSettings readings (SettingsFileOracle::Reading) to
//       standard output as a QDataStream: the path, the count, the readings

#include "SettingsFileOracle.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using SettingsFileOracle::Random;

/// Pieces of key names: plain, and every kind QSettings must escape.
QString KeyPiece(Random& random)
{
    // Escapes are resolved by the C++ compiler, so "%41" stays three characters that look like an
    // encoded "A", and "back\\slash" holds a single backslash.
    static const char16_t* const pieces[] = {
        u"frame_rate",    u"codec",       u"a",         u"B",          u"Video",
        u"x.y",           u"my key",      u"100%",      u"%41",        u"j\u00fcrgen",
        u"\u4e2d\u6587",  u"\U0001F600",  u"=eq",       u"semi;colon", u"hash#",
        u"[br]",          u"quote\"",     u"comma,",    u"@at",        u"\ufeffbom",
        u"tab\t",         u"General",     u"general",   u"int:5",      u"-dash_",
        u"\u00e9t\u00e9", u"back\\slash", u"ctl\u0001", u" lead",      u"trail ",
        u"UPPER",         u"\u00ff"};
    return QString::fromUtf16(random.Pick(pieces));
}

// Builds a key from zero to two groups and a final name, for example "Video/codec42". Pieces may
// themselves look like INI syntax or like a group name.
QString Key(Random& random)
{
    QString key;
    // Repeating a number in the list makes it likelier: three of the six entries ask for no group.
    const int groups = random.Pick({0, 0, 0, 1, 1, 2});
    for (int i = 0; i < groups; ++i) {
        // The doubled slash, used now and then, leaves an empty group name between the two
        // separators.
        key += KeyPiece(random) + (random.OneIn(12) ? QStringLiteral("//") : QStringLiteral("/"));
    }
    key += KeyPiece(random);
    if (random.OneIn(3)) {
        key += QString::number(random.Below(100));
    }
    return key;
}

QString TextPiece(Random& random)
{
    // Mixes INI syntax, control characters, text that resembles stored numbers, booleans or tagged
    // values, and QSettings' own @ forms. Text() joins pieces, so sequences arise that no single
    // entry holds, such as "@" followed by "text".
    static const char16_t* const pieces[] = {u"text",
                                             u"two words",
                                             u"\"quoted\"",
                                             u"a,b",
                                             u", ",
                                             u";",
                                             u"=",
                                             u"\\",
                                             u"\\n",
                                             u"\u0001",
                                             u"\t",
                                             u"\n",
                                             u"\r",
                                             u"@",
                                             u"@@",
                                             u"@String(x)",
                                             u"@ByteArray(x)",
                                             u"int:5",
                                             u"string:abc",
                                             u"bool:true",
                                             u"double:25",
                                             u"string-bytes:%41",
                                             u"\u0000",
                                             u"\u00000",
                                             u"j\u00fcrgen",
                                             u"\u4e2d",
                                             u"\U0001F600",
                                             u"\ufeff",
                                             u" ",
                                             u"  ",
                                             u"#",
                                             u"[x]",
                                             u"%",
                                             u"%U0041",
                                             u"0",
                                             u"25",
                                             u"+25",
                                             u"-1",
                                             u"1e3",
                                             u"true",
                                             u"no",
                                             u"off",
                                             u"yes",
                                             u"x\u007f",
                                             u"\u00a0",
                                             u"/home/ana/click.wav",
                                             u"#FF00FF00",
                                             u"0,0,100,100",
                                             u"\\x41"};
    const char16_t* piece = random.Pick(pieces);
    // The NUL pieces are spelled with their length, since they hold a NUL.
    if (piece[0] == 0) {
        return piece[1] == u'0' ? QString(QChar(0)) + QLatin1Char('0') : QString(QChar(0));
    }
    return QString::fromUtf16(piece);
}

// Joins zero to five pieces; a count of 0 returns the QString as it was declared, with nothing in
// it.
QString Text(Random& random)
{
    QString text;
    const int pieces = random.Pick({0, 1, 1, 1, 2, 3, 5});
    for (int i = 0; i < pieces; ++i) {
        text += TextPiece(random);
    }
    return text;
}

double Double(Random& random)
{
    switch (random.Below(10)) {
        case 0:
            return 0.1;
        case 1:
            return -0.0;
        case 2:
            return std::numeric_limits<double>::infinity();
        case 3:
            return std::numeric_limits<double>::quiet_NaN();
        case 4:
            return std::numeric_limits<double>::denorm_min();
        case 5:
            return 1e300;
        case 6:
            // Eighths are exact in binary and short in decimal: 25 / 8 is 3.125.
            return static_cast<double>(random.Below(1000)) / 8;
        default: {
            // Raw random bits reach the whole range of exponents, and also NaNs and denormals,
            // which scaling a random integer would hardly touch.
            const std::uint64_t bits = random.Next();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
    }
}

// Picks a type first, then a value of it. Several case labels share a branch to weight it: text
// has four, string lists two, the others one each.
QVariant Value(Random& random)
{
    switch (random.Below(14)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return Text(random);
        case 4: {
            static const int ints[] = {
                0, 1, -1, 25, 60, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
            // Half boundary and everyday values, half the low 32 bits of a random number.
            return random.OneIn(2) ? QVariant(random.Pick(ints))
                                   : QVariant(static_cast<int>(random.Next()));
        }
        case 5:
            // The cast comes before the shift, so the sign is kept while the size varies: a shift
            // of 39 leaves 25 significant bits, sign included, and a shift of 0 leaves all 64.
            return QVariant(static_cast<qlonglong>(random.Next()) >> random.Below(40));
        case 6:
            return Double(random);
        case 7:
            return random.OneIn(2);
        case 8: {
            QByteArray bytes;
            const int size = random.Pick({0, 1, 3, 8, 20});
            for (int i = 0; i < size; ++i) {
                // The cast keeps the low byte of the UTF-16 unit, so U+4E2D contributes 0x2D, a
                // "-". Borrowing from the text pieces makes quotes, backslashes and "@" more
                // frequent than even random bytes would.
                bytes += static_cast<char>(random.OneIn(3) ? TextPiece(random).at(0).unicode()
                                                           : random.Below(256));
            }
            return bytes;
        }
        case 9:
        case 10: {
            QStringList list;
            // A size of one is left out: QSettings reads a one-element list back from an INI file
            // as a plain string.
            const int size = random.Pick({0, 2, 2, 3, 5});
            for (int i = 0; i < size; ++i) {
                list << Text(random);
            }
            return list;
        }
        case 11:
            // A null string, given a case of its own beside the text that Text() builds.
            return QString();
        case 12: {
            const int which = random.Below(3);
            if (which == 0) {
                // x may be negative, down to -10, so that a minus sign appears within the stored
                // form; the QPoint below does the same.
                return QRect(random.Below(50) - 10, random.Below(50), random.Below(500),
                             random.Below(500));
            }
            if (which == 1) {
                return QSize(random.Below(2000), random.Below(2000));
            }
            return QPoint(random.Below(100) - 50, random.Below(100));
        }
        default: {
            // A map has no readable INI form, so QSettings serialises it as binary data inside an
            // @Variant(...) value.
            QVariantMap map;
            map.insert(QStringLiteral("a"), random.Below(10));
            map.insert(Text(random), Text(random));
            return map;
        }
    }
}

// The folder should hold no qt-<n>.ini yet, since QSettings merges new keys into a file that is
// already there. Returns 2 at the first file that fails, leaving the later ones unwritten.
int Write(const QString& folder, std::uint64_t seed, int count)
{
    for (int n = 0; n < count; ++n) {
        // A generator per file means that file n does not depend on the ones before it. Seed 2
        // with n = 5 starts from 2 * 1000003 + 5 = 2000011, and neighbouring seeds do not overlap
        // while count stays at or below 1000003.
        Random random(seed * 1000003u + static_cast<std::uint64_t>(n));
        const QString path = QDir(folder).filePath(QStringLiteral("qt-%1.ini").arg(n));
        QSettings settings(path, QSettings::IniFormat);
        const int keys = random.Pick({1, 2, 4, 8, 12, 20});
        for (int i = 0; i < keys; ++i) {
            // A key drawn twice replaces its earlier value, so a file can end up with fewer
            // entries than keys.
            settings.setValue(Key(random), Value(random));
        }
        // Forces the write now; leaving it to the destructor would make the status check below
        // come too early.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            std::fprintf(stderr, "QSettings could not write %s\n", qPrintable(path));
            return 2;
        }
    }
    return 0;
}

// Standard output carries the binary stream alone, so any diagnostics must go to stderr or the
// receiver would lose its place in the data.
int Read()
{
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
        return 2;
    }
    QDataStream stream(&out);
    // Fixes the encoding whatever Qt version is in use; the receiver has to set the same version.
    stream.setVersion(QDataStream::Qt_5_15);
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // Cut only when present, because the last path may arrive without a newline and would lose
        // its final character.
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        // A blank line yields no record at all, so records match the non-empty lines in number and
        // order.
        if (line.isEmpty()) {
            continue;
        }
        const QString path = QString::fromUtf8(line);
        const std::vector<SettingsFileOracle::Reading> readings =
            SettingsFileOracle::ReadWithQSettings(path);
        // The count goes first so that the receiver knows where this file's readings end, and is
        // cast to quint32 because the width of size_t differs between platforms.
        stream << path << static_cast<quint32>(readings.size());
        for (const auto& reading : readings) {
            stream << reading;
        }
    }
    // Hands the buffered bytes to standard output before the exit code is decided.
    out.flush();
    return stream.status() == QDataStream::Ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments come from Qt already decoded to QString, so a folder name outside ASCII works. The
    // sizes tested below include the program name: "write" plus three values makes 5.
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("write")) {
        return Write(args[2], args[3].toULongLong(), args[4].toInt());
    }
    if (args.size() == 2 && args[1] == QLatin1String("read")) {
        return Read();
    }
    std::fprintf(stderr, "usage: %s write <folder> <seed> <count> | read\n", argv[0]);
    return 2;
}
