#pragma once

// QSettings as the oracle of how QSettingsManager reads a settings file.
//
// ReadWithQSettings() reads a file with QSettings (IniFormat, no codec) and
// records, per key of allKeys(), the value's type and every conversion the
// getters are compared with; the same file is read a second time with the
// UTF-8 codec (through a symbolic link, since QSettings keeps one parsed
// copy per path), which is how raw UTF-8 bytes of a value read here.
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

    friend bool operator==(const Reading& a, const Reading& b)
    {
        return a.key == b.key && a.type == b.type && a.typeName == b.typeName && a.text == b.text &&
               a.utf8Text == b.utf8Text && a.bytes == b.bytes && a.items == b.items &&
               a.utf8Items == b.utf8Items && a.intOk == b.intOk && a.intValue == b.intValue &&
               a.intWrapped == b.intWrapped && a.doubleOk == b.doubleOk &&
               a.doubleBits == b.doubleBits && a.boolValue == b.boolValue &&
               a.boolConverts == b.boolConverts;
    }
    friend bool operator!=(const Reading& a, const Reading& b) { return !(a == b); }
};

inline QDataStream& operator<<(QDataStream& out, const Reading& r)
{
    return out << r.key << r.type << r.typeName << r.text << r.utf8Text << r.bytes << r.items
               << r.utf8Items << r.intOk << r.intValue << r.intWrapped << r.doubleOk << r.doubleBits
               << r.boolValue << r.boolConverts;
}

inline QDataStream& operator>>(QDataStream& in, Reading& r)
{
    return in >> r.key >> r.type >> r.typeName >> r.text >> r.utf8Text >> r.bytes >> r.items >>
           r.utf8Items >> r.intOk >> r.intValue >> r.intWrapped >> r.doubleOk >> r.doubleBits >>
           r.boolValue >> r.boolConverts;
}

/// Every key QSettings lists in the file at \a path, in allKeys() order.
/// \a utf8ViewPath is a path this may create a symbolic link at (and
/// removes again); empty: "<path>.utf8-view".
inline std::vector<Reading> ReadWithQSettings(const QString& path, QString utf8ViewPath = QString())
{
    if (utf8ViewPath.isEmpty()) {
        utf8ViewPath = path + QStringLiteral(".utf8-view");
    }
    QFile::remove(utf8ViewPath);
    const bool haveView = QFile::link(path, utf8ViewPath);
    std::vector<Reading> readings;
    {
        const QSettings settings(path, QSettings::IniFormat);
        std::optional<QSettings> utf8;
        if (haveView) {
            utf8.emplace(utf8ViewPath, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
            utf8->setIniCodec("UTF-8");  // Qt 6 reads INI files as UTF-8 always
#endif
            // Sections are parsed when first asked for, and value() parses
            // only the one its key's first part names: "a\b=" in [General]
            // is found as "a/b" only once allKeys() has parsed them all.
            (void)utf8->allKeys();
        }
        const QStringList keys = settings.allKeys();
        readings.reserve(static_cast<std::size_t>(keys.size()));
        for (const QString& key : keys) {
            Reading r;
            r.key = key;
            const QVariant v = settings.value(key);
            const QVariant u = utf8 ? utf8->value(key) : v;
            switch (static_cast<int>(v.type())) {
                case QMetaType::UnknownType:
                    r.type = Reading::Invalid;
                    break;
                case QMetaType::QString:
                    r.type = Reading::String;
                    r.text = v.toString();
                    r.utf8Text = u.type() == QVariant::String ? u.toString() : r.text;
                    break;
                case QMetaType::QByteArray:
                    r.type = Reading::Bytes;
                    r.bytes = v.toByteArray();
                    break;
                case QMetaType::QStringList:
                    r.type = Reading::List;
                    r.items = v.toStringList();
                    r.utf8Items = u.type() == QVariant::StringList ? u.toStringList() : r.items;
                    break;
                default:
                    r.type = Reading::Other;
                    r.typeName = QString::fromLatin1(v.typeName());
                    break;
            }
            r.intValue = v.toInt(&r.intOk);
            if (r.intOk && (r.type == Reading::String || r.type == Reading::Bytes)) {
                bool ok = false;
                const qlonglong wide =
                    r.type == Reading::String ? r.text.toLongLong(&ok) : r.bytes.toLongLong(&ok);
                r.intWrapped = ok && (wide < INT_MIN || wide > INT_MAX);
            }
            const double d = v.toDouble(&r.doubleOk);
            std::memcpy(&r.doubleBits, &d, sizeof d);
            if (r.type != Reading::String && r.type != Reading::Bytes) {
                QVariant copy = v;
                r.boolConverts = v.canConvert(QMetaType::Bool) && copy.convert(QMetaType::Bool);
                r.boolValue = r.boolConverts && copy.toBool();
            } else {
                r.boolValue = v.toBool();
            }
            readings.push_back(r);
        }
    }
    if (haveView) {
        QFile::remove(utf8ViewPath);
    }
    return readings;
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

/// The key as ours spells it: a QSettings key whose Latin-1 bytes are valid
/// UTF-8 (and not ASCII) may be the raw UTF-8 spelling of a key.
inline QString Utf8Spelling(const QString& key)
{
    const QString decoded = FromUtf8KeepingFeff(key);
    return decoded.isNull() ? key : decoded;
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

/// Utf8Spelling of each part between slashes.
inline QString Utf8SpellingByPart(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('/'));
    for (QString& part : parts) {
        part = Utf8Spelling(part);
    }
    return parts.join(QLatin1Char('/'));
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
        if (r.type == Reading::String) {
            const std::optional<QString> read = TextAsRead(r.text, r.utf8Text);
            const QString text = read.value_or(QString());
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
            const QString expected = r.type != Reading::Other && r.intOk && !r.intWrapped
                                         ? QString::number(r.intValue)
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
                r.type != Reading::Other && r.doubleOk
                    ? std::optional<double>(FromBits(r.doubleBits))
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
                    expected = r.boolValue;
                }
            } else if (r.type == Reading::List && r.boolConverts) {
                expected = r.boolValue;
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
