// Second process for tst_QSettingsManager.
//
//   QSettingsManagerChild write <ini>     writes every sample
//   QSettingsManagerChild check <ini>     prints each sample that does not read
//                                         back exactly; exit code 1 if any
//   QSettingsManagerChild qt-write <ini>  writes every sample's text as files
//                                         before plain values hold it, through
//                                         QSettings itself
//   QSettingsManagerChild qt-check <ini>  checks through QSettings that every
//                                         sample's plain text is there
//   QSettingsManagerChild limited <ini> <bytes>
//                                         sets a file-size limit of <bytes>
//                                         (SIGXFSZ ignored, as a full disk),
//                                         then writes a value larger than it;
//                                         exit code 0 if that threw
//                                         SettingsWriteError, whose message
//                                         is printed
//   QSettingsManagerChild hold-lock <ini> takes the file's lock, prints
//                                         "locked" and sleeps until killed
//   QSettingsManagerChild batches <ini>   saves batches of 23 keys, all set to
//                                         1, 2, 3, ... in turn, until killed
//   QSettingsManagerChild keys <ini> <prefix> <count> [<go file>]
//                                         writes <prefix>0 ... one at a time,
//                                         once <go file> exists
//   QSettingsManagerChild increment <ini> <key> <count> <go file>
//                                         once <go file> exists, adds 1 to
//                                         the int under <key> <count> times,
//                                         each through UpdateStored

#include "QSettingsManagerSamples.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsBatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QThread>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <sys/resource.h>

namespace {

using namespace QSettingsManagerSamples;

// The text each sample was stored as before plain values, as QSettings hands
// it back: the form of the settings files on users' machines.
QVariant taggedForm(const Value& value)
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
            } else if constexpr (std::is_same_v<T, int>) {
                return QStringLiteral("int:") + QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v)) {
                    if (bitsOf(v) == 0x7ff8000000000000ULL) {
                        return QStringLiteral("double:nan");
                    }
                    return QStringLiteral("double:nan(0x%1)")
                        .arg(bitsOf(v), 16, 16, QLatin1Char('0'));
                }
                char buffer[32];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                return QStringLiteral("double:") + QString::fromLatin1(buffer, int(end - buffer));
            } else if constexpr (std::is_same_v<T, std::string>) {
                const QString text = QString::fromUtf8(v.data(), int(v.size()));
                if (text.toUtf8() == QByteArray(v.data(), int(v.size()))) {
                    return QStringLiteral("string:") + text;
                }
                return QStringLiteral("string-bytes:") +
                       QString::fromLatin1(QByteArray(v.data(), int(v.size())).toPercentEncoding());
            } else {
                return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
            }
        },
        value);
}

// The text of UTF-8 bytes, a U+FEFF at the start kept (fromUtf8 drops it).
QString textOf(const std::string& bytes)
{
    std::size_t marks = 0;
    while (bytes.compare(marks * 3, 3, "\xef\xbb\xbf") == 0) {
        ++marks;
    }
    return QString(int(marks), QChar(0xFEFF)) +
           QString::fromUtf8(bytes.data() + marks * 3, int(bytes.size() - marks * 3));
}

// The value each sample is stored as now, as QSettings hands it back.
QVariant plainForm(const Value& value)
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, int>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v)) {
                    return QStringLiteral("nan");
                }
                char buffer[32];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                return QString::fromLatin1(buffer, int(end - buffer));
            } else if constexpr (std::is_same_v<T, std::string>) {
                const QString text = textOf(v);
                const QByteArray bytes(v.data(), int(v.size()));
                // Not text: as bytes, and so is a text that begins with a
                // string tag and holds a NUL character.
                const bool stringTagged = text.startsWith(QLatin1String("string:")) ||
                                          text.startsWith(QLatin1String("string-bytes:"));
                if (text.toUtf8() != bytes || (stringTagged && text.contains(QChar(0)))) {
                    return bytes;
                }
                return text;
            } else {
                return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
            }
        },
        value);
}

int holdLock(const QString& ini)
{
    QLockFile lock(Tavrel::App::QSettingsManager::LockFilePath(ini));
    if (!lock.tryLock(5000)) {
        std::fprintf(stderr, "cannot lock\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;) {
        QThread::sleep(1);
    }
}

int limited(const QString& ini, long long limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    Tavrel::App::QSettingsManager manager(ini);
    try {
        manager.SetBytes("capture/big", Bytes(std::size_t(limit) * 2, 'x'));
    } catch (const Tavrel::App::SettingsWriteError& error) {
        std::printf("%s\n", error.what());
        return 0;
    }
    std::printf("the write returned normally\n");
    return 1;
}

constexpr int batchKeys = 23;

int batches(const QString& ini)
{
    Tavrel::App::QSettingsManager manager(ini);
    for (int round = 1;; ++round) {
        Tavrel::App::SettingsBatch batch(manager);
        for (int k = 0; k < batchKeys; ++k) {
            manager.SetInt("batch/key" + std::to_string(k), round);
        }
        batch.Commit();
        if (round == 1) {
            std::printf("saving\n");
            std::fflush(stdout);
        }
    }
}

// Waits (at most 30 s) until the test lets every child start at once.
bool waitFor(const QString& goFile)
{
    QElapsedTimer timer;
    timer.start();
    while (!goFile.isEmpty() && !QFile::exists(goFile)) {
        if (timer.elapsed() > 30000) {
            std::fprintf(stderr, "%s never appeared\n", qPrintable(goFile));
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

int keys(const QString& ini, const std::string& prefix, int count, const QString& goFile)
{
    Tavrel::App::QSettingsManager manager(ini);
    manager.SetLockTimeout(std::chrono::seconds(30));
    if (!waitFor(goFile)) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        manager.SetInt(prefix + std::to_string(i), i);
    }
    return 0;
}

int increment(const QString& ini, const std::string& key, int count, const QString& goFile)
{
    Tavrel::App::QSettingsManager manager(ini);
    manager.SetLockTimeout(std::chrono::seconds(30));
    if (!waitFor(goFile)) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        manager.UpdateStored([&key](Tavrel::App::ISettingsManager& stored) {
            stored.SetInt(key, stored.GetInt(key, 0) + 1);
        });
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withLimit = argc == 4 && std::strcmp(argv[1], "limited") == 0;
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "keys") == 0) {
        return keys(QString::fromLocal8Bit(argv[2]), argv[3], std::atoi(argv[4]),
                    argc == 6 ? QString::fromLocal8Bit(argv[5]) : QString());
    }
    if (argc == 6 && std::strcmp(argv[1], "increment") == 0) {
        try {
            return increment(QString::fromLocal8Bit(argv[2]), argv[3], std::atoi(argv[4]),
                             QString::fromLocal8Bit(argv[5]));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 3;
        }
    }
    if (argc != 3 && !withLimit) {
        std::fprintf(stderr,
                     "usage: %s write|check|qt-write|qt-check|hold-lock <ini file>\n"
                     "       %s limited <ini file> <bytes>\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const QString ini = QString::fromLocal8Bit(argv[2]);
    try {
        if (withLimit) {
            return limited(ini, std::atoll(argv[3]));
        }
        if (mode == "hold-lock") {
            return holdLock(ini);
        }
        if (mode == "batches") {
            return batches(ini);
        }
        if (mode == "qt-write" || mode == "qt-check") {
            QSettings settings(ini, QSettings::IniFormat);
            int mismatches = 0;
            for (const auto& sample : samples()) {
                const QString key = textOf(sample.key);
                if (mode == "qt-write") {
                    settings.setValue(key, taggedForm(sample.value));
                } else if (settings.value(key) != plainForm(sample.value)) {
                    std::printf("%s: QSettings reads something else\n", sample.name);
                    ++mismatches;
                }
            }
            settings.sync();
            return mismatches == 0 && settings.status() == QSettings::NoError ? 0 : 1;
        }
        Tavrel::App::QSettingsManager manager(ini);
        int mismatches = 0;
        for (const auto& sample : samples()) {
            if (mode == "write") {
                write(manager, sample);
                continue;
            }
            const std::string problem = mismatch(manager, sample);
            if (!problem.empty()) {
                std::printf("%s\n", problem.c_str());
                ++mismatches;
            }
        }
        return mismatches == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
