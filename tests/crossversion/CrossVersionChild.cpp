// One side of tst_CrossVersion: built once against each Qt major, it writes,
// reads and rewrites one settings file through the library's public classes.
//
//   CrossVersionChild write <ini> <sounds>
//       gives every declared setting a value other than its default (and
//       every type its awkward cases: non-ASCII text, NUL characters, empty
//       list entries, negative rectangles, translucent colours, doubles with
//       no short binary form) and adds user presets to every capture mode's
//       list. <sounds> is a folder holding "klick ü.wav" and "klick 2.wav",
//       which the click-sound list names (the store drops files that are
//       gone). Then adds presets to the stored MOVIE list that hold an entry
//       this version does not write, as another writer may leave them.
//   CrossVersionChild dump <ini>
//       prints every declared setting and every preset of every mode, one
//       value per line, in a text form that is the same on both majors.
//   CrossVersionChild rewrite <ini>
//       reads everything, then changes a few settings and the MOVIE preset
//       list (one user preset added, one removed) and saves. Prints the
//       stored keys it changed, one "changed <key>" line each.
//
// Exit code 0 on success, 1 with a message on stderr otherwise.

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/SettingText.h"
#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"
#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QtEndian>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tavrel::Lumora;
using Type = SettingDeclaration::Type;

namespace {

/// The stores, the preset manager, the controller and the catalog over one
/// settings file.
struct Session
{
    explicit Session(const QString& ini)
        : file(std::make_shared<Tavrel::App::QSettingsManager>(ini)), bound(Bind(file))
    {
        catalog = std::make_unique<CaptureSettingsCatalog>(controller);
        catalog->SetEntryQuery([this](const std::string& key) { return file->Contains(key); });
    }

    static bool Bind(const std::shared_ptr<Tavrel::App::QSettingsManager>& manager)
    {
        return Tavrel::App::SetSettingsManager(manager);
    }

    std::shared_ptr<Tavrel::App::QSettingsManager> file;
    bool bound;  ///< the file is the application's before the stores are made
    std::shared_ptr<CaptureAudioSettings> audio = std::make_shared<CaptureAudioSettings>();
    std::shared_ptr<CaptureCursorSettings> cursor = std::make_shared<CaptureCursorSettings>();
    std::shared_ptr<CaptureGeneralSettings> general = std::make_shared<CaptureGeneralSettings>();
    std::shared_ptr<CaptureKeyboardSettings> keyboard = std::make_shared<CaptureKeyboardSettings>();
    std::shared_ptr<CaptureVideoSettings> video = std::make_shared<CaptureVideoSettings>();
    std::shared_ptr<CaptureWebCameraSettings> webCamera =
        std::make_shared<CaptureWebCameraSettings>();
    std::shared_ptr<CapturePresetManager> presets = std::make_shared<CapturePresetManager>();
    CaptureSettingsController controller{audio, cursor,    general, keyboard,
                                         video, webCamera, presets};
    std::unique_ptr<CaptureSettingsCatalog> catalog;
};

// ---- values written -------------------------------------------------------

/// A text with what a stored text has to survive: non-ASCII letters, a
/// character outside the BMP, a leading '@', a NUL, '=' and ';'.
QString AwkwardText(int seed, bool withNul)
{
    QString text = QStringLiteral("@Grüße ") + QString::number(seed) +
                   QString::fromUtf8(" 日本 \xF0\x9F\x8E\xA5 a=b;c");
    if (withNul) {
        text += QChar(u'\0') + QStringLiteral("tail");
    }
    return text;
}

/// Candidates, best first, for a setting of each type other than its
/// default; \a seed tells settings of one type apart.
using Candidates = std::function<QVariantList(const SettingDeclaration&, int seed)>;

const std::map<Type, Candidates>& CandidateTable()
{
    static const std::map<Type, Candidates> table{
        {Type::BOOL,
         [](const SettingDeclaration& d, int) { return QVariantList{!d.Default().toBool()}; }},
        {Type::INT,
         [](const SettingDeclaration& d, int seed) {
             const int base = d.Default().toInt();
             QVariantList list{base + 3 + seed % 5, base - 1, base + 1, 1, 2};
             if (d.GetRange().maximum) {
                 list << int(*d.GetRange().maximum) << int(*d.GetRange().maximum) - 1;
             }
             if (d.GetRange().minimum) {
                 list << int(*d.GetRange().minimum) + 1;
             }
             return list;
         }},
        {Type::ENUMERATION,
         [](const SettingDeclaration& d, int) {
             QVariantList list;
             const auto& enumerators = d.Enumerators();
             for (auto it = enumerators.rbegin(); it != enumerators.rend(); ++it) {
                 list << it->number;
             }
             return list;
         }},
        {Type::DOUBLE,
         [](const SettingDeclaration& d, int seed) {
             const double base = d.Default().toDouble();
             return QVariantList{base + 0.1 + seed * 0.01, base * 1.5 + 1.0 / 3.0, 0.3, 1e-7};
         }},
        {Type::STRING,
         [](const SettingDeclaration&, int seed) {
             return QVariantList{AwkwardText(seed, true), AwkwardText(seed, false)};
         }},
        {Type::STRING_LIST,
         [](const SettingDeclaration&, int seed) {
             const QStringList withNul{AwkwardText(seed, true), QString(), QStringLiteral("b")};
             const QStringList plain{AwkwardText(seed, false), QStringLiteral("b")};
             return QVariantList{withNul, plain};
         }},
        {Type::COLOR,
         [](const SettingDeclaration&, int seed) {
             return QVariantList{QColor(0x12 + seed, 0xE4, 0x56, 0x78), QColor(1, 2, 3)};
         }},
        {Type::RECT,
         [](const SettingDeclaration&, int seed) {
             return QVariantList{QRect(-17 - seed, 23, 1283, 719), QRect(1, 2, 3, 4)};
         }},
        {Type::RECT_LIST,
         [](const SettingDeclaration&, int seed) {
             return QVariantList{QVariant(
                 QVariantList{QRect(-1920, 0, 1920, 1080 + seed), QRect(0, 0, 2560, 1440)})};
         }},
        {Type::SIZE,
         [](const SettingDeclaration&, int seed) {
             return QVariantList{QSize(1279 + seed, 721), QSize(2, 3)};
         }},
    };
    return table;
}

/// Settings whose values must be particular ones.
std::map<std::string, QVariantList> FixedValues(const QString& sounds)
{
    const QDir folder(sounds);
    return {{"custom_click_down_sound_list",
             {QStringList{folder.absoluteFilePath(QStringLiteral("klick ü.wav")),
                          folder.absoluteFilePath(QStringLiteral("klick 2.wav"))}}},
            {"custom_click_down_sound", {folder.absoluteFilePath(QStringLiteral("klick ü.wav"))}}};
}

/// Sets \a key to the first candidate the catalog takes that is not its
/// default. Throws naming the key when none is taken.
void SetOtherThanDefault(CaptureSettingsCatalog& catalog, const SettingDeclaration& declaration,
                         const QVariantList& candidates)
{
    QString reasons;
    for (const QVariant& candidate : candidates) {
        if (declaration.SameValue(candidate, declaration.Default())) {
            continue;
        }
        try {
            catalog.Set(declaration.Key(), candidate);
            if (declaration.SameValue(catalog.Get(declaration.Key()), candidate)) {
                return;
            }
            reasons += QStringLiteral("; reads back other than set");
        } catch (const std::exception& error) {
            reasons += QStringLiteral("; ") + QString::fromUtf8(error.what());
        }
    }
    throw std::runtime_error("no value other than the default is taken for " + declaration.Key() +
                             reasons.toStdString());
}

/// A preset of every field away from its defaults; \a seed tells presets
/// apart.
CapturePreset MakePreset(CaptureMode mode, int seed, CapturePreset::Modifiers modifiers)
{
    CapturePreset preset(QStringLiteral("Voreinstellung ") + QString::number(seed) +
                         QString::fromUtf8(" ü\xE2\x80\x94日本"));
    preset.modifiers = modifiers;
    CaptureSettings& s = preset.settings;
    s.mode = mode;
    s.area.rect = QRect(-100 - seed, 50, 1280, 720 + seed);
    s.area.scaleFactor = 0.1 + seed;
    s.video.codecId = VideoCodecId::MJPEG;
    s.video.frameRate = 29.97 + seed;
    s.video.frameSizeId = FrameSizeId::QUARTER;
    s.video.videoCaptureMethod = VideoCaptureMethod::GDI;
    s.audio.deviceUids = {std::string("mic-\xC3\xBC-") + std::to_string(seed), std::string(),
                          std::string("nul\0inside", 10)};
    s.audio.systemAudioEnabled = true;
    s.audio.quality = Tavrel::AudIO::AudioQuality::AQ_96_STEREO_16BIT;
    s.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_HOTKEYS;
    s.effects.translationRecordKeystrokes = true;
    s.effects.showCursor = false;
    s.effects.highlightCursor = true;
    s.effects.highlightCursorSize = 33 + seed;
    s.effects.highlightCursorColor = QColor(10, 20, 30, 40 + seed);
    s.effects.highlightClicks = true;
    s.effects.highlightClicksColorLeft = QColor::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xDEF0);
    s.effects.highlightClicksColorRight = QColor(250, 128, 0);
    s.effects.useClickSounds = true;
    s.effects.customClickDownSound = QString::fromUtf8("/home/jürgen/klick ") + QChar(u'\0') +
                                     QString::number(seed) + QStringLiteral(".wav");
    s.effects.volumeClickSound = 0.7f + float(seed) / 10.0f;
    s.webCamera.enabled = true;
    s.webCamera.deviceUid = "cam-\xE2\x82\xAC-" + std::to_string(seed);
    s.webCamera.captureResolution = QSize(640 + seed, 480);
    s.webCamera.fps = 24.000001 + seed;
    s.webCamera.cameraPosition = PIPWebCamPos::TOP_LEFT;
    s.webCamera.PiPProcentSize = 35 + seed;
    s.sequence.seconds = Tavrel::Time::Seconds(-5 - seed);
    s.sequence.quantity = 7 + seed;
    return preset;
}

/// The user presets written into each mode's list.
struct PresetRow
{
    CaptureMode mode;
    int seed;
    CapturePreset::Modifiers modifiers;
};

const std::vector<PresetRow>& PresetTable()
{
    static const std::vector<PresetRow> rows{
        {CaptureMode::MOVIE, 1, CapturePreset::NONE},
        {CaptureMode::MOVIE, 2, CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS},
        {CaptureMode::MOVIE, 3, CapturePreset::MANUAL},
        {CaptureMode::IMAGE, 4, CapturePreset::SCROLL_REGION},
        {CaptureMode::IMAGE, 5, CapturePreset::SELECT_FULLSCREEN | CapturePreset::INVALID},
    };
    return rows;
}

/// Entries another writer may have left in a stored preset: a key this
/// version does not know, a second entry under a key it knows. They are
/// added to the stored MOVIE list behind the manager's back, so that
/// reading them takes the stream reader's other path.
struct ExtraEntryRow
{
    int seed;
    const char* key;
    const char* value;
};

const std::vector<ExtraEntryRow>& ExtraEntryTable()
{
    static const std::vector<ExtraEntryRow> rows{
        {6, "written_by_a_newer_version", "ü"},
        {7, "name", "a second name"},
    };
    return rows;
}

/// The stored bytes of \a preset with one more entry in its map.
QByteArray PresetBytesWithEntry(const CapturePreset& preset, const ExtraEntryRow& row)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(Tavrel::StoredStreamVersion);
    stream << preset << QString::fromLatin1(row.key) << QVariant(QString::fromUtf8(row.value));
    // A variant map: its type id, the null flag, then its count.
    const quint32 mapType = 8;
    if (stream.status() != QDataStream::Ok || bytes.size() < 9 ||
        qFromBigEndian<quint32>(bytes.constData()) != mapType) {
        throw std::runtime_error("a preset's stream form is not a variant map");
    }
    qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 5) + 1, bytes.data() + 5);
    return bytes;
}

/// Appends the extra-entry presets to the stored MOVIE list.
void AddPresetsWithExtraEntries(const QString& ini)
{
    Tavrel::App::QSettingsManager file(ini);
    const std::string key = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
    const std::vector<unsigned char> stored = file.GetBytes(key, {});
    if (stored.size() < 4) {
        throw std::runtime_error("no MOVIE list is stored in " + ini.toStdString());
    }
    QByteArray list(reinterpret_cast<const char*>(stored.data()), int(stored.size()));
    quint32 count = qFromBigEndian<quint32>(list.constData());
    for (const ExtraEntryRow& row : ExtraEntryTable()) {
        list += PresetBytesWithEntry(MakePreset(CaptureMode::MOVIE, row.seed, CapturePreset::NONE),
                                     row);
        ++count;
    }
    qToBigEndian<quint32>(count, list.data());
    file.SetBytes(key, std::vector<unsigned char>(list.begin(), list.end()));
}

const std::vector<CaptureMode>& Modes()
{
    static const std::vector<CaptureMode> modes{CaptureMode::MOVIE, CaptureMode::IMAGE};
    return modes;
}

void WriteThroughStores(const QString& ini, const QString& sounds)
{
    Session session(ini);
    const auto fixed = FixedValues(sounds);
    int seed = 0;
    for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        if (declaration.IsCarriedOver()) {
            continue;
        }
        const auto fixedValue = fixed.find(declaration.Key());
        SetOtherThanDefault(*session.catalog, declaration,
                            fixedValue != fixed.end()
                                ? fixedValue->second
                                : CandidateTable().at(declaration.GetType())(declaration, seed));
        ++seed;
    }
    for (const PresetRow& row : PresetTable()) {
        session.presets->AddCapturePreset(
            std::make_shared<CapturePreset>(MakePreset(row.mode, row.seed, row.modifiers)));
    }
    // The "last" presets hold a user's settings too.
    for (CaptureMode mode : Modes()) {
        session.presets->MarkCapturePresetAsLast(
            std::make_shared<CapturePreset>(MakePreset(mode, 9, CapturePreset::SELECT_REGION)));
    }
}

int Write(const QString& ini, const QString& sounds)
{
    WriteThroughStores(ini, sounds);
    AddPresetsWithExtraEntries(ini);
    return 0;
}

// ---- the dump -------------------------------------------------------------

/// UTF-8, with '\\', '"' and control characters escaped, so that a dump is
/// one line per value and shows every NUL.
QByteArray Escaped(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray ColorText(const QColor& color)
{
    const QRgba64 rgba = color.rgba64();
    return ColorToText(color).toUtf8() + " spec " + QByteArray::number(int(color.spec())) +
           " rgba64 " + QByteArray::number(rgba.red()) + ',' + QByteArray::number(rgba.green()) +
           ',' + QByteArray::number(rgba.blue()) + ',' + QByteArray::number(rgba.alpha());
}

/// \a value in a form that is the same on both majors: the library's own
/// text forms, with texts and lists written out element by element.
QByteArray ValueText(const SettingDeclaration& declaration, const QVariant& value)
{
    if (!value.isValid()) {
        return "(no value)";
    }
    switch (declaration.GetType()) {
        case Type::STRING:
            return '"' + Escaped(value.toString()) + '"';
        case Type::STRING_LIST: {
            QByteArray out = "[";
            for (const QString& item : value.toStringList()) {
                out += " \"" + Escaped(item) + '"';
            }
            return out + " ]";
        }
        case Type::COLOR:
            return ColorText(value.value<QColor>());
        default:
            return Escaped(SettingValueToText(declaration, value));
    }
}

void PrintPreset(const char* mode, int index, const CapturePreset& preset)
{
    const QByteArray prefix = "preset " + QByteArray(mode) + ' ' + QByteArray::number(index) + ' ';
    std::printf("%sname = \"%s\"\n", prefix.constData(), Escaped(preset.name).constData());
    std::printf("%smodifiers = %s\n", prefix.constData(),
                ModifiersToText(preset.modifiers).toUtf8().constData());
    for (const auto& field : CaptureSettingsFieldTexts(preset.settings)) {
        std::printf("%s%s = \"%s\"\n", prefix.constData(), field.first.toUtf8().constData(),
                    Escaped(field.second).constData());
    }
    // The field texts show colours as #AARRGGBB; the stored form holds more.
    const EffectsSettings& effects = preset.settings.effects;
    const std::vector<std::pair<const char*, const QColor*>> colors{
        {"highlightCursorColor", &effects.highlightCursorColor},
        {"highlightClicksColorLeft", &effects.highlightClicksColorLeft},
        {"highlightClicksColorRight", &effects.highlightClicksColorRight}};
    for (const auto& color : colors) {
        std::printf("%seffects.%s.stored = %s\n", prefix.constData(), color.first,
                    ColorText(*color.second).constData());
    }
}

int Dump(const QString& ini)
{
    Session session(ini);
    for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        std::printf("setting %s = %s\n", declaration.Key().c_str(),
                    ValueText(declaration, session.catalog->Get(declaration.Key())).constData());
    }
    for (CaptureMode mode : Modes()) {
        const QByteArray name = CaptureModeToText(mode).toUtf8();
        const auto presets = session.presets->GetAllCapturePresets(mode);
        for (int i = 0; i < presets.size(); ++i) {
            PrintPreset(name.constData(), i, *presets[i]);
        }
    }
    return 0;
}

// ---- the rewrite ----------------------------------------------------------

/// The settings a rewrite changes, one of each stored form: a bool, an
/// enumeration's number, a double, a text, and bytes (a colour, a list).
const std::vector<std::string>& RewrittenKeys()
{
    static const std::vector<std::string> keys{"show_cursor", "video_codec_id",
                                               "highlight_cursor_color", "audio_device_uids"};
    return keys;
}

int Rewrite(const QString& ini)
{
    Session session(ini);
    int seed = 100;
    for (const std::string& key : RewrittenKeys()) {
        const SettingDeclaration declaration = CaptureSettingsCatalog::Declaration(key);
        const QVariant before = session.catalog->Get(key);
        // Any value but the one stored now; the default is one too.
        QVariantList candidates = CandidateTable().at(declaration.GetType())(declaration, seed++);
        candidates << declaration.Default();
        QString reasons;
        bool changed = false;
        for (const QVariant& candidate : candidates) {
            if (declaration.SameValue(candidate, before)) {
                continue;
            }
            try {
                session.catalog->Set(key, candidate);
                changed = true;
                break;
            } catch (const std::exception& error) {
                reasons += QStringLiteral("; ") + QString::fromUtf8(error.what());
            }
        }
        if (!changed) {
            throw std::runtime_error("the rewrite cannot change " + key + reasons.toStdString());
        }
        std::printf("changed %s\n", key.c_str());
    }
    const auto movie = session.presets->GetAllCapturePresets(CaptureMode::MOVIE);
    if (movie.size() < 5) {
        throw std::runtime_error("the MOVIE list holds no second user preset to remove");
    }
    session.presets->RemoveCapturePreset(movie[4]);
    session.presets->AddCapturePreset(std::make_shared<CapturePreset>(
        MakePreset(CaptureMode::MOVIE, 42, CapturePreset::SELECT_FULLSCREEN)));
    std::printf("changed %s\n", CapturePresetStorage::ListKey(CaptureMode::MOVIE).c_str());
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: CrossVersionChild write <ini> <sounds> | dump <ini> | rewrite "
                 "<ini>\n");
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("write")) {
            return Write(args[2], args[3]);
        }
        if (args.size() == 3 && args[1] == QLatin1String("dump")) {
            return Dump(args[2]);
        }
        if (args.size() == 3 && args[1] == QLatin1String("rewrite")) {
            return Rewrite(args[2]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.value(1)), error.what());
        return 1;
    }
    return Usage();
}
