#include "stores/SettingsWrapper.h"

#include "RecordingSettingsManager.h"
#include "StreamBytes.h"

#include "platform/QSettingsManager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using LumoraTest::RecordingSettingsManager;
using Tavrel::App::ByteArrayConverter;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsWrapper;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes toBytes(const QByteArray& data)
{
    return ByteArrayConverter<QByteArray>()(data);
}

using StreamBytes::U32;

// One row of the contract table: a wrapper of some kind, driven through
// type-erased operations so that every kind runs the same checks.
struct WrapperCase
{
    std::function<bool()> getIsDefault;   // get() equals the declared default
    std::function<bool()> setDefault;     // set(default)
    std::function<bool()> setOther;       // set(a value different from the default)
    std::function<bool()> getIsOther;     // get() equals that other value
    std::function<void()> forceSetOther;  // forceSet(the other value)
    QString writeOp;                      // the manager operation that stores the kind
};

template <class T>
WrapperCase makeCase(const std::shared_ptr<RecordingSettingsManager>& manager, const T& def,
                     const T& other, const char* writeOp)
{
    auto wrapper = std::make_shared<SettingsWrapper<T>>(manager, "key", def);
    WrapperCase c;
    c.getIsDefault = [wrapper, def] { return wrapper->get() == def; };
    c.setDefault = [wrapper, def] { return wrapper->set(def); };
    c.setOther = [wrapper, other] { return wrapper->set(other); };
    c.getIsOther = [wrapper, other] { return wrapper->get() == other; };
    c.forceSetOther = [wrapper, other] { wrapper->forceSet(other); };
    c.writeOp = QLatin1String(writeOp);
    return c;
}

}  // namespace

Q_DECLARE_METATYPE(std::shared_ptr<RecordingSettingsManager>)
Q_DECLARE_METATYPE(std::function<bool(const QString&)>)

class tst_SettingsWrapper : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;
    QMap<QString, WrapperCase> cases;

private slots:
    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        cases.clear();
        cases["bool"] = makeCase<bool>(manager, true, false, "SetBool");
        cases["int"] = makeCase<int>(manager, 60, -5, "SetInt");
        cases["std::string"] =
            makeCase<std::string>(manager, "", std::string("a\0b", 3), "SetString");
        cases["double"] = makeCase<double>(manager, 30.0, 0.1, "SetDouble");
        cases["bytes"] = makeCase<Bytes>(manager, Bytes{}, Bytes{0, 255}, "SetBytes");
        cases["QString null"] =
            makeCase<QString>(manager, QString(), QStringLiteral("click.wav"), "SetBytes");
        cases["QColor"] = makeCase<QColor>(manager, QColor(154, 189, 222, 200),
                                           QColor(154, 189, 222, 201), "SetBytes");
        cases["QRect"] = makeCase<QRect>(manager, QRect(), QRect(0, 0, 640, 480), "SetBytes");
        cases["QSize"] = makeCase<QSize>(manager, QSize(160, 160), QSize(-1, -1), "SetBytes");
        cases["QList<QRect>"] =
            makeCase<QList<QRect>>(manager, QList<QRect>(),
                                   QList<QRect>{QRect(1, 2, 3, 4), QRect(0, 0, 0, 0)}, "SetBytes");
        cases["QStringList"] = makeCase<QStringList>(
            manager, QStringList(), QStringList{QStringLiteral("b"), QString()}, "SetBytes");
    }

    void contract_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"bool", "int", "std::string", "double", "bytes", "QString null",
                                 "QColor", "QRect", "QSize", "QList<QRect>", "QStringList"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind);
        }
    }

    void contract()
    {
        QFETCH(QString, kind);
        const WrapperCase& c = cases[kind];

        // Nothing stored: the default comes back and setting it writes nothing.
        QVERIFY(c.getIsDefault());
        QVERIFY(!c.setDefault());
        QVERIFY(manager->writtenKeys().isEmpty());
        QVERIFY(!manager->Contains("key"));

        // A different value is written once, through the kind's own operation.
        manager->clear();
        QVERIFY(c.setOther());
        QVERIFY(c.getIsOther());
        QVERIFY(manager->calls().contains(c.writeOp + " key"));
        QCOMPARE(manager->writtenKeys(), QStringList{"key"});

        // The same value again writes nothing...
        manager->clear();
        QVERIFY(!c.setOther());
        QVERIFY(manager->writtenKeys().isEmpty());

        // ...but forceSet always writes.
        c.forceSetOther();
        QCOMPARE(manager->writtenKeys(), QStringList{"key"});
    }

    void set_nanAlwaysWrites()
    {
        SettingsWrapper<double> wrapper(manager, "rate", 30.0);
        const double nan = std::numeric_limits<double>::quiet_NaN();

        QVERIFY(wrapper.set(nan));
        QVERIFY(std::isnan(wrapper.get()));
        QVERIFY(wrapper.set(nan));
        QCOMPARE(manager->writtenKeys(), (QStringList{"rate", "rate"}));
    }

    // Setters compare stored bytes first; bytes of another form that read as
    // the same value are still the same value: nothing is written.
    void set_otherFormOfTheSameValueWritesNothing()
    {
        const Bytes text = toBytes(U32(4) + QByteArray::fromHex("00610062") + "\x7f");
        manager->SetBytes("text", text);
        const Bytes rect = toBytes(U32(1) + U32(2) + U32(3) + U32(4) + "tail");
        manager->SetBytes("rect", rect);
        manager->clear();

        SettingsWrapper<QString> textWrapper(manager, "text", QString());
        SettingsWrapper<QRect> rectWrapper(manager, "rect", QRect());
        QVERIFY(!textWrapper.set(QStringLiteral("ab")));
        QVERIFY(!rectWrapper.set(QRect(QPoint(1, 2), QPoint(3, 4))));
        QVERIFY(manager->writtenKeys().isEmpty());

        QVERIFY(textWrapper.set(QStringLiteral("abc")));
        QCOMPARE(manager->writtenKeys(), QStringList{"text"});
    }

    void get_serializedDefaultGoesThroughTheManagerEncoded()
    {
        // The manager sees the default in its stored form, so a manager that
        // answers with the default hands back exactly those bytes.
        struct DefaultCapture : RecordingSettingsManager
        {
            Bytes GetBytes(const std::string& key, const Bytes& defaultValue) const override
            {
                seenDefault = defaultValue;
                return RecordingSettingsManager::GetBytes(key, defaultValue);
            }
            mutable Bytes seenDefault;
        };
        auto capture = std::make_shared<DefaultCapture>();
        const QColor highlight(154, 189, 222, 200);
        SettingsWrapper<QColor> wrapper(capture, "color", highlight);

        QCOMPARE(wrapper.get(), highlight);
        QCOMPARE(capture->calls(), QStringList{"GetBytes color"});
        QCOMPARE(capture->seenDefault,
                 // color model 1 (Rgb), then alpha, red, green, blue as 16-bit, then the pad
                 toBytes(QByteArray::fromHex("01c8c89a9abdbddede0000")));
    }

    // Two managers of one file, as two processes have them: a setter compares
    // with what the file holds now, not with what this process last saw.
    void set_comparesWithWhatAnotherProcessStoredMeanwhile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        auto mine = std::make_shared<Tavrel::App::QSettingsManager>(path);
        Tavrel::App::QSettingsManager other(path);
        Tavrel::App::SettingsWrapper<int> mode(mine, "capture/mode", 0);
        QVERIFY(mode.set(1));

        other.SetInt("capture/mode", 2);

        QVERIFY(mode.set(1));
        QCOMPARE(Tavrel::App::QSettingsManager(path).GetInt("capture/mode", 0), 1);
    }

    void byteVectorWrapper_takesTheManagerLater()
    {
        SettingsWrapper<Bytes> wrapper("raw", Bytes{1, 2});
        wrapper.setSettingsManager(manager);

        QCOMPARE(wrapper.get(), (Bytes{1, 2}));
        wrapper.forceSet(Bytes{3});
        QCOMPARE(manager->GetBytes("raw", {}), Bytes{3});
    }

    void rectList_layout()
    {
        const ByteArrayConverter<QList<QRect>> converter;

        QCOMPARE(converter(QList<QRect>()), toBytes(U32(0)));

        QByteArray expected = U32(2);
        expected += U32(16) + U32(1) + U32(2) + U32(3) + U32(5);  // QRect(1, 2, 3, 4)
        expected += U32(16) + U32(0) + U32(0) + U32(0xffffffff) + U32(0xffffffff);  // null
        const Bytes bytes = converter(QList<QRect>{QRect(1, 2, 3, 4), QRect()});
        QCOMPARE(bytes.size(), std::size_t(44));
        QCOMPARE(bytes, toBytes(expected));
        QCOMPARE(converter(bytes), (QList<QRect>{QRect(1, 2, 3, 4), QRect()}));
    }

    void rectList_damagedCounts_data()
    {
        const QByteArray oneRect = U32(16) + U32(1) + U32(2) + U32(3) + U32(5);
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expectedSize");

        // empty
        QTest::newRow("no bytes") << QByteArray() << 0;
        QTest::newRow("count 0") << U32(0) << 0;
        QTest::newRow("count -1") << U32(0xffffffff) << 0;
        // count larger than the data
        QTest::newRow("count 3, one rect") << U32(3) + oneRect << 1;
        QTest::newRow("count 0x7fffffff, one rect") << U32(0x7fffffff) + oneRect << 1;
        QTest::newRow("count 0x7fffffff, nothing") << U32(0x7fffffff) << 0;
        // an element whose length runs past the end
        QTest::newRow("element length past end") << U32(2) + oneRect + U32(0x7ffffff0) << 1;
    }

    void rectList_damagedCounts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expectedSize);

        const QList<QRect> rects = ByteArrayConverter<QList<QRect>>()(toBytes(stored));

        QCOMPARE(rects.size(), expectedSize);
        if (expectedSize > 0) {
            QCOMPARE(rects.first(), QRect(1, 2, 3, 4));
        }
    }

    // The bytes a value is written as in the settings file, the same from a
    // build on either Qt major; a new manager reads the value back.
    void writtenFileBytes_data()
    {
        using Write = std::function<bool(const QString&)>;
        QTest::addColumn<Write>("write");
        QTest::addColumn<QByteArray>("line");  // after "[capture]\n"

        const auto row = [](const char* name, const char* line, auto value) {
            using T = decltype(value);
            const Write write = [value](const QString& path) {
                SettingsWrapper<T>(std::make_shared<QSettingsManager>(path), "capture/value", T())
                    .forceSet(value);
                return SettingsWrapper<T>(std::make_shared<QSettingsManager>(path), "capture/value",
                                          T())
                           .get() == value;
            };
            QTest::newRow(name) << write << QByteArray(line);
        };
        row("bool", "value=true", true);
        row("int", "value=-25", -25);
        row("double 0.1", "value=0.1", 0.1);
        row("double 1/3", "value=0.3333333333333333", 1.0 / 3.0);
        row("double -0", "value=-0", -0.0);
        row("double inf", "value=inf", std::numeric_limits<double>::infinity());
        row("text, non-ASCII", "value=Gr\\xfc\\xdf\\x65 \\xd83c\\xdfa5",
            std::string("Gr\xc3\xbc\xc3\x9f"
                        "e \xf0\x9f\x8e\xa5"));
        row("text with NUL", "value=a\\0\\x62", std::string("a\0b", 3));
        row("text with @", "value=@@at", std::string("@at"));
        row("text with a tag", "value=@String(int:5)", std::string("int:5"));
        row("text, INI specials", "value=\"a,b;c=d \\\"q\\\" \\\\ #x\"",
            std::string("a,b;c=d \"q\" \\ #x"));
        row("text, not UTF-8", "value=@ByteArray(caf\\xe9)", std::string("caf\xe9"));
        row("bytes", "value=@ByteArray(\\0\\xff@\\nx)", Bytes{0, 0xff, '@', '\n', 'x'});
        row("QString, non-ASCII",
            "value=\"@ByteArray(\\0\\0\\0,\\0/\\0h\\0o\\0m\\0\\x65\\0/"
            "\\0j\\0\\xfc\\0r\\0g\\0\\x65\\0n\\0/\\0k\\0l\\0i\\0\\x63\\0k\\0.\\0w\\0\\x61\\0v)\"",
            QString::fromUtf8("/home/j\xc3\xbcrgen/klick.wav"));
        row("QString null", "value=@ByteArray(\\xff\\xff\\xff\\xff)", QString());
        row("list",
            "value=@ByteArray(\\0\\0\\0\\x3\\0\\0\\0\\n\\0m\\0i\\0\\x63\\0-"
            "\\0\\x31\\0\\0\\0\\x2\\0\\xe9\\xff\\xff\\xff\\xff)",
            QStringList{QStringLiteral("mic-1"), QString::fromUtf8("\xc3\xa9"), QString()});
        row("rect", "value=@ByteArray(\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\x2\\x80\\0\\0\\x1\\xe1)",
            QRect(1, 2, 640, 480));
        row("size", "value=@ByteArray(\\0\\0\\x2\\x80\\0\\0\\x1h)", QSize(640, 360));
        row("colour", "value=@ByteArray(\\x1\\xc8\\xc8\\xff\\xff\\0\\0\\x80\\x80\\0\\0)",
            QColor(255, 0, 128, 200));
        row("invalid colour", "value=@ByteArray(\\0\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)", QColor());
        row("rect list",
            "value=@ByteArray("
            "\\0\\0\\0\\x2\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\a\\x7f\\0\\0\\x4\\x37\\0\\0"
            "\\0\\x10\\0\\0\\a\\x80\\0\\0\\0\\0\\0\\0\\f\\x7f\\0\\0\\x3\\xff)",
            QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    }

    void writtenFileBytes()
    {
        using Write = std::function<bool(const QString&)>;
        QFETCH(Write, write);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(write(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, QByteArray("[capture]\n") + line + '\n');
    }

    void stringList_roundTripAndDamagedCount()
    {
        const ByteArrayConverter<QStringList> converter;
        const QStringList list{QStringLiteral("a"), QString(), QStringLiteral("ü")};
        QCOMPARE(converter(converter(list)), list);

        // Qt's own reader would reserve 0x7fffffff entries and abort.
        const QByteArray hostile = U32(0x7fffffff) + U32(2) + QByteArray("\0a", 2);
        QCOMPARE(converter(toBytes(hostile)), QStringList{QStringLiteral("a")});
    }
};

QTEST_APPLESS_MAIN(tst_SettingsWrapper)
#include "tst_SettingsWrapper.moc"
