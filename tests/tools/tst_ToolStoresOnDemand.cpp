// A one-key command builds only the store that owns the key: it writes that
// one key and nothing the other stores or the preset manager would write on
// their own as they are built (both preset lists, a click-sound list without
// the sounds whose files cannot be seen now).

#include "ToolProcess.h"

#include "platform/QSettingsManager.h"

#include <QDataStream>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

namespace {

// Opens the file through a settings manager of its own, so the keys come from what the tool left
// stored. Sorting makes the result independent of the order Keys() gives, so an expected list of
// several keys must be written in ascending order.
QStringList storedKeys(const QString& file)
{
    QStringList keys;
    for (const std::string& key : Tavrel::App::QSettingsManager(file).Keys()) {
        keys << QString::fromStdString(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

class tst_ToolStoresOnDemand : public QObject
{
    Q_OBJECT

private slots:
    // Each value must be spelled the way `get` prints it, because the test compares that output
    // with the value plus a newline: "false" has to come back as "false\n".
    void setOnANewFileWritesOnlyItsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("video") << QStringLiteral("frame_rate") << QStringLiteral("25");
        QTest::newRow("cursor") << QStringLiteral("show_cursor") << QStringLiteral("false");
        QTest::newRow("audio") << QStringLiteral("system_audio_enabled") << QStringLiteral("false");
        QTest::newRow("general") << QStringLiteral("capture/stream_write_mode")
                                 << QStringLiteral("1");
        QTest::newRow("web camera")
            << QStringLiteral("web_camera_enabled") << QStringLiteral("true");
    }

    // Comparing the whole key list, not just looking for the key, makes one extra stored key fail
    // the row. The `get` afterwards shows that the value can be read back.
    void setOnANewFileWritesOnlyItsKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        ToolFixture f;
        f.RunOk({QStringLiteral("set"), key, value});
        QCOMPARE(storedKeys(f.File()), QStringList{key});
        QCOMPARE(f.RunOk({QStringLiteral("get"), key}).out, value + QLatin1Char('\n'));
    }

    void getOnANewFileWritesNothing()
    {
        ToolFixture f;
        f.RunOk({QStringLiteral("get"), QStringLiteral("frame_rate")});
        f.RunOk({QStringLiteral("get"), QStringLiteral("custom_click_down_sound_list")});
        // Asks for the file itself, since a file created without keys would also be a write.
        QVERIFY(!QFileInfo::exists(f.File()));
    }

    // Stores a list with one sound that exists and one that does not, then runs other commands on
    // the same file and compares the stored list after each.
    void clickSoundsOfMediaNotMountedStayThroughOtherStoresCommands()
    {
        ToolFixture f;
        const QString present = f.Path(QStringLiteral("click.wav"));
        // Opening for writing creates an empty file; the temporary QFile closes it at the end of
        // the statement.
        QVERIFY(QFile(present).open(QIODevice::WriteOnly));
        const QString list =
            QStringLiteral("[\"%1\",\"/media/not-mounted/click.wav\"]").arg(present);
        f.RunOk({QStringLiteral("set"), QStringLiteral("custom_click_down_sound_list"), list});
        const std::string key = "custom_click_down_sound_list";
        // The list as stored, in its stream form.
        const auto storedList = [&] {
            // Read anew on each call, so the lambda sees the result of the latest command.
            const std::vector<unsigned char> bytes =
                Tavrel::App::QSettingsManager(f.File()).GetBytes(key, {});
            QDataStream stream(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
            // The stream version is pinned so that decoding does not depend on the Qt version the
            // test is built with; it must be set before the read.
            stream.setVersion(QDataStream::Qt_5_6);
            QStringList sounds;
            stream >> sounds;
            return sounds;
        };
        const QStringList before = storedList();
        // Checks the starting point: had `set` already dropped the missing sound, the later
        // comparisons with `before` would prove nothing.
        QCOMPARE(before, (QStringList{present, QStringLiteral("/media/not-mounted/click.wav")}));

        // The order matters: frame_rate goes 25, reset, 24, and show_cursor is set, then reset, so
        // only frame_rate and the sound list remain at the end.
        for (const QStringList& command :
             {QStringList{QStringLiteral("set"), QStringLiteral("frame_rate"),
                          QStringLiteral("25")},
              QStringList{QStringLiteral("get"), QStringLiteral("video_codec_id")},
              QStringList{QStringLiteral("reset"), QStringLiteral("frame_rate")},
              // The cursor store itself is built: its list stays as stored.
              QStringList{QStringLiteral("set"), QStringLiteral("show_cursor"),
                          QStringLiteral("false")},
              QStringList{QStringLiteral("reset"), QStringLiteral("show_cursor")},
              QStringList{QStringLiteral("set"), QStringLiteral("frame_rate"),
                          QStringLiteral("24")}}) {
            f.RunOk(command);
            QCOMPARE(storedList(), before);
        }
        // The resets removed their keys.
        QCOMPARE(storedKeys(f.File()), (QStringList{QStringLiteral("custom_click_down_sound_list"),
                                                    QStringLiteral("frame_rate")}));

        // A repair writes only what it repairs.
        Tavrel::App::QSettingsManager(f.File()).SetString("frame_rate", "fast");
        // The text "fast" was stored directly, not through the tool's `set`, and replaced the 24
        // left by the loop.
        const QStringList fix{QStringLiteral("check"), QStringLiteral("--fix")};
        const ToolResult fixed = f.Run(fix);
        QVERIFY2(fixed.status == 0 && fixed.out.contains(QStringLiteral("Fixed: frame_rate")),
                 Describe(fix, fixed));
        QCOMPARE(storedList(), before);
        // frame_rate is still expected here: the repair must leave the key stored, not remove it.
        QCOMPARE(storedKeys(f.File()), (QStringList{QStringLiteral("custom_click_down_sound_list"),
                                                    QStringLiteral("frame_rate")}));
    }
};

QTEST_GUILESS_MAIN(tst_ToolStoresOnDemand)
#include "tst_ToolStoresOnDemand.moc"
