// What a settings manager offers beyond its getters and setters, found out
// once, and the presence query with its fallback for a manager that does not
// answer it.

#include "platform/ISettingsBatching.h"
#include "platform/ISettingsPresence.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsCapabilities.h"
#include "platform/SettingsManager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Tavrel::App::ISettingsManager;
using Tavrel::App::MemorySettingsManager;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsCapabilities;
using Bytes = std::vector<unsigned char>;

namespace {

/// A manager with getters and setters only: it answers no presence query and
/// lists no keys, so presence is read from its getters.
class PlainManager : public ISettingsManager
{
public:
    void SetBool(const std::string& key, bool value) override { values.SetBool(key, value); }
    void SetInt(const std::string& key, int value) override { values.SetInt(key, value); }
    void SetString(const std::string& key, const std::string& value) override
    {
        values.SetString(key, value);
    }
    void SetBytes(const std::string& key, const Bytes& value) override
    {
        values.SetBytes(key, value);
    }
    void SetDouble(const std::string& key, double value) override { values.SetDouble(key, value); }
    bool GetBool(const std::string& key, bool defaultValue) const override
    {
        return values.GetBool(key, defaultValue);
    }
    int GetInt(const std::string& key, int defaultValue) const override
    {
        return values.GetInt(key, defaultValue);
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) const override
    {
        return values.GetString(key, defaultValue);
    }
    Bytes GetBytes(const std::string& key, const Bytes& defaultValue) const override
    {
        return values.GetBytes(key, defaultValue);
    }
    double GetDouble(const std::string& key, double defaultValue) const override
    {
        return values.GetDouble(key, defaultValue);
    }

private:
    // Held as a member rather than inherited, so none of the extra interfaces of
    // MemorySettingsManager show through: the table below expects updating and presence for
    // "memory" but nothing at all for "plain".
    MemorySettingsManager values;
};

using Write = std::function<void(ISettingsManager&)>;

}  // namespace

// QTest::addColumn<Write>() and QFETCH carry the function in a QVariant, which needs the type
// known to Qt's meta-type system. The macro specialises a Qt template, so it stands at global
// scope, outside the unnamed namespace, and before the first use of the type.
Q_DECLARE_METATYPE(Write)

class tst_SettingsCapabilities : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole run of the class, so every "file" row works on the same s.ini in
    // it.
    QTemporaryDir dir;

    // Any kind other than "memory" and "file" gives a PlainManager, so a new kind needs a branch
    // of its own or its rows test the plain one.
    std::shared_ptr<ISettingsManager> make(const QString& kind)
    {
        if (kind == "memory") {
            return std::make_shared<MemorySettingsManager>();
        }
        if (kind == "file") {
            return std::make_shared<QSettingsManager>(dir.filePath(QStringLiteral("s.ini")));
        }
        return std::make_shared<PlainManager>();
    }

private slots:
    // QtTest calls init() before each data row as well as before each test function. Without the
    // removal, "key" written by one "file" row would still be there for the row "nothing", which
    // expects no value. Removing a file that does not exist merely returns false.
    void init() { QFile::remove(dir.filePath(QStringLiteral("s.ini"))); }

    void of_findsWhatTheManagerOffers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("watching");
        QTest::addColumn<bool>("updating");
        QTest::addColumn<bool>("batching");
        QTest::addColumn<bool>("presence");
        QTest::newRow("memory") << "memory" << false << true << false << true;
        QTest::newRow("file") << "file" << true << true << true << true;
        QTest::newRow("getters only") << "plain" << false << false << false << false;
    }

    void of_findsWhatTheManagerOffers()
    {
        QFETCH(QString, kind);
        QFETCH(bool, watching);
        QFETCH(bool, updating);
        QFETCH(bool, batching);
        QFETCH(bool, presence);
        const auto manager = make(kind);
        const SettingsCapabilities offers = SettingsCapabilities::Of(manager.get());
        // The capabilities refer to the very object passed in, not to a copy; manager is declared
        // before offers and so outlives it.
        QCOMPARE(offers.manager, manager.get());
        QCOMPARE(offers.watching != nullptr, watching);
        QCOMPARE(offers.updating != nullptr, updating);
        QCOMPARE(offers.batching != nullptr, batching);
        QCOMPARE(offers.presence != nullptr, presence);
        // What is not offered is not called: no refresh, no written text.
        offers.RefreshIfWatched();
        QVERIFY(!offers.WrittenText("absent"));

        // A null manager is accepted and gives a result in which every pointer is null, so callers
        // can test the members without checking the manager first.
        const SettingsCapabilities none = SettingsCapabilities::Of(nullptr);
        QVERIFY(!none.manager && !none.watching && !none.updating && !none.batching &&
                !none.presence);
    }

    void contains_tellsAStoredValueOfAnyType_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("contains");
        // Most of these values equal a likely default (false, 0, empty text, no bytes), where a
        // single getter call cannot tell a stored value from a missing one. NaN is there because
        // it compares unequal even to itself.
        const std::vector<std::pair<const char*, Write>> writes = {
            {"nothing", [](ISettingsManager&) {}},
            {"false", [](ISettingsManager& m) { m.SetBool("key", false); }},
            {"int 0", [](ISettingsManager& m) { m.SetInt("key", 0); }},
            {"int 1", [](ISettingsManager& m) { m.SetInt("key", 1); }},
            {"text 0", [](ISettingsManager& m) { m.SetString("key", "0"); }},
            {"empty text", [](ISettingsManager& m) { m.SetString("key", ""); }},
            {"bytes {0}", [](ISettingsManager& m) { m.SetBytes("key", {0}); }},
            {"no bytes", [](ISettingsManager& m) { m.SetBytes("key", {}); }},
            {"double 1", [](ISettingsManager& m) { m.SetDouble("key", 1.0); }},
            {"NaN", [](ISettingsManager& m) { m.SetDouble("key", std::nan("")); }},
            {"another key", [](ISettingsManager& m) { m.SetInt("other", 1); }},
        };
        for (const char* kind : {"memory", "file", "plain"}) {
            // Three kinds times eleven writes make 33 rows, named like "plain, NaN". Each kind
            // expects true for nine of them; "nothing" and "another key" leave "key" unwritten and
            // expect false.
            for (const auto& [name, write] : writes) {
                // As a std::string the name is compared by its text below; two const char pointers
                // would be compared by address.
                const std::string what(name);
                QTest::addRow("%s, %s", kind, name) << QString::fromLatin1(kind) << write
                                                    << (what != "nothing" && what != "another key");
            }
        }
    }

    void contains_tellsAStoredValueOfAnyType()
    {
        QFETCH(QString, kind);
        QFETCH(Write, write);
        QFETCH(bool, contains);
        const auto manager = make(kind);
        write(*manager);
        // The free function takes any manager, so the same expectation holds whether the manager
        // answers the presence query itself or its getters have to be asked.
        QCOMPARE(Tavrel::App::Contains(*manager, "key"), contains);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsCapabilities)
#include "tst_SettingsCapabilities.moc"
