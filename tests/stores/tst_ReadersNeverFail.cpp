// The stores' readers that write on their own (the cursor store dropping
// vanished sound files when it is built, the video and keyboard stores
// carrying older keys over) never throw, whatever the settings manager does
// with the write, and read as if the write had been made.

#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace Tavrel::Lumora;
using Tavrel::App::ISettingsManager;
using Tavrel::App::MemorySettingsManager;
using Tavrel::App::QSettingsManager;

namespace {

// A manager without batching whose every write fails, after its values were
// seeded.
class RefusingSettingsManager : public MemorySettingsManager
{
public:
    bool refusing = false;

    void SetBool(const std::string& key, bool value) override
    {
        check(key);
        MemorySettingsManager::SetBool(key, value);
    }
    void SetInt(const std::string& key, int value) override
    {
        check(key);
        MemorySettingsManager::SetInt(key, value);
    }
    void SetBytes(const std::string& key, const std::vector<unsigned char>& value) override
    {
        check(key);
        MemorySettingsManager::SetBytes(key, value);
    }

private:
    void check(const std::string& key) const
    {
        if (refusing) {
            throw std::runtime_error("cannot store \"" + key + "\"");
        }
    }
};

}  // namespace

class tst_ReadersNeverFail : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<ISettingsManager> manager;
    std::unique_ptr<QLockFile> otherWriter;
    QString kept;
    QString gone;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        kept = dir->filePath(QStringLiteral("kept.wav"));
        gone = dir->filePath(QStringLiteral("gone.wav"));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        SetCaptureUtilities(utilities);
    }

    void cleanup()
    {
        otherWriter.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        SetCaptureUtilities({});
    }

    void readersThatWrite_neverThrow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("manager refusing every write") << QStringLiteral("refusing");
        QTest::newRow("settings file locked by another writer") << QStringLiteral("locked");
    }

    void readersThatWrite_neverThrow()
    {
        QFETCH(QString, kind);
        const auto seed = [&](ISettingsManager& m) {
            m.SetBool("use_directX_for_capturing", true);
            m.SetBool("record_keystrokes", true);
            CaptureCursorSettings().SetCustomClickDownSoundList({gone, kept});
        };
        if (kind == QLatin1String("refusing")) {
            auto refusing = std::make_shared<RefusingSettingsManager>();
            manager = refusing;
            Tavrel::App::SetSettingsManager(manager);
            seed(*manager);
            refusing->refusing = true;
        } else {
            const QString path = dir->filePath(QStringLiteral("lumora.ini"));
            auto file = std::make_shared<QSettingsManager>(path);
            file->SetLockTimeout(std::chrono::milliseconds(50));
            manager = file;
            Tavrel::App::SetSettingsManager(manager);
            seed(*manager);
            otherWriter = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            QVERIFY(otherWriter->tryLock(0));
        }
        std::unique_ptr<CaptureCursorSettings> cursor;
        std::unique_ptr<CaptureVideoSettings> video;
        std::unique_ptr<CaptureKeyboardSettings> keyboard;
        try {
            cursor = std::make_unique<CaptureCursorSettings>();
            video = std::make_unique<CaptureVideoSettings>();
            keyboard = std::make_unique<CaptureKeyboardSettings>();
            QSignalSpy changed(keyboard.get(),
                               &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);

            QCOMPARE(video->GetVideoCaptureMethod(), VideoCaptureMethod::DIRECTX);
            QCOMPARE(keyboard->GetTypeRecordKeystrokes(),
                     TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES);
            QVERIFY(keyboard->IsRecordKeystrokesEnabled());
            // Nothing was stored, so nothing is announced.
            QCOMPARE(changed.count(), 0);
            QVERIFY(cursor->GetCustomClickDownSoundList().contains(kept));
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
    }
};

QTEST_GUILESS_MAIN(tst_ReadersNeverFail)
#include "tst_ReadersNeverFail.moc"
