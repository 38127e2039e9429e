// The table model of every declared setting over the file-backed settings
// manager, checked by QAbstractItemModelTester throughout: the rows and
// their roles, edits stored or refused, rows that follow every writer, and
// resets.

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/CaptureSettingsModel.h"
#include "controller/SettingText.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include "CaptureSettingsSamples.h"
#include "ControllerOverFile.h"
#include "ToolProcess.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLockFile>
#include <QRect>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Tavrel::Lumora;
using Tavrel::App::QSettingsManager;
using Model = CaptureSettingsModel;

/// Writes straight to the settings manager, past the catalog's checks.
using RawWrite = std::function<void(QSettingsManager&)>;
Q_DECLARE_METATYPE(RawWrite)

class tst_CaptureSettingsModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ControllerOverFile> settings;
    std::unique_ptr<CaptureSettingsCatalog> catalog;
    std::unique_ptr<Model> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Every role, Qt's and the model's, of one cell.
    static QVariantList cell(const Model& table, int row, int column)
    {
        QVariantList values;
        for (const int role : table.roleNames().keys()) {
            values.append(table.index(row, column).data(role));
        }
        return values;
    }

    // The rows named by dataChanged, each of which must span every column.
    static QList<int> changedRows(const QSignalSpy& spy)
    {
        QList<int> rows;
        for (const QList<QVariant>& arguments : spy) {
            const QModelIndex first = arguments.at(0).toModelIndex();
            const QModelIndex last = arguments.at(1).toModelIndex();
            if (first.row() != last.row() || first.column() != 0 ||
                last.column() != Model::ColumnCount - 1) {
                return {-1};
            }
            rows.append(first.row());
        }
        return rows;
    }

    QModelIndex valueIndex(const QString& key) const
    {
        return model->index(model->RowOf(key), Model::ValueColumn);
    }

private slots:
    void init()
    {
        settings = std::make_unique<ControllerOverFile>();
        QVERIFY(settings->IsReady());
        catalog = std::make_unique<CaptureSettingsCatalog>(*settings->controller);
        model = std::make_unique<Model>(*settings->controller);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void cleanup()
    {
        tester.reset();
        model.reset();
        catalog.reset();
        settings.reset();
    }

    void rows_everyDeclaredSettingInOrder()
    {
        QStringList keys;
        for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
            if (!declaration.IsCarriedOver()) {
                keys.append(QString::fromStdString(declaration.Key()));
            }
        }
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.append(model->KeyAt(row));
            QCOMPARE(model->RowOf(model->KeyAt(row)), row);
            QCOMPARE(model->index(row, Model::KeyColumn).data().toString(), rows.last());
        }
        QCOMPARE(rows, keys);
        QCOMPARE(model->RowOf(QStringLiteral("record_keystrokes")), -1);
        QCOMPARE(model->KeyAt(model->rowCount()), QString());

        QCOMPARE(model->columnCount(), 4);
        QStringList titles;
        for (int column = 0; column < model->columnCount(); ++column) {
            titles.append(model->headerData(column, Qt::Horizontal).toString());
            QCOMPARE(bool(model->index(0, column).flags() & Qt::ItemIsEditable),
                     column == Model::ValueColumn);
        }
        QCOMPARE(titles, (QStringList{"Key", "Value", "Default", "Meaning"}));

        const QList<QByteArray> names = model->roleNames().values();
        for (const char* name : {"display", "edit", "key", "store", "meaning", "type", "value",
                                 "valueText", "defaultValue", "defaultText", "differsFromDefault",
                                 "accepted", "enumerators", "minimum", "maximum", "storedState"}) {
            QVERIFY2(names.contains(name), name);
        }
    }

    void headers_followTheLanguage()
    {
        QTranslator german;
        QVERIFY(german.load(QStringLiteral("lumora-capture-settings_de"),
                            QStringLiteral(TRANSLATIONS_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&german));
        QStringList titles;
        for (int column = 0; column < model->columnCount(); ++column) {
            titles.append(model->headerData(column, Qt::Horizontal).toString());
        }
        QCoreApplication::removeTranslator(&german);

        QCOMPARE(titles, (QStringList{"Schlüssel", "Wert", "Standardwert", "Bedeutung"}));
    }

    void roles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<RawWrite>("write");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");

        const auto none = [](QSettingsManager&) {};
        QTest::newRow("bool, nothing stored")
            << "show_cursor" << RawWrite(none) << QVariant(true) << "true"
            << "absent";
        QTest::newRow("int") << "highlight_cursor_size" << RawWrite([](QSettingsManager& m) {
            m.SetInt("highlight_cursor_size", 80);
        }) << QVariant(80) << "80"
                             << "changed";
        QTest::newRow("enumeration")
            << "video_codec_id"
            << RawWrite([](QSettingsManager& m) { m.SetInt("video_codec_id", 1); }) << QVariant(1)
            << "MJPEG"
            << "changed";
        QTest::newRow("double, the default stored")
            << "frame_rate"
            << RawWrite([](QSettingsManager& m) { m.SetDouble("frame_rate", 30.0); })
            << QVariant(30.0) << "30"
            << "default";
        QTest::newRow("double outside the range")
            << "frame_rate"
            << RawWrite([](QSettingsManager& m) { m.SetDouble("frame_rate", -1.0); })
            << QVariant(-1.0) << "-1"
            << "not-settable";
        QTest::newRow("string") << "web_camera_device_uid" << RawWrite([](QSettingsManager& m) {
            m.SetString("web_camera_device_uid", "cam-1");
        }) << QVariant(QStringLiteral("cam-1"))
                                << "cam-1"
                                << "changed";
        // Typed values of the byte-stored types are written by the test
        // through the catalog (see roles()).
        QTest::newRow("string-list") << "audio_device_uids" << RawWrite()
                                     << QVariant(QStringList{"a", "b"}) << "[\"a\",\"b\"]"
                                     << "changed";
        QTest::newRow("colour") << "highlight_cursor_color" << RawWrite()
                                << QVariant(QColor(1, 2, 3, 4)) << "#04010203"
                                << "changed";
        QTest::newRow("rect") << "user_capture_selected_area" << RawWrite()
                              << QVariant(QRect(1, 2, 3, 4)) << "1,2,3,4"
                              << "changed";
        QTest::newRow("rect-list")
            << "last_desktop_screens" << RawWrite()
            << QVariant(QVariantList{QRect(0, 0, 10, 10), QRect(10, 0, 5, 5)})
            << "0,0,10,10;10,0,5,5"
            << "changed";
        QTest::newRow("size") << "web_camera_output_frame_size" << RawWrite()
                              << QVariant(QSize(320, 240)) << "320x240"
                              << "changed";
        QTest::newRow("text under a double key")
            << "frame_rate"
            << RawWrite([](QSettingsManager& m) { m.SetString("frame_rate", "fast"); })
            << QVariant() << "another type"
            << "wrong-type";
        QTest::newRow("enumeration number outside")
            << "frame_size_id"
            << RawWrite([](QSettingsManager& m) { m.SetInt("frame_size_id", 3); }) << QVariant()
            << "no value of its enumeration"
            << "not-accepted";
        QTest::newRow("size with a byte too many")
            << "web_camera_output_frame_size" << RawWrite([](QSettingsManager& m) {
                   m.SetBytes("web_camera_output_frame_size", {0, 0, 0, 1, 0, 0, 0, 1, 0});
               })
            << QVariant() << "does not read as a size"
            << "undecodable";
    }
    void roles()
    {
        QFETCH(QString, key);
        QFETCH(RawWrite, write);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QString, state);
        const SettingDeclaration declaration =
            CaptureSettingsCatalog::Declaration(key.toStdString());
        const int row = model->RowOf(key);
        QVERIFY(row >= 0);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

        if (write) {
            write(*settings->manager);
        } else {
            catalog->Set(key.toStdString(), value);
        }

        QCOMPARE(changedRows(changed), state == "absent" ? QList<int>{} : QList<int>{row});
        for (int column = 0; column < Model::ColumnCount; ++column) {
            const QModelIndex index = model->index(row, column);
            QCOMPARE(index.data(Model::KeyRole).toString(), key);
            QCOMPARE(index.data(Model::StoreRole).toString(),
                     QString::fromStdString(declaration.Store()));
            QCOMPARE(index.data(Model::MeaningRole).toString(), declaration.Meaning());
            QCOMPARE(index.data(Model::TypeRole).toInt(), int(declaration.GetType()));
            QCOMPARE(index.data(Model::ValueRole), value);
            QVERIFY2(index.data(Model::ValueTextRole).toString().contains(text),
                     qPrintable(index.data(Model::ValueTextRole).toString()));
            QCOMPARE(index.data(Model::DefaultRole), declaration.Default());
            QCOMPARE(index.data(Model::DefaultTextRole).toString(),
                     SettingValueToText(declaration, declaration.Default()));
            QCOMPARE(index.data(Model::DiffersFromDefaultRole).toBool(),
                     !value.isValid() || !declaration.SameValue(value, declaration.Default()));
            QCOMPARE(index.data(Model::AcceptedRole).toString(), declaration.AcceptedText());
            QVERIFY(index.data(Qt::ToolTipRole).toString().contains(declaration.AcceptedText()));
            QCOMPARE(index.data(Model::StoredStateRole).toString(), state);
            QCOMPARE(index.data(Model::EnumeratorsRole).toList().size(),
                     int(declaration.Enumerators().size()));
            QCOMPARE(index.data(Model::MinimumRole).isValid(),
                     bool(declaration.GetRange().minimum));
            QCOMPARE(index.data(Model::MaximumRole).isValid(),
                     bool(declaration.GetRange().maximum));
            QCOMPARE(index.data(Model::MinimumIsExclusiveRole).toBool(),
                     declaration.GetRange().minimum && declaration.GetRange().minimumExclusive);
        }
        QCOMPARE(model->index(row, Model::KeyColumn).data().toString(), key);
        QCOMPARE(model->index(row, Model::ValueColumn).data(),
                 model->index(row, 0).data(Model::ValueTextRole));
        QCOMPARE(model->index(row, Model::ValueColumn).data(Qt::EditRole), value);
        QCOMPARE(model->index(row, Model::DefaultColumn).data(),
                 model->index(row, 0).data(Model::DefaultTextRole));
        QCOMPARE(model->index(row, Model::MeaningColumn).data().toString(), declaration.Meaning());
        if (declaration.GetType() == SettingDeclaration::Type::ENUMERATION) {
            const QVariantMap first =
                model->index(row, 0).data(Model::EnumeratorsRole).toList().at(0).toMap();
            QCOMPARE(first.value("number").toInt(), declaration.Enumerators().at(0).number);
            QCOMPARE(first.value("name").toString(), declaration.Enumerators().at(0).name);
        }

        // A model made now reads the same as the one that followed the write.
        const Model fresh(*settings->controller);
        for (int column = 0; column < Model::ColumnCount; ++column) {
            QCOMPARE(cell(fresh, row, column), cell(*model, row, column));
        }
    }

    void setData_stores_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("edit");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("stored");

        QTest::newRow("double") << "frame_rate" << QVariant(24.5) << int(Qt::EditRole)
                                << QVariant(24.5);
        QTest::newRow("double as text")
            << "frame_rate" << QVariant("24.5") << int(Qt::EditRole) << QVariant(24.5);
        QTest::newRow("double from a whole number")
            << "frame_rate" << QVariant(25) << int(Qt::EditRole) << QVariant(25.0);
        QTest::newRow("int from a whole double")
            << "highlight_cursor_size" << QVariant(80.0) << int(Qt::EditRole) << QVariant(80);
        QTest::newRow("enumerator name in any case")
            << "video_codec_id" << QVariant("mjpeg") << int(Qt::DisplayRole) << QVariant(1);
        QTest::newRow("bool as text")
            << "show_cursor" << QVariant("off") << int(Qt::DisplayRole) << QVariant(false);
        QTest::newRow("string") << "web_camera_device_uid" << QVariant("cam-2") << int(Qt::EditRole)
                                << QVariant("cam-2");
        QTest::newRow("string-list as text") << "audio_device_uids" << QVariant("[\"x\"]")
                                             << int(Qt::EditRole) << QVariant(QStringList{"x"});
        QTest::newRow("string-list from a QML array")
            << "audio_device_uids" << QVariant(QVariantList{"x", "y"}) << int(Model::ValueRole)
            << QVariant(QStringList{"x", "y"});
        QTest::newRow("text through the value text role")
            << "frame_rate" << QVariant("12") << int(Model::ValueTextRole) << QVariant(12.0);
        QTest::newRow("colour as text") << "highlight_cursor_color" << QVariant("#010203")
                                        << int(Qt::EditRole) << QVariant(QColor(1, 2, 3));
        QTest::newRow("size through the value role")
            << "web_camera_output_frame_size" << QVariant(QSize(640, 480)) << int(Model::ValueRole)
            << QVariant(QSize(640, 480));
    }
    void setData_stores()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, edit);
        QFETCH(int, role);
        QFETCH(QVariant, stored);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy refused(model.get(), &Model::Refused);

        QVERIFY(model->setData(valueIndex(key), edit, role));

        QCOMPARE(refused.count(), 0);
        QCOMPARE(catalog->GetStoredValue(key.toStdString()), stored);
        QCOMPARE(valueIndex(key).data(Qt::EditRole), stored);
        QCOMPARE(changedRows(changed), QList<int>{model->RowOf(key)});
    }

    void setData_sameValue_storesNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("edit");
        QTest::newRow("the default, nothing stored")
            << "show_cursor" << QVariant() << QVariant(true);
        QTest::newRow("the stored value") << "frame_rate" << QVariant(24.0) << QVariant(24.0);
        QTest::newRow("the stored value as text")
            << "video_codec_id" << QVariant(1) << QVariant("MJPEG");
    }
    void setData_sameValue_storesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, before);
        QFETCH(QVariant, edit);
        if (before.isValid()) {
            catalog->Set(key.toStdString(), before);
        }
        const QByteArray bytes = FileBytes(settings->path);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

        QVERIFY(model->setData(valueIndex(key), edit));

        QCOMPARE(FileBytes(settings->path), bytes);
        QCOMPARE(changed.count(), 0);
    }

    void setData_refused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("edit");
        QTest::addColumn<bool>("locked");
        QTest::newRow("out of range")
            << "volume_sound_click" << int(Model::ValueColumn) << QVariant(-5) << false;
        QTest::newRow("unknown enumerator name")
            << "video_codec_id" << int(Model::ValueColumn) << QVariant("VP9") << false;
        QTest::newRow("unknown enumerator number")
            << "video_codec_id" << int(Model::ValueColumn) << QVariant(99) << false;
        QTest::newRow("another type")
            << "frame_rate" << int(Model::ValueColumn) << QVariant(QSize(1, 1)) << false;
        QTest::newRow("a list with a number for a string-list")
            << "audio_device_uids" << int(Model::ValueColumn) << QVariant(QVariantList{"x", 1})
            << false;
        QTest::newRow("a fraction for an int")
            << "highlight_cursor_size" << int(Model::ValueColumn) << QVariant(1.5) << false;
        QTest::newRow("text that is no number")
            << "frame_rate" << int(Model::ValueColumn) << QVariant("fast") << false;
        QTest::newRow("the key column")
            << "frame_rate" << int(Model::KeyColumn) << QVariant("other") << false;
        QTest::newRow("file locked elsewhere")
            << "frame_rate" << int(Model::ValueColumn) << QVariant(24.0) << true;
    }
    void setData_refused()
    {
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(QVariant, edit);
        QFETCH(bool, locked);
        catalog->Set("volume_sound_click", 50);
        settings->manager->SetLockTimeout(std::chrono::milliseconds(100));
        const int row = model->RowOf(key);
        const QVariantList before = cell(*model, row, Model::ValueColumn);
        const QByteArray bytes = FileBytes(settings->path);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy refused(model.get(), &Model::Refused);
        QLockFile otherWriter(settings->path + QStringLiteral(".lock"));
        if (locked) {
            QVERIFY(otherWriter.tryLock(0));
        }

        QVERIFY(!model->setData(model->index(row, column), edit));

        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), key);
        const QString reason = refused.at(0).at(1).toString();
        QVERIFY2(reason.contains(key), qPrintable(reason));
        otherWriter.unlock();
        QCOMPARE(FileBytes(settings->path), bytes);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cell(*model, row, Model::ValueColumn), before);
    }

    void otherWriters_changeRows_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("a store's setter") << "store"
                                          << "frame_rate" << QVariant(48.0);
        QTest::newRow("SyncFrom") << "SyncFrom"
                                  << "frame_rate" << QVariant(25.0);
        QTest::newRow("the tool in another process") << "tool"
                                                     << "frame_rate" << QVariant(12.0);
    }
    void otherWriters_changeRows()
    {
        QFETCH(QString, writer);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const int row = model->RowOf(key);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

        if (writer == "store") {
            settings->controller->GetVideoSettings()->SetFrameRate(value.toDouble());
        } else if (writer == "SyncFrom") {
            settings->controller->SyncFrom(SampleCaptureSettings());
        } else {
            const QStringList arguments{"--file", settings->path, "set", key, value.toString()};
            const ToolResult result =
                RunTool(arguments, ToolEnvironment(settings->dir.filePath("config")));
            QVERIFY2(result.status == 0, Describe(arguments, result).constData());
        }

        QTRY_VERIFY_WITH_TIMEOUT(changedRows(changed).contains(row), 2000);
        QCOMPARE(model->index(row, Model::ValueColumn).data(Qt::EditRole), value);
        QVERIFY(!changedRows(changed).contains(-1));
        // Every row announced holds what a model made now reads, and only
        // once for one change.
        const Model fresh(*settings->controller);
        QList<int> rows = changedRows(changed);
        for (const int announced : rows) {
            QCOMPARE(rows.count(announced), 1);
            QCOMPARE(cell(*model, announced, Model::ValueColumn),
                     cell(fresh, announced, Model::ValueColumn));
        }
    }

    void resetToDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<RawWrite>("write");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("reset");
        QTest::newRow("a changed value") << "frame_rate" << RawWrite([](QSettingsManager& m) {
            m.SetDouble("frame_rate", 24.0);
        }) << false << true;
        QTest::newRow("a value of another type")
            << "frame_rate"
            << RawWrite([](QSettingsManager& m) { m.SetString("frame_rate", "fast"); }) << false
            << true;
        QTest::newRow("nothing stored") << "show_cursor" << RawWrite() << false << true;
        QTest::newRow("undeclared") << "no_such_key" << RawWrite() << false << false;
        QTest::newRow("file locked elsewhere") << "frame_rate" << RawWrite([](QSettingsManager& m) {
            m.SetDouble("frame_rate", 24.0);
        }) << true << false;
    }
    void resetToDefault()
    {
        QFETCH(QString, key);
        QFETCH(RawWrite, write);
        QFETCH(bool, locked);
        QFETCH(bool, reset);
        if (write) {
            write(*settings->manager);
        }
        settings->manager->SetLockTimeout(std::chrono::milliseconds(100));
        const int row = model->RowOf(key);
        const QVariantList before = row < 0 ? QVariantList() : cell(*model, row, 1);
        const QByteArray bytes = FileBytes(settings->path);
        QSignalSpy refused(model.get(), &Model::Refused);
        QLockFile otherWriter(settings->path + QStringLiteral(".lock"));
        if (locked) {
            QVERIFY(otherWriter.tryLock(0));
        }

        QCOMPARE(model->ResetToDefault(key), reset);

        otherWriter.unlock();
        QCOMPARE(refused.count(), reset ? 0 : 1);
        if (!reset) {
            QCOMPARE(refused.at(0).at(0).toString(), key);
            QVERIFY2(refused.at(0).at(1).toString().contains(key),
                     qPrintable(refused.at(0).at(1).toString()));
            QCOMPARE(FileBytes(settings->path), bytes);
            if (row >= 0) {
                QCOMPARE(cell(*model, row, 1), before);
            }
            return;
        }
        const QModelIndex index = model->index(row, Model::ValueColumn);
        const SettingDeclaration declaration =
            CaptureSettingsCatalog::Declaration(key.toStdString());
        QCOMPARE(index.data(Qt::EditRole), declaration.Default());
        QCOMPARE(index.data(Model::DiffersFromDefaultRole).toBool(), false);
        QVERIFY(QStringList({"absent", "default"})
                    .contains(index.data(Model::StoredStateRole).toString()));
    }

    void throwingSlots_stayInside()
    {
        connect(model.get(), &QAbstractItemModel::dataChanged, this,
                [] { throw std::runtime_error("a view failed"); });
        connect(model.get(), &Model::Refused, this,
                [] { throw std::runtime_error("a message box failed"); });

        const QRegularExpression changed("^Announcing the changed setting .* failed: a view");
        const QRegularExpression refused("^Announcing the refused edit of .* failed: a message");
        for (const QRegularExpression& warning : {changed, refused, changed, refused}) {
            QTest::ignoreMessage(QtWarningMsg, warning);
        }

        QVERIFY(model->setData(valueIndex("show_cursor"), false));
        QVERIFY(!model->setData(valueIndex("show_cursor"), QSize()));
        QVERIFY(model->ResetToDefault("show_cursor"));
        QVERIFY(!model->ResetToDefault("no_such_key"));

        QCOMPARE(valueIndex("show_cursor").data(Qt::EditRole), QVariant(true));
    }
};

QTEST_GUILESS_MAIN(tst_CaptureSettingsModel)
#include "tst_CaptureSettingsModel.moc"
