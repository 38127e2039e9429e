/*
 * Checks how a capture preset decides whether it is usable and how its edit operations change
 * settings and flags. The two validity checks are table driven: a slot ending in _data fills rows,
 * and Qt Test runs the slot of the same name once per row. Most validity rows start from a preset
 * that passes and damage chosen parts, so the expected result can be traced to one step of the
 * decision. The remaining slots build presets directly and check what each operation changes and
 * what it must leave alone. No slot depends on another having run.
 */
#include "model/CapturePreset.h"

#include <QtTest>

#include <functional>

using namespace Tavrel::Lumora;

using Mutation = std::function<void(CapturePreset&)>;
// Lets the std::function alias travel as a test data column, which addColumn and QFETCH handle
// through Qt's meta-type system. The macro has to be used at global scope, so the alias stays
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Mutation)

namespace {

using M = CapturePreset::Modifier;
using Mods = CapturePreset::Modifiers;

const QRect usableRect(0, 0, 640, 480);

// A movie preset with no flags that passes every test.
CapturePreset usablePreset(const QString& name = QStringLiteral("usable"))
{
    // The rect is the only departure from a default preset. The default fails on its area ("6
    // default preset"), while this one passes with no flags ("4 no flags").
    CapturePreset preset(name);
    preset.settings.area.rect = usableRect;
    return preset;
}

void breakEffects(CapturePreset& p)
{
    p.settings.effects.highlightCursorSize = 0;
}

void breakCamera(CapturePreset& p)
{
    p.settings.webCamera.enabled = true;  // no device
}

void breakSequence(CapturePreset& p)
{
    // Both fields are spoiled together, so rows using this helper do not tell which of the two
    // values caused the rejection.
    p.settings.sequence.quantity = 0;
    p.settings.sequence.seconds = Tavrel::Time::Seconds(-1);
}

}  // namespace

class tst_CapturePreset : public QObject
{
    Q_OBJECT

private slots:
    void constructionFromName();
    void isValid_data();
    void isValid();
    void areModifiersValid_data();
    void areModifiersValid();
    void modifyAreaKeepsOtherFlagsAndScale();
    void modifyEffectsClearsOnlyReplaceEffects();
    void invalidateThenSyncFromRestoresValidity();
    void equalityIncludesNameAndModifiers();
};

void tst_CapturePreset::constructionFromName()
{
    const CapturePreset named(QStringLiteral("full_screen"));
    const CapturePreset unnamed;

    QCOMPARE(named.name, QStringLiteral("full_screen"));
    QVERIFY(unnamed.name.isNull());
    QCOMPARE(named.modifiers, Mods(M::NONE));
    QVERIFY(named.settings == CaptureSettings());
}

void tst_CapturePreset::isValid_data()
{
    // Column names must match the variable names given to QFETCH in isValid().
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<bool>("valid");

    // Each mutation is applied to usablePreset(). Rows are grouped by the
    // step that decides; every row passes the steps before its own.

    // 1: the INVALID flag, even on usable settings
    QTest::newRow("1 INVALID flag")
        << Mutation([](CapturePreset& p) { p.modifiers = M::INVALID; }) << false;
    // 2: mode INVALID, which no modifier excuses
    QTest::newRow("2 mode INVALID with area and effects modifiers")
        << Mutation([](CapturePreset& p) {
               p.settings.mode = CaptureMode::INVALID;
               p.modifiers = Mods(M::SELECT_FULLSCREEN) | M::REPLACE_EFFECTS;
           })
        << false;
    // 3: more than one area modifier, even on usable settings
    QTest::newRow("3 SELECT_REGION + SCROLL_REGION") << Mutation([](CapturePreset& p) {
        p.modifiers = Mods(M::SELECT_REGION) | M::SCROLL_REGION;
    }) << false;
    QTest::newRow("3 SCROLL_REGION + SELECT_FULLSCREEN, null rect")
        << Mutation([](CapturePreset& p) {
               // With a single area modifier a null rect would be accepted, as in step 6. The two
               // flags together make the result false, so the conflict has to be tested before the
               // area is excused.
               p.settings.area.rect = QRect();
               p.modifiers = Mods(M::SCROLL_REGION) | M::SELECT_FULLSCREEN;
           })
        << false;
    // 4: nothing invalid; flags without an area conflict do not matter
    QTest::newRow("4 no flags") << Mutation([](CapturePreset&) {}) << true;
    QTest::newRow("4 MANUAL, SELECT_REGION, REPLACE_EFFECTS") << Mutation([](CapturePreset& p) {
        p.modifiers = Mods(M::MANUAL) | M::SELECT_REGION | M::REPLACE_EFFECTS;
    }) << true;
    // Together with "5 mode 3, bad series" this pins down both sides: the mode value itself is
    // accepted, but the series is then a required part, unlike in a movie preset.
    QTest::newRow("4 mode 3 with usable parts")
        << Mutation([](CapturePreset& p) { p.settings.mode = CaptureMode(3); }) << true;
    // 5: a required part fails; modifiers do not excuse it
    QTest::newRow("5 movie, bad camera, all excuses") << Mutation([](CapturePreset& p) {
        breakCamera(p);
        p.modifiers = Mods(M::SELECT_FULLSCREEN) | M::REPLACE_EFFECTS;
    }) << false;
    QTest::newRow("5 movie, codec INVALID")
        << Mutation([](CapturePreset& p) { p.settings.video.codecId = VideoCodecId::INVALID; })
        << false;
    QTest::newRow("5 movie, bad camera and null rect with SELECT_REGION")
        << Mutation([](CapturePreset& p) {
               // SELECT_REGION would excuse the null rect on its own. The camera must be judged
               // first, otherwise this row would turn valid.
               breakCamera(p);
               p.settings.area.rect = QRect();
               p.modifiers = M::SELECT_REGION;
           })
        << false;
    QTest::newRow("5 image, bad series, all excuses") << Mutation([](CapturePreset& p) {
        p.settings.mode = CaptureMode::IMAGE;
        breakSequence(p);
        p.modifiers = Mods(M::SELECT_REGION) | M::REPLACE_EFFECTS;
    }) << false;
    QTest::newRow("5 mode 3, bad series") << Mutation([](CapturePreset& p) {
        p.settings.mode = CaptureMode(3);
        breakSequence(p);
    }) << false;
    // 6: the area fails; an area modifier decides, the effects are not looked at
    QTest::newRow("6 default preset")
        << Mutation([](CapturePreset& p) { p = CapturePreset(); }) << false;
    QTest::newRow("6 default preset + SELECT_FULLSCREEN") << Mutation([](CapturePreset& p) {
        // Replaces the whole usable preset, so the rect set by usablePreset() is gone and the flag
        // has to make up for it.
        p = CapturePreset();
        p.modifiers = M::SELECT_FULLSCREEN;
    }) << true;
    QTest::newRow("6 null rect + SCROLL_REGION") << Mutation([](CapturePreset& p) {
        p.settings.area.rect = QRect();
        p.modifiers = M::SCROLL_REGION;
    }) << true;
    QTest::newRow("6 null rect + REPLACE_EFFECTS only") << Mutation([](CapturePreset& p) {
        p.settings.area.rect = QRect();
        p.modifiers = M::REPLACE_EFFECTS;
    }) << false;
    // One flag covers two faults here: the null rect makes the area step decide, and it accepts
    // before the effects are reached. With a usable rect, the same effects and flag give false in
    // "7 bad effects, area modifier only".
    QTest::newRow("6 null rect, bad effects, SELECT_REGION") << Mutation([](CapturePreset& p) {
        p.settings.area.rect = QRect();
        breakEffects(p);
        p.modifiers = M::SELECT_REGION;
    }) << true;
    // 7: only the effects fail; REPLACE_EFFECTS decides
    QTest::newRow("7 bad effects") << Mutation(breakEffects) << false;
    QTest::newRow("7 bad effects, area modifier only") << Mutation([](CapturePreset& p) {
        breakEffects(p);
        p.modifiers = M::SELECT_REGION;
    }) << false;
    QTest::newRow("7 bad effects + REPLACE_EFFECTS") << Mutation([](CapturePreset& p) {
        breakEffects(p);
        p.modifiers = M::REPLACE_EFFECTS;
    }) << true;
    // 8: only parts the mode does not use fail
    QTest::newRow("8 image, bad camera") << Mutation([](CapturePreset& p) {
        p.settings.mode = CaptureMode::IMAGE;
        breakCamera(p);
    }) << true;
    QTest::newRow("8 image, codec INVALID") << Mutation([](CapturePreset& p) {
        p.settings.mode = CaptureMode::IMAGE;
        p.settings.video.codecId = VideoCodecId::INVALID;
    }) << true;
    // The same broken series is rejected for an image in step 5; a movie does not use it.
    QTest::newRow("8 movie, bad series") << Mutation(breakSequence) << true;
}

void tst_CapturePreset::isValid()
{
    QFETCH(Mutation, mutate);
    QFETCH(bool, valid);

    // A fresh preset for each row keeps one mutation from leaking into the next.
    CapturePreset preset = usablePreset();
    mutate(preset);

    QCOMPARE(preset.IsValid(), valid);
}

void tst_CapturePreset::areModifiersValid_data()
{
    // The flags travel as a plain int, so the flags type needs no meta-type registration. The rows
    // cover all eight combinations of the three area flags.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("valid");

    // valid
    QTest::newRow("none") << 0 << true;
    QTest::newRow("SELECT_REGION") << int(M::SELECT_REGION) << true;
    QTest::newRow("SCROLL_REGION") << int(M::SCROLL_REGION) << true;
    QTest::newRow("SELECT_FULLSCREEN") << int(M::SELECT_FULLSCREEN) << true;
    // INVALID does not count as a conflict here, although IsValid() rejects it in step 1. A true
    // result from AreModifiersValid() therefore does not mean the preset is valid.
    QTest::newRow("one area flag with all others")
        << int(M::INVALID | M::MANUAL | M::SCROLL_REGION | M::REPLACE_EFFECTS) << true;
    // invalid
    QTest::newRow("SELECT_REGION + SCROLL_REGION")
        << int(M::SELECT_REGION | M::SCROLL_REGION) << false;
    QTest::newRow("SELECT_REGION + SELECT_FULLSCREEN")
        << int(M::SELECT_REGION | M::SELECT_FULLSCREEN) << false;
    QTest::newRow("SCROLL_REGION + SELECT_FULLSCREEN")
        << int(M::SCROLL_REGION | M::SELECT_FULLSCREEN) << false;
    QTest::newRow("all three") << int(M::SELECT_REGION | M::SCROLL_REGION | M::SELECT_FULLSCREEN)
                               << false;
}

void tst_CapturePreset::areModifiersValid()
{
    QFETCH(int, modifiers);
    QFETCH(bool, valid);

    CapturePreset preset;
    // QFlag is the route for turning a raw int back into typed flags. The preset keeps its default
    // area, which fails validation, yet "none" expects true: only the flags matter to this check.
    preset.modifiers = Mods(QFlag(modifiers));

    QCOMPARE(preset.AreModifiersValid(), valid);
}

void tst_CapturePreset::modifyAreaKeepsOtherFlagsAndScale()
{
    CapturePreset preset;
    preset.settings.area.scaleFactor = 2.0;
    preset.modifiers = Mods(M::SELECT_REGION) | M::REPLACE_EFFECTS | M::MANUAL;

    preset.ModifyArea(QRect(10, 10, 100, 100));

    QCOMPARE(preset.settings.area.rect, QRect(10, 10, 100, 100));
    QCOMPARE(preset.settings.area.scaleFactor, 2.0);
    QCOMPARE(preset.modifiers, Mods(M::REPLACE_EFFECTS) | M::MANUAL);
    // The default preset failed only on its area, so the new rect makes it valid without
    // SELECT_REGION.
    QVERIFY(preset.IsValid());

    // Every area flag goes, also a conflicting combination.
    preset.modifiers =
        Mods(M::INVALID) | M::SELECT_REGION | M::SCROLL_REGION | M::SELECT_FULLSCREEN;
    // A null rect is stored as given and still clears the area flags, leaving nothing to excuse
    // the missing area.
    preset.ModifyArea(QRect());
    QCOMPARE(preset.modifiers, Mods(M::INVALID));
    QVERIFY(preset.settings.area.rect.isNull());
}

void tst_CapturePreset::modifyEffectsClearsOnlyReplaceEffects()
{
    CapturePreset preset = usablePreset();
    preset.modifiers = Mods(M::SELECT_FULLSCREEN) | M::REPLACE_EFFECTS;
    EffectsSettings effects;
    effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
    effects.highlightCursorColor = Qt::yellow;
    effects.useClickSounds = true;
    effects.customClickDownSound = QStringLiteral("down.wav");
    effects.volumeClickSound = 0.25f;

    preset.ModifyEffects(effects);

    QVERIFY(preset.settings.effects == effects);
    QCOMPARE(preset.modifiers, Mods(M::SELECT_FULLSCREEN));
    QCOMPARE(preset.settings.area.rect, usableRect);
}

void tst_CapturePreset::invalidateThenSyncFromRestoresValidity()
{
    CapturePreset preset = usablePreset(QStringLiteral("mine"));
    preset.modifiers = Mods(M::MANUAL) | M::SELECT_REGION;

    // Invalidation works through the mode, not the INVALID flag. Flags and rect survive, and
    // IsValid() then fails at step 2 whatever the modifiers are.
    preset.Invalidate();

    QCOMPARE(preset.settings.mode, CaptureMode::INVALID);
    QCOMPARE(preset.modifiers, Mods(M::MANUAL) | M::SELECT_REGION);
    QCOMPARE(preset.settings.area.rect, usableRect);
    QVERIFY(!preset.IsValid());

    CapturePreset source = usablePreset(QStringLiteral("theirs"));
    source.settings.mode = CaptureMode::IMAGE;
    source.settings.effects.showCursor = false;
    source.modifiers = M::REPLACE_EFFECTS;

    // Settings and modifiers are replaced, not merged: MANUAL and SELECT_REGION disappear and
    // REPLACE_EFFECTS takes their place. Only the name stays, and validity returns with the
    // source's usable mode.
    preset.SyncFrom(source);

    QCOMPARE(preset.name, QStringLiteral("mine"));
    QVERIFY(preset.settings == source.settings);
    QCOMPARE(preset.modifiers, Mods(M::REPLACE_EFFECTS));
    QVERIFY(preset.IsValid());
}

void tst_CapturePreset::equalityIncludesNameAndModifiers()
{
    const CapturePreset a = usablePreset(QStringLiteral("a"));
    CapturePreset b = a;
    QVERIFY(a == b);

    b.name = QStringLiteral("b");
    QVERIFY(!(a == b));

    // Resetting to a before each change keeps the differences from adding up, so each check tests
    // one field.
    b = a;
    b.modifiers = M::MANUAL;
    QVERIFY(!(a == b));

    b = a;
    // The series counts for equality even though a movie preset ignores it for validity.
    b.settings.sequence.quantity = 3;
    QVERIFY(!(a == b));

    // The records' own exclusions carry through.
    b = a;
    // Equal presets can differ in validity: an enabled camera without a device makes a movie
    // preset invalid, yet b still compares equal to a. Do not use equality to decide that a
    // validity result still holds.
    b.settings.webCamera.enabled = true;
    b.settings.audio.systemAudioEnabled = true;
    QVERIFY(a == b);
}

// Runs the slots without creating an application object, so tests added here cannot rely on one.
// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(tst_CapturePreset)
#include "tst_CapturePreset.moc"
