// Stores over the file-backed settings manager read from several threads at
// once while the application's thread writes through them.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureVideoSettings.h"

#include <QColor>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Tavrel::App::QSettingsManager;
using namespace Tavrel::Lumora;

class tst_StoreConcurrentReads : public QObject
{
    Q_OBJECT

private slots:
    void readersSeeOnlyValuesTheWriterSet();
};

void tst_StoreConcurrentReads::readersSeeOnlyValuesTheWriterSet()
{
    constexpr int rounds = 100;
    constexpr int readerCount = 8;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Tavrel::App::SetSettingsManager(
        std::make_shared<QSettingsManager>(dir.filePath(QStringLiteral("lumora.ini")))));
    CaptureVideoSettings video;
    CaptureCursorSettings cursor;
    video.SetFrameRate(1);
    video.SetUserCaptureSelectedArea(QRect(1, 1, 1, 1));
    cursor.SetCursorHighlightSize(1);
    cursor.SetCursorHighlightColor(QColor(1, 0, 0));

    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<QStringList> problems(readerCount);
    std::vector<std::thread> readers;
    for (int i = 0; i < readerCount; ++i) {
        readers.emplace_back([&, &mine = problems[std::size_t(i)]] {
            started.fetch_add(1);
            int seen = 1;
            while (!stop.load() && mine.size() < 10) {
                const double rate = video.GetFrameRate();
                const QRect area = video.GetUserCaptureSelectedArea();
                const int size = cursor.GetCursorHighlightSize();
                const QColor color = cursor.GetCursorHighlightColor();
                // Each round sets them in this order, so each value read is
                // at most one round older than the one read before it.
                const bool written = rate == int(rate) && rate >= seen && rate <= rounds &&
                                     area.x() == area.y() && area.x() == area.width() &&
                                     area.x() == area.height() && area.x() >= rate - 1 &&
                                     size >= area.x() - 1 && color.red() >= size - 1 &&
                                     color.red() <= rounds && color.green() == 0;
                if (!written) {
                    mine << QStringLiteral("read rate %1, area %2,%3 %4x%5, size %6, colour %7")
                                .arg(rate)
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(size)
                                .arg(color.name());
                }
                seen = std::max(seen, int(rate));
            }
        });
    }
    while (started.load() < readerCount) {
        std::this_thread::yield();
    }

    for (int round = 2; round <= rounds; ++round) {
        video.SetFrameRate(round);
        video.SetUserCaptureSelectedArea(QRect(round, round, round, round));
        cursor.SetCursorHighlightSize(round);
        cursor.SetCursorHighlightColor(QColor(round, 0, 0));
    }
    stop.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }

    for (const QStringList& mine : problems) {
        QVERIFY2(mine.isEmpty(), qPrintable(mine.join(QLatin1Char('\n'))));
    }
    QCOMPARE(cursor.GetCursorHighlightSize(), rounds);
}

QTEST_GUILESS_MAIN(tst_StoreConcurrentReads)
#include "tst_StoreConcurrentReads.moc"
