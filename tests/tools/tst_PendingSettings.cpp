// The tool's pending settings over a memory manager that stands for the file
// and for the other processes writing it: updates see their own result at
// once and run again at the commit on what is stored then, plain writes and
// removals land only where they change something, and a failed update or
// commit leaves the storage as it was.

#include "PendingSettings.h"

#include "platform/SettingsManager.h"

#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using LumoraSettings::PendingSettings;
using Tavrel::App::ISettingsManager;
using Keys = std::vector<std::string>;

namespace {

/// The storage, counting what reaches it.
class Stored : public Tavrel::App::MemorySettingsManager
{
public:
    void SetString(const std::string& key, const std::string& value) override
    {
        written.push_back(key);
        MemorySettingsManager::SetString(key, value);
    }
    void SetInt(const std::string& key, int value) override
    {
        written.push_back(key);
        MemorySettingsManager::SetInt(key, value);
    }
    void RemoveStored(const std::string& key) override
    {
        written.push_back("-" + key);
        MemorySettingsManager::RemoveStored(key);
    }
    /// A list a person wrote under "area", as a file holds one.
    std::optional<std::vector<std::string>> WrittenText(const std::string& key) const override
    {
        if (key == "area") {
            return std::vector<std::string>{"0", "0", "100", "100"};
        }
        return std::nullopt;
    }

    Keys written;
};

/// Appends \a item to the text under "list", as a preset list grows.
PendingSettings::Update Append(const std::string& item)
{
    return [item](ISettingsManager& settings) {
        settings.SetString("list", settings.GetString("list", "") + item);
    };
}

}  // namespace

class tst_PendingSettings : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<Stored> stored;
    std::unique_ptr<PendingSettings> pending;

private slots:
    void init()
    {
        stored = std::make_shared<Stored>();
        pending = std::make_unique<PendingSettings>(stored);
    }

    void update_runsAtOnce_onThePendingValues()
    {
        stored->SetString("list", "a");
        stored->written.clear();
        pending->SetString("list", "a,b");

        pending->UpdateStored(Append(",c"));

        QCOMPARE(pending->GetString("list", ""), std::string("a,b,c"));
        QCOMPARE(stored->GetString("list", ""), std::string("a"));
        QCOMPARE(stored->written, Keys());
    }

    void update_thatThrows_leavesNothingOfItPending()
    {
        pending->SetInt("before", 1);
        QVERIFY_EXCEPTION_THROWN(pending->UpdateStored([](ISettingsManager& settings) {
            settings.SetInt("before", 2);
            settings.SetInt("inside", 3);
            throw std::runtime_error("refused");
        }),
                                 std::runtime_error);

        QCOMPARE(pending->GetInt("before", 0), 1);
        QCOMPARE(pending->GetInt("inside", 0), 0);
        QCOMPARE(pending->Commit(), Keys{"before"});
        QCOMPARE(stored->GetInt("inside", 0), 0);
    }

    // The other writer stands for the application adding a preset while the
    // tool runs: the update lands on its write instead of over it.
    void commit_runsTheUpdatesAgainOnWhatIsStoredThen()
    {
        stored->SetString("list", "a");
        pending->UpdateStored(Append(",mine"));
        pending->UpdateStored(Append(",more"));
        QCOMPARE(pending->GetString("list", ""), std::string("a,mine,more"));

        stored->SetString("list", "a,theirs");
        QCOMPARE(pending->Commit(), Keys{"list"});

        QCOMPARE(stored->GetString("list", ""), std::string("a,theirs,mine,more"));
        QCOMPARE(pending->GetString("list", ""), std::string("a,theirs,mine,more"));
    }

    void commit_addsPlainWritesOfKeysTheUpdatesDidNotWrite()
    {
        pending->SetString("list", "worked out at the start");
        pending->SetInt("size", 7);
        pending->UpdateStored(Append(",mine"));
        stored->SetString("list", "theirs");

        pending->Commit();

        QCOMPARE(stored->GetString("list", ""), std::string("theirs,mine"));
        QCOMPARE(stored->GetInt("size", 0), 7);
    }

    // A repair that finds the damage gone by the commit writes nothing, and
    // takes the plain write it superseded with it.
    void commit_ofAnUpdateThatNoLongerWrites_keepsWhatIsStored()
    {
        stored->SetString("list", "broken");
        pending->SetString("list", "stored over at the start");
        pending->UpdateStored([](ISettingsManager& settings) {
            if (settings.GetString("list", "") != "whole") {
                settings.SetString("list", "repaired here");
            }
        });
        QCOMPARE(pending->GetString("list", ""), std::string("repaired here"));
        stored->SetString("list", "whole");
        stored->written.clear();

        QCOMPARE(pending->Commit(), Keys());

        QCOMPARE(stored->GetString("list", ""), std::string("whole"));
        QCOMPARE(stored->written, Keys());
    }

    void commit_writesOnlyWhatDiffersFromTheStorage()
    {
        stored->SetInt("same", 1);
        stored->SetString("text", "kept");
        stored->written.clear();
        pending->SetInt("same", 1);
        pending->SetString("text", "kept");
        pending->SetInt("new", 2);
        pending->UpdateStored([](ISettingsManager& settings) { settings.SetInt("same", 1); });

        QCOMPARE(pending->Commit(), Keys{"new"});
        QCOMPARE(stored->written, Keys{"new"});
    }

    void removal_isPendingLikeAWrite()
    {
        stored->SetInt("gone", 1);
        stored->SetInt("stays", 2);
        stored->written.clear();

        pending->RemoveStored("gone");
        pending->RemoveStored("never stored");

        QCOMPARE(pending->GetInt("gone", -1), -1);
        QCOMPARE(pending->StoredKeys(), (Keys{"stays"}));
        QCOMPARE(stored->GetInt("gone", -1), 1);
        QCOMPARE(pending->Commit(), Keys{"gone"});
        QCOMPARE(stored->written, Keys{"-gone"});
        QCOMPARE(stored->StoredKeys(), Keys{"stays"});
    }

    // How a plain write is turned into an update of its own, and the plain
    // copies it makes needless are dropped.
    void takePlainBytes_andDropPlainWrites_leaveWhatUpdatesWrote()
    {
        const std::vector<unsigned char> bytes{1, 2};
        pending->SetBytes("plain", bytes);
        pending->SetBytes("updated", bytes);
        pending->SetInt("copy.1", 1);
        pending->UpdateStored([](ISettingsManager& settings) {
            settings.SetBytes("updated", {3});
            settings.SetInt("copy.2", 2);
        });

        QVERIFY(pending->TakePlainBytes("updated") == std::nullopt);
        QVERIFY(pending->TakePlainBytes("plain") ==
                std::optional<std::vector<unsigned char>>(bytes));
        QVERIFY(pending->TakePlainBytes("plain") == std::nullopt);
        pending->DropPlainWrites("copy.");

        QCOMPARE(pending->GetBytes("plain", {}), std::vector<unsigned char>());
        QCOMPARE(pending->GetInt("copy.1", 0), 0);
        QCOMPARE(pending->GetInt("copy.2", 0), 2);
        QCOMPARE(pending->Commit(), (Keys{"updated", "copy.2"}));
    }

    void writtenText_isTheStorages_untilAPendingWriteOrRemoval()
    {
        using Written = std::optional<std::vector<std::string>>;
        QCOMPARE(pending->WrittenText("area"), (Written{{"0", "0", "100", "100"}}));
        QCOMPARE(Tavrel::App::WrittenText(*pending, "area"), pending->WrittenText("area"));
        pending->SetBytes("area", {1, 2});
        QCOMPARE(pending->WrittenText("area"), Written());
        pending->SetString("area", "1,2,3,4");
        QCOMPARE(pending->WrittenText("area"), (Written{{"1,2,3,4"}}));
        pending->RemoveStored("area");
        QCOMPARE(pending->WrittenText("area"), Written());
    }

    void storedKeys_showPendingWritesOnTop()
    {
        stored->SetInt("a", 1);
        pending->SetInt("b", 2);
        QCOMPARE(pending->StoredKeys(), (Keys{"a", "b"}));
    }

    void commit_whoseUpdateThrowsThen_leavesTheStorageAsItWas()
    {
        stored->SetInt("limit", 1);
        pending->SetInt("plain", 5);
        pending->UpdateStored([](ISettingsManager& settings) {
            if (settings.GetInt("limit", 0) > 1) {
                throw std::runtime_error("over the limit");
            }
            settings.SetString("list", "x");
        });
        stored->SetInt("limit", 2);
        stored->written.clear();

        QVERIFY_EXCEPTION_THROWN(pending->Commit(), std::runtime_error);

        QCOMPARE(stored->GetInt("plain", 0), 0);
        QCOMPARE(stored->GetString("list", ""), std::string());
        // Still pending: the command fails and discards them.
        QCOMPARE(pending->GetInt("plain", 0), 5);
    }

    // The step before the save (a backup) runs only when the commit writes
    // something, on what is stored then; what it throws saves nothing.
    void beforeSave_runsOnlyWhenTheCommitWrites()
    {
        stored->SetInt("a", 1);
        int runs = 0;
        const auto count = [&runs] { ++runs; };

        pending->RemoveStored("a");
        stored->RemoveStored("a");  // another writer was first
        QCOMPARE(pending->Commit(count), Keys());
        QCOMPARE(runs, 0);

        pending->SetInt("b", 2);
        QVERIFY_EXCEPTION_THROWN(pending->Commit([] { throw std::runtime_error("no backup"); }),
                                 std::runtime_error);
        QCOMPARE(stored->GetInt("b", 0), 0);
        QCOMPARE(pending->Commit(count), Keys{"b"});
        QCOMPARE(runs, 1);
        QCOMPARE(stored->GetInt("b", 0), 2);
    }

    void contains_seesPendingWritesAndRemovalsOverTheStorage_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<QString>("pendingChange");  // "", "write" or "remove"
        QTest::addColumn<bool>("contains");
        QTest::newRow("absent") << false << "" << false;
        QTest::newRow("stored only") << true << "" << true;
        QTest::newRow("pending write") << false << "write" << true;
        QTest::newRow("pending write over stored") << true << "write" << true;
        QTest::newRow("pending removal of stored") << true << "remove" << false;
        QTest::newRow("pending removal of absent") << false << "remove" << false;
    }

    void contains_seesPendingWritesAndRemovalsOverTheStorage()
    {
        QFETCH(bool, storedBefore);
        QFETCH(QString, pendingChange);
        QFETCH(bool, contains);
        if (storedBefore) {
            stored->SetString("key", "0");
        }
        if (pendingChange == "write") {
            pending->SetBytes("key", {});
        } else if (pendingChange == "remove") {
            pending->RemoveStored("key");
        }
        QCOMPARE(pending->Contains("key"), contains);
        QCOMPARE(Tavrel::App::Contains(*pending, "key"), contains);
    }
};

QTEST_GUILESS_MAIN(tst_PendingSettings)
#include "tst_PendingSettings.moc"
