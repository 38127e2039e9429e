#include "platform/FileWatch_p.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace Tavrel {
namespace App {

namespace {

// What QFileSystemWatcher asks inotify for, for folders and for files.
constexpr std::uint32_t folderEvents =
    IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF;
constexpr std::uint32_t fileEvents =
    IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Closes an inotify instance without waiting for the kernel to release its
// watches; on a thread that waits for nothing but that.
void closeAside(int instance)
{
    try {
        std::thread([instance] { ::close(instance); }).detach();
    } catch (const std::system_error&) {
        ::close(instance);  // no thread to be had: wait here
    }
}

}  // namespace

FileWatch::FileWatch(std::function<void()> changed)
    : changed(std::move(changed)), context(std::make_unique<QObject>())
{
    instance = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (instance < 0) {
        qWarning("Cannot watch the settings file for changes by other processes: %s",
                 qUtf8Printable(qt_error_string(errno)));
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(instance, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { readEvents(); });
}

FileWatch::~FileWatch()
{
    notifier.reset();
    context.reset();
    if (instance >= 0) {
        closeAside(instance);
    }
}

bool FileWatch::WatchFolder(const QString& path)
{
    if (instance < 0) {
        return false;
    }
    if (folderWatch >= 0) {
        ::inotify_rm_watch(instance, folderWatch);
        folderWatch = -1;
        folder.clear();
    }
    const int watch =
        ::inotify_add_watch(instance, QFile::encodeName(path).constData(), folderEvents);
    if (watch < 0) {
        return false;
    }
    folderWatch = watch;
    folder = path;
    return true;
}

void FileWatch::WatchFile(const QString& path)
{
    if (instance >= 0) {
        // The same file again keeps its watch; a new one gets its own, and
        // the old one's ends when that file is gone.
        ::inotify_add_watch(instance, QFile::encodeName(path).constData(), fileEvents);
    }
}

QObject* FileWatch::Context() const
{
    return context.get();
}

void FileWatch::readEvents()
{
    alignas(struct inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(instance, buffer, sizeof buffer);
        if (got > 0) {
            any = true;
            for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
                struct inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                // A folder removed (or unmounted) takes its watch with it: the
                // next look at the folders watches what is there then.
                if (event.wd == folderWatch &&
                    (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
                    folderWatch = -1;
                    folder.clear();
                }
                at += ssize_t(sizeof event) + ssize_t(event.len);
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        break;  // drained (EAGAIN), or nothing more to read
    }
    if (any && changed) {
        changed();
    }
}

}  // namespace App
}  // namespace Tavrel
