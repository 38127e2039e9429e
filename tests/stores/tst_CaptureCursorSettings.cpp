/*
 * Tests how the cursor store resets its effects, reads damaged colours, refuses non-finite ones
 * and drops vanished sound files while it is being built. A recording settings manager shows which
 * keys were written and in what order, and a SignalRecorder on the store shows what was announced.
 * The tests first bring the store into some state, then call clear() on the manager so that the
 * setup's writes are forgotten while the values stay, and only then take the step they check.
 */
#include "platform/Application.h"
#include "stores/CaptureCursorSettings.h"

#include "RecordingSettingsManager.h"
#include "SignalRecorder.h"

#include <QtTest>

#include <limits>
#include <stdexcept>

using LumoraTest::RecordingSettingsManager;
using LumoraTest::SignalRecorder;
using Tavrel::Lumora::CaptureCursorSettings;

class tst_CaptureCursorSettings : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;

    // QColor's equality compares the color model as well as the components, so expected colours
    // are built as plain RGB with 8-bit values.
    static QColor rgba(int red, int green, int blue, int alpha)
    {
        QColor color;
        color.setRgb(red, green, blue, alpha);
        return color;
    }

    // Creates an empty file, which is enough because the store is tested on whether a sound file
    // exists, not on its content. An existing file would be truncated. The file is closed when the
    // local QFile goes out of scope.
    static bool touch(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }

private slots:
    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
    }

    void cleanup()
    {
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
    }

    void reset_overEmptyManager_writesAndEmitsNothing()
    {
        CaptureCursorSettings store;
        SignalRecorder recorder(&store);
        // Comes after construction so that anything the constructor wrote is not blamed on the
        // reset.
        manager->clear();

        store.ResetCursorEffectsSettingsToDefaults();

        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(recorder.fired(), QStringList());
    }

    void reset_announcesOnlyWhatItChanged_andKeepsTheVolume()
    {
        CaptureCursorSettings store;
        store.SetCursorEnabled(false);
        store.SetVolumeClick(30);
        // Attached after the two setters, so their own signals are not recorded and the list below
        // holds the reset's signals alone.
        SignalRecorder recorder(&store);

        store.ResetCursorEffectsSettingsToDefaults();

        QCOMPARE(recorder.fired(), QStringList{"CursorEnabledChanged(bool)"});
        QCOMPARE(recorder.emissions("CursorEnabledChanged(bool)").first(), QVariantList{true});
        QVERIFY(store.IsCursorEnabled());
        // The volume belongs to the click sounds but is not among the settings the reset touches,
        // so 30 survives.
        QCOMPARE(store.GetVolumeClick(), 30);
    }

    void reset_afterEveryEffectChanged_restoresThemInOrderWithTheirDefaults()
    {
        CaptureCursorSettings store;
        // Each value set here differs from its default, for example size 12 against 60. A setting
        // left at its default would be skipped by the reset and be missing from the expected keys.
        store.SetCursorEnabled(false);
        store.SetCursorHighlightEnabled(true);
        store.SetCursorHighlightSize(12);
        store.SetCursorHighlightColor(Qt::green);
        store.SetClicksHighlightEnabled(true);
        store.SetLeftClicksHighlightColor(Qt::yellow);
        store.SetRightClicksHighlightColor(Qt::cyan);
        store.SetUseClickSounds(true);
        store.SetCustomClickDownSound(QStringLiteral("click.wav"));
        store.SetCustomClickDownSoundList({QStringLiteral("click.wav")});
        manager->clear();
        SignalRecorder recorder(&store);

        store.ResetCursorEffectsSettingsToDefaults();

        // The order in which the reset writes its keys is part of the check: both lists are
        // compared element by element. For the signals just their number and arguments are
        // checked.
        const QStringList order{"show_cursor",
                                "highlight_cursor",
                                "highlight_cursor_size",
                                "highlight_cursor_color",
                                "highlight_clicks",
                                "highlight_clicks_color_left",
                                "highlight_clicks_color_right",
                                "use_click_sounds",
                                "custom_click_down_sound",
                                "custom_click_down_sound_list"};
        QCOMPARE(manager->writtenKeys(), order);
        QCOMPARE(recorder.fired().size(), 10);
        // Gives the signal's first argument if it fired exactly once, otherwise an invalid
        // QVariant. A signal that is missing or fired twice therefore fails the comparisons with a
        // valid expected value.
        const auto argument = [&](const char* signature) {
            const QList<QVariantList> emitted = recorder.emissions(signature);
            return emitted.size() == 1 ? emitted.first().value(0) : QVariant();
        };
        QCOMPARE(argument("CursorEnabledChanged(bool)"), QVariant(true));
        QCOMPARE(argument("CursorHighlightEnabledChanged(bool)"), QVariant(false));
        QCOMPARE(argument("CursorHighlightSizeChanged(int)"), QVariant(60));
        QCOMPARE(argument("CursorHighlightColorChanged(QColor)"),
                 QVariant(rgba(154, 189, 222, 200)));
        QCOMPARE(argument("ClicksHighlightEnabledChanged(bool)"), QVariant(false));
        QCOMPARE(argument("LeftClicksHighlightColorChanged(QColor)"),
                 QVariant(rgba(255, 0, 0, 255)));
        QCOMPARE(argument("RightClicksHighlightColorChanged(QColor)"),
                 QVariant(rgba(0, 0, 255, 255)));
        QCOMPARE(argument("UseClickSoundsChanged(bool)"), QVariant(false));
        // Tests for null rather than empty because the default is a null QString, which QString's
        // own comparison treats as equal to an empty one.
        QVERIFY(argument("CustomClickDownSoundChanged(QString)").toString().isNull());
        QCOMPARE(argument("CustomClickDownSoundListChanged(QStringList)"), QVariant(QStringList()));
        QVERIFY(store.GetCustomClickDownSound().isNull());
        QCOMPARE(store.GetCursorHighlightColor(), rgba(154, 189, 222, 200));
    }

    // A stored colour that no drawing can use is damaged data: it reads as
    // the setting's default, never as a QColor with an unknown color model
    // or infinite or NaN components.
    void colours_unusableStoredBytesReadAsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");

        // color model, then alpha, red, green, blue and pad as 16-bit values
        const QList<QPair<QByteArray, QByteArray>> damage{
            {"color model 6", QByteArray::fromHex("06ffff00010002000300 00")},
            {"color model -1", QByteArray::fromHex("ffffff00010002000300 00")},
            {"extended rgb, red infinite", QByteArray::fromHex("053c007c000000000000 00")},
            {"extended rgb, alpha NaN", QByteArray::fromHex("057e003c000000000000 00")},
            {"cut short", QByteArray::fromHex("01ffffffff")},
            {"empty", QByteArray()}};
        // Crosses the three colour keys with the six kinds of damage, giving 18 rows named like
        // "highlight_cursor_color, cut short".
        for (const char* key : {"highlight_cursor_color", "highlight_clicks_color_left",
                                "highlight_clicks_color_right"}) {
            for (const auto& row : damage) {
                QTest::addRow("%s, %s", key, row.first.constData())
                    << QByteArray(key) << row.second;
            }
        }
    }

    void colours_unusableStoredBytesReadAsTheDefault()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        const auto* data = reinterpret_cast<const unsigned char*>(stored.constData());
        // Stored before the store is built, so construction has to cope with the damaged bytes as
        // well as the getter. For the "empty" row both pointers are equal and the range passed has
        // no bytes.
        manager->SetBytes(key.toStdString(), {data, data + stored.size()});
        CaptureCursorSettings store;

        const QColor read = key == "highlight_cursor_color" ? store.GetCursorHighlightColor()
                            : key == "highlight_clicks_color_left"
                                ? store.GetLeftClicksHighlightColor()
                                : store.GetRightClicksHighlightColor();

        // The three defaults differ, so a getter that fell back to another setting's default would
        // fail.
        const QColor expected = key == "highlight_cursor_color"        ? rgba(154, 189, 222, 200)
                                : key == "highlight_clicks_color_left" ? rgba(255, 0, 0, 255)
                                                                       : rgba(0, 0, 255, 255);
        QCOMPARE(read, expected);
    }

    // A colour with infinite or NaN components cannot be stored: it would
    // read back as the default. The setter says so and changes nothing.
    void colours_settingANonFiniteColourThrowsAndKeepsTheStoredOne()
    {
        CaptureCursorSettings store;
        store.SetCursorHighlightColor(Qt::green);
        SignalRecorder recorder(&store);
        manager->clear();
        // Given a component outside 0..1, fromRgbF() switches to the extended RGB model, which can
        // hold an infinite red.
        const QColor infinite = QColor::fromRgbF(std::numeric_limits<double>::infinity(), 0, 0);

        try {
            store.SetCursorHighlightColor(infinite);
            QFAIL("no exception");
        } catch (const std::invalid_argument& error) {
            // The message has to name the refused setting by its key, quotes included, so that the
            // caller can tell which colour was wrong.
            QVERIFY2(QByteArray(error.what()).contains("\"highlight_cursor_color\""), error.what());
        }

        // Rejection has to come before any effect: no key written, no signal sent, and the green
        // stored before clear() still in place.
        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(recorder.fired(), QStringList());
        QCOMPARE(store.GetCursorHighlightColor(), QColor(Qt::green));
        // A finite colour outside 0..1 is stored as it is.
        store.SetCursorHighlightColor(QColor::fromRgbF(1.5, 0, 0));
        QCOMPARE(store.GetCursorHighlightColor(), QColor::fromRgbF(1.5, 0, 0));
    }

    void construction_dropsVanishedSoundFiles_keepingTheOthersInOrder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first.wav"));
        const QString second = dir.filePath(QStringLiteral("second.wav"));
        const QString third = dir.filePath(QStringLiteral("third.wav"));
        QVERIFY(touch(first) && touch(second) && touch(third));
        {
            // The inner scope ends this store before a file is removed. The list is thus stored
            // while all three files exist, and the cleaning is left to the store built afterwards.
            CaptureCursorSettings store;
            store.SetCustomClickDownSoundList({first, second, third});
            store.SetCustomClickDownSound(second);
        }
        QVERIFY(QFile::remove(second));
        manager->clear();

        CaptureCursorSettings store;

        // The constructor writes the shortened list back once: first, second, third becomes first,
        // third. A later store would then find nothing left to drop.
        QCOMPARE(manager->writtenKeys(), QStringList{"custom_click_down_sound_list"});
        QCOMPARE(store.GetCustomClickDownSoundList(), (QStringList{first, third}));
        // Only the list is cleaned; the chosen sound is the caller's business.
        QCOMPARE(store.GetCustomClickDownSound(), second);
    }

    void construction_withEverySoundFilePresent_writesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sound = dir.filePath(QStringLiteral("click.wav"));
        QVERIFY(touch(sound));
        // The temporary store is gone at the end of this statement; it serves to put the list into
        // the manager for the next store to find.
        CaptureCursorSettings().SetCustomClickDownSoundList({sound});
        manager->clear();

        CaptureCursorSettings store;

        // Guards against a constructor that rewrites the list even when no file has vanished.
        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(store.GetCustomClickDownSoundList(), QStringList{sound});
    }
};

QTEST_GUILESS_MAIN(tst_CaptureCursorSettings)
#include "tst_CaptureCursorSettings.moc"
