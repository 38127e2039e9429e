/*
 * Checks the parser and editor of Ini::Document against what QSettings makes of the same bytes.
 * Rows hold small files; a test reads each both ways and compares keys, kinds and values. The
 * editing tests go on to change keys, compare the new text byte for byte with an expected one, and
 * read it back through both readers. Data thus runs from bytes through Parse to a document,
 * through Set and Remove to an edited one, and through CheckedText or Serialize to bytes again.
 * Temporary files carry the bytes to QSettings, which reads from a path.
 */
#include "SettingsFileOracle.h"

#include "platform/IniDocument_p.h"

#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace Tavrel::App;

namespace {

// What ours reads for text QSettings 5.15 reads as Latin-1: bytes that are
// valid UTF-8 (and not ASCII) read as UTF-8.
QString asUtf8Where(const QString& latin1)
{
    // A character above U+00FF cannot stand for one Latin-1 byte, so the text came at least partly
    // from an escape. It is returned as it is, since toLatin1() below would lose that character.
    for (const QChar c : latin1) {
        if (c.unicode() > 0xFF) {
            return latin1;
        }
    }
    // Each character is at most U+00FF here, so this gives back exactly the bytes that stood in
    // the file, one per character.
    const QByteArray bytes = latin1.toLatin1();
    bool ascii = true;
    for (const char c : bytes) {
        ascii = ascii && uchar(c) < 0x80;
    }
    // Valid where decoding loses nothing.
    const QString text = Ini::FromUtf8(bytes.constData(), bytes.size());
    // The condition is the whole of "ascii or not the same bytes". The three characters read from
    // "j\xc3\xbc" encode back to the same bytes and become the two of "jü", while "\xe9t\xe9" is
    // not UTF-8, does not come back and keeps its Latin-1 reading.
    return ascii || text.toUtf8() != bytes ? latin1 : text;
}

using SettingsFileOracle::Reading;

// QSettings 5.15's reading of the file at `path` by key, on Qt 6 as 5.15
// reads it (SettingsFileOracle::qt6Differences).
std::map<QString, Reading> readWithQSettings(const QString& path)
{
    std::map<QString, Reading> readings;
    for (Reading& r : SettingsFileOracle::ReadWithQSettings(path)) {
        // The map needs the key apart from the reading, because the reading, with its own key
        // inside, is moved into the map in the same call. Should a key come twice, emplace keeps
        // the first.
        QString key = r.key;
        readings.emplace(std::move(key), std::move(r));
    }
    return readings;
}

// The text QSettings reads under `key`, or a null string.
QString textRead(const std::map<QString, Reading>& readings, const QString& key)
{
    const auto found = readings.find(key);
    // A value of another type gives a null string too. QCOMPARE holds null and empty QStrings
    // equal, so only a comparison with non-empty text proves that the key was read.
    return found == readings.end() || found->second.type != Reading::String ? QString()
                                                                            : found->second.text;
}

}  // namespace

class tst_IniDocument : public QObject
{
    Q_OBJECT

private slots:
    void readsAsQSettingsReads_data();
    void readsAsQSettingsReads();
    void duplicateKeyReadsTheEntryQSettingsReads_data();
    void duplicateKeyReadsTheEntryQSettingsReads();
    void editChangesOnlyItsLines_data();
    void editChangesOnlyItsLines();
    void checkedTextFindsALineThatWouldNotReadBack();

private:
    // A new file each time: QSettings caches what it read per path.
    QString writeTemporary(const QByteArray& bytes)
    {
        // The counter grows before it is used and is not reset between tests, so the names run
        // f1.ini, f2.ini and so on without repeating.
        const QString path = dir.filePath(QStringLiteral("f%1.ini").arg(++files));
        QFile file(path);
        // A failed write ends the whole run: QVERIFY returns without a value and so cannot be used
        // in a function that returns a path. The QFile closes when the function ends, so the bytes
        // are out before a caller opens the path.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // Deletes the folder with all files written into it when the test object goes.
    QTemporaryDir dir;
    int files = 0;
};

// The rows give no expected values. The test asks QSettings for them, so a new row needs only the
// bytes of a file.
void tst_IniDocument::readsAsQSettingsReads_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("indented after a comment")
        << QByteArray("[General]\n; my fps\n  frame_rate=60\n");
    QTest::newRow("indented after a comment, CRLF and blank lines")
        << QByteArray("[General]\r\n\r\n; my fps\r\n\r\n\t frame_rate=60\r\n");
    QTest::newRow("indented header after a comment")
        << QByteArray("[video]\ncodec=H264\n; web camera\n  [webcam]\ncodec=MJPEG\n");
    // "fps/" and "fps%2F" both normalise to fps, the key of the last line, while listing them
    // keeps the slash. This is why the test compares the listed keys and the normalised lookups
    // separately.
    QTest::newRow("keys ending in a slash") << QByteArray("fps/=30\nfps%2F=31\n/=1\nfps=5\n");
    QTest::newRow("repeated slashes") << QByteArray("[a]\nx//y=3\n[/b/]\nc=4\n");
    QTest::newRow("key in General and in a section") << QByteArray("[a]\nb=2\n[General]\na\\b=1\n");
    QTest::newRow("U+FEFF begins a key and a string")
        << QByteArray("%UFEFFkey=1\nz=\\xfeff\\x61\n");
    QTest::newRow("byte-order mark glued to the first key")
        << QByteArray("\xef\xbb\xbfk=1\n[s]\nx=\xc3\xbc\n");
    QTest::newRow("byte-order mark, blanks, first key")
        << QByteArray("\xef\xbb\xbf  k=1\nv=\xef\xbb\xbf\x61\n");
    QTest::newRow("byte-order mark, then a comment") << QByteArray("\xef\xbb\xbf; c\nk=1\n");
    QTest::newRow("byte-order mark, blanks, =") << QByteArray("\xef\xbb\xbf = =\nk=1\n");
    QTest::newRow("raw UTF-8 without a byte-order mark")
        << QByteArray("custom_click_down_sound=/home/j\xc3\xbcrgen/klick.wav\nj\xc3\xbc=1\n");
    QTest::newRow("raw UTF-8 beginning with U+FEFF") << QByteArray("a=\xef\xbb\xbfx\n");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("name=\xe9t\xe9\n\xe9=2\n");
    QTest::newRow("bytes with an escape above U+00FF and raw UTF-8")
        << QByteArray("b=@ByteArray(\\x100\xef\xbb\xbf\xc3\xbc)\n");
    QTest::newRow("quoted bytes over lines with raw UTF-8") << QByteArray(
        "a=\"@ByteArray(x\n\xef\xbb\xbfy\xc3\xbc)\"\nb=\"@ByteArray(\\n\nz\xc3\xbc)\"\n");
    QTest::newRow("a backslash takes the first byte of a UTF-8 sequence")
        << QByteArray("k=\\\xd0\xa3\xcf\xa3\nv=\\n\xc3\xbc\n");
    // [general] in any case means the section whose keys have no prefix, while the % form names a
    // section really called general. The editing rows rely on both: "my key" is found under
    // [general], and general/g is written under [%general].
    QTest::newRow("General in any spelling") << QByteArray(
        "[general]\na=1\n[GENERAL]\nb=2\n[%General]\nc=3\n[%general]\nd=4\n[]\ne=5\n");
    QTest::newRow("escaped keys") << QByteArray(
        "a%20b=1\n%U00e9=2\nback\\slash=3\n%4=4\n%zz=5\n%U12=6\n[my%20section]\nk=7\n");
    QTest::newRow("quotes, lists and escapes") << QByteArray(
        "k=\"quoted, with = and ; \"\nl=a, b , \"c\"\nm=\\x41\\102\\n\\z\n"
        "n=@@at\nlist=@@a, b\nt=x ; comment\ns=cont\\\ninued\nu=  spaced  \n"
        "w=\"a\nb\"\nx=tab\\t  \nempty=\n");
    QTest::newRow("@ forms") << QByteArray(
        "b=@ByteArray(\\0\\x1\\xff\xc3\xbc)\nr=@Rect(1 2 3 4)\ni=@Invalid()\n"
        "s=@String(abc)\nbig=@ByteArray(\\x100)\nq=\"@ByteArray(a,b)\"\n");
    QTest::newRow("open quote at the end") << QByteArray("[General]\nnote=\"never closed\nnext=1");
    QTest::newRow("backslash at the end") << QByteArray("a=1\nb=two  \\");
    QTest::newRow("lines without =") << QByteArray("junk\n[s]\nmore junk\nk=1\n[broken\nz=2\n");
    // Besides the repeated keys, [s/u] with v and [s] with u\v spell the same key, s/u/v, through
    // different splits between section and name.
    QTest::newRow("same section twice")
        << QByteArray("a=1\na=2\n[s]\nk=1\n[t]\nx=0\n[s]\nk=2\n[s/u]\nv=1\n[s]\nu\\v=2\n");
}

void tst_IniDocument::readsAsQSettingsReads()
{
    QFETCH(QByteArray, file);
    const Ini::Document document = Ini::Document::Parse(file);
    const std::map<QString, Reading> theirs = readWithQSettings(writeTemporary(file));

    QStringList expectedKeys;
    for (const auto& [key, r] : theirs) {
        // A key that normalises to nothing, such as one made of slashes only, is not expected
        // among the document's keys and is skipped in the loop below as well.
        if (!Ini::NormalizedKey(key).isEmpty()) {
            expectedKeys << asUtf8Where(key);
        }
    }
    QStringList keys = document.Keys();
    // Both lists are sorted because the document has an order of its own, and because turning keys
    // into UTF-8 can upset the order they had in the map.
    keys.sort();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);

    for (const auto& [key, r] : theirs) {
        const QString ours = asUtf8Where(key);
        // Find and Contains are asked with the normalised form, whereas the lists above compare
        // keys as each reader lists them.
        const QString normalized = Ini::NormalizedKey(ours);
        if (normalized.isEmpty()) {
            continue;
        }
        // A key QSettings lists but reads no value of ("fps/") is there,
        // with no value, as "@Invalid()" reads.
        QVERIFY(document.Contains(normalized));
        Ini::Value value;
        QVERIFY(document.Find(normalized, &value));
        // The oracle gives no value to compare for this key. That the document has the key and
        // finds an entry for it has been checked already.
        if (!r.valueKnown) {
            continue;
        }
        const QByteArray context = ours.toUtf8();
        switch (r.type) {
            case Reading::Invalid:
                // Compared as int so that a mismatch prints the two numbers.
                QCOMPARE(int(value.kind), int(Ini::Value::Kind::Other));
                QCOMPARE(value.text, QStringLiteral("@Invalid()"));
                break;
            case Reading::String:
                QVERIFY2(value.kind == Ini::Value::Kind::Text, context);
                // When the file begins with a byte-order mark, the text from QSettings is compared
                // as it is. Otherwise its Latin-1 reading is first turned into UTF-8 where the
                // bytes allow. Keys go through that step in both cases.
                QCOMPARE(value.text,
                         file.startsWith("\xef\xbb\xbf") ? r.text : asUtf8Where(r.text));
                break;
            case Reading::Bytes:
                QVERIFY2(value.kind == Ini::Value::Kind::Bytes, context);
                QCOMPARE(value.bytes, r.bytes);
                break;
            case Reading::List:
                QVERIFY2(value.kind == Ini::Value::Kind::List, context);
                QCOMPARE(value.items, r.items);
                break;
            default:
                // For the remaining types, such as a rectangle, only the kind is compared; the
                // document does not tell them apart further.
                QVERIFY2(value.kind == Ini::Value::Kind::Other, context);
        }
    }
}

void tst_IniDocument::duplicateKeyReadsTheEntryQSettingsReads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("read");

    // Both entries spell a/b. The one in section [a] is read although the one in [General] comes
    // later in the file, so position alone does not decide.
    QTest::newRow("General, then a section") << QByteArray("[a]\nb=2\n[General]\na\\b=1\n") << "a/b"
                                             << "2";
    QTest::newRow("the longer section name") << QByteArray("[a\\b]\nc=2\n[a]\nb\\c=1\n") << "a/b/c"
                                             << "2";
    QTest::newRow("twice in one section") << QByteArray("[s]\nk=1\nk=2\n") << "s/k"
                                          << "2";
    QTest::newRow("in a repeated section") << QByteArray("[s]\nk=2\n[t]\nx=0\n[s]\nk=1\n") << "s/k"
                                           << "1";
    // Only [a!] with b and [General] with a!\b spell a!/b; the entry under [a] is the key a/!/b.
    // That section is there for the order of names: "a" sorts before "a!", but "a!/" sorts before
    // "a/" because '!' is below '/'.
    QTest::newRow("names ordered with their slash")
        << QByteArray("[a!]\nb=1\n[a]\n!\\b=2\n[General]\na!\\b=3\n") << "a!/b"
        << "1";
}

void tst_IniDocument::duplicateKeyReadsTheEntryQSettingsReads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, read);
    // The row's expectation is checked against QSettings first, so a wrong row fails here and not
    // as a fault of the document.
    QCOMPARE(textRead(readWithQSettings(writeTemporary(file)), key), read);

    Ini::Document document = Ini::Document::Parse(file);
    Ini::Value value;
    QVERIFY(document.Find(key, &value));
    QCOMPARE(value.text, read);

    // The entry read is the one a write changes; the others stay.
    document.Set(key, "changed");
    const QByteArray text = document.Serialize();
    QCOMPARE(text.count("changed"), 1);
    // Only the value may change length. In the first row 24 bytes with a value of one character
    // become 24 - 1 + 7 = 30, so not one byte elsewhere was added or lost.
    QCOMPARE(text.size(), file.size() - read.size() + 7);
    QCOMPARE(textRead(readWithQSettings(writeTemporary(text)), key), QStringLiteral("changed"));
}

void tst_IniDocument::editChangesOnlyItsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    // "key=value" sets, "-key" removes; keys as QSettingsManager gives them.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("lossy");

    // Mixes CRLF line ends, two kinds of indentation, a note after a value and a line that is no
    // entry. The rows build their expected text from it by one replacement, so whatever else the
    // editor touched would show.
    const QByteArray handEdited =
        "; Lumora settings, edited by hand\r\n"
        "[general]\r\n"
        "  my key = old value ; keep this note\r\n"
        "\r\n"
        "[Video Settings]\r\n"
        "\tframe rate=30\r\n"
        "\tcodec = H264\r\n"
        "strange line\r\n";
    QTest::newRow("existing value, hand-edited file")
        << handEdited << QStringList{"Video Settings/codec=MJPEG"}
        << QByteArray(handEdited).replace("codec = H264", "codec = MJPEG") << false;
    QTest::newRow("value with spacing and a comment")
        << handEdited << QStringList{"my key=new"}
        << QByteArray(handEdited).replace("= old value ;", "= new ;") << false;
    QTest::newRow("new key: CRLF, the section's indentation, before the next section")
        << handEdited << QStringList{"Video Settings/size=big"}
        << QByteArray(handEdited).replace("codec = H264\r\n", "codec = H264\r\n\tsize=big\r\n")
        << false;
    QTest::newRow("new section at the end, CRLF")
        << handEdited << QStringList{"webcam/on=true"} << handEdited + "\r\n[webcam]\r\non=true\r\n"
        << false;
    QTest::newRow("removed key") << handEdited << QStringList{"-Video Settings/frame rate"}
                                 << QByteArray(handEdited).replace("\tframe rate=30\r\n", "")
                                 << false;
    // The backslash at the line's end carries the value on to the next line. Leaving "  y" behind
    // would turn it into a line of its own.
    QTest::newRow("removed key with its continuation lines")
        << QByteArray("a=1\nlong=x\\\n  y\nb=2\n") << QStringList{"-long"}
        << QByteArray("a=1\nb=2\n") << false;
    QTest::newRow("removed duplicates")
        << QByteArray("a=1\n[s]\nk=1\n; note\nk=2\n") << QStringList{"-s/k"}
        << QByteArray("a=1\n[s]\n; note\n") << false;
    QTest::newRow("key ending in a slash stays, new key after it")
        << QByteArray("fps/=30\n") << QStringList{"x=1"} << QByteArray("fps/=30\nx=1\n") << false;
    QTest::newRow("removed key takes the spellings QSettings lists for it")
        << QByteArray("fps/=30\nfps%2F=31\nx=1\n") << QStringList{"-fps"} << QByteArray("x=1\n")
        << false;
    QTest::newRow("new key under a header without ]")
        << QByteArray("[s\nk=1\n[t]\n") << QStringList{"s/n=2"} << QByteArray("[s\nk=1\nn=2\n[t]\n")
        << false;
    QTest::newRow("new keys in the order set")
        << QByteArray("[s]\nk=1\n\n[t]\n") << QStringList{"s/z=1", "s/a=2", "t/b=3"}
        << QByteArray("[s]\nk=1\nz=1\na=2\n\n[t]\nb=3\n") << false;
    QTest::newRow("no line ending at the end")
        << QByteArray("a=1") << QStringList{"b=2"} << QByteArray("a=1\nb=2\n") << false;
    QTest::newRow("empty file") << QByteArray() << QStringList{"a=1", "s/b=2"}
                                << QByteArray("[General]\na=1\n\n[s]\nb=2\n") << false;
    QTest::newRow("only a comment") << QByteArray("; hello\n") << QStringList{"a=1"}
                                    << QByteArray("; hello\n\n[General]\na=1\n") << false;
    // A key is split at its first slash: a/b/c goes to section [a] under the name b\c. Characters
    // that cannot stand in a name are escaped, a space as %20 and ';' as %3B.
    QTest::newRow("keys QSettings escapes")
        << QByteArray("[General]\nx=1\n")
        << QStringList{QString::fromUtf8("my key/\xc3\xa9;=x"), "general/g=1", "a/b/c=2"}
        << QByteArray("[General]\nx=1\n\n[my%20key]\n%E9%3B=x\n\n[%general]\ng=1\n\n[a]\nb\\c=2\n")
        << false;
    // The mark belongs to the first key's name, so the key to remove is named with it. The mark
    // and a line break stay; without the break, the mark would become part of m.
    QTest::newRow("byte-order mark: the next line is not glued to it")
        << QByteArray("\xef\xbb\xbfk=1\nm=2\n") << QStringList{QString::fromUtf8("-\xef\xbb\xbfk")}
        << QByteArray("\xef\xbb\xbf\nm=2\n") << false;
    QTest::newRow("open quote at the end: the new key before that line")
        << QByteArray("note=\"never closed") << QStringList{"x=1"}
        << QByteArray("x=1\nnote=\"never closed") << false;
    // Nothing can go in front of the key that holds the mark, and whatever follows the open quote
    // would be swallowed. The quote is closed instead, which changes a line that was not edited
    // and therefore counts as loss.
    QTest::newRow("open quote at the end of the key the byte-order mark is glued to: closed")
        << QByteArray("\xef\xbb\xbfnote=\"never closed") << QStringList{"x=1"}
        << QByteArray("\xef\xbb\xbfnote=\"never closed\"\nx=1\n") << true;
    // A header after this line would fall inside the open quote, and one before it would move note
    // into s. The key is therefore written into General as s\x, ahead of the quote.
    QTest::newRow("open quote at the end, new section after General's only line: into General")
        << QByteArray("note=\"never closed") << QStringList{"s/x=1"}
        << QByteArray("s\\x=1\nnote=\"never closed") << false;
    QTest::newRow("a header without entries takes the new key right after it")
        << QByteArray("a=1\n[General]\n\xef\xbb\xbf\n") << QStringList{"x=1"}
        << QByteArray("a=1\n[General]\nx=1\n\xef\xbb\xbf\n") << false;
    QTest::newRow("open quote to the end: the new key before that line")
        << QByteArray("[General]\nx=\"open\nb=2\n\n[s]\nk=1\n") << QStringList{"n=1"}
        << QByteArray("[General]\nn=1\nx=\"open\nb=2\n\n[s]\nk=1\n") << false;
    QTest::newRow("open quote to the end: a new section before its section")
        << QByteArray("a=1\n[s]\nk=\"open\n") << QStringList{"t/n=1"}
        << QByteArray("a=1\n\n[t]\nn=1\n\n[s]\nk=\"open\n") << false;
    QTest::newRow("line break escaped at the end")
        << QByteArray("a=trailing\\\n") << QStringList{"s/n=1"}
        << QByteArray("s\\n=1\na=trailing\\\n") << false;
    // QSettings reads the raw bytes of the second line as Latin-1, so for it only the first line
    // is this key. Changing the second would leave QSettings reading 1.
    QTest::newRow("duplicate by UTF-8 reading: the spelling QSettings reads is changed")
        << QByteArray("[s]\nj%FCrgen=1\nj\xc3\xbcrgen=2\n")
        << QStringList{QString::fromUtf8("s/j\xc3\xbcrgen=3")}
        << QByteArray("[s]\nj%FCrgen=3\nj\xc3\xbcrgen=2\n") << false;
    QTest::newRow("a section General already holds keys of, without its header")
        << QByteArray("[General]\na\\x=1\n[b]\ny=2\n") << QStringList{"a/z=3"}
        << QByteArray("[General]\na\\x=1\na\\z=3\n[b]\ny=2\n") << false;
    QTest::newRow("open quote to the end in General: a new key of another section into General")
        << QByteArray("a=1\nnote=\"open\n[s]\n") << QStringList{"t/x=1"}
        << QByteArray("a=1\nt\\x=1\nnote=\"open\n[s]\n") << false;
    // The quoted value covers two lines, so setting a new value drops the text b=2 with it. That
    // text is gone from the file, hence the loss.
    QTest::newRow("open quote swallowing lines, set")
        << QByteArray("a=\"x\nb=2\"\nc=3\n") << QStringList{"a=1"} << QByteArray("a=1\nc=3\n")
        << true;
    QTest::newRow("backslash at the very end: the new key before that line")
        << QByteArray("[s]\nb=two  \\") << QStringList{"s/x=1"} << QByteArray("[s]\nx=1\nb=two  \\")
        << false;
    QTest::newRow("backslash at the very end of the line the byte-order mark is glued to")
        << QByteArray("\xef\xbb\xbf\b=two  \\") << QStringList{"s/x=1"}
        << QByteArray("\xef\xbb\xbf\b=two  \\z\ns\\x=1\n") << true;
}

void tst_IniDocument::editChangesOnlyItsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, expected);
    QFETCH(bool, lossy);
    const Ini::Document before = Ini::Document::Parse(file);
    Ini::Document document = before;
    QMap<QString, QString> intended;
    for (const QString& edit : edits) {
        if (edit.startsWith(QLatin1Char('-'))) {
            QVERIFY(document.Remove(edit.mid(1)));
            // A null string marks a removed key; the checks below tell it from a value that was
            // set.
            intended.insert(edit.mid(1), QString());
        } else {
            // The last equals sign splits the edit, so a key in a row may contain one but a value
            // may not.
            const int equals = edit.lastIndexOf(QLatin1Char('='));
            // Set takes the value as it is to stand in the file, so plain text has to go through
            // EncodeText first.
            document.Set(edit.left(equals), Ini::EncodeText(edit.mid(equals + 1)));
            intended.insert(edit.left(equals), edit.mid(equals + 1));
        }
    }

    const Ini::Document::Checked checked = document.CheckedText(before);
    QCOMPARE(checked.problem, QString());
    QCOMPARE(checked.text, expected);
    QCOMPARE(document.Serialize(), expected);
    QCOMPARE(!checked.lossReasons.isEmpty(), lossy);

    // Both readers read the new text as intended; nothing else changed.
    const Ini::Document reread = Ini::Document::Parse(checked.text);
    const std::map<QString, Reading> theirs = readWithQSettings(writeTemporary(checked.text));
    for (auto it = intended.constBegin(); it != intended.constEnd(); ++it) {
        Ini::Value value;
        // Find must fail for a removed key and succeed for a set one. One comparison covers both.
        QCOMPARE(reread.Find(it.key(), &value), !it.value().isNull());
        if (!it.value().isNull()) {
            QCOMPARE(value.text, it.value());
            QCOMPARE(textRead(theirs, it.key()), it.value());
        }
    }
    QStringList changed = before.ChangedKeys(reread);
    changed.sort();
    // Each key changed, as listed: a removed key under the spellings that
    // normalise to it.
    QStringList keys;
    for (const QString& key : intended.keys()) {
        const int count = keys.size();
        for (const QString& listed : before.Keys()) {
            if (Ini::NormalizedKey(listed) == key) {
                keys << listed;
            }
        }
        // Not one listed spelling matched, so the file did not have this key before and it is
        // expected as the edit names it.
        if (keys.size() == count) {
            keys << key;
        }
    }
    keys.sort();
    // Where text was lost, entries other than the edited ones may read differently, so the exact
    // list is required only without loss.
    if (!lossy) {
        QCOMPARE(changed, keys);
    }
    // The edited document in memory and the one parsed from its text must agree on each key, or
    // the running program and the next start would see different settings.
    QCOMPARE(document.ChangedKeys(reread), QStringList());

    // A second save of the same document changes nothing more.
    const Ini::Document::Checked again = document.CheckedText(document);
    QCOMPARE(again.text, expected);
    QVERIFY(again.lossReasons.isEmpty());
}

void tst_IniDocument::checkedTextFindsALineThatWouldNotReadBack()
{
    const Ini::Document before = Ini::Document::Parse("[s]\nk=1\n");
    Ini::Document document = before;
    // Not from EncodeText: an open quote would swallow the next line.
    document.Set(QStringLiteral("s/k"), "\"open");
    QVERIFY(!document.CheckedText(before).problem.isEmpty());

    Ini::Document added = before;
    // A backslash at the end of the value would take the line break after it, so this text must be
    // reported as well.
    added.Set(QStringLiteral("s/n"), "a\\");
    QVERIFY(!added.CheckedText(before).problem.isEmpty());

    Ini::Document fine = before;
    // The same two troublesome characters, quote and backslash, pass once EncodeText has prepared
    // them.
    fine.Set(QStringLiteral("s/n"), Ini::EncodeText(QStringLiteral("\"open\\")));
    QCOMPARE(fine.CheckedText(before).problem, QString());
}

QTEST_GUILESS_MAIN(tst_IniDocument)
#include "tst_IniDocument.moc"
