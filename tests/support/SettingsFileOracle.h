#pragma once

// QSettings as the oracle of how QSettingsManager reads a settings file.
//
// ReadWithQSettings() reads a file as QSettings 5.15 reads it (IniFormat, no
// codec) and records, per key of allKeys(), the value's type and every
// conversion the getters are compared with; the same file is read a second
// time with the UTF-8 codec (through a symbolic link, since QSettings keeps
// one parsed copy per path), which is how raw UTF-8 bytes of a value read
// here. QSettingsManager reads a file alike on Qt 5 and Qt 6, so on Qt 6 the
// same two readings are rebuilt from Qt 6's QSettings (qt6Differences, the
// one list of where Qt 6's QSettings reads otherwise).
// CompareWithOracle() asks a QSettingsManager on the same file for every key
// and getter and lists where it departs from that reading, the documented
// exceptions applied:
//   - booleans: yes/on read true, no/off false (any case);
//   - raw bytes of a value (or key) that are valid UTF-8 read as UTF-8
//     (where QSettings lists a key in its Latin-1 spelling, ours may list
//     it either way, judged for the whole key or each part between
//     slashes; where that spelling is another key QSettings lists, spelled
//     with escapes, the two are one key to ours, compared as that other
//     key; a U+FEFF in raw text is kept, where QSettings' codec drops one
//     at the start of each piece of raw text);
//   - a key that begins with the bytes of a byte-order mark (QSettings
//     keeps the file's own mark in its first key when no header comes
//     first) may be listed without them or with U+FEFF for them;
//   - "string:X" reads X under GetString ("string-bytes:%.." its bytes),
//     and a text tagged with a getter's own type ("int:5" under GetInt, ...)
//     is left to the older reading of it, so such a getter is not compared;
//     GetInt reads the default where QVariant wraps a 64-bit number into an
//     int; GetBytes reads only @ByteArray(...); a value QSettings reads as
//     another type (@Variant(...), @Rect(...), ...) reads the default
//     through every getter, even where QVariant would convert it.
// Strings that are not valid UTF-16 (a lone surrogate from an escape) are
// not compared, and neither are "string-bytes:" texts beyond ASCII, nor,
// where such a key is among them, the keys ours lists beyond QSettings'. A
// key of slashes only ("/=1") is no key to ours' getters and Contains. A
// key that QSettings lists but cannot read through value() (one ending in
// '/') reads the default through every getter, as QSettings reads it.
// The readings travel from the oracle's child process as a QDataStream, so
// that every string and byte arrives exactly.

#include "platform/QSettingsManager.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace SettingsFileOracle {

/// A small generator of our own, so that a seed makes the same files with
/// every standard library.
class Random
{
public:
    /// Seeds that differ in a few bits still start far apart.
    explicit Random(std::uint64_t seed) : state(Mix(Mix(seed) ^ 0x5DEECE66Dull)) {}
    std::uint64_t Next() { return Mix(state += 0x9E3779B97F4A7C15ull); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

private:
    /// splitmix64's finaliser.
    static std::uint64_t Mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state;
};

/// QSettings' reading of one key.
struct Reading
{
    enum Type : qint32
    {
        Invalid,
        String,
        Bytes,
        List,
        Other
    };

    QString key;
    qint32 type = Invalid;
    QString typeName;   ///< QVariant::typeName() for Other
    QString text;       ///< String: the value (raw bytes as Latin-1)
    QString utf8Text;   ///< String: the value with raw bytes read as UTF-8
    QByteArray bytes;   ///< Bytes: the value
    QStringList items;  ///< List: the items (raw bytes as Latin-1)
    QStringList utf8Items;
    bool intOk = false;
    qint32 intValue = 0;
    bool intWrapped = false;  ///< toInt() took a 64-bit number out of int's range
    bool doubleOk = false;
    quint64 doubleBits = 0;
    bool boolValue = false;
    bool boolConverts = false;  ///< not String or Bytes: canConvert(Bool) and convert() succeeded
    bool valueKnown = true;     ///< false: QSettings 5.15's value is not known (Qt6Difference)

    friend bool operator==(const Reading& a, const Reading& b)
    {
        return a.key == b.key && a.type == b.type && a.typeName == b.typeName && a.text == b.text &&
               a.utf8Text == b.utf8Text && a.bytes == b.bytes && a.items == b.items &&
               a.utf8Items == b.utf8Items && a.intOk == b.intOk && a.intValue == b.intValue &&
               a.intWrapped == b.intWrapped && a.doubleOk == b.doubleOk &&
               a.doubleBits == b.doubleBits && a.boolValue == b.boolValue &&
               a.boolConverts == b.boolConverts && a.valueKnown == b.valueKnown;
    }
    friend bool operator!=(const Reading& a, const Reading& b) { return !(a == b); }
};

inline QDataStream& operator<<(QDataStream& out, const Reading& r)
{
    return out << r.key << r.type << r.typeName << r.text << r.utf8Text << r.bytes << r.items
               << r.utf8Items << r.intOk << r.intValue << r.intWrapped << r.doubleOk << r.doubleBits
               << r.boolValue << r.boolConverts << r.valueKnown;
}

inline QDataStream& operator>>(QDataStream& in, Reading& r)
{
    return in >> r.key >> r.type >> r.typeName >> r.text >> r.utf8Text >> r.bytes >> r.items >>
           r.utf8Items >> r.intOk >> r.intValue >> r.intWrapped >> r.doubleOk >> r.doubleBits >>
           r.boolValue >> r.boolConverts >> r.valueKnown;
}

/// Where QSettings of Qt 6 reads a file otherwise than QSettings 5.15.
/// QSettingsManager reads a file the same way whichever Qt it is built
/// with (as 5.15 reads it, with the exceptions above), since one file serves
/// an application built with either; so the readings compared with are
/// 5.15's on both majors, and on Qt 6 ReadWithQSettings rebuilds them as
/// each row says. On Qt 5 none applies.
enum class Qt6Difference
{
    RawBytes,        ///< literal bytes of keys and values
    Utf8Reading,     ///< the reading with raw bytes as UTF-8
    RawByteArray,    ///< literal bytes inside @ByteArray(...)
    MarkedFile,      ///< values of a file with a byte-order mark
    GluedKey,        ///< the first key of a file with a byte-order mark
    EscapedRawByte,  ///< a backslash before a raw byte above 0x7F in a value
    EscapedAndRaw,   ///< one key spelled with escapes and in raw UTF-8
    NumberBlanks,    ///< blanks beyond ASCII and U+2212 around a whole number
};

struct Qt6DifferenceRow
{
    Qt6Difference difference;
    const char* qt6Reads;
    const char* comparedWith;
};

inline constexpr Qt6DifferenceRow qt6Differences[] = {
    {Qt6Difference::RawBytes,
     "as UTF-8, bytes that are not UTF-8 as U+FFFD (an unfinished sequence at the end of a "
     "piece dropped); 5.15 reads them as Latin-1",
     "5.15's Latin-1 reading: Qt 6 reads a copy of the file whose bytes above 0x7F are each "
     "spelled as the UTF-8 of that Latin-1 character"},
    {Qt6Difference::Utf8Reading, "the file itself as UTF-8, in place of 5.15's UTF-8 codec",
     "5.15's codec reading, each run of raw bytes decoded on its own: Qt 6 reads a copy whose "
     "bytes above 0x7F are each spelled as a private-use character (U+E080 to U+E0FF)"},
    {Qt6Difference::RawByteArray,
     "the Latin-1 bytes of the characters the UTF-8 stands for ('?' above U+00FF)",
     "the bytes as they are, as 5.15 reads them (from the copy)"},
    {Qt6Difference::MarkedFile,
     "as UTF-8, as 5.15's codec does, but bytes that are not UTF-8 decoded across the pieces "
     "of a value",
     "Qt 6's reading where the private-use copy's agrees with it; where it holds U+FFFD (or "
     "'?' in bytes), or the two disagree, 5.15's is not known and the value is not compared"},
    {Qt6Difference::GluedKey, "without the mark's bytes, where 5.15 keeps them in the key",
     "with them, found through a copy in which the mark, too, is spelled as Latin-1 UTF-8; "
     "its value compared only where it is ASCII"},
    {Qt6Difference::EscapedRawByte,
     "a backslash takes the first byte of the UTF-8 a raw byte is spelled with in the copy, "
     "where 5.15 takes the raw byte",
     "not compared where the copy's value holds U+FFFD (or '?' in bytes)"},
    {Qt6Difference::EscapedAndRaw,
     "one key, the later entry; 5.15 reads two (the raw one in Latin-1)",
     "5.15's two keys, from the copy"},
    {Qt6Difference::NumberBlanks,
     "QVariant's int of a text takes only ASCII blanks around it and '-' (QString::toLongLong)",
     "5.15's: the text trimmed of every QChar::isSpace blank, a leading U+2212 as '-'"},
};

inline constexpr bool qt6Reading = QT_VERSION >= QT_VERSION_CHECK(6, 0, 0);

namespace detail {

/// Latin-1 characters (raw bytes) as UTF-8, a U+FEFF at the start kept
/// (QString::fromUtf8 drops one there); a null string if they are not
/// valid UTF-8.
inline QString FromUtf8KeepingFeff(const QString& latin1)
{
    for (const QChar c : latin1) {
        if (c.unicode() > 0xff) {
            return QString();
        }
    }
    const QByteArray bytes = latin1.toLatin1();
    const QString decoded = QString::fromUtf8("\xef\xbb\xbf" + bytes);
    if (decoded.contains(QChar(0xfffd)) || decoded.toUtf8() != bytes) {
        return QString();
    }
    return decoded;
}

/// The key as ours spells it: a QSettings key whose Latin-1 bytes are valid
/// UTF-8 (and not ASCII) may be the raw UTF-8 spelling of a key.
inline QString Utf8Spelling(const QString& key)
{
    const QString decoded = FromUtf8KeepingFeff(key);
    return decoded.isNull() ? key : decoded;
}

/// Utf8Spelling of each part between slashes.
inline QString Utf8SpellingByPart(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('/'));
    for (QString& part : parts) {
        part = Utf8Spelling(part);
    }
    return parts.join(QLatin1Char('/'));
}

inline const QByteArray byteOrderMark = QByteArrayLiteral("\xef\xbb\xbf");

/// The bytes with each one above 0x7F spelled as the UTF-8 of its Latin-1
/// character, from \a from on (Qt6Difference::RawBytes).
inline QByteArray Latin1AsUtf8(const QByteArray& bytes, int from)
{
    QByteArray out = bytes.left(from);
    out.reserve(bytes.size() * 2);
    for (int i = from; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u < 0x80) {
            out += bytes[i];
        } else {
            out += static_cast<char>(0xc0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

/// The bytes with each one above 0x7F spelled as the UTF-8 of U+E000 plus
/// the byte, from \a from on (Qt6Difference::Utf8Reading).
inline QByteArray RawAsPrivateUse(const QByteArray& bytes, int from)
{
    QByteArray out = bytes.left(from);
    out.reserve(bytes.size() * 3);
    for (int i = from; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u < 0x80) {
            out += bytes[i];
        } else {
            out += '\xee';
            out += static_cast<char>(0x80 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

inline bool IsPrivateUseByte(QChar c)
{
    return c.unicode() >= 0xe080 && c.unicode() <= 0xe0ff;
}

/// A text of the private-use copy with its raw bytes as Latin-1.
inline QString PrivateUseAsLatin1(QString text)
{
    for (QChar& c : text) {
        if (IsPrivateUseByte(c)) {
            c = QChar(c.unicode() - 0xe000);
        }
    }
    return text;
}

inline QVariant PrivateUseAsLatin1(const QVariant& v)
{
    if (v.userType() == QMetaType::QStringList) {
        QStringList items = v.toStringList();
        for (QString& item : items) {
            item = PrivateUseAsLatin1(item);
        }
        return items;
    }
    return v.userType() == QMetaType::QString ? QVariant(PrivateUseAsLatin1(v.toString())) : v;
}

/// A text of the private-use copy with each run of raw bytes decoded as
/// UTF-8 on its own, as 5.15's codec decodes them.
inline QString PrivateUseAsUtf8(const QString& text)
{
    QString out;
    QByteArray run;
    for (const QChar c : text) {
        if (IsPrivateUseByte(c)) {
            run += static_cast<char>(c.unicode() - 0xe000);
            continue;
        }
        if (!run.isEmpty()) {
            out += QString::fromUtf8(run);
            run.clear();
        }
        out += c;
    }
    return run.isEmpty() ? out : out + QString::fromUtf8(run);
}

inline QVariant PrivateUseAsUtf8(const QVariant& v)
{
    if (v.userType() == QMetaType::QStringList) {
        QStringList items = v.toStringList();
        for (QString& item : items) {
            item = PrivateUseAsUtf8(item);
        }
        return items;
    }
    if (v.userType() == QMetaType::QString) {
        return PrivateUseAsUtf8(v.toString());
    }
    return v;
}

/// Whether a backslash comes right before a byte above 0x7F.
inline bool HasEscapedRawByte(const QByteArray& bytes)
{
    for (int i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '\\' && static_cast<unsigned char>(bytes[i + 1]) >= 0x80) {
            return true;
        }
    }
    return false;
}

/// Whether a reading holds what a byte that did not decode leaves: U+FFFD
/// in text, '?' in bytes.
inline bool HoldsReplacement(const QVariant& v)
{
    switch (v.userType()) {
        case QMetaType::QByteArray:
            return v.toByteArray().contains('?');
        case QMetaType::QStringList:
            return v.toStringList().join(QString()).contains(QChar(0xfffd));
        default:
            return v.toString().contains(QChar(0xfffd));
    }
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

/// The numbers and the truth QVariant 5.15 reads from a text: toInt() is
/// toLongLong() cut to an int.
inline void ReadNumbers(const QString& text, Reading& r)
{
    // Qt6Difference::NumberBlanks
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QChar(0x2212))) {
        trimmed[0] = QLatin1Char('-');
    }
    bool ok = false;
    const qlonglong wide = trimmed.toLongLong(&ok);
    r.intOk = ok;
    r.intValue = static_cast<qint32>(wide);
    r.intWrapped = ok && (wide < INT_MIN || wide > INT_MAX);
    const double d = text.toDouble(&r.doubleOk);
    std::memcpy(&r.doubleBits, &d, sizeof d);
    r.boolValue = !(text.isEmpty() || text == QLatin1String("0") ||
                    text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

/// The value under the key of 5.15's (Latin-1) spelling in \a native, Qt 6's
/// reading of the file itself, which spells raw bytes as UTF-8: the first
/// spelling it holds; an invalid QVariant if none.
inline QVariant NativeValue(const QSettings& native, const QString& key)
{
    for (const QString& spelling : {key, Utf8Spelling(key), Utf8SpellingByPart(key)}) {
        if (native.contains(spelling)) {
            return native.value(spelling);
        }
    }
    return QVariant();
}

}  // namespace detail

namespace detail {

/// A reading of one key: \a v the value (raw bytes as Latin-1), \a u the
/// same with raw bytes as UTF-8.
inline Reading Describe(const QString& key, const QVariant& v, const QVariant& u)
{
    Reading r;
    r.key = key;
    switch (v.userType()) {
        case QMetaType::UnknownType:
            r.type = Reading::Invalid;
            break;
        case QMetaType::QString:
            r.type = Reading::String;
            r.text = v.toString();
            r.utf8Text = u.userType() == QMetaType::QString ? u.toString() : r.text;
            break;
        case QMetaType::QByteArray:
            r.type = Reading::Bytes;
            r.bytes = v.toByteArray();
            break;
        case QMetaType::QStringList:
            r.type = Reading::List;
            r.items = v.toStringList();
            r.utf8Items = u.userType() == QMetaType::QStringList ? u.toStringList() : r.items;
            break;
        default:
            r.type = Reading::Other;
            r.typeName = QString::fromLatin1(v.typeName());
            break;
    }
    if (r.type == Reading::String) {
        ReadNumbers(r.text, r);
    } else {
        r.intValue = v.toInt(&r.intOk);
        if (r.type == Reading::Bytes) {
            // 5.15 cuts a 64-bit number to an int; Qt 6 refuses it.
            bool ok = false;
            const qlonglong wide = r.bytes.toLongLong(&ok);
            r.intWrapped = ok && (wide < INT_MIN || wide > INT_MAX);
            if (r.intWrapped) {
                r.intOk = true;
                r.intValue = static_cast<qint32>(wide);
            }
        }
        const double d = v.toDouble(&r.doubleOk);
        std::memcpy(&r.doubleBits, &d, sizeof d);
    }
    if (r.type != Reading::String && r.type != Reading::Bytes) {
        QVariant copy = v;
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        r.boolConverts = v.canConvert<bool>() && copy.convert(QMetaType::Bool);
#else
        r.boolConverts = v.canConvert<bool>() && copy.convert(QMetaType::fromType<bool>());
#endif
        r.boolValue = r.boolConverts && copy.toBool();
    } else if (r.type == Reading::Bytes) {
        r.boolValue = v.toBool();
    }
    return r;
}

inline bool HasMark(const QVariant& v)
{
    const QString mark = QString::fromLatin1(byteOrderMark);
    return v.userType() == QMetaType::QStringList ? v.toStringList().join(QString()).contains(mark)
                                                  : v.toString().contains(mark);
}

inline bool HasNonAscii(const QVariant& v)
{
    const QString text = v.userType() == QMetaType::QStringList
                             ? v.toStringList().join(QString())
                             : QString::fromLatin1(v.toByteArray());
    for (const QChar c : v.userType() == QMetaType::QString ? v.toString() : text) {
        if (c.unicode() >= 0x80) {
            return true;
        }
    }
    return false;
}

/// Qt 5's readings: the file itself (Latin-1) and through a link to it
/// with the UTF-8 codec (QSettings keeps one parsed copy per path).
inline std::vector<Reading> ReadWithQt5(const QString& path, const QString& viewPath)
{
    QFile::remove(viewPath);
    const bool haveView = QFile::link(path, viewPath);
    std::vector<Reading> readings;
    {
        const QSettings settings(path, QSettings::IniFormat);
        std::optional<QSettings> utf8;
        if (haveView) {
            utf8.emplace(viewPath, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
            utf8->setIniCodec("UTF-8");
#endif
            // Sections are parsed when first asked for, and value() parses
            // only the one its key's first part names: "a\b=" in [General]
            // is found as "a/b" only once allKeys() has parsed them all.
            (void)utf8->allKeys();
        }
        for (const QString& key : settings.allKeys()) {
            const QVariant v = settings.value(key);
            readings.push_back(Describe(key, v, utf8 ? utf8->value(key) : v));
        }
    }
    if (haveView) {
        QFile::remove(viewPath);
    }
    return readings;
}

/// 5.15's readings rebuilt from Qt 6's readings of copies of the file, as
/// qt6Differences says.
inline std::vector<Reading> ReadWithQt6(const QString& path, const QString& viewPath)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const bool marked = bytes.startsWith(byteOrderMark);
    const bool escapedRawByte = HasEscapedRawByte(bytes);
    const int from = marked ? 3 : 0;
    const QString latin1Path = viewPath + QStringLiteral("-latin1");
    const QString privatePath = viewPath + QStringLiteral("-private");
    const QString unmarkedPath = viewPath + QStringLiteral("-unmarked");
    // 5.15 glues a mark to the first key where the first line is no header
    // (Qt6Difference::GluedKey): the Latin-1 copy spells it with escapes
    // there, so that Qt 6 lists the key as 5.15 does.
    QByteArray latin1Bytes = Latin1AsUtf8(bytes, from);
    if (marked) {
        const QByteArray first = latin1Bytes.mid(3).split('\n').front().split('\r').front();
        if (!first.trimmed().startsWith('[')) {
            latin1Bytes.replace(0, 3, "%EF%BB%BF");
        }
        WriteFile(unmarkedPath, Latin1AsUtf8(bytes, from));
    }
    WriteFile(latin1Path, latin1Bytes);
    WriteFile(privatePath, RawAsPrivateUse(bytes, from));
    const QString mark = QString::fromLatin1(byteOrderMark);
    std::vector<Reading> readings;
    {
        const QSettings latin1(latin1Path, QSettings::IniFormat);
        QSettings privateUse(privatePath, QSettings::IniFormat);
        QSettings native(path, QSettings::IniFormat);
        // Sections are parsed when first asked for (see ReadWithQt5).
        (void)native.allKeys();
        std::multimap<QString, QString> privateKeys;  // by their Latin-1 spelling
        for (const QString& key : privateUse.allKeys()) {
            privateKeys.emplace(PrivateUseAsLatin1(key), key);
        }
        // The private-use copy's value of a key: where keys of it are one
        // key in Latin-1 (an escape and a raw byte), the one whose value
        // 5.15 reads under it.
        const auto privateValue = [&](const QString& key, const QVariant& latin1Value) {
            const auto [first, last] = privateKeys.equal_range(key);
            QVariant found;
            for (auto it = first; it != last; ++it) {
                const QVariant value = privateUse.value(it->second);
                if (!found.isValid() || PrivateUseAsLatin1(value) == latin1Value) {
                    found = value;
                }
            }
            return found.isValid() ? PrivateUseAsUtf8(found) : found;
        };
        // The keys Qt 6 lists in the copy without the mark glued: the glued
        // key is not among them.
        std::set<QString> unglued;
        if (marked) {
            const QStringList all = QSettings(unmarkedPath, QSettings::IniFormat).allKeys();
            unglued.insert(all.begin(), all.end());
        }
        for (const QString& key : latin1.allKeys()) {
            if (marked && key.startsWith(mark) && unglued.count(key) == 0) {
                // Its text is known where it is ASCII, the same in Latin-1
                // and in UTF-8.
                const QVariant v = latin1.value(key);
                Reading r = Describe(key, v, v);
                r.valueKnown = !HasNonAscii(v);
                readings.push_back(r);
                continue;
            }
            QVariant v = latin1.value(key);
            QVariant u = v;
            const QVariant p = privateValue(key, v);
            bool known = true;
            if (!marked) {
                u = p.isValid() ? p : v;
            } else {
                // 5.15 reads the values of a marked file through its codec,
                // each run of raw bytes on its own: where Qt 6 reads them
                // alike, that is Qt 6's reading.
                u = NativeValue(native, key);
                if (!u.isValid() && v.isValid()) {
                    // A key Qt 6 spells otherwise (raw bytes that are not
                    // UTF-8): the private-use copy's reading, where no
                    // mark's bytes (which 5.15's codec drops at the start
                    // of a piece) and no bytes make it uncertain.
                    u = p;
                    known = !HasMark(v) && u.userType() != QMetaType::QByteArray;
                }
                known = known && v.isValid() == u.isValid() && !HoldsReplacement(u);
                if (u.userType() == QMetaType::QByteArray) {
                    const QByteArray raw = v.toByteArray();
                    known = known && QString::fromUtf8(raw).toUtf8() == raw;
                } else if (u.userType() == QMetaType::QString ||
                           u.userType() == QMetaType::QStringList) {
                    known = known && p == u;
                }
                v = u;
            }
            if (escapedRawByte && HoldsReplacement(v)) {
                known = false;
            }
            Reading r = Describe(key, v, u);
            r.valueKnown = known;
            readings.push_back(r);
        }
    }
    QFile::remove(latin1Path);
    QFile::remove(privatePath);
    QFile::remove(unmarkedPath);
    return readings;
}

}  // namespace detail

/// Every key QSettings 5.15 lists in the file at \a path, in allKeys()
/// order, as 5.15 reads it also on Qt 6 (qt6Differences). \a viewPath is
/// the start of paths this may create symbolic links or copies at (and
/// removes again); empty: "<path>.view".
inline std::vector<Reading> ReadWithQSettings(const QString& path, QString viewPath = QString())
{
    if (viewPath.isEmpty()) {
        viewPath = path + QStringLiteral(".view");
    }
    return qt6Reading ? detail::ReadWithQt6(path, viewPath) : detail::ReadWithQt5(path, viewPath);
}

/// One place where QSettingsManager reads otherwise than QSettings.
struct Mismatch
{
    /// "key <key>, <getter>: QSettings: <expected>; QSettingsManager:
    /// <actual> (<kind>)"
    QString Text() const
    {
        const QString source = getter.contains(QLatin1String(" as "))
                                   ? QStringLiteral("QSettingsManager under the key itself")
                                   : QStringLiteral("QSettings");
        return QStringLiteral("key %1, %2: %3: %4; QSettingsManager: %5 (%6)")
            .arg(key, getter, source, expected, actual, kind);
    }

    QString key;
    QString getter;    ///< "Keys", "Contains", "GetString", ... or the alternative key asked
    QString expected;  ///< what QSettings reads (or lists), or, for another spelling of
                       ///< the key, what QSettingsManager reads under the key itself
    QString actual;    ///< what QSettingsManager reads (or lists)
    /// What QSettings read there, in a word ("text \"yes\"-like", "bytes",
    /// "list", "@Point", ...): a mismatch's class is its getter and this.
    QString kind;
};

/// Printable text of bytes: printable ASCII as it is, the rest escaped.
inline QString Escaped(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += QStringLiteral("\\\\");
        } else if (u == '\n') {
            out += QStringLiteral("\\n");
        } else if (u == '\r') {
            out += QStringLiteral("\\r");
        } else if (u == '\t') {
            out += QStringLiteral("\\t");
        } else if (u >= 0x20 && u < 0x7f) {
            out += QLatin1Char(c);
        } else {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

inline QString Quoted(const std::string& text)
{
    return QLatin1Char('"') + Escaped(QByteArray::fromStdString(text)) + QLatin1Char('"');
}

inline QString Quoted(const std::vector<unsigned char>& bytes)
{
    return QStringLiteral("bytes \"") +
           Escaped(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int>(bytes.size()))) +
           QLatin1Char('"');
}

namespace detail {

inline bool HasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

/// The text with its raw bytes read as UTF-8 where they are valid UTF-8:
/// the codec's reading, unless it holds more replacement characters than
/// the Latin-1 one. The codec drops a U+FEFF at the start of each piece of
/// raw text; where the Latin-1 reading holds one (and no character an
/// escape made above U+00FF), that reading decoded whole keeps it. Where it
/// holds one but escapes made characters that keep it from being decoded
/// whole, neither reading tells where the mark stood: nullopt, not compared.
inline std::optional<QString> TextAsRead(const QString& latin1, const QString& utf8)
{
    if (latin1 == utf8 || utf8.count(QChar(0xfffd)) > latin1.count(QChar(0xfffd))) {
        return latin1;
    }
    if (latin1.contains(QLatin1String("\xef\xbb\xbf"))) {
        const QString whole = FromUtf8KeepingFeff(latin1);
        if (whole.isNull()) {
            return std::nullopt;
        }
        return whole;
    }
    return utf8;
}

inline bool StartsWithTag(const QString& text, const char* tag)
{
    return text.startsWith(QLatin1String(tag));
}

/// The getter's result asked with two defaults: the value when both answers
/// agree, nullopt (read the default) when they do not.
template <typename T, typename Get>
std::optional<T> Ask(Get get, const T& one, const T& two)
{
    const T first = get(one);
    if (first == get(two)) {
        return first;
    }
    return std::nullopt;
}

inline bool SameDouble(double a, double b)
{
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline double FromBits(quint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

/// A key of slashes only, or none.
inline bool NormalizedAway(const QString& key)
{
    for (const QChar c : key) {
        if (c != QLatin1Char('/')) {
            return false;
        }
    }
    return true;
}

/// The key's spelling, in a word.
inline QString KeyKindOf(const QString& key)
{
    if (key.endsWith(QLatin1Char('/')) || key.startsWith(QLatin1Char('/')) ||
        key.contains(QLatin1String("//"))) {
        return QStringLiteral("key with a slash at an end or two slashes");
    }
    if (key.startsWith(QLatin1String("\xef\xbb\xbf"))) {
        return QStringLiteral("key beginning with a byte-order mark's bytes");
    }
    if (key.contains(QChar(0xfeff))) {
        return QStringLiteral("key with U+FEFF");
    }
    if (key.startsWith(QLatin1Char(' ')) || key.startsWith(QLatin1Char('\t'))) {
        return QStringLiteral("key beginning with a space");
    }
    if (Utf8Spelling(key) != key) {
        return QStringLiteral("key with raw UTF-8 bytes");
    }
    for (const QChar c : key) {
        if (c.unicode() > 0x7f) {
            return QStringLiteral("key with non-ASCII characters");
        }
    }
    return QStringLiteral("ASCII key");
}

/// What QSettings read, in a word, for telling mismatches apart.
inline QString KindOf(const Reading& r)
{
    switch (r.type) {
        case Reading::Invalid:
            return QStringLiteral("no value (@Invalid)");
        case Reading::Bytes:
            return QStringLiteral("@ByteArray");
        case Reading::List:
            return QStringLiteral("list of %1").arg(r.items.size() == 1 ? "1" : "0 or 2+");
        case Reading::Other:
            return r.typeName;
        default:
            break;
    }
    const QString& t = r.text;
    const QString lowered = t.toLower();
    if (t.isEmpty()) {
        return QStringLiteral("empty text");
    }
    for (const char* word : {"yes", "no", "on", "off", "true", "false"}) {
        if (lowered == QLatin1String(word)) {
            return QStringLiteral("text \"%1\" in some case").arg(QLatin1String(word));
        }
    }
    if (r.intOk || r.doubleOk) {
        return t.trimmed() != t                 ? QStringLiteral("number with spaces")
               : t.startsWith(QLatin1Char('+')) ? QStringLiteral("number with a +")
                                                : QStringLiteral("number");
    }
    if (r.utf8Text != r.text) {
        return QStringLiteral("text with raw non-ASCII bytes");
    }
    for (const char* tag : {"int:", "bool:", "double:", "string:", "string-bytes:"}) {
        if (t.startsWith(QLatin1String(tag))) {
            return QStringLiteral("text tagged %1").arg(QLatin1String(tag));
        }
    }
    if (t.contains(QChar(0xfeff))) {
        return QStringLiteral("text with U+FEFF");
    }
    return QStringLiteral("other text");
}

}  // namespace detail

/// Where \a manager (on the file \a oracle was read from) reads otherwise
/// than QSettings.
inline std::vector<Mismatch> CompareWithOracle(const Tavrel::App::QSettingsManager& manager,
                                               const std::vector<Reading>& oracle)
{
    using namespace detail;
    using Bytes = std::vector<unsigned char>;
    std::vector<Mismatch> found;
    QString kind;
    QString keyKind;
    const auto fail = [&](const QString& key, const QString& getter, const QString& expected,
                          const QString& actual) {
        const bool aboutKey = getter.startsWith(QLatin1String("Keys")) ||
                              getter.startsWith(QLatin1String("Contains"));
        found.push_back({key, getter, expected, actual, aboutKey ? keyKind : kind});
    };
    const auto defaultText = QStringLiteral("the default");

    const std::vector<std::string> oursKeys = manager.Keys();
    std::vector<bool> matched(oursKeys.size(), false);
    std::map<std::string, int> oursIndex;
    for (std::size_t i = 0; i < oursKeys.size(); ++i) {
        if (!oursIndex.emplace(oursKeys[i], static_cast<int>(i)).second) {
            fail(Quoted(oursKeys[i]), QStringLiteral("Keys"), QStringLiteral("listed once"),
                 QStringLiteral("listed twice"));
        }
    }
    std::set<QString> oracleKeys;
    for (const Reading& r : oracle) {
        oracleKeys.insert(r.key);
    }
    const auto findOurs = [&](const std::string& key) -> int {
        const auto found = oursIndex.find(key);
        return found == oursIndex.end() ? -1 : found->second;
    };
    bool skippedKeys = false;

    for (const Reading& r : oracle) {
        if (r.key.isEmpty()) {
            continue;
        }
        if (HasLoneSurrogate(r.key)) {
            skippedKeys = true;
            continue;
        }
        // The key as ours lists it: as QSettings spells it, or its raw
        // UTF-8 bytes read as UTF-8.
        std::string key = r.key.toStdString();
        int index = findOurs(key);
        bool collided = false;
        if (index < 0) {
            // Its raw UTF-8 bytes read as UTF-8; and the byte-order mark that
            // QSettings keeps in the first key of a file without a header
            // (as Latin-1 "\xef\xbb\xbf") left out.
            // The raw bytes are judged per part of the key (a section's
            // name, a key's), so each part is tried on its own too.
            QStringList spellings = {Utf8Spelling(r.key), Utf8SpellingByPart(r.key)};
            if (r.key.startsWith(QLatin1String("\xef\xbb\xbf"))) {
                for (const QString& mark : {QString(), QString(QChar(0xfeff))}) {
                    const QString rest = mark + r.key.mid(3);
                    spellings << rest << Utf8Spelling(rest) << Utf8SpellingByPart(rest);
                }
            }
            for (const QString& spelling : spellings) {
                const std::string other = spelling.toStdString();
                if (other == key || spelling.isEmpty() || findOurs(other) < 0) {
                    continue;
                }
                if (oracleKeys.count(spelling) != 0) {
                    // Ours reads this key's raw UTF-8 as the very key another
                    // entry spells with escapes: one key for two of
                    // QSettings', compared under the other.
                    collided = true;
                    continue;
                }
                index = findOurs(other);
                key = other;
                collided = false;
                break;
            }
        }
        const QString shownKey = Quoted(key);
        kind = KindOf(r);
        keyKind = KeyKindOf(r.key);
        if (collided) {
            continue;
        }
        // A key of slashes only is no key to ours (it normalises to none).
        if (NormalizedAway(r.key)) {
            if (index >= 0) {
                matched[static_cast<std::size_t>(index)] = true;
            }
            continue;
        }
        if (index < 0) {
            fail(shownKey, QStringLiteral("Keys"), QStringLiteral("listed"),
                 QStringLiteral("not listed"));
        } else {
            matched[static_cast<std::size_t>(index)] = true;
        }
        if (!manager.Contains(key)) {
            fail(shownKey, QStringLiteral("Contains"), QStringLiteral("true"),
                 QStringLiteral("false"));
        }
        if (!r.valueKnown) {
            continue;
        }

        const auto getString = [&](const std::string& k) {
            return Ask<std::string>([&](const std::string& d) { return manager.GetString(k, d); },
                                    "\x01no value one", "\x02no value two");
        };
        const auto show = [&](const std::optional<std::string>& s) {
            return s ? Quoted(*s) : defaultText;
        };

        // GetString
        std::optional<std::string> expectedString;
        bool compareString = true;
        // The numbers and the truth of the text as ours reads it.
        Reading numbers = r;
        if (r.type == Reading::String) {
            const std::optional<QString> read = TextAsRead(r.text, r.utf8Text);
            const QString text = read.value_or(QString());
            if (read && text != r.text) {
                ReadNumbers(text, numbers);
            }
            if (!read || HasLoneSurrogate(text)) {
                compareString = false;
            } else if (StartsWithTag(text, "string-bytes:")) {
                // The older form of bytes that are not UTF-8: percent-encoded
                // ASCII (other text there is left to that older reading).
                const QString encoded = text.mid(13);
                compareString = encoded.toLatin1() == encoded.toUtf8();
                expectedString = QByteArray::fromPercentEncoding(encoded.toLatin1()).toStdString();
            } else if (StartsWithTag(text, "string:")) {
                expectedString = text.mid(7).toStdString();
            } else {
                expectedString = text.toStdString();
            }
        } else if (r.type == Reading::Bytes) {
            expectedString = r.bytes.toStdString();
        } else if (r.type == Reading::List && r.items.size() == 1) {
            const std::optional<QString> read = TextAsRead(r.items.front(), r.utf8Items.front());
            const QString item = read.value_or(QString());
            if (!read || HasLoneSurrogate(item)) {
                compareString = false;
            } else {
                expectedString = item.toStdString();
            }
        }
        const std::optional<std::string> actualString = getString(key);
        if (compareString && actualString != expectedString) {
            fail(shownKey, QStringLiteral("GetString"), show(expectedString), show(actualString));
        }

        // The same entry under the spellings QSettings normalises to the key.
        const std::string slashed = [&] {
            std::string s = key;
            const auto slash = s.find('/');
            return slash == std::string::npos ? s + "//" : s.insert(slash, "/");
        }();
        for (const std::string& alternative : {"/" + key, key + "/", slashed}) {
            const std::optional<std::string> other = getString(alternative);
            if (other != actualString) {
                fail(shownKey, QStringLiteral("GetString as ") + Quoted(alternative),
                     show(actualString), show(other));
            }
            if (!manager.Contains(alternative)) {
                fail(shownKey, QStringLiteral("Contains as ") + Quoted(alternative),
                     QStringLiteral("true"), QStringLiteral("false"));
            }
        }

        const QString text = r.type == Reading::String ? r.text : QString();
        const QString lowered =
            r.type == Reading::Bytes ? QString::fromLatin1(r.bytes).toLower() : text.toLower();

        // GetInt
        if (!StartsWithTag(text, "int:")) {
            // A number, or none (the default).
            const QString expected =
                r.type != Reading::Other && numbers.intOk && !numbers.intWrapped
                    ? QString::number(numbers.intValue)
                    : defaultText;
            const int first = manager.GetInt(key, -918273645);
            const QString actual =
                first == manager.GetInt(key, 192837465) ? QString::number(first) : defaultText;
            if (actual != expected) {
                fail(shownKey, QStringLiteral("GetInt"), expected, actual);
            }
        }

        // GetDouble
        if (!StartsWithTag(text, "double:")) {
            const double one = -1.25e-301;
            const double two = 7.5e299;
            const double first = manager.GetDouble(key, one);
            const double second = manager.GetDouble(key, two);
            const std::optional<double> actual =
                SameDouble(first, second) ? std::optional<double>(first) : std::nullopt;
            const std::optional<double> expected =
                r.type != Reading::Other && numbers.doubleOk
                    ? std::optional<double>(FromBits(numbers.doubleBits))
                    : std::nullopt;
            const bool same = actual.has_value() == expected.has_value() &&
                              (!actual || SameDouble(*actual, *expected));
            if (!same) {
                const auto showDouble = [&](const std::optional<double>& d) {
                    return d ? QString::number(*d, 'g', 17) : defaultText;
                };
                fail(shownKey, QStringLiteral("GetDouble"), showDouble(expected),
                     showDouble(actual));
            }
        }

        // GetBool
        if (!StartsWithTag(text, "bool:")) {
            std::optional<bool> expected;
            if (r.type == Reading::String || r.type == Reading::Bytes) {
                if (lowered == QLatin1String("yes") || lowered == QLatin1String("on")) {
                    expected = true;
                } else if (lowered == QLatin1String("no") || lowered == QLatin1String("off")) {
                    expected = false;
                } else {
                    expected = numbers.boolValue;
                }
            } else if (r.type == Reading::List && numbers.boolConverts) {
                expected = numbers.boolValue;
            }
            const std::optional<bool> actual =
                Ask<bool>([&](bool d) { return manager.GetBool(key, d); }, false, true);
            if (actual != expected) {
                const auto showBool = [&](const std::optional<bool>& b) {
                    return b ? QString::fromLatin1(*b ? "true" : "false") : defaultText;
                };
                fail(shownKey, QStringLiteral("GetBool"), showBool(expected), showBool(actual));
            }
        }

        // GetBytes
        {
            std::optional<Bytes> expected;
            if (r.type == Reading::Bytes) {
                expected = Bytes(r.bytes.begin(), r.bytes.end());
            }
            const std::optional<Bytes> actual =
                Ask<Bytes>([&](const Bytes& d) { return manager.GetBytes(key, d); },
                           Bytes{0xde, 0xad, 0x01}, Bytes{0xbe, 0xef, 0x02, 0x00});
            if (actual != expected) {
                fail(shownKey, QStringLiteral("GetBytes"),
                     expected ? Quoted(*expected) : defaultText,
                     actual ? Quoted(*actual) : defaultText);
            }
        }
    }

    keyKind = QStringLiteral("a key QSettings does not list");
    if (!skippedKeys) {
        for (std::size_t i = 0; i < oursKeys.size(); ++i) {
            if (!matched[i] && oursIndex.at(oursKeys[i]) == static_cast<int>(i)) {
                fail(Quoted(oursKeys[i]), QStringLiteral("Keys"), QStringLiteral("not listed"),
                     QStringLiteral("listed"));
            }
        }
    }
    return found;
}

}  // namespace SettingsFileOracle
