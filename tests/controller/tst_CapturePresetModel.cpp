// The list model of one mode's presets over preset managers of one settings
// file, as two instances of the application have them.

#include "controller/CapturePresetModel.h"

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"

#include "PrefixTranslator.h"
#include "PresetManagerOverFile.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <stdexcept>

using Tavrel::App::QSettingsManager;
using Tavrel::App::SetSettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;
using Tavrel::Lumora::CapturePresetModel;
using PresetPtr = std::shared_ptr<CapturePreset>;

namespace {

PresetPtr userPreset(const QString& name, CaptureMode mode)
{
    auto preset = std::make_shared<CapturePreset>(name);
    preset->settings.mode = mode;
    preset->modifiers = CapturePreset::SELECT_REGION;
    return preset;
}

QStringList namesOf(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names.append(model.index(row, 0).data(CapturePresetModel::NameRole).toString());
    }
    return names;
}

QStringList namesOf(const CapturePresetManager& manager, CaptureMode mode)
{
    QStringList names;
    for (const PresetPtr& preset : manager.GetAllCapturePresets(mode)) {
        names.append(preset->name);
    }
    return names;
}

}  // namespace

class tst_CapturePresetModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CapturePresetManager> open() const { return OpenPresetManager(path); }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString path;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
    }

    void rowsAndRoles_data()
    {
        QTest::addColumn<CaptureMode>("mode");
        QTest::addColumn<int>("standardCount");
        QTest::newRow("movie") << CaptureMode::MOVIE << 3;
        QTest::newRow("image") << CaptureMode::IMAGE << 4;
    }

    void rowsAndRoles()
    {
        QFETCH(CaptureMode, mode);
        QFETCH(int, standardCount);
        auto manager = open();
        auto user = userPreset(QStringLiteral("mine"), mode);
        manager->AddCapturePreset(user);
        CapturePresetModel model(*manager, mode);

        QCOMPARE(namesOf(model), namesOf(*manager, mode));
        QCOMPARE(model.rowCount(), standardCount + 1);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            const bool standard = row < standardCount;
            QCOMPARE(index.data(CapturePresetModel::StandardRole).toBool(), standard);
            QCOMPARE(bool(model.flags(index) & Qt::ItemIsEditable), !standard);
            QCOMPARE(index.data(Qt::DisplayRole), index.data(CapturePresetModel::NameRole));
        }
        const QModelIndex last = model.index(standardCount, 0);
        QCOMPARE(last.data(CapturePresetModel::ValidRole).toBool(), user->IsValid());
        QCOMPARE(last.data(CapturePresetModel::ModifiersRole).toInt(),
                 int(CapturePreset::SELECT_REGION));

        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(CapturePresetModel::NameRole), QByteArray("name"));
        QCOMPARE(roles.value(CapturePresetModel::StandardRole), QByteArray("standard"));
        QCOMPARE(roles.value(CapturePresetModel::ValidRole), QByteArray("valid"));
        QCOMPARE(roles.value(CapturePresetModel::ModifiersRole), QByteArray("modifiers"));
    }

    void setData_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user preset renamed")
            << 3 << QVariant(QStringLiteral("renamed")) << int(Qt::EditRole) << true;
        QTest::newRow("user preset renamed by the name role")
            << 3 << QVariant(QStringLiteral("renamed")) << int(CapturePresetModel::NameRole)
            << true;
        QTest::newRow("standard preset refused")
            << 0 << QVariant(QStringLiteral("renamed")) << int(Qt::EditRole) << false;
        QTest::newRow("empty name refused")
            << 3 << QVariant(QStringLiteral("  ")) << int(Qt::EditRole) << false;
        QTest::newRow("valid role refused")
            << 3 << QVariant(false) << int(CapturePresetModel::ValidRole) << false;
    }

    void setData()
    {
        QFETCH(int, row);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(bool, accepted);
        auto manager = open();
        manager->AddCapturePreset(userPreset(QStringLiteral("mine"), CaptureMode::MOVIE));
        CapturePresetModel model(*manager, CaptureMode::MOVIE);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy refused(&model, &CapturePresetModel::Refused);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QStringList before = namesOf(model);
        const QByteArray storedBefore = fileBytes();

        QCOMPARE(model.setData(model.index(row, 0), value, role), accepted);

        QCOMPARE(refused.size(), accepted ? 0 : 1);
        QCOMPARE(changed.size(), accepted ? 1 : 0);
        QStringList expected = before;
        if (accepted) {
            expected[row] = value.toString();
        } else {
            QCOMPARE(refused.first().at(0).toString(), before.at(row));
            QVERIFY(!refused.first().at(1).toString().isEmpty());
            QCOMPARE(fileBytes(), storedBefore);
        }
        QCOMPARE(namesOf(model), expected);
        QCOMPARE(namesOf(*open(), CaptureMode::MOVIE), expected);
    }

    void rowsFollowChangesStoredElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("added") << QStringLiteral("added");
        QTest::newRow("removed") << QStringLiteral("removed");
        QTest::newRow("renamed") << QStringLiteral("renamed");
    }

    void rowsFollowChangesStoredElsewhere()
    {
        QFETCH(QString, change);
        auto running = open();
        running->AddCapturePreset(userPreset(QStringLiteral("first"), CaptureMode::MOVIE));
        running->AddCapturePreset(userPreset(QStringLiteral("second"), CaptureMode::MOVIE));
        CapturePresetModel model(*running, CaptureMode::MOVIE);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        {
            auto elsewhere = open();
            const PresetPtr first = elsewhere->GetAllCapturePresets(CaptureMode::MOVIE).at(3);
            if (change == QLatin1String("added")) {
                elsewhere->AddCapturePreset(
                    userPreset(QStringLiteral("third"), CaptureMode::MOVIE));
            } else if (change == QLatin1String("removed")) {
                elsewhere->RemoveCapturePreset(first);
            } else {
                QVERIFY(elsewhere->RenameCapturePreset(first, QStringLiteral("renamed")));
            }
        }

        QStringList expected = namesOf(*open(), CaptureMode::MOVIE);
        QTRY_COMPARE_WITH_TIMEOUT(namesOf(model), expected, 2000);
        QCOMPARE(namesOf(model), namesOf(*running, CaptureMode::MOVIE));
    }

    void languageChangeAnnouncesTheStandardNames()
    {
        auto manager = open();
        CapturePresetModel model(*manager, CaptureMode::IMAGE);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        PrefixTranslator translator;

        QVERIFY(QCoreApplication::installTranslator(&translator));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        const QStringList names = namesOf(model);
        QCoreApplication::removeTranslator(&translator);

        QVERIFY(names.first().startsWith(QLatin1String("xx:")));
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), model.rowCount() - 1);
    }

    void renameThatCannotBeStoredIsRefused()
    {
        auto manager = open();
        manager->AddCapturePreset(userPreset(QStringLiteral("mine"), CaptureMode::MOVIE));
        CapturePresetModel model(*manager, CaptureMode::MOVIE);
        QSignalSpy refused(&model, &CapturePresetModel::Refused);
        const QByteArray storedBefore = fileBytes();
        // A directory where the file was: nothing can be stored there.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));

        QVERIFY(!model.setData(model.index(3, 0), QStringLiteral("renamed")));

        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("mine"));
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("mine"));
        QVERIFY(QDir().rmdir(path));
    }

    void throwingSlots_stayInside()
    {
        auto manager = open();
        manager->AddCapturePreset(userPreset(QStringLiteral("mine"), CaptureMode::MOVIE));
        CapturePresetModel model(*manager, CaptureMode::MOVIE);
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [] { throw std::runtime_error("a view failed"); });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [] { throw std::runtime_error("a view failed"); });
        connect(&model, &CapturePresetModel::Refused, this,
                [] { throw std::runtime_error("a message box failed"); });
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Following the presets failed: a view"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Following the presets failed: a view"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Announcing the refused edit .* a message"));

        manager->AddCapturePreset(userPreset(QStringLiteral("added"), CaptureMode::MOVIE));
        QVERIFY(model.setData(model.index(3, 0), QStringLiteral("renamed")));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("a standard one")));

        QCOMPARE(namesOf(model), namesOf(*manager, CaptureMode::MOVIE));
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("renamed"));
    }
};

QTEST_GUILESS_MAIN(tst_CapturePresetModel)
#include "tst_CapturePresetModel.moc"
