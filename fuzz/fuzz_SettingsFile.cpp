// The settings file as the application finds it at start: any bytes, read by
// the file-backed settings manager, by all six stores and by the preset
// manager, after which one setting is written.
//
// Besides not crashing or hanging, the run must lose nothing the file held:
// every key that the manager listed before is listed afterwards by a fresh
// manager on the same file, and every value that one of the five getters
// read from it reads the same. The exceptions are the keys that the library
// rewrites on purpose:
//   - the key written at the end;
//   - the cursor store's sound list, from which vanished files are dropped;
//   - an older version's switch that is carried over into its successor
//     (keystroke recording, DirectX capturing), with that successor, when
//     the switch read as set;
//   - the two preset lists, which the preset manager stores back. A list it
//     rewrote must still be found as it was: the same bytes under its own
//     key, or under another key (a kept copy), or, for a list that read back
//     whole, the same bytes but for the names of the standard presets, which
//     the manager gives the names of the current language and stores so.
//     See CheckPresetListKept.
// A write that the manager refuses with SettingsWriteError is allowed (it
// reports instead of losing); the file must then still hold everything.
//
// Before that, the manager must read the file as QSettings reads it: every
// key QSettings lists, through every getter, with the documented exceptions
// (SettingsFileOracle.h in tests/support). QSettings reads it here in the
// same process, on the input's own temporary file, before the manager opens
// it. A mismatch prints the input, the key, the getter and both readings, and
// aborts. LUMORA_FUZZ_NO_ORACLE=1 leaves the comparison out, to fuzz the rest
// where known mismatches remain.

#include "FuzzSupport.h"
#include "SettingsFileOracle.h"

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Tavrel::App::QSettingsManager;
using Bytes = std::vector<unsigned char>;

const std::string keyMoviePresets = "movie_capture_presets";
const std::string keyImagePresets = "image_capture_presets";
const std::string keyScrollPosition = "image_capture_presets_scroll_position";

using PresetList = QVector<std::shared_ptr<Tavrel::Lumora::CapturePreset>>;

/// The names the preset manager gave the standard presets of one list, by
/// their position in it: what it stores them under.
using StandardNames = std::map<int, QString>;

[[noreturn]] void FailOnKey(const std::string& key, const char* what, int line)
{
    const std::string message = "key \"" + key + "\": " + what;
    LumoraFuzz::Fail(message.c_str(), __FILE__, line);
}

#define SETTINGS_FUZZ_CHECK(condition, key, what) \
    do {                                          \
        if (!(condition)) {                       \
            FailOnKey((key), (what), __LINE__);   \
        }                                         \
    } while (false)

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// What the five getters read under one key. A getter asked with two
/// different defaults that answers the same both times read a value from the
/// file; otherwise it found none it could parse (empty optional).
struct Reading
{
    std::optional<bool> boolValue;
    std::optional<int> intValue;
    std::optional<double> doubleValue;
    std::optional<std::string> stringValue;
    std::optional<Bytes> bytesValue;

    bool HasValue() const
    {
        return boolValue || intValue || doubleValue || stringValue || bytesValue;
    }
};

Reading Read(const QSettingsManager& manager, const std::string& key)
{
    Reading reading;
    if (manager.GetBool(key, false) == manager.GetBool(key, true)) {
        reading.boolValue = manager.GetBool(key, false);
    }
    const int int1 = manager.GetInt(key, -918273645);
    if (int1 == manager.GetInt(key, 192837465)) {
        reading.intValue = int1;
    }
    const double double1 = manager.GetDouble(key, -1.25e-301);
    if (SameDouble(double1, manager.GetDouble(key, 7.5e299))) {
        reading.doubleValue = double1;
    }
    const std::string string1 = manager.GetString(key, "\x01no value one");
    if (string1 == manager.GetString(key, "\x02no value two")) {
        reading.stringValue = string1;
    }
    const Bytes bytes1 = manager.GetBytes(key, Bytes{0xde, 0xad, 0x01});
    if (bytes1 == manager.GetBytes(key, Bytes{0xbe, 0xef, 0x02, 0x00})) {
        reading.bytesValue = bytes1;
    }
    return reading;
}

using Snapshot = std::map<std::string, Reading>;

/// The key a getter looks up for \a key: no leading, trailing or repeated
/// slash ("/show_cursor", which QSettings lists for an entry under a header
/// without a name, reads "show_cursor").
std::string LookedUpKey(const std::string& key)
{
    std::string result;
    for (const char c : key) {
        if (c == '/' && (result.empty() || result.back() == '/')) {
            continue;
        }
        result += c;
    }
    if (!result.empty() && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

Snapshot TakeSnapshot(const QSettingsManager& manager)
{
    Snapshot snapshot;
    for (const std::string& key : manager.Keys()) {
        SETTINGS_FUZZ_CHECK(manager.Contains(key), key, "listed by Keys() but not Contains()");
        snapshot[key] = Read(manager, key);
    }
    return snapshot;
}

/// Whether every value read before reads the same now.
void CheckUnchanged(const std::string& key, const Reading& before, const Reading& after)
{
    if (before.boolValue) {
        SETTINGS_FUZZ_CHECK(after.boolValue == before.boolValue, key, "GetBool changed");
    }
    if (before.intValue) {
        SETTINGS_FUZZ_CHECK(after.intValue == before.intValue, key, "GetInt changed");
    }
    if (before.doubleValue) {
        SETTINGS_FUZZ_CHECK(
            after.doubleValue && SameDouble(*after.doubleValue, *before.doubleValue), key,
            "GetDouble changed");
    }
    if (before.stringValue) {
        SETTINGS_FUZZ_CHECK(after.stringValue == before.stringValue, key, "GetString changed");
    }
    if (before.bytesValue) {
        SETTINGS_FUZZ_CHECK(after.bytesValue == before.bytesValue, key, "GetBytes changed");
    }
}

/// Whether some key other than \a key reads \a value through the same getter.
template <typename T>
bool KeptElsewhere(const Snapshot& after, const std::string& key, std::optional<T> Reading::*getter,
                   const std::optional<T>& value)
{
    for (const auto& [otherKey, reading] : after) {
        if (otherKey != key && reading.*getter == value) {
            return true;
        }
    }
    return false;
}

/// Whether \a after holds the list \a before held, renamed only where the
/// preset manager names a standard preset: both read back whole, and the
/// list stored now with the former names at \a standard gives the former
/// bytes. A standard preset's name follows the language of the manager that
/// stores the list, so a name another language (or a changed byte) left
/// there is not the user's; every other byte is.
bool RenamedStandardPresetsOnly(const Bytes& before, const Bytes& after,
                                const StandardNames& standard)
{
    const Tavrel::App::ByteArrayConverter<PresetList> converter;
    const PresetList former = converter(before);
    const PresetList stored = converter(after);
    if (former.isEmpty() || former.size() != stored.size() || converter(former) != before ||
        converter(stored) != after) {
        return false;
    }
    PresetList renamedBack;
    for (int i = 0; i < stored.size(); ++i) {
        auto preset = std::make_shared<Tavrel::Lumora::CapturePreset>(*stored.at(i));
        const auto name = standard.find(i);
        if (name != standard.end()) {
            if (preset->name != name->second) {
                return false;
            }
            preset->name = former.at(i)->name;
        }
        renamedBack.append(preset);
    }
    return converter(renamedBack) == before;
}

/// Preset lists are stored back by the preset manager, so their bytes may
/// change: a list that reads as nothing (damaged, or not bytes at all) is
/// replaced by the built-in one, a restored list is written again in the
/// current form, and the standard presets of a list that reads whole are
/// stored under the names the manager gives them. The user's presets must not
/// go with it: a value that read from the key before has to read the same
/// afterwards, either under the key itself or under another key that holds a
/// copy, or be the list stored now with its standard presets renamed. Empty
/// bytes and a list of no presets (a count of 0) hold nothing to keep.
void CheckPresetListKept(const std::string& key, const Reading& before, const Snapshot& after,
                         const StandardNames& standard)
{
    const auto found = after.find(key);
    const Reading now = found == after.end() ? Reading() : found->second;
    if (before.bytesValue && now.bytesValue &&
        RenamedStandardPresetsOnly(*before.bytesValue, *now.bytesValue, standard)) {
        return;
    }
    const auto kept = [&](auto getter) {
        const auto& value = before.*getter;
        return !value || now.*getter == value || KeptElsewhere(after, key, getter, value);
    };
    const bool bytesKept = !before.bytesValue || before.bytesValue->empty() ||
                           *before.bytesValue == Bytes{0, 0, 0, 0} || kept(&Reading::bytesValue);
    // GetString, GetBool and the number getters read "@ByteArray(...)" from
    // the same bytes: keeping the bytes keeps what they read.
    if (before.bytesValue) {
        SETTINGS_FUZZ_CHECK(bytesKept, key,
                            "preset list rewritten and its former value kept nowhere");
        return;
    }
    const bool doubleKept =
        !before.doubleValue ||
        (now.doubleValue && SameDouble(*now.doubleValue, *before.doubleValue)) ||
        KeptElsewhere(after, key, &Reading::doubleValue, before.doubleValue);
    SETTINGS_FUZZ_CHECK(bytesKept && kept(&Reading::stringValue) && kept(&Reading::intValue) &&
                            kept(&Reading::boolValue) && doubleKept,
                        key, "preset list rewritten and its former value kept nowhere");
}

/// The names the manager gives the standard presets of \a mode's list, and
/// the names of all its presets (for the web-page preset, whose position the
/// manager stores beside the list).
StandardNames StandardNamesOf(const Tavrel::Lumora::CapturePresetManager& presets,
                              Tavrel::Lumora::CaptureMode mode, QStringList& allNames)
{
    const PresetList list = presets.GetAllCapturePresets(mode);
    allNames.clear();
    for (const auto& preset : list) {
        allNames.append(preset->name);
    }
    StandardNames names;
    for (const auto& preset :
         {presets.GetLastCapturePreset(mode), presets.GetFullscreenCapturePreset(mode),
          presets.GetRegionCapturePreset(mode)}) {
        const int index = list.indexOf(preset);
        if (index >= 0) {
            names[index] = preset->name;
        }
    }
    return names;
}

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_SettingsFile";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: the stores and the preset manager find the
    // settings manager through it. (Keystroke recording counts as permitted
    // here, so the keyboard store carries the older switch over.)
    static QCoreApplication* const app = [] {
        // The manager's notes on what it kept or could not read would drown
        // the fuzzer's own output; what goes wrong is a failed check.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(text));
            }
        });
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    LumoraFuzz::Initialize();
}

/// Reads every setting of every store, as the application's windows do.
void ReadAllStores(Tavrel::Lumora::CaptureAudioSettings& audio,
                   Tavrel::Lumora::CaptureCursorSettings& cursor,
                   Tavrel::Lumora::CaptureGeneralSettings& general,
                   Tavrel::Lumora::CaptureKeyboardSettings& keyboard,
                   Tavrel::Lumora::CaptureVideoSettings& video,
                   Tavrel::Lumora::CaptureWebCameraSettings& webCamera)
{
    (void)audio.GetAudioQuality();
    (void)audio.GetAudioDeviceUids();
    (void)audio.IsSystemAudioEnabled();
    (void)audio.IsAudioDeviceEnabled();

    (void)cursor.IsCursorEnabled();
    (void)cursor.IsCursorHighlightEnabled();
    (void)cursor.GetCursorHighlightSize();
    (void)cursor.GetCursorHighlightColor();
    (void)cursor.IsClicksHighlightEnabled();
    (void)cursor.GetLeftClicksHighlightColor();
    (void)cursor.GetRightClicksHighlightColor();
    (void)cursor.IsUseClickSoundsEnabled();
    (void)cursor.GetCustomClickDownSound();
    (void)cursor.GetCustomClickDownSoundList();
    (void)cursor.GetVolumeClick();

    (void)general.GetStreamsWriteMode();

    (void)keyboard.GetTypeRecordKeystrokes();
    (void)keyboard.IsRecordKeystrokesEnabled();

    (void)video.GetVideoCodecId();
    (void)video.GetFrameRate();
    (void)video.GetFrameSizeId();
    (void)video.IsDesktopCompositionNeedDisabled();
    (void)video.GetVideoCaptureMethod();
    (void)video.GetUserCaptureSelectedArea();
    (void)video.GetLastDesktopScreens();
    (void)video.IsEnabledCapturedKeyTranslation();
    (void)video.GetCaptureDeviceUid();
    (void)video.GetCaptureDeviceType();

    (void)webCamera.GetWebCameraUid();
    (void)webCamera.GetFrameRate();
    (void)webCamera.GetOutputFrameSize();
    (void)webCamera.GetWebCameraPosition();
    (void)webCamera.GetResultPiPSize();
    (void)webCamera.IsWebCameraEnabled();
}

/// The write made after reading: one store setting, chosen by the input so
/// that each stored type is written over some inputs, set to a value other
/// than the stored one. Returns the key written.
std::string WriteOneSetting(std::uint32_t choice, Tavrel::Lumora::CaptureCursorSettings& cursor,
                            Tavrel::Lumora::CaptureGeneralSettings& general,
                            Tavrel::Lumora::CaptureVideoSettings& video,
                            Tavrel::Lumora::CaptureWebCameraSettings& webCamera)
{
    using Mode = Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode;
    switch (choice % 5) {
        case 0:
            general.SetStreamsWriteMode(general.GetStreamsWriteMode() == Mode(1) ? Mode(2)
                                                                                 : Mode(1));
            return "capture/stream_write_mode";
        case 1:
            cursor.SetCursorEnabled(!cursor.IsCursorEnabled());
            return "show_cursor";
        case 2:
            video.SetFrameRate(video.GetFrameRate() == 25.0 ? 50.0 : 25.0);
            return "frame_rate";
        case 3:
            webCamera.SetWebCameraUid(webCamera.GetWebCameraUid() == "fuzz camera \xc3\xa9"
                                          ? "other"
                                          : "fuzz camera \xc3\xa9");
            return "web_camera_device_uid";
        default: {
            const QRect area(10, 20, 300, 200);
            video.SetUserCaptureSelectedArea(
                video.GetUserCaptureSelectedArea() == area ? QRect(1, 2, 3, 4) : area);
            return "user_capture_selected_area";
        }
    }
}

bool OracleWanted()
{
    static const bool wanted = qEnvironmentVariableIntValue("LUMORA_FUZZ_NO_ORACLE") == 0;
    return wanted;
}

/// Aborts unless the manager reads the file as QSettings read it.
void CompareWithQSettings(const QSettingsManager& manager,
                          const std::vector<SettingsFileOracle::Reading>& oracle,
                          const uint8_t* data, size_t size)
{
    const auto mismatches = SettingsFileOracle::CompareWithOracle(manager, oracle);
    if (mismatches.empty()) {
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::fprintf(stderr, "fuzz SettingsFile: the manager reads otherwise than QSettings:\n");
    for (const QByteArray& line : bytes.split('\n')) {
        std::fprintf(stderr, "    |%s\n", qUtf8Printable(SettingsFileOracle::Escaped(line)));
    }
    for (const auto& m : mismatches) {
        std::fprintf(stderr, "  %s\n", qUtf8Printable(m.Text()));
    }
    LumoraFuzz::Fail("QSettingsManager and QSettings read the file otherwise", __FILE__, __LINE__);
}

std::uint32_t Checksum(const uint8_t* data, size_t size)
{
    std::uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        sum = (sum ^ data[i]) * 16777619u;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();

    const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lumora-fuzz-settings-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz SettingsFile: cannot create a temporary folder: %s\n",
                     qPrintable(dir.errorString()));
        std::abort();
    }
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size)) {
            std::fprintf(stderr, "fuzz SettingsFile: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(file.errorString()));
            std::abort();
        }
    }

    std::vector<SettingsFileOracle::Reading> oracle;
    if (OracleWanted()) {
        oracle =
            SettingsFileOracle::ReadWithQSettings(path, dir.filePath(QStringLiteral("view.ini")));
    }

    Snapshot before;
    std::set<std::string> rewritten = {"custom_click_down_sound_list", keyMoviePresets,
                                       keyImagePresets};
    bool writeRefused = false;
    std::map<std::string, StandardNames> standardNames;
    QStringList imageNames;
    std::optional<Reading> written;
    std::string writtenKey;
    {
        auto manager = std::make_shared<QSettingsManager>(path);
        if (OracleWanted()) {
            CompareWithQSettings(*manager, oracle, data, size);
        }
        before = TakeSnapshot(*manager);
        const auto wasSet = [&](const std::string& key) {
            const auto found = before.find(key);
            return found != before.end() && found->second.boolValue.value_or(false);
        };
        if (wasSet("record_keystrokes")) {
            rewritten.insert({"record_keystrokes", "type_record_keystrokes"});
        }
        if (wasSet("use_directX_for_capturing")) {
            rewritten.insert({"use_directX_for_capturing", "video_capture_method"});
        }

        LUMORA_FUZZ_REQUIRE(Tavrel::App::SetSettingsManager(manager));
        try {
            using namespace Tavrel::Lumora;
            CaptureAudioSettings audio;
            CaptureCursorSettings cursor;
            CaptureGeneralSettings general;
            CaptureKeyboardSettings keyboard;
            CaptureVideoSettings video;
            CaptureWebCameraSettings webCamera;
            ReadAllStores(audio, cursor, general, keyboard, video, webCamera);
            {
                CapturePresetManager presets;
                for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
                    for (const auto& preset : presets.GetAllCapturePresets(mode)) {
                        LUMORA_FUZZ_REQUIRE(preset != nullptr);
                    }
                }
                QStringList movieNames;
                standardNames[keyMoviePresets] =
                    StandardNamesOf(presets, CaptureMode::MOVIE, movieNames);
                standardNames[keyImagePresets] =
                    StandardNamesOf(presets, CaptureMode::IMAGE, imageNames);
                writtenKey =
                    WriteOneSetting(Checksum(data, size), cursor, general, video, webCamera);
                rewritten.insert(writtenKey);
                written = Read(*manager, writtenKey);
            }  // the preset manager stores both lists once more
        } catch (const Tavrel::App::SettingsWriteError&) {
            writeRefused = true;
        }
        Tavrel::App::SetSettingsManager(nullptr);
    }

    const QSettingsManager fresh(path);
    const Snapshot after = TakeSnapshot(fresh);
    // The web-page preset stands where the manager stored its position.
    const auto scroll = after.find(keyScrollPosition);
    if (scroll != after.end() && scroll->second.intValue && *scroll->second.intValue >= 0 &&
        *scroll->second.intValue < imageNames.size()) {
        const int index = *scroll->second.intValue;
        standardNames[keyImagePresets][index] = imageNames.at(index);
    }
    for (const auto& [key, reading] : before) {
        SETTINGS_FUZZ_CHECK(after.count(key) == 1, key,
                            "listed before, not listed after the write");
        SETTINGS_FUZZ_CHECK(fresh.Contains(key), key, "held before, not held after the write");
        if (key == keyMoviePresets || key == keyImagePresets) {
            CheckPresetListKept(key, reading, after, standardNames[key]);
        } else if (rewritten.count(LookedUpKey(key)) == 0) {
            CheckUnchanged(key, reading, after.at(key));
        }
    }
    // The write itself reached the file.
    if (!writeRefused && written) {
        SETTINGS_FUZZ_CHECK(written->HasValue(), writtenKey, "written but reads as nothing");
        SETTINGS_FUZZ_CHECK(after.count(writtenKey) == 1, writtenKey,
                            "written but not in the file");
        CheckUnchanged(writtenKey, *written, after.at(writtenKey));
    }
    return 0;
}
