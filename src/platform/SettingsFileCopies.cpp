// The copies of a settings file kept beside it before a rewrite drops some
// of what it holds: "<file>.corrupt-<UTC stamp>", at most ten.

#include "platform/SettingsFile_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Tavrel {
namespace App {
namespace SettingsFile {

namespace {

// A copy beside the file: "<file>.corrupt-<UTC>" or "...-<n>".
struct KeptCopy
{
    QString path;
    QString stamp;
    int n;
};

// Copies of a settings file kept beside it, at most this many.
constexpr std::size_t maxKeptCopies = 10;

// The copies kept beside the file at `path`, oldest first.
std::vector<KeptCopy> keptCopiesOf(const QString& path)
{
    const QFileInfo file(path);
    const QRegularExpression pattern(QStringLiteral("^%1\\.corrupt-(\\d{8}T\\d{6}Z)(?:-(\\d+))?$")
                                         .arg(QRegularExpression::escape(file.fileName())));
    std::vector<KeptCopy> copies;
    const QDir folder = file.absoluteDir();
    const QStringList names = folder.entryList({file.fileName() + QStringLiteral(".corrupt-*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            copies.push_back(KeptCopy{folder.filePath(name), match.captured(1),
                                      match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
        }
    }
    std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    return copies;
}

bool holdsExactly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

void makeCopy(const QString& path, const QByteArray& fileBytes, const QString& reasons,
              const std::vector<KeptCopy>& copies)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    // After every copy of this second, also one whose older name is free
    // again: names tell the copies' order.
    int first = 1;
    for (const KeptCopy& copy : copies) {
        if (copy.stamp == stamp) {
            first = std::max(first, copy.n + 1);
        }
    }
    for (int n = first; n <= first + 1000; ++n) {
        const QString copyPath = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        try {
            // An existing file is never overwritten; the next name is tried.
            if (WriteNewFile(copyPath, fileBytes)) {
                qWarning(
                    "Kept a copy of the settings file \"%s\" as \"%s\" before rewriting it: "
                    "it has %s, which the rewrite does not keep",
                    qUtf8Printable(path), qUtf8Printable(copyPath), qUtf8Printable(reasons));
                return;
            }
        } catch (const Error& error) {
            throw Error{error.kind,
                        QStringLiteral("the file has %1, which a rewrite drops, and no copy of "
                                       "it could be kept beside it (%2)")
                            .arg(reasons, error.reason)};
        }
    }
    throw Error{Error::Kind::Io,
                QStringLiteral("the file has %1, which a rewrite drops, and no free "
                               "name for a copy of it is left beside it")
                    .arg(reasons)};
}

}  // namespace

void KeepCopy(const QString& path, const QByteArray& fileBytes, const QString& reasons)
{
    std::vector<KeptCopy> copies = keptCopiesOf(path);
    for (const KeptCopy& copy : copies) {
        if (holdsExactly(copy.path, fileBytes)) {
            qWarning(
                "The settings file \"%s\" has %s, which the rewrite does not keep; the "
                "same text is kept as \"%s\"",
                qUtf8Printable(path), qUtf8Printable(reasons), qUtf8Printable(copy.path));
            return;
        }
    }
    makeCopy(path, fileBytes, reasons, copies);
    // The oldest copies go first; the one just made is the newest.
    copies = keptCopiesOf(path);
    for (std::size_t i = 0; i + maxKeptCopies < copies.size(); ++i) {
        if (!QFile::remove(copies[i].path)) {
            qWarning("Cannot remove the old copy \"%s\" of the settings file",
                     qUtf8Printable(copies[i].path));
        }
    }
}

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
