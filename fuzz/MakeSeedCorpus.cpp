// Writes the seed corpus of the fuzz targets: the stream form of a few valid
// values, each exercising other parts of the format (defaults, every field
// set, extreme numbers, Unicode text, unknown names).
//
//   lumora_fuzz_seeds <corpus folder>
//
// writes <corpus folder>/<target>/<seed>.bin. The checked-in corpus under
// fuzz/corpus was made by this program; run it again after a change of the
// format and commit the result.

#include "core/StreamVersion.h"
#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsIO.h"
#include "presets/CapturePresetListConverter.h"

#include "CaptureSettingsSamples.h"
#include "Streamed.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSize>
#include <QString>

#include <climits>
#include <cstdio>
#include <limits>
#include <memory>

using namespace Tavrel::Lumora;

namespace {

// Set once by main() before the first Save(), which builds every path from it.
QString corpusFolder;
// Set by Save() and never cleared, so one bad seed decides the exit status even when later ones
// succeed.
bool failed = false;

// Writes one seed file, replacing an earlier one of the same name. A failure is reported and
// remembered rather than returned, so main() goes on to the remaining seeds.
void Save(const char* target, const char* seed, const QByteArray& bytes)
{
    const QDir dir(corpusFolder + QLatin1Char('/') + QLatin1String(target));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        failed = true;
        return;
    }
    QFile file(dir.filePath(QLatin1String(seed) + QLatin1String(".bin")));
    // write() returns -1 on an error, so comparing with the size covers that as well as a short
    // count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        failed = true;
    }
}

/// Numbers at the ends of their ranges, colours in other color models,
/// empty and long identifiers.
CaptureSettings Extreme()
{
    // Starts from the defaults; a field not assigned below keeps its default in the seed.
    CaptureSettings value;
    value.mode = CaptureMode::INVALID;
    // Built from its corners because the width would be INT_MAX - INT_MIN + 1, or 2^32, which does
    // not fit an int.
    value.area.rect = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    // Infinity equals itself, so the round-trip check can still compare this value; NaN would
    // limit it to comparing bytes.
    value.area.scaleFactor = std::numeric_limits<double>::infinity();
    value.video.codecId = VideoCodecId::INVALID;
    // The lowest finite double is -max(); min() is the smallest positive normal number.
    value.video.frameRate = -std::numeric_limits<double>::max();
    value.video.frameSizeId = FrameSizeId::QUARTER;
    value.video.videoCaptureMethod = VideoCaptureMethod::DIRECTX;
    // The explicit length of 8 keeps the zero byte and what follows it; without it the string
    // would end after "nul".
    value.audio.deviceUids = {"", std::string(300, 'x'), std::string("nul\0byte", 8)};
    value.audio.quality = Tavrel::AudIO::AudioQuality::AQ_96_STEREO_16BIT;
    value.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
    value.effects.highlightCursorSize = INT_MIN;
    // Together the three colours cover HSV with partial alpha, an invalid colour and CMYK, so the
    // seed is not limited to RGB.
    value.effects.highlightCursorColor = QColor::fromHsv(359, 255, 128, 7);
    value.effects.highlightClicksColorLeft = QColor();
    value.effects.highlightClicksColorRight = QColor::fromCmyk(1, 2, 3, 4, 5);
    value.effects.customClickDownSound = QString(QLatin1String(""));
    value.effects.volumeClickSound = std::numeric_limits<float>::max();
    value.webCamera.deviceUid = "\xf0\x9f\x8e\xa5";
    value.webCamera.captureResolution = QSize(-1, INT_MAX);
    // The smallest positive double; a detour through float would turn it into zero.
    value.webCamera.fps = std::numeric_limits<double>::denorm_min();
    value.webCamera.cameraPosition = PIPWebCamPos::BOTTOM_LEFT;
    value.webCamera.PiPProcentSize = INT_MAX;
    value.sequence.seconds = Tavrel::Time::Seconds(std::numeric_limits<qint64>::min());
    value.sequence.quantity = INT_MIN;
    return value;
}

// The constructor is given only the name, so the settings and modifiers are assigned afterwards,
// replacing whatever it set.
CapturePreset Preset(const QString& name, CaptureSettings settings,
                     CapturePreset::Modifiers modifiers)
{
    CapturePreset preset(name);
    preset.settings = settings;
    preset.modifiers = modifiers;
    return preset;
}

// Makes a heap copy, so the list entry is independent of the local preset it came from.
std::shared_ptr<CapturePreset> Shared(const CapturePreset& preset)
{
    return std::make_shared<CapturePreset>(preset);
}

// Goes through the list converter rather than Streamed(), so these seeds have the form that the
// converter produces. The returned array copies the bytes and does not refer to the local vector.
QByteArray List(const QVector<std::shared_ptr<CapturePreset>>& presets)
{
    const std::vector<unsigned char> bytes =
        Tavrel::App::ByteArrayConverter<QVector<std::shared_ptr<CapturePreset>>>()(presets);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

// Writes a variant, taking over the key order of maps. Anything else goes to QVariant's own
// operator, so a map held inside a list would keep the order Qt gives it.
void WriteAscending(QDataStream& stream, const QVariant& value)
{
    if (value.userType() != QMetaType::QVariantMap) {
        stream << value;
        return;
    }
    const QVariantMap map = value.toMap();
    // The header QVariant itself would write, then the entry count: type id, a null flag of 0, and
    // the number of keys. The integer widths are part of the format, so changing one shifts
    // everything after it.
    stream << quint32(Tavrel::WireType::QVariantMap) << qint8(0) << quint32(map.size());
    // QVariantMap iterates in key order. A map with b = 1 and a = {d = 2, c = 3} is written as a,
    // then c and d inside it, then b; the recursion is what sorts the inner map too.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        stream << it.key();
        WriteAscending(stream, it.value());
    }
}

/// A record's variant map in the stream form, keys in ascending order.
QByteArray Ascending(const QVariantMap& map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(Tavrel::StoredStreamVersion);
    // The map converts to a QVariant here, so the outermost level also gets the variant header.
    WriteAscending(stream, map);
    return bytes;
}

// Returns 2 for wrong usage, 1 when at least one seed could not be saved, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    corpusFolder = QString::fromLocal8Bit(argv[1]);
    RegisterCaptureSettingsMetaTypes();

    Save("CaptureSettings", "default", Streamed(CaptureSettings()));
    Save("CaptureSettings", "sample", Streamed(SampleCaptureSettings()));
    Save("CaptureSettings", "extreme", Streamed(Extreme()));

    // Shared by the "extreme" preset, the "all" modifiers and the "preset_extreme" seed, so a flag
    // added here reaches all three.
    const CapturePreset::Modifiers allModifiers =
        CapturePreset::INVALID | CapturePreset::MANUAL | CapturePreset::SELECT_REGION |
        CapturePreset::SCROLL_REGION | CapturePreset::SELECT_FULLSCREEN |
        CapturePreset::REPLACE_EFFECTS;
    Save("CapturePreset", "default", Streamed(CapturePreset()));
    Save("CapturePreset", "sample",
         Streamed(Preset(QStringLiteral("R\u00e9gion 1"), SampleCaptureSettings(),
                         CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS)));
    Save("CapturePreset", "extreme",
         Streamed(Preset(QString(QLatin1String("")), Extreme(), allModifiers)));

    Save("Modifiers", "none", Streamed(CapturePreset::Modifiers()));
    Save("Modifiers", "region_effects",
         Streamed(CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS));
    Save("Modifiers", "all", Streamed(allModifiers));
    {
        // Names that only readers see: repeated, unknown, NONE, null.
        QByteArray bytes;
        // Written by hand because a flag set holds each flag at most once and could not produce a
        // repeated or unknown name.
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(Tavrel::StoredStreamVersion);
        // The leading count must match the names that follow, five here: MANUAL twice, a
        // lower-case variant, NONE and a null array.
        stream << qint32(5) << QByteArray("MANUAL") << QByteArray("MANUAL") << QByteArray("manual")
               << QByteArray("NONE") << QByteArray();
        Save("Modifiers", "odd_names", bytes);
    }

    // The three presets below share these settings and differ only in name and modifiers.
    CaptureSettings movie;
    movie.mode = CaptureMode::MOVIE;
    const CapturePreset last = Preset(QStringLiteral("last"), movie, CapturePreset::NONE);
    const CapturePreset fullscreen =
        Preset(QStringLiteral("fullscreen"), movie, CapturePreset::SELECT_FULLSCREEN);
    const CapturePreset region =
        Preset(QStringLiteral("region"), movie, CapturePreset::SELECT_REGION);
    Save("CapturePresetList", "empty", List({}));
    Save("CapturePresetList", "one",
         List({Shared(
             Preset(QStringLiteral("mine"), SampleCaptureSettings(), CapturePreset::MANUAL))}));
    Save("CapturePresetList", "standard_movie",
         List({Shared(last), Shared(fullscreen), Shared(region)}));

    // The differential target: a selector byte (bit 0 the record, the bits
    // above it the stream version; 8 is a preset at the stored version),
    // then the stream form, as written and with the keys of every map in
    // ascending order, as other writers may store them.
    const auto selected = [](char selector, const QByteArray& bytes) {
        // Selector 8 is binary 1000: bit 0 is 0 for a preset, and 8 >> 1 = 4 is the version,
        // counted from Qt_5_0. Selector 9 has the same version with bit 0 set, for bare settings.
        return QByteArray(1, selector) + bytes;
    };
    const CapturePreset sample(Preset(QStringLiteral("R\u00e9gion 1"), SampleCaptureSettings(),
                                      CapturePreset::SELECT_REGION));
    Save("DirectStream", "preset_default", selected(8, Streamed(CapturePreset())));
    Save("DirectStream", "preset_sample", selected(8, Streamed(sample)));
    Save("DirectStream", "preset_extreme",
         selected(8, Streamed(Preset(QString(QLatin1String("")), Extreme(), allModifiers))));
    // The same preset and selector as "preset_sample"; only the way the maps are written differs.
    Save("DirectStream", "preset_sample_ascending", selected(8, Ascending(ToQVariantMap(sample))));
    Save("DirectStream", "settings_sample", selected(9, Streamed(SampleCaptureSettings())));
    // The version offset is 19 - 13 = 6, so the selector is (6 << 1) | 1 = 13. The payload comes
    // from the same call as in "settings_sample"; only the selector names another version.
    Save("DirectStream", "settings_sample_qt_5_15",
         selected(static_cast<char>(((QDataStream::Qt_5_15 - QDataStream::Qt_5_0) << 1) | 1),
                  Streamed(SampleCaptureSettings())));

    return failed ? 1 : 0;
}
