/*
 * Produces the input files the benchmarks run on and the baselines they are held against.
 * MakeApplicationFile writes a file through the library, reopens it behind a recorder to learn
 * which keys a start reads, and pairs each key with its stored value; WriteQSettingsFile turns
 * those pairs into a peer's file. The text generators only build bytes, which WriteText puts on
 * disk. WriteText and DurableSave report failure by throwing, while ResidentGrowthMB measures in a
 * forked child and returns -1 if the pipe, the fork or the reading of the result fails.
 */
#include "PeerFiles.h"

#include "stores/StoreSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tavrel::Lumora;

namespace LumoraBench {

namespace {

// Reads the key with the same typed getter the application used. The neutral defaults carry no
// meaning, as the caller asks only for keys the file contains.
QVariant storedValue(const Tavrel::App::QSettingsManager& manager, const Call& call)
{
    switch (call.kind) {
        case Call::Kind::Bool:
            return manager.GetBool(call.key, false);
        case Call::Kind::Int:
            return manager.GetInt(call.key, 0);
        case Call::Kind::String:
            return QString::fromStdString(manager.GetString(call.key, std::string()));
        case Call::Kind::Bytes: {
            const Bytes bytes = manager.GetBytes(call.key, Bytes());
            // This constructor copies the bytes, so the result outlives the local vector.
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        }
        case Call::Kind::Double:
            return manager.GetDouble(call.key, 0.0);
    }
    return QVariant();
}

// Takes each row of the table, in table order, whether or not it has accessors.
template <class Store>
void appendKeys(std::vector<std::string>& keys)
{
    for (const StoreSetting<Store>& row : StoreSettingTable<Store>()) {
        keys.push_back(row.Declaration().Key());
    }
}

}  // namespace

ApplicationFile MakeApplicationFile(const QString& path, int userPresets)
{
    using Tavrel::App::QSettingsManager;
    {
        auto manager = std::make_shared<QSettingsManager>(path);
        BoundManager bound(manager);
        {
            // One save for all of them rather than one per preset.
            manager->BeginBatch();
            // Built inside the batch, so that anything it writes on construction joins the same
            // save.
            CapturePresetManager presets;
            for (int i = 0; i < userPresets; ++i) {
                auto movie = std::make_shared<CapturePreset>(SamplePreset(i));
                presets.AddCapturePreset(movie);
                // A separate object, so that changing its mode leaves the movie preset already
                // added alone. With userPresets at 100 the loop adds 200 presets, 100 for each
                // mode.
                auto image = std::make_shared<CapturePreset>(SamplePreset(i));
                image->settings.mode = CaptureMode::IMAGE;
                presets.AddCapturePreset(image);
            }
            manager->CommitBatch();
        }
        auto controller = MakeController();
        // Two differing snapshots in a row: whatever values the stores held before, the second
        // sync finds settings it has to change.
        controller->SyncFrom(Snapshot(true));
        controller->SyncFrom(Snapshot(false));
    }
    // What the application's start reads: the stores and the preset manager
    // built, and one snapshot made.
    ApplicationFile file;
    file.path = path;
    // Opened anew on the finished file. The recorder wraps it, while the lookups further down go
    // to it directly and so are not recorded.
    auto manager = std::make_shared<QSettingsManager>(path);
    auto recorder = std::make_shared<CallRecorder>(manager);
    {
        BoundManager bound(recorder);
        auto controller = MakeController();
        benchmark::DoNotOptimize(controller->CreateCaptureSettings());
    }
    // The first read of a key decides its getter and default, and the keys stay in order of first
    // reading: reads of a, b, a give a, b.
    std::set<std::string> seen;
    for (const Call& call : recorder->Reads()) {
        if (seen.insert(call.key).second) {
            // An invalid QVariant marks a key that was read but is not in the file. The peers'
            // writers skip it, so the key is missing from their files too.
            file.keys.push_back(StoredKey{
                call, manager->Contains(call.key) ? storedValue(*manager, call) : QVariant()});
        }
    }
    return file;
}

std::vector<std::string> StoreKeys()
{
    std::vector<std::string> keys;
    appendKeys<CaptureAudioSettings>(keys);
    appendKeys<CaptureCursorSettings>(keys);
    appendKeys<CaptureGeneralSettings>(keys);
    appendKeys<CaptureKeyboardSettings>(keys);
    appendKeys<CaptureVideoSettings>(keys);
    appendKeys<CaptureWebCameraSettings>(keys);
    return keys;
}

void WriteQSettingsFile(const QString& path, const std::vector<StoredKey>& keys)
{
    QSettings settings(path, QSettings::IniFormat);
    for (const StoredKey& key : keys) {
        if (key.value.isValid()) {
            settings.setValue(QString::fromStdString(key.read.key), key.value);
        }
    }
    settings.sync();
}

void DurableSave(const QString& path, const QByteArray& data)
{
    const QByteArray target = QFile::encodeName(path);
    // Placed in the target's folder because a rename replaces a file atomically only within one
    // file system.
    const QByteArray temporary = target + ".floor-tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The order matters: the data is flushed before the rename, or a crash could leave the final
    // name on incomplete contents. A short write counts as a failure.
    if (fd < 0 || ::write(fd, data.constData(), size_t(data.size())) != data.size() ||
        ::fdatasync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        throw std::runtime_error("the durable-save floor could not write its file");
    }
    // The rename is a change to the folder, so the folder has to be flushed for it to survive a
    // crash.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0 || ::close(folder) != 0) {
        throw std::runtime_error("the durable-save floor could not flush its folder");
    }
}

QByteArray ManySectionsText(int sections)
{
    QByteArray text;
    // A section takes 22 to 24 bytes while its number has at most six digits: 16 for the header
    // line and 6 to 8 for the key line. For i = 1234 they are [section001234] and key=234, 24
    // bytes with both line ends.
    text.reserve(sections * 24);
    char line[64];
    for (int i = 0; i < sections; ++i) {
        const int length = std::snprintf(line, sizeof line, "[section%06d]\nkey=%d\n", i, i % 1000);
        text.append(line, length);
    }
    return text;
}

QByteArray ManyKeysText(int keys)
{
    QByteArray text("[General]\n");
    // An upper bound: a key line takes at most 14 bytes up to key999999, and the header takes 10.
    text.reserve(keys * 17 + 16);
    char line[64];
    for (int i = 0; i < keys; ++i) {
        const int length = std::snprintf(line, sizeof line, "key%06d=%d\n", i, i % 1000);
        text.append(line, length);
    }
    return text;
}

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        throw std::runtime_error("cannot write a generated file");
    }
}

namespace {

// The second field of statm is the resident set, counted in pages; the first is parsed only to get
// past it. Gives 0 if the file cannot be read.
long residentPages()
{
    long size = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident;
}

}  // namespace

double ResidentGrowthMB(const std::function<std::shared_ptr<void>()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // As in a fresh process: large blocks mapped on their own (this
        // process's frees may have raised the threshold), free memory given
        // back.
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        ::malloc_trim(0);
        const long before = residentPages();
        double growth = -1;
        {
            // Held until the end of this block, so that the result is still alive when the pages
            // are counted again.
            const std::shared_ptr<void> held = work();
            // What the work held, not what it used on the way and freed.
            ::malloc_trim(0);
            // Pages to megabytes of a million bytes: with pages of 4096 bytes, a growth of 25,600
            // pages gives about 104.9.
            growth = double(residentPages() - before) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
        }
        // The child leaves through _exit, which skips the static destructors it inherited.
        // Otherwise a static QTemporaryDir would delete the parent's files.
        const ssize_t written = ::write(channel[1], &growth, sizeof growth);
        ::_exit(written == sizeof growth ? 0 : 1);
    }
    ::close(channel[1]);
    double growth = -1;
    // The parent has closed its write end, so a child that dies early yields end of file here and
    // the result is -1, not an endless wait.
    if (child < 0 || ::read(channel[0], &growth, sizeof growth) != sizeof growth) {
        growth = -1;
    }
    ::close(channel[0]);
    // Reaps the child. The check matters because waitpid with -1 would wait for any child of the
    // process.
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return growth;
}

}  // namespace LumoraBench
