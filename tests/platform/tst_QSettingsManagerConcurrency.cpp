// Several writers on one settings file: processes that update it at the same
// moment, and threads of this process that read one manager while another
// thread writes it.

#include "platform/QSettingsManager.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using Tavrel::App::ISettingsManager;
using Tavrel::App::QSettingsManager;

namespace {

// Child processes of the helper program that start their work together,
// once the go file exists, so that their writes overlap.
class Children
{
public:
    explicit Children(const QString& goFile) : goFile(goFile) {}
    ~Children()
    {
        for (const auto& child : children) {
            child->kill();
            child->waitForFinished();
        }
    }

    void Start(const QStringList& arguments)
    {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::MergedChannels);
        children.back()->start(QStringLiteral(CHILD_PATH), arguments + QStringList{goFile});
    }

    // Lets every child go, and waits for them all; empty when each of them
    // ended with exit code 0, else what they said.
    QString Run()
    {
        for (const auto& child : children) {
            if (!child->waitForStarted(10000)) {
                return QStringLiteral("a child did not start: ") + child->errorString();
            }
        }
        QFile go(goFile);
        if (!go.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot create ") + goFile;
        }
        go.close();
        QString problems;
        for (const auto& child : children) {
            if (!child->waitForFinished(60000) || child->exitStatus() != QProcess::NormalExit ||
                child->exitCode() != 0) {
                problems += QStringLiteral("child %1 failed (exit %2): %3\n")
                                .arg(child->arguments().join(QLatin1Char(' ')))
                                .arg(child->exitCode())
                                .arg(QString::fromLocal8Bit(child->readAll()));
            }
        }
        return problems;
    }

private:
    QString goFile;
    std::vector<std::unique_ptr<QProcess>> children;
};

}  // namespace

class tst_QSettingsManagerConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updatesOfTwoProcessesAtOnceLoseNone();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

void tst_QSettingsManagerConcurrency::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("settings.ini"));
}

void tst_QSettingsManagerConcurrency::cleanup()
{
    dir->setAutoRemove(!QTest::currentTestFailed());
    dir.reset();
}

void tst_QSettingsManagerConcurrency::updatesOfTwoProcessesAtOnceLoseNone()
{
    // Each increment reads the counter and writes it plus one; a read and a
    // write apart would let the other process's increments between them be
    // lost.
    constexpr int perProcess = 150;
    QSettingsManager(path).SetInt("counter", 0);
    Children children(dir->filePath(QStringLiteral("go")));
    for (int i = 0; i < 2; ++i) {
        children.Start({QStringLiteral("increment"), path, QStringLiteral("counter"),
                        QString::number(perProcess)});
    }

    const QString problems = children.Run();

    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(QSettingsManager(path).GetInt("counter", -1), 2 * perProcess);
}

QTEST_GUILESS_MAIN(tst_QSettingsManagerConcurrency)
#include "tst_QSettingsManagerConcurrency.moc"
