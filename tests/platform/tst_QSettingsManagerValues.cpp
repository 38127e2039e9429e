// The value forms of QSettingsManager against QSettings 5.15 in this process:
// what each getter reads from a value text, and what each setter writes.

#include "platform/QSettingsManager.h"
#include "platform/SettingsBatch.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Tavrel::App::QSettingsManager;

namespace {

using Bytes = std::vector<unsigned char>;

// Defaults no row reads, so that a getter falling back to one shows.
const bool boolDefaults[] = {false, true};
constexpr int intDefault = -424242;
// Exactly representable in binary, and compared through sameDouble, so a fallback shows as this
// very value.
constexpr double doubleDefault = -4.25;
const std::string stringDefault = "<default>";
const Bytes bytesDefault = {0xde, 0xad};

// Copies the bytes with memcpy, which is defined behaviour where reading a double through an
// integer pointer is not. The bits tell -0.0 from 0.0, which == does not.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The reverse of bitsOf. It makes the NaNs that have no literal, with a chosen sign, payload and
// quiet bit.
double fromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Takes any two NaNs as the same, since the text "nan" carries neither sign nor payload. Every
// other pair must match bit for bit, so that a lost sign of zero or one wrong last digit shows.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}

// Passes the length along, so that NUL characters inside the bytes are kept; a string built from
// the pointer alone would end at the first one.
std::string toStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Copies by length, as toStd does. The tests compare in this form because QCOMPARE can print the
// bytes of a QByteArray when two differ.
QByteArray fromStd(const std::string& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

// The text of UTF-8 bytes with a U+FEFF at the start kept, which fromUtf8
// would drop as a byte-order mark.
QString textOf(const std::string& bytes)
{
    // The position marks * 3 never passes the end, where compare would throw: each step forward
    // has just matched three bytes. At the end itself it compares an empty piece, which differs,
    // and the loop stops.
    std::size_t marks = 0;
    while (bytes.compare(marks * 3, 3, "\xef\xbb\xbf") == 0) {
        ++marks;
    }
    // With the marks counted off, the rest no longer begins with one, so fromUtf8 has nothing to
    // drop. For the bytes EF BB BF EF BB BF 78, marks is 2 and the result is two U+FEFF and "x".
    return QString(int(marks), QChar(0xFEFF)) +
           QString::fromUtf8(bytes.data() + marks * 3, int(bytes.size() - marks * 3));
}

// What a getter reads where it departs from QSettings (the documented
// exceptions), or nothing where it reads as QSettings does.
struct Departure
{
    // The outer optional says whether the getter departs at all, the inner one what it then reads.
    // An empty outer leaves the QSettings result in place; an outer holding an empty inner demands
    // the caller's default.
    std::optional<std::optional<bool>> boolean;  // nullopt inside: the default
    std::optional<std::optional<int>> integer;
    // One level only: a row can name a number or a string that is read instead, but not a fall
    // back to the default.
    std::optional<double> number;
    std::optional<std::string> string;
};

// What each getter reads, worked out from the QVariant QSettings reads.
struct Expected
{
    // In each of these an empty optional means that the getter must hand back the default it was
    // given; the test fills that in with value_or.
    std::optional<bool> boolean;  // nullopt: the default
    std::optional<int> integer;
    std::optional<double> number;
    std::optional<std::string> string;
    std::optional<Bytes> bytes;
    bool storedText = false;  // whether StoredText gives the entry's text
};

// Sorts by the type of the QVariant. Text and bytes go through QVariant's own conversions, a list
// of one item counts as a string, and anything else leaves every getter at its default with only
// StoredText answering.
Expected expectedFrom(const QVariant& v)
{
    Expected expected;
    const int type = v.userType();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // QVariant takes an empty text, "0" and "false" in any letter case as false and everything
        // else as true, so text and bytes never lead to the default here.
        expected.boolean = v.toBool();
        bool ok = false;
        const int integer = v.toInt(&ok);
        bool okWide = false;
        // QVariant wraps a 64-bit number into an int; ours reads the default.
        if (ok && v.toLongLong(&okWide) == integer && okWide) {
            expected.integer = integer;
        }
        const double number = v.toDouble(&ok);
        if (ok) {
            expected.number = number;
        }
        // Text is compared as its UTF-8, bytes just as they are, since they need not be valid
        // UTF-8. Only bytes fill expected.bytes, so GetBytes of a plain text must give the
        // default.
        if (type == QMetaType::QString) {
            expected.string = toStd(v.toString().toUtf8());
        } else {
            expected.string = toStd(v.toByteArray());
            const QByteArray bytes = v.toByteArray();
            // Each char is converted to unsigned char, so a byte that a signed char holds as -1
            // becomes 255.
            expected.bytes = Bytes(bytes.begin(), bytes.end());
        }
    } else if (type == QMetaType::QStringList && v.toStringList().size() == 1) {
        // The size check also makes first() valid, as it may not be called on an empty list. The
        // bool, number and byte getters still read their defaults.
        expected.string = toStd(v.toStringList().first().toUtf8());
        // The one case in which both GetString and StoredText answer.
        expected.storedText = true;
    } else {
        // Lists, @Variant, @Rect, @Size, @Point, @DateTime, @Invalid().
        expected.storedText = true;
    }
    return expected;
}

}  // namespace

// Lets addColumn, the row streams and QFETCH carry these types in a QVariant. It must stand at
// global scope, outside the unnamed namespace, and ahead of the first use of the type in a table.
Q_DECLARE_METATYPE(Departure)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)

class tst_QSettingsManagerValues : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each row of a table, not just around each function, so
    // every row starts with an empty folder.
    void init();
    void cleanup();

    // QtTest pairs a slot with the one of the same name ending in _data: it calls that first to
    // fill the table, then runs the test once per row. Renaming one without the other breaks the
    // pair.
    void valueTextReadsAsQSettingsConvertsIt_data();
    void valueTextReadsAsQSettingsConvertsIt();
    void numberTextReadsTheSameOnEveryQt_data();
    void numberTextReadsTheSameOnEveryQt();
    void writtenDoubleReadsBackInBoth_data();
    void writtenDoubleReadsBackInBoth();
    void writtenStringReadsBackInBoth_data();
    void writtenStringReadsBackInBoth();
    void writtenBytesReadBackInBoth_data();
    void writtenBytesReadBackInBoth();
    void keyBeginningWithU_FEFFIsWrittenAndReadBack();
    void seededStringsAndDoublesReadBackInBoth();

private:
    // A file of its own per row: QSettings caches what it read per path.
    QString freshPath();

    std::unique_ptr<QTemporaryDir> dir;
    // Only ever counts up, so a file name does not come back even though each row has a new
    // folder.
    int files = 0;
};

void tst_QSettingsManagerValues::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void tst_QSettingsManagerValues::cleanup()
{
    // Has to be set before the reset below, because the destructor of QTemporaryDir is what
    // deletes the folder. After a failure the settings file stays for a look at its text.
    dir->setAutoRemove(!QTest::currentTestFailed());
    if (QTest::currentTestFailed()) {
        qInfo("kept %s", qPrintable(dir->path()));
    }
    dir.reset();
}

QString tst_QSettingsManagerValues::freshPath()
{
    return dir->filePath(QStringLiteral("settings-%1.ini").arg(++files));
}

// valueText is what stands after "value=" in the file, still in INI escapes: "\\x430" in this
// source is \x430 in the file. The values of a row must be streamed in the order of the columns.
void tst_QSettingsManagerValues::valueTextReadsAsQSettingsConvertsIt_data()
{
    QTest::addColumn<QByteArray>("valueText");
    QTest::addColumn<Departure>("departure");
    const Departure none;

    // numbers as QString::toLongLong and toDouble take them
    QTest::newRow("plus sign") << QByteArray("+25") << none;
    // The quotes keep the space: blanks at the ends of an unquoted value are trimmed when it is
    // read, as in the row of "5   ".
    QTest::newRow("leading space (quoted)") << QByteArray("\" 5\"") << none;
    QTest::newRow("spaces around (quoted)") << QByteArray("\"\t-7 \"") << none;
    QTest::newRow("trailing space (trimmed)") << QByteArray("5   ") << none;
    // QVariant converts in base 10: this is ten and not an octal eight, and the 0x10 of the next
    // row is no integer.
    QTest::newRow("leading zero") << QByteArray("010") << none;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << none;
    // No integer, though its value is whole: GetInt must give the default and GetDouble 1000.
    QTest::newRow("exponent") << QByteArray("1e3") << none;
    QTest::newRow("fraction") << QByteArray("29.97") << none;
    // Without the quotes the comma would make this a list of two items.
    QTest::newRow("fraction with comma") << QByteArray("\"1,5\"") << none;
    QTest::newRow("int max") << QByteArray("2147483647") << none;
    QTest::newRow("int min") << QByteArray("-2147483648") << none;
    // One more than the largest signed 64-bit number, so toLongLong itself fails here, unlike in
    // the wrapped rows below.
    QTest::newRow("beyond 64 bits") << QByteArray("9223372036854775808") << none;
    // Three results in one row: the integer 0, the double -0.0 with its sign, and true as a
    // boolean, because the text is not exactly "0".
    QTest::newRow("negative zero") << QByteArray("-0") << none;
    QTest::newRow("inf") << QByteArray("inf") << none;
    QTest::newRow("-inf") << QByteArray("-inf") << none;
    QTest::newRow("+inf") << QByteArray("+inf") << none;
    QTest::newRow("INF") << QByteArray("INF") << none;
    QTest::newRow("infinity") << QByteArray("infinity") << none;
    QTest::newRow("nan") << QByteArray("nan") << none;
    QTest::newRow("NaN") << QByteArray("NaN") << none;
    QTest::newRow("-nan") << QByteArray("-nan") << none;
    QTest::newRow("nan with payload") << QByteArray("nan(0x7ff8000000000001)") << none;
    QTest::newRow("overflowing double") << QByteArray("1e400") << none;
    QTest::newRow("underflowing double") << QByteArray("1e-400") << none;
    QTest::newRow("hexadecimal double") << QByteArray("0x1p3") << none;
    QTest::newRow("number and NUL") << QByteArray("5\\0") << none;
    // booleans as QVariant reads them
    QTest::newRow("empty") << QByteArray("") << none;
    QTest::newRow("0") << QByteArray("0") << none;
    // Reads as true, as do 0.0 and the quoted " 0" below: the boolean goes by the text, not by the
    // number it stands for.
    QTest::newRow("00") << QByteArray("00") << none;
    QTest::newRow("0.0") << QByteArray("0.0") << none;
    QTest::newRow("space 0 (quoted)") << QByteArray("\" 0\"") << none;
    QTest::newRow("false") << QByteArray("false") << none;
    QTest::newRow("FALSE") << QByteArray("FALSE") << none;
    QTest::newRow("true") << QByteArray("true") << none;
    QTest::newRow("TRUE") << QByteArray("TRUE") << none;
    QTest::newRow("FaLsE") << QByteArray("FaLsE") << none;
    // The escape ends at the l, which is no hexadecimal digit. The letter only looks like an a, so
    // the word is not "false" and reads as true.
    QTest::newRow("false with a Cyrillic a") << QByteArray("f\\x430lse") << none;
    QTest::newRow("Kelvin sign and dotted I") << QByteArray("\\x212a\\x130") << none;
    QTest::newRow("2") << QByteArray("2") << none;
    QTest::newRow("yes") << QByteArray("yes") << none;
    QTest::newRow("ON") << QByteArray("ON") << none;
    QTest::newRow("word") << QByteArray("fast") << none;
    // text
    QTest::newRow("escapes") << QByteArray("Gr\\xfc\\xdf\\ta\\\"b\\\\") << none;
    QTest::newRow("NUL") << QByteArray("a\\0b") << none;
    QTest::newRow("U+FEFF at the start") << QByteArray("\\xfeffabc") << none;
    QTest::newRow("quoted comma") << QByteArray("\"a, b\"") << none;
    QTest::newRow("unknown tag") << QByteArray("text:hello") << none;
    QTest::newRow("@@") << QByteArray("@@x") << none;
    QTest::newRow("@@ alone") << QByteArray("@@") << none;
    QTest::newRow("@ alone") << QByteArray("@") << none;
    // Text that only looks tagged: GetString must give "int:5" and GetInt its default. The bare
    // int:5 among the departures reads as the integer 5, so the wrapper is what tells the two
    // apart.
    QTest::newRow("@String") << QByteArray("@String(int:5)") << none;
    QTest::newRow("@String number") << QByteArray("@String(5)") << none;
    QTest::newRow("@String empty") << QByteArray("@String()") << none;
    QTest::newRow("@String of @") << QByteArray("@String(@x)") << none;
    QTest::newRow("@String of a tagged string") << QByteArray("@String(string:abc)") << none;
    QTest::newRow("@String unclosed") << QByteArray("@String(x") << none;
    // A doubled @ at the start stands for a single one, so this is the text "@String(int:5)" and
    // no wrapper to take off.
    QTest::newRow("@@String") << QByteArray("@@String(int:5)") << none;
    QTest::newRow("@@int") << QByteArray("@@int:5") << none;
    // bytes
    QTest::newRow("@ByteArray text") << QByteArray("@ByteArray(abc)") << none;
    // Bytes convert as text does: GetInt must read 42 here, while GetBytes gives the two
    // characters.
    QTest::newRow("@ByteArray number") << QByteArray("@ByteArray(42)") << none;
    QTest::newRow("@ByteArray spaced number") << QByteArray("\"@ByteArray( 42 )\"") << none;
    QTest::newRow("@ByteArray inf") << QByteArray("@ByteArray(inf)") << none;
    QTest::newRow("@ByteArray INF") << QByteArray("@ByteArray(INF)") << none;
    QTest::newRow("@ByteArray false") << QByteArray("@ByteArray(FALSE)") << none;
    QTest::newRow("@ByteArray not UTF-8") << QByteArray("@ByteArray(\\xff\\xfe)") << none;
    // Expects an empty vector, which is not the same as no value: GetBytes must not fall back to
    // bytesDefault.
    QTest::newRow("@ByteArray empty") << QByteArray("@ByteArray()") << none;
    // forms no getter reads
    QTest::newRow("list") << QByteArray("a, b") << none;
    // A list of two, though each item is a number: all typed getters read their defaults, and
    // StoredText is what still gives the entry.
    QTest::newRow("list of numbers") << QByteArray("1, 2") << none;
    QTest::newRow("list with empty item") << QByteArray("5,") << none;
    QTest::newRow("list of @ items") << QByteArray("@a, b") << none;
    QTest::newRow("@Invalid") << QByteArray("@Invalid()") << none;
    QTest::newRow("@Rect") << QByteArray("@Rect(1 2 3 4)") << none;
    QTest::newRow("@Size") << QByteArray("@Size(5 6)") << none;
    QTest::newRow("@Point") << QByteArray("@Point(1 2)") << none;
    QTest::newRow("@Point with a ) inside") << QByteArray("@Point(1 2)x)") << none;
    QTest::newRow("@Size with a ) inside") << QByteArray("@Size(1)2)") << none;
    QTest::newRow("@Point of @ forms") << QByteArray("@Point(1e3@Invalid()@Variant(true)") << none;
    // The QVariant is neither text nor bytes, so expectedFrom takes its last branch and even
    // GetInt must read the default.
    QTest::newRow("@Variant int") << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)") << none;

    // The documented exceptions.
    Departure isFalse;
    // Holds a value at both levels: the getter reads false whichever default it is given. QVariant
    // would take these words as true.
    isFalse.boolean = std::optional<bool>(false);
    for (const char* word : {"no", "No", "NO", "off", "Off", "OFF"}) {
        QTest::newRow(qPrintable(QStringLiteral("bool word %1").arg(QLatin1String(word))))
            << QByteArray(word) << isFalse;
    }
    QTest::newRow("@ByteArray no") << QByteArray("@ByteArray(no)") << isFalse;
    // QVariant wraps these into an int (1, INT_MIN); ours reads the default.
    Departure wrapped;
    // Not the same as assigning std::nullopt, which would empty the outer optional and mean "as
    // QSettings reads it". This fills the outer one with an empty inner one, which demands the
    // default.
    wrapped.integer = std::optional<int>();
    QTest::newRow("wrapped int") << QByteArray("4294967297") << wrapped;
    QTest::newRow("int max + 1") << QByteArray("2147483648") << wrapped;
    // -4294967295 plus 2^32 is 1, which is what a wrap to 32 bits leaves; the check has to work
    // for bytes as well as for text.
    QTest::newRow("@ByteArray wrapped int") << QByteArray("@ByteArray(-4294967295)") << wrapped;
    // The tagged forms of our earlier versions, through the tag's getter.
    Departure taggedInt;
    // Only GetInt departs. For the same entry GetString must still give "int:5" with its tag,
    // GetDouble the default, and GetBool true, as for any other word.
    taggedInt.integer = std::optional<int>(5);
    QTest::newRow("tagged int") << QByteArray("int:5") << taggedInt;
    Departure taggedDouble;
    taggedDouble.number = 2.5;
    QTest::newRow("tagged double") << QByteArray("double:2.5") << taggedDouble;
    Departure taggedNaN;
    // sameDouble accepts any NaN, so this row asks that the tagged form is read as a NaN and not
    // that its payload survives.
    taggedNaN.number = fromBits(0xfff8000000000123ULL);
    QTest::newRow("tagged NaN with payload")
        << QByteArray("double:nan(0xfff8000000000123)") << taggedNaN;
    QTest::newRow("tagged false") << QByteArray("bool:false") << isFalse;
    Departure taggedOther;  // the tagged form held only true and false
    // An outer value with an empty inner one again: QVariant reads "bool:yes" as true, where
    // GetBool must give back its default.
    taggedOther.boolean = std::optional<bool>();
    QTest::newRow("tagged bool word") << QByteArray("bool:yes") << taggedOther;
    Departure taggedString;
    taggedString.string = "abc";
    QTest::newRow("tagged string") << QByteArray("string:abc") << taggedString;
    Departure taggedTaggedString;
    // Just the first tag comes off; what follows is text, even if it looks like a tag itself, and
    // GetInt stays at its default.
    taggedTaggedString.string = "int:5";
    QTest::newRow("tagged string of a tag") << QByteArray("string:int:5") << taggedTaggedString;
    Departure taggedBytes;
    // Written as two literals because a hexadecimal escape in C++ takes all the hex digits that
    // follow, and A is one. In the stored text %FF ends after two digits, so the A is a character
    // of its own.
    taggedBytes.string =
        "\xff"
        "A";
    QTest::newRow("tagged string bytes") << QByteArray("string-bytes:%FFA") << taggedBytes;
    // QSettings writes a text with a NUL character as @String(...): the
    // tagged text of an earlier version stays tagged.
    Departure taggedWithNul;
    // The length is given because a string made from the literal alone would end at the NUL.
    // Compare the row "@String of a tagged string": with no NUL inside, the same wrapper makes the
    // tag part of the text, and GetString keeps it.
    taggedWithNul.string = std::string("a\0b", 3);
    QTest::newRow("tagged string with NUL in @String")
        << QByteArray("@String(string:a\\0\\x62)") << taggedWithNul;
}

// Writes the raw text to a file, lets QSettings of this process read it, and turns that into the
// expected results. The row's departures then replace single results before the manager reads the
// same file.
void tst_QSettingsManagerValues::valueTextReadsAsQSettingsConvertsIt()
{
    QFETCH(QByteArray, valueText);
    QFETCH(Departure, departure);
    const QString path = freshPath();
    {
        // The inner scope closes the file, which flushes it, before QSettings and the manager open
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[capture]\nvalue=" + valueText + "\n");
    }
    const QVariant v = QSettings(path, QSettings::IniFormat).value(QStringLiteral("capture/value"));
    Expected expected = expectedFrom(v);
    // Tests the outer optional only. The inner one is copied even when empty, and that is how a
    // row replaces a value from QSettings by the default.
    if (departure.boolean) {
        expected.boolean = *departure.boolean;
    }
    if (departure.integer) {
        expected.integer = *departure.integer;
    }
    if (departure.number) {
        expected.number = departure.number;
    }
    if (departure.string) {
        expected.string = departure.string;
    }

    const QSettingsManager manager(path);

    const std::string key = "capture/value";
    // Holds for every row, also for forms that no typed getter reads, such as @Invalid(): the key
    // exists whatever its value is.
    QVERIFY(manager.Contains(key));
    // A bool has no spare value to serve as a telling default, so both are tried: a getter that
    // falls back follows the default, one that reads a value gives the same answer twice.
    for (const bool defaultValue : boolDefaults) {
        QCOMPARE(manager.GetBool(key, defaultValue), expected.boolean.value_or(defaultValue));
    }
    QCOMPARE(manager.GetInt(key, intDefault), expected.integer.value_or(intDefault));
    const double number = manager.GetDouble(key, doubleDefault);
    // QCOMPARE compares doubles with a tolerance, which would let a wrong last digit pass;
    // sameDouble does not.
    QVERIFY2(sameDouble(number, expected.number.value_or(doubleDefault)),
             qPrintable(QStringLiteral("read %1, QSettings %2")
                            .arg(number)
                            .arg(expected.number.value_or(doubleDefault))));
    QCOMPARE(fromStd(manager.GetString(key, stringDefault)),
             fromStd(expected.string.value_or(stringDefault)));
    QCOMPARE(manager.GetBytes(key, bytesDefault), expected.bytes.value_or(bytesDefault));
    QCOMPARE(manager.StoredText(key).has_value(), expected.storedText);
}

void tst_QSettingsManagerValues::numberTextReadsTheSameOnEveryQt_data()
{
    QTest::addColumn<QByteArray>("valueText");
    // The expected values are written out here and not taken from QSettings, whose answers would
    // change with the Qt version the test is built with.
    QTest::addColumn<std::optional<int>>("integer");  // nullopt: the default
    QTest::addColumn<std::optional<double>>("number");

    // What QVariant 5.15 reads; Qt 6's QString::toLongLong takes no blank
    // beyond ASCII and no U+2212, its toDouble takes both.
    QTest::newRow("no-break space before")
        << QByteArray("\\xa0\\x35") << std::optional<int>(5) << std::optional<double>(5);
    // The blank stands in the file as its two UTF-8 bytes instead of as an escape; both spellings
    // must read alike.
    QTest::newRow("no-break space after, raw UTF-8")
        << QByteArray("7\xc2\xa0") << std::optional<int>(7) << std::optional<double>(7);
    QTest::newRow("en quad and ideographic space")
        << QByteArray("\\x2000-3\\x3000") << std::optional<int>(-3) << std::optional<double>(-3);
    // The 4 is written as \x34 because a plain 4 after \x85 would be read as one more digit of the
    // escape and give the single character U+0854.
    QTest::newRow("next line") << QByteArray("\\x85\\x34\\x85") << std::optional<int>(4)
                               << std::optional<double>(4);
    QTest::newRow("minus sign") << QByteArray("\\x2212\\x32") << std::optional<int>(-2)
                                << std::optional<double>(-2);
    QTest::newRow("minus sign after a blank")
        << QByteArray("\\xa0\\x2212\\x31") << std::optional<int>(-1) << std::optional<double>(-1);
    // A minus sign counts only in front of the digits: after them the text is no number, and both
    // getters give their defaults.
    QTest::newRow("minus sign inside")
        << QByteArray("1\\x2212") << std::optional<int>() << std::optional<double>();
    // The blank is skipped for both getters, but 2.5 is still no integer, so only GetDouble has a
    // value.
    QTest::newRow("fraction with a no-break space")
        << QByteArray("\\xa0\\x32.5") << std::optional<int>() << std::optional<double>(2.5);
}

void tst_QSettingsManagerValues::numberTextReadsTheSameOnEveryQt()
{
    QFETCH(QByteArray, valueText);
    QFETCH(std::optional<int>, integer);
    QFETCH(std::optional<double>, number);
    const QString path = freshPath();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[capture]\nvalue=" + valueText + "\n");
    }
    const QSettingsManager manager(path);
    QCOMPARE(manager.GetInt("capture/value", intDefault), integer.value_or(intDefault));
    QCOMPARE(manager.GetDouble("capture/value", doubleDefault), number.value_or(doubleDefault));
}

void tst_QSettingsManagerValues::writtenDoubleReadsBackInBoth_data()
{
    using limits = std::numeric_limits<double>;
    QTest::addColumn<double>("value");
    // The fewest digits that read back as the same double, such as 0.1 and not
    // 0.1000000000000000055.
    QTest::addColumn<QString>("text");  // what QSettings reads

    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("1/3") << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("integral") << 25.0 << "25";
    QTest::newRow("-0") << -0.0 << "-0";
    QTest::newRow("inf") << limits::infinity() << "inf";
    QTest::newRow("-inf") << -limits::infinity() << "-inf";
    QTest::newRow("max") << limits::max() << "1.7976931348623157e+308";
    // The smallest double above zero is about 4.94e-324; one digit is enough to name it, as no
    // other double lies closer to 5e-324.
    QTest::newRow("denorm min") << limits::denorm_min() << "5e-324";
    QTest::newRow("quiet NaN") << limits::quiet_NaN() << "nan";
    QTest::newRow("-NaN (0.0/0.0 on x86)") << fromBits(0xfff8000000000000ULL) << "nan";
    QTest::newRow("NaN with payload") << fromBits(0x7ff8000000000001ULL) << "nan";
    QTest::newRow("-NaN with payload") << fromBits(0xfff8000000000123ULL) << "nan";
    // All exponent bits are set and the top bit of the fraction is clear, which makes a NaN
    // signalling. The fraction must not be zero, or the value would be infinity.
    QTest::newRow("signalling NaN") << fromBits(0x7ff0000000000001ULL) << "nan";
}

void tst_QSettingsManagerValues::writtenDoubleReadsBackInBoth()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString path = freshPath();

    // The manager is a temporary that is gone at the end of this statement, so the value has to be
    // in the file by then.
    QSettingsManager(path).SetDouble("capture/value", value);

    const QVariant v = QSettings(path, QSettings::IniFormat).value(QStringLiteral("capture/value"));
    // The number must be plain text in the file, not a @Variant form.
    QCOMPARE(v.userType(), int(QMetaType::QString));
    QCOMPARE(v.toString(), text);
    bool ok = false;
    const double qtRead = v.toDouble(&ok);
    QVERIFY(ok);
    QVERIFY(sameDouble(qtRead, value));
    // A new manager, so the value comes from the file and not from anything the writer kept.
    QVERIFY(sameDouble(QSettingsManager(path).GetDouble("capture/value", doubleDefault), value));
}

void tst_QSettingsManagerValues::writtenStringReadsBackInBoth_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("asBytes");  // QSettings reads a QByteArray of them

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("INI specials") << QByteArray("a,b;c=d \"q\" \\ #x [s]") << false;
    QTest::newRow("edge spaces") << QByteArray("  padded  ") << false;
    QTest::newRow("non-ASCII") << QByteArray(
                                      "Gr\xc3\xbc\xc3\x9f"
                                      "e \xf0\x9f\x8e\xa5")
                               << false;
    // looks like a tagged value
    for (const char* tagged : {"int:5", "bool:true", "double:2.5", "string:abc",
                               "string:", "string-bytes:%41", "string:int:5"}) {
        QTest::newRow(tagged) << QByteArray(tagged) << false;
    }
    // The length 7 counts the NUL and the x behind it. An int tag with a NUL can still be stored
    // as text; it is the two string tags, at the end of this table, that need bytes.
    QTest::newRow("int tag and NUL") << QByteArray("int:5\0x", 7) << false;
    // looks like QSettings' own forms
    for (const char* at : {"@", "@@", "@x", "@String(x)", "@ByteArray(x)", "@Invalid()",
                           "@Variant(\\0)", "@Rect(1 2 3 4)", "@@String(x)"}) {
        QTest::newRow(at) << QByteArray(at) << false;
    }
    // NUL, which QSettings writes in @String(...) itself
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << false;
    QTest::newRow("NUL alone") << QByteArray("\0", 1) << false;
    // Two literals, because "\01" would be one octal escape for the character 1 and not a NUL and
    // a digit.
    QTest::newRow("NUL and a digit") << QByteArray(
                                            "\0"
                                            "1",
                                            2)
                                     << false;
    QTest::newRow("@ and NUL") << QByteArray("@x\0", 3) << false;
    // U+FEFF
    QTest::newRow("U+FEFF at the start") << QByteArray(
                                                "\xef\xbb\xbf"
                                                "abc")
                                         << false;
    QTest::newRow("U+FEFF alone") << QByteArray("\xef\xbb\xbf") << false;
    QTest::newRow("U+FEFF twice") << QByteArray(
                                         "\xef\xbb\xbf\xef\xbb\xbf"
                                         "x")
                                  << false;
    QTest::newRow("U+FEFF inside") << QByteArray("a\xef\xbb\xbf") << false;
    // not valid UTF-8
    QTest::newRow("invalid bytes") << QByteArray("\xff\xfe caf\xe9") << true;
    // C0 80 spells NUL in two bytes where one is enough, which UTF-8 forbids. Decoding it as text
    // would lose the bytes, so they must be stored as bytes; the same goes for the surrogate
    // U+D800 below.
    QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << true;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << true;
    // E6 opens a sequence of three bytes, of which only two are there.
    QTest::newRow("truncated sequence") << QByteArray("ab\xe6\x97") << true;
    QTest::newRow("U+FEFF then invalid") << QByteArray("\xef\xbb\xbf\xff") << true;
    // A text that begins with a string tag and holds a NUL character would
    // read as tagged in every text form.
    QTest::newRow("string tag and NUL") << QByteArray("string:a\0b", 10) << true;
    QTest::newRow("string-bytes tag and NUL") << QByteArray("string-bytes:\0", 14) << true;
}

void tst_QSettingsManagerValues::writtenStringReadsBackInBoth()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, asBytes);
    const QString path = freshPath();

    QSettingsManager(path).SetString("capture/value", toStd(value));

    const QVariant v = QSettings(path, QSettings::IniFormat).value(QStringLiteral("capture/value"));
    // The type is checked first, as QVariant would convert between text and bytes without
    // complaint and hide a value stored in the wrong form.
    if (asBytes) {
        QCOMPARE(v.userType(), int(QMetaType::QByteArray));
        QCOMPARE(v.toByteArray(), value);
    } else {
        QCOMPARE(v.userType(), int(QMetaType::QString));
        QCOMPARE(v.toString(), textOf(toStd(value)));
    }
    const QSettingsManager reader(path);
    QCOMPARE(fromStd(reader.GetString("capture/value", stringDefault)), value);
    // A string that looks like a tagged value is no value of that type.
    if (value.startsWith("int:")) {
        // A bare int:5 in the file would read as 5, as the tagged rows of the first test show. So
        // SetString has to store such text in a form that GetInt does not take for a tag.
        QCOMPARE(reader.GetInt("capture/value", intDefault), intDefault);
    }
    if (value.startsWith("double:")) {
        QCOMPARE(reader.GetDouble("capture/value", doubleDefault), doubleDefault);
    }
}

void tst_QSettingsManagerValues::writtenBytesReadBackInBoth_data()
{
    QTest::addColumn<QByteArray>("value");

    // Takes in each byte value once, among them NUL, the line ends, the quote and the backslash,
    // which mean something in an INI file, and the bytes from 128 up.
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all += char(i);
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("all 256 values") << all;
    QTest::newRow("INI and @ forms") << QByteArray("@String(x)\"\\,\n=[");
    QTest::newRow("U+FEFF") << QByteArray("\xef\xbb\xbf");
}

void tst_QSettingsManagerValues::writtenBytesReadBackInBoth()
{
    QFETCH(QByteArray, value);
    const QString path = freshPath();

    QSettingsManager(path).SetBytes("capture/value", Bytes(value.begin(), value.end()));

    const QVariant v = QSettings(path, QSettings::IniFormat).value(QStringLiteral("capture/value"));
    // Must hold for each row, also where the bytes are valid UTF-8 and could have been stored as
    // text.
    QCOMPARE(v.userType(), int(QMetaType::QByteArray));
    QCOMPARE(v.toByteArray(), value);
    QCOMPARE(QSettingsManager(path).GetBytes("capture/value", bytesDefault),
             Bytes(value.begin(), value.end()));
}

void tst_QSettingsManagerValues::keyBeginningWithU_FEFFIsWrittenAndReadBack()
{
    const QString path = freshPath();
    const std::string key =
        "\xef\xbb\xbf"
        "frame_rate";
    // Still alive when QSettings and the reader open the file, so both values must have been saved
    // when the setters return, not when the manager is destroyed.
    QSettingsManager writer(path);

    writer.SetInt(key, 30);
    // The key is nothing but the mark: if it were dropped, the name would be empty.
    writer.SetString("\xef\xbb\xbf", "only the mark");

    QSettings settings(path, QSettings::IniFormat);
    // QSettings gives INI values as text, so the integer is compared as the string "30".
    QCOMPARE(settings.value(QString(QChar(0xFEFF)) + QStringLiteral("frame_rate")),
             QVariant(QStringLiteral("30")));
    QCOMPARE(settings.value(QString(QChar(0xFEFF))), QVariant(QStringLiteral("only the mark")));
    const QSettingsManager reader(path);
    QCOMPARE(reader.GetInt(key, intDefault), 30);
    // The mark is part of the name: the key without it is another key, which was never written.
    QVERIFY(!reader.Contains("frame_rate"));
    QCOMPARE(reader.GetString("\xef\xbb\xbf", stringDefault), std::string("only the mark"));
}

void tst_QSettingsManagerValues::seededStringsAndDoublesReadBackInBoth()
{
    // Pieces that matter to the INI text, the forms and the tags, joined at
    // random; doubles from random bits, a third of them NaNs or infinities.
    const char* const pieces[] = {"@",
                                  "@@",
                                  "@String(",
                                  "@ByteArray(",
                                  ")",
                                  "(",
                                  "int:",
                                  "bool:",
                                  "double:",
                                  "string:",
                                  "string-bytes:",
                                  "true",
                                  " ",
                                  "\t",
                                  "\"",
                                  ",",
                                  ";",
                                  "=",
                                  "\\",
                                  "\n",
                                  "\r",
                                  "x",
                                  "5",
                                  "\xef\xbb\xbf",
                                  "\xc3\xbc",
                                  "\xff",
                                  "\xe6\x97",
                                  "%41",
                                  "["};
    // A fixed seed gives the same strings and doubles on each run, so a failure can be repeated.
    // Adding a draw or changing a bound or the pieces changes the values that follow.
    QRandomGenerator random(20);
    std::vector<std::string> strings;
    std::vector<double> doubles;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        // Zero to five pieces; zero gives the empty string.
        for (int n = random.bounded(6); n > 0; --n) {
            // One draw in eight is a NUL. It is added as a character, because appending a literal
            // that holds only a NUL would add nothing.
            if (random.bounded(8) == 0) {
                text.push_back('\0');
            } else {
                text += pieces[random.bounded(int(sizeof pieces / sizeof *pieces))];
            }
        }
        strings.push_back(text);
        std::uint64_t bits = random.generate64();
        if (i % 3 == 0) {
            // Sets all eleven exponent bits of every third value, which leaves a NaN, or an
            // infinity if the fraction happens to be zero. The sign and the fraction stay random.
            bits |= 0x7ff0000000000000ULL;
        }
        doubles.push_back(fromBits(bits));
    }
    const QString path = freshPath();
    {
        QSettingsManager writer(path);
        // One batch for all 600 values. It is declared after the writer it refers to, so it is
        // also destroyed before it.
        Tavrel::App::SettingsBatch batch(writer);
        for (std::size_t i = 0; i < strings.size(); ++i) {
            writer.SetString("strings/" + std::to_string(i), strings[i]);
            writer.SetDouble("doubles/" + std::to_string(i), doubles[i]);
        }
        // Comes before the file is opened below, so both readers find the complete set.
        batch.Commit();
    }

    QSettings settings(path, QSettings::IniFormat);
    const QSettingsManager reader(path);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::string key = "strings/" + std::to_string(i);
        const QByteArray bytes = fromStd(strings[i]);
        const QVariant v = settings.value(QString::fromStdString(key));
        const QString text = textOf(strings[i]);
        // The type tells which form the writer chose. For text, turning it back into UTF-8 must
        // give the same bytes: invalid bytes become U+FFFD in a QString, so a string that should
        // have been stored as bytes fails here.
        const bool readByQSettings = v.userType() == QMetaType::QString
                                         ? text.toUtf8() == bytes && v.toString() == text
                                         : v.toByteArray() == bytes;
        // Percent encoding keeps control characters and invalid bytes of the failing string
        // visible in the message.
        QVERIFY2(readByQSettings, bytes.toPercentEncoding().constData());
        QCOMPARE(fromStd(reader.GetString(key, stringDefault)), bytes);

        const std::string doubleKey = "doubles/" + std::to_string(i);
        bool ok = false;
        const double qtRead = settings.value(QString::fromStdString(doubleKey)).toDouble(&ok);
        QVERIFY2(ok && sameDouble(qtRead, doubles[i]), qPrintable(QString::number(doubles[i])));
        QVERIFY(sameDouble(reader.GetDouble(doubleKey, doubleDefault), doubles[i]));
    }
}

// Runs the slots under a QCoreApplication, with no display needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_QSettingsManagerValues)
#include "tst_QSettingsManagerValues.moc"
