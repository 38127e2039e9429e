// The stored forms of colours, rectangles, sizes, strings and string lists
// are read directly, without a QDataStream. Every input, whole or damaged,
// must read exactly as Qt's stream reader reads it: these tests put the two
// side by side on a table of chosen inputs and on seeded random bytes.

#include "stores/SettingAccess_p.h"

#include "StreamBytes.h"

#include "model/StoredColor_p.h"

#include <QRandomGenerator>
#include <QtTest>

using Tavrel::App::ByteArrayConverter;
using Tavrel::App::ByteArrayConverterQDataStreamSerializer;
using Bytes = std::vector<unsigned char>;
using namespace StreamBytes;

namespace {

// QByteArray holds char, which may be signed; each one is converted to unsigned char, so -1
// becomes 255 and the bit pattern stays.
Bytes toBytes(const QByteArray& data)
{
    return Bytes(data.cbegin(), data.cend());
}

// Eleven bytes: the model, then five 16-bit fields. The parameter names suit RGB; other models use
// the same places for their own components, and CMYK has its black in pad.
QByteArray ColorBytes(qint8 model, quint16 alpha, quint16 red, quint16 green, quint16 blue,
                      quint16 pad)
{
    return U8(quint8(model)) + U16(alpha) + U16(red) + U16(green) + U16(blue) + U16(pad);
}

// The stream form of a QRect holds two corners, not a size: (1, 2, 3, 5) is left 1, top 2, right
// 3, bottom 5, so 3 wide and 4 high.
QByteArray Coordinates(qint32 a, qint32 b, qint32 c, qint32 d)
{
    return U32(quint32(a)) + U32(quint32(b)) + U32(quint32(c)) + U32(quint32(d));
}

// Null and empty strings compare equal in Qt, so a message that printed both as "" would not show
// what differs.
QString Describe(const QString& text)
{
    return text.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + text + QLatin1Char('"');
}

/// Stream form of a usable colour, to compare every field QColor keeps
/// (model, components, pad), not only what QColor::operator== looks at.
QByteArray Written(const QColor& color)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The version decides how types are laid out. It has to be the one the stores use, or two
    // different forms would be compared.
    stream.setVersion(Tavrel::StoredStreamVersion);
    stream << color;
    return bytes;
}

/// The colour reader of the settings stores, as it reads without the direct
/// path: the check of the bytes, then Qt's reader.
QColor StreamDecodedStoredColor(const Bytes& bytes, const QColor& fallback)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    if (!Tavrel::Lumora::Internal::IsUsableColorBytes(data, QDataStream::BigEndian)) {
        return fallback;
    }
    return Tavrel::App::Detail::DecodeWithStream<QColor>(bytes);
}

/// Compares the direct reading of \a bytes as \a kind with Qt's stream
/// reading; an empty result means they agree.
QString Mismatch(const QString& kind, const Bytes& bytes)
{
    using namespace Tavrel::App;
    if (kind == QLatin1String("rect")) {
        const QRect direct = ByteArrayConverterQDataStreamSerializer<QRect>()(bytes);
        const QRect stream = Detail::DecodeWithStream<QRect>(bytes);
        if (direct != stream) {
            return QStringLiteral("rect %1 against %2")
                .arg(QString::fromLatin1(QTest::toString(direct)),
                     QString::fromLatin1(QTest::toString(stream)));
        }
    } else if (kind == QLatin1String("size")) {
        const QSize direct = ByteArrayConverterQDataStreamSerializer<QSize>()(bytes);
        const QSize stream = Detail::DecodeWithStream<QSize>(bytes);
        if (direct != stream) {
            return QStringLiteral("size %1x%2 against %3x%4")
                .arg(direct.width())
                .arg(direct.height())
                .arg(stream.width())
                .arg(stream.height());
        }
    } else if (kind == QLatin1String("string")) {
        const QString direct = ByteArrayConverterQDataStreamSerializer<QString>()(bytes);
        const QString stream = Detail::DecodeWithStream<QString>(bytes);
        // operator== calls null and empty strings equal, so nullness is compared separately: a
        // length of 0xffffffff must read as null, a length of 0 as empty.
        if (direct != stream || direct.isNull() != stream.isNull()) {
            return QStringLiteral("string %1 against %2").arg(Describe(direct), Describe(stream));
        }
    } else if (kind == QLatin1String("stringlist")) {
        const QStringList direct = ByteArrayConverter<QStringList>()(bytes);
        const QStringList stream = Detail::DecodeStringListWithStream(bytes);
        bool same = direct == stream;
        // Entered only when the lists are equal, hence of the same length, so stream[i] is in
        // range. The loop stops at the first pair where one string is null and the other is not.
        for (int i = 0; same && i < direct.size(); ++i) {
            same = direct[i].isNull() == stream[i].isNull();
        }
        if (!same) {
            QStringList a, b;
            for (const QString& text : direct) {
                a << Describe(text);
            }
            for (const QString& text : stream) {
                b << Describe(text);
            }
            return QStringLiteral("list [%1] against [%2]")
                .arg(a.join(QLatin1Char(',')), b.join(QLatin1Char(',')));
        }
    } else if (kind == QLatin1String("color")) {
        const QColor fallback(1, 2, 3, 4);
        const QColor direct = Detail::DecodeStoredColor(bytes, fallback);
        const QColor stream = StreamDecodedStoredColor(bytes, fallback);
        if (direct != stream || Written(direct) != Written(stream)) {
            return QStringLiteral("colour %1 against %2")
                .arg(QString::fromLatin1(Written(direct).toHex(' ')),
                     QString::fromLatin1(Written(stream).toHex(' ')));
        }
        // The plain converter too, wherever Qt's reader makes a usable colour.
        const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int>(bytes.size()));
        if (Tavrel::Lumora::Internal::IsUsableColorBytes(data, QDataStream::BigEndian)) {
            // The plain converter takes no fallback, which is why it is compared only for bytes
            // that pass the check.
            const QColor plain = ByteArrayConverterQDataStreamSerializer<QColor>()(bytes);
            const QColor read = Detail::DecodeWithStream<QColor>(bytes);
            if (plain != read || Written(plain) != Written(read)) {
                return QStringLiteral("plain colour %1 against %2")
                    .arg(QString::fromLatin1(Written(plain).toHex(' ')),
                         QString::fromLatin1(Written(read).toHex(' ')));
            }
        }
    } else {
        // A misspelt kind comes back as a mismatch and fails the test, instead of passing with
        // nothing compared.
        return QStringLiteral("unknown kind ") + kind;
    }
    return QString();
}

/// Random bytes shaped like \a kind often enough to reach its valid paths:
/// plausible lengths, counts and colour models, then damage.
QByteArray RandomInput(const QString& kind, QRandomGenerator& random)
{
    // Gives 0 to bound - 1, so below(4) == 0 holds about one time in four. The bound must be
    // positive.
    const auto below = [&random](int bound) { return static_cast<int>(random.bounded(bound)); };
    // A length of zero or less gives no bytes; the string branch below relies on this when its sum
    // comes to -1.
    const auto noise = [&](int length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i) {
            bytes += char(below(256));
        }
        return bytes;
    };
    QByteArray bytes;
    if (kind == QLatin1String("string") || kind == QLatin1String("stringlist")) {
        const int strings = kind == QLatin1String("string") ? 1 : below(5);
        if (kind == QLatin1String("stringlist")) {
            // One time in four the count is noise; otherwise it is the true number, one less or
            // one more. With no strings, one less wraps to 0xffffffff.
            bytes += below(4) == 0 ? noise(4) : U32(quint32(strings + below(3) - 1));
        }
        for (int i = 0; i < strings; ++i) {
            switch (below(5)) {
                case 0:
                    bytes += U32(0xffffffffu);
                    break;
                case 1:
                    bytes += noise(4);
                    break;
                default: {
                    // The length counts bytes, so 0 to 11 includes odd ones, which cannot hold
                    // whole UTF-16 units. The text is one byte short, exact or one byte too long:
                    // for a length of 4 it has 3, 4 or 5 bytes.
                    const int length = below(12);
                    bytes += U32(quint32(length)) + noise(length + below(3) - 1);
                }
            }
        }
    } else if (kind == QLatin1String("color")) {
        const quint16 pad = below(3) == 0 ? quint16(below(65536)) : 0;
        // Three times in four the model is 0 to 6: QColor's own models are 0 to 5, so 6 is the
        // first it does not know. Otherwise it is any byte, negative models included.
        bytes =
            ColorBytes(qint8(below(4) == 0 ? below(256) : below(7)), quint16(below(65536)),
                       quint16(below(65536)), quint16(below(65536)), quint16(below(65536)), pad);
    } else {
        // Any 16 bytes make a rectangle and any 8 a size, so plain noise is enough; the damage
        // below supplies the wrong lengths.
        bytes = noise(kind == QLatin1String("rect") ? 16 : 8);
    }
    // Damage: cut short, or let more follow.
    switch (below(4)) {
        case 0:
            // The + 1 lets the cut fall anywhere from nothing left to nothing lost, and keeps the
            // bound positive when bytes is empty.
            bytes.truncate(below(bytes.size() + 1));
            break;
        case 1:
            bytes += noise(below(8));
            break;
        default:
            break;
    }
    return bytes;
}

// What Qt's stream writer writes for \a value.
template <class T>
Bytes StreamWritten(const T& value)
{
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(Tavrel::StoredStreamVersion);
        stream << value;
    }
    return Bytes(data.begin(), data.end());
}

// Empty when the converter writes \a value as Qt's writer does.
template <class T>
QString EncodeMismatch(const T& value)
{
    const Bytes ours = Tavrel::App::ByteArrayConverterQDataStreamSerializer<T>()(value);
    const Bytes theirs = StreamWritten(value);
    if (ours == theirs) {
        return QString();
    }
    const auto hex = [](const Bytes& bytes) {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex(' '));
    };
    return QStringLiteral("wrote %1, Qt writes %2").arg(hex(ours), hex(theirs));
}

// The value Qt's reader makes of \a bytes, written again by both writers.
QString EncodeMismatchOfRead(const QString& kind, const Bytes& bytes)
{
    if (kind == QLatin1String("rect")) {
        return EncodeMismatch(Tavrel::App::Detail::DecodeWithStream<QRect>(bytes));
    }
    if (kind == QLatin1String("size")) {
        return EncodeMismatch(Tavrel::App::Detail::DecodeWithStream<QSize>(bytes));
    }
    if (kind == QLatin1String("string")) {
        return EncodeMismatch(Tavrel::App::Detail::DecodeWithStream<QString>(bytes));
    }
    // Qt's reader makes a QColor of any model byte, but one outside its
    // models is no colour at all (the stores never hand such a value out).
    if (kind == QLatin1String("color") &&
        (bytes.empty() || (bytes[0] <= static_cast<unsigned char>(QColor::ExtendedRgb)))) {
        // The first byte is the model, compared as unsigned: 0 to 5 pass, while -1 is stored as
        // 255 and is left out. Empty input passes too, so the colour Qt's reader leaves in that
        // case is also written.
        return EncodeMismatch(Tavrel::App::Detail::DecodeWithStream<QColor>(bytes));
    }
    // A colour with an unknown model, such as 9, ends here too and counts as no mismatch.
    return QString();  // string lists are written by Qt's writer itself
}

}  // namespace

class tst_StoredBytesDecoding : public QObject
{
    Q_OBJECT

private slots:
    void sameAsStream_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray rect = Coordinates(1, 2, 3, 5);
        QTest::newRow("rect whole") << "rect" << rect;
        // The corners of QRect(): right and bottom lie one before left and top, which makes width
        // and height 0.
        QTest::newRow("rect null") << "rect" << Coordinates(0, 0, -1, -1);
        // The width and height between these corners do not fit in an int, so a reader that went
        // through them would overflow.
        QTest::newRow("rect extremes") << "rect" << Coordinates(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
        QTest::newRow("rect empty") << "rect" << QByteArray();
        QTest::newRow("rect cut inside a coordinate") << "rect" << rect.left(6);
        QTest::newRow("rect cut after three") << "rect" << rect.left(12);
        QTest::newRow("rect one byte short") << "rect" << rect.left(15);
        QTest::newRow("rect oversized") << "rect" << rect + QByteArray("\x01\x02\x03", 3);

        const QByteArray size = U32(1920) + U32(1080);
        QTest::newRow("size whole") << "size" << size;
        QTest::newRow("size invalid") << "size" << U32(quint32(-1)) + U32(quint32(-1));
        QTest::newRow("size empty") << "size" << QByteArray();
        QTest::newRow("size width only") << "size" << size.left(4);
        QTest::newRow("size cut in height") << "size" << size.left(7);
        QTest::newRow("size oversized") << "size" << size + U32(7);

        // Eight UTF-16 units, thus 16 bytes after the 4-byte length and 20 in all. The cuts below,
        // at 3, 7 and 19 bytes, fall in the length, in the second unit and in the last unit.
        const QByteArray text = Str(QStringLiteral("a.wav \u00e9\u4e2d"));
        QTest::newRow("string whole") << "string" << text;
        QTest::newRow("string null") << "string" << U32(0xffffffffu);
        QTest::newRow("string empty") << "string" << U32(0);
        QTest::newRow("string surrogate pair") << "string" << Str(QString::fromUtf8("\U0001F600"));
        QTest::newRow("string no bytes") << "string" << QByteArray();
        QTest::newRow("string cut in length") << "string" << text.left(3);
        QTest::newRow("string cut in text") << "string" << text.left(7);
        QTest::newRow("string cut in a unit") << "string" << text.left(text.size() - 1);
        // The explicit size is needed because the bytes contain zeros, at which the plain
        // constructor would stop. A length of 3 cannot be made up of two-byte units.
        QTest::newRow("string odd length") << "string" << U32(3) + QByteArray("\0a\0", 3);
        // Even, and one below the null marker, so it is neither odd nor the sign of a null string;
        // it just runs far past the eight bytes that follow.
        QTest::newRow("string huge length") << "string" << U32(0xfffffffeu) + QByteArray(8, 'x');
        QTest::newRow("string oversized") << "string" << text + QByteArray("\0b", 2);

        // 22 bytes: the count 3, "one" in 4 + 6, then the null and the empty string in 4 each. The
        // cut at 6 falls in the first length, the one at 10 after the first letter. list.mid(4)
        // drops the count, so that another can be put in front.
        const QByteArray list = U32(3) + Str(QStringLiteral("one")) + Str(QString()) + U32(0);
        QTest::newRow("list whole") << "stringlist" << list;
        QTest::newRow("list empty") << "stringlist" << U32(0);
        QTest::newRow("list no bytes") << "stringlist" << QByteArray();
        QTest::newRow("list cut in count") << "stringlist" << list.left(2);
        QTest::newRow("list cut in first length") << "stringlist" << list.left(6);
        QTest::newRow("list cut in first text") << "stringlist" << list.left(10);
        QTest::newRow("list cut before last") << "stringlist" << list.left(list.size() - 4);
        QTest::newRow("list count above strings") << "stringlist" << U32(9) + list.mid(4);
        QTest::newRow("list huge count") << "stringlist" << U32(0xffffffffu) + list.mid(4);
        QTest::newRow("list count below strings") << "stringlist" << U32(1) + list.mid(4);
        QTest::newRow("list odd length inside")
            << "stringlist" << U32(2) + Str(QStringLiteral("x")) + U32(5) + QByteArray(5, 'y');
        QTest::newRow("list oversized") << "stringlist" << list + QByteArray(3, 'z');

        const QByteArray red = ColorBytes(1, 0xffff, 0xffff, 0, 0, 0);
        QTest::newRow("colour rgb") << "color" << red;
        QTest::newRow("colour rgb translucent")
            << "color" << ColorBytes(1, 0x8080, 0x1234, 0xabcd, 0x0101, 0);
        QTest::newRow("colour rgb with pad") << "color" << ColorBytes(1, 0xffff, 1, 2, 3, 9);
        QTest::newRow("colour invalid") << "color" << ColorBytes(0, 0xffff, 0, 0, 0, 0);
        QTest::newRow("colour invalid, odd components")
            << "color" << ColorBytes(0, 0xffff, 5, 0, 0, 0);
        // Hue is kept in hundredths of a degree, so 12000 is 120 degrees.
        QTest::newRow("colour hsv") << "color" << ColorBytes(2, 0xffff, 12000, 0x8000, 0xffff, 0);
        QTest::newRow("colour cmyk") << "color" << ColorBytes(3, 0xffff, 1, 2, 3, 4);
        QTest::newRow("colour hsl") << "color" << ColorBytes(4, 0xffff, 0xffff, 0, 0x8000, 0);
        // Components of this model are half-precision floats: 0x3c00 is 1.0 and 0x3800 is 0.5. In
        // the next row 0x7c00 is infinity, given as the alpha.
        QTest::newRow("colour extended rgb")
            << "color" << ColorBytes(5, 0x3c00, 0x3c00, 0x3800, 0x0000, 0);
        QTest::newRow("colour extended rgb infinite")
            << "color" << ColorBytes(5, 0x7c00, 0x3c00, 0, 0, 0);
        QTest::newRow("colour unknown model") << "color" << ColorBytes(9, 0xffff, 0, 0, 0, 0);
        QTest::newRow("colour negative model") << "color" << ColorBytes(-1, 0xffff, 0, 0, 0, 0);
        QTest::newRow("colour no bytes") << "color" << QByteArray();
        QTest::newRow("colour one byte short") << "color" << red.left(10);
        QTest::newRow("colour oversized") << "color" << red + QByteArray(4, '\x7f');
    }

    void sameAsStream()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const QString mismatch = Mismatch(kind, toBytes(bytes));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void sameAsStreamOnRandomBytes_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"rect", "size", "string", "stringlist", "color"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind);
        }
    }

    // Values as the stores hold them, and values read from damaged bytes:
    // written directly, they are the bytes Qt's writer gives.
    void writtenAsStream()
    {
        // Collected rather than checked one by one, so that a run shows several at once; the check
        // at the end prints the first five.
        QStringList mismatches;
        const auto check = [&mismatches](const QString& what, const QString& mismatch) {
            if (!mismatch.isEmpty()) {
                mismatches << what + QStringLiteral(": ") + mismatch;
            }
        };
        // An empty rectangle has right and bottom one before left and top: QRect(-5, -6, 0, 0) is
        // written as -5, -6, -6, -7.
        for (const QRect& rect : {QRect(), QRect(1, 2, 300, 200), QRect(-5, -6, 0, 0),
                                  QRect(QPoint(INT_MIN, INT_MAX), QPoint(INT_MAX, INT_MIN))}) {
            check(QStringLiteral("rect"), EncodeMismatch(rect));
        }
        for (const QSize& size : {QSize(), QSize(0, 0), QSize(1920, 1080), QSize(INT_MIN, -1)}) {
            check(QStringLiteral("size"), EncodeMismatch(size));
        }
        // QString() is null, the one made from "" is empty but not null, so their lengths are
        // written as 0xffffffff and 0. The last text takes 40000 bytes.
        for (const QString& text : {QString(), QString(QLatin1String("")), QStringLiteral("a.wav"),
                                    QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xa5"),
                                    QString(QChar(0)), QString(20000, QLatin1Char('x'))}) {
            check(QStringLiteral("string"), EncodeMismatch(text));
        }
        // A red of 0.1 is about 6553 of 65535, between the 8-bit steps 25 * 257 = 6425 and 26 *
        // 257 = 6682, so a detour through 8 bits would change it.
        QColor floating;
        floating.setRgbF(0.1, 0.2, 0.3, 0.4);
        // The list covers each QColor model: invalid, RGB, HSV, CMYK, HSL and, through the
        // components outside 0 to 1 in the last one, extended RGB.
        for (const QColor& color :
             {QColor(), QColor(255, 0, 0), QColor(154, 189, 222, 200),
              QColor::fromRgba64(1, 2, 3, 4), floating, QColor::fromHsv(120, 100, 50),
              QColor::fromCmyk(1, 2, 3, 4), QColor::fromHsl(10, 20, 30),
              QColor::fromRgbF(1.5, -0.25, 0.5)}) {
            check(QStringLiteral("colour ") + color.name(QColor::HexArgb), EncodeMismatch(color));
        }
        // The seed is fixed, so a failure can be repeated. The generator runs on from kind to
        // kind, so changing their order or the number of inputs changes the later ones.
        QRandomGenerator random(20261224u);
        for (const char* kind : {"rect", "size", "string", "color"}) {
            for (int i = 0; i < 4000; ++i) {
                const QByteArray bytes = RandomInput(QString::fromLatin1(kind), random);
                check(QString::fromLatin1(kind) + QStringLiteral(" read from ") +
                          QString::fromLatin1(bytes.toHex(' ')),
                      EncodeMismatchOfRead(QString::fromLatin1(kind), toBytes(bytes)));
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 5).join(QLatin1Char('\n'))));
    }

    void sameAsStreamOnRandomBytes()
    {
        QFETCH(QString, kind);
        constexpr int inputs = 4000;
        // The hash of the kind shifts the seed, so that the kinds do not all start on the same
        // sequence.
        QRandomGenerator random(20240517u + qHash(kind));
        for (int i = 0; i < inputs; ++i) {
            const QByteArray bytes = RandomInput(kind, random);
            const QString mismatch = Mismatch(kind, toBytes(bytes));
            // Stops at the first mismatch. The message holds the input's number and its bytes in
            // hex, enough to add it as a row to sameAsStream_data.
            QVERIFY2(mismatch.isEmpty(),
                     qPrintable(QStringLiteral("input %1 (%2): %3")
                                    .arg(i)
                                    .arg(QString::fromLatin1(bytes.toHex(' ')), mismatch)));
        }
    }
};

// Colours, rectangles and strings need no window system, so the QCoreApplication made by this
// macro is enough.
QTEST_GUILESS_MAIN(tst_StoredBytesDecoding)
#include "tst_StoredBytesDecoding.moc"
