// lumora_bench: every benchmark, then a table that puts each of our
// operations beside its floor or peer from the same run, as the ratio of
// their medians (ours / floor; below 1 is faster than the floor).
//
// Runs five repetitions of each benchmark unless told otherwise
// (--benchmark_repetitions), so that medians exist; the console shows the
// aggregates only.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The table's data on one benchmark: its time converted to one common unit, so that benchmarks
// reporting in different units can be divided by each other, and its user counters by name.
struct Median
{
    double microseconds = 0;  ///< real time per iteration
    // PerItem divides by "presets", and PrintTable looks up "writes" and whichever counter a Row
    // names. A benchmark that sets none of them leaves this empty, and both readers handle a
    // missing name.
    std::map<std::string, double> counters;
};

/// The console reporter, keeping the median of every benchmark as well.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    // The library calls this with finished runs, both single repetitions and aggregates. Each run
    // that can stand for a median is stored under its benchmark's name, where PrintTable finds it
    // once all benchmarks have run.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Without this call the override would replace the console output instead of adding to it.
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A benchmark run once has no aggregates, so its only run serves as the median. With
            // five repetitions the individual runs carry repetitions == 5 and are passed over, and
            // of the aggregates only the one named "median" is kept, not the mean or the
            // deviation.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A failed run has no usable time. Skipping it leaves the name out of the map, so Find
            // returns null and the table drops the row rather than showing a false ratio.
            if (run.error_occurred || (!single && !median)) {
                continue;
            }
            // run_name has no aggregate suffix such as "_median", so a single run and a median
            // land under the same key. This text is what the names in rows are compared with.
            Median& entry = medians[run.run_name.str()];
            // The adjusted time is per iteration in the run's own unit, and the multiplier is how
            // many of that unit make a second. For 2.5 ms this gives 2.5 / 1000 * 1e6 = 2500
            // microseconds.
            entry.microseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            // In a median aggregate the counters are medians over the repetitions as well, so they
            // belong with the time beside them.
            for (const auto& counter : run.counters) {
                entry.counters[counter.first] = counter.second.value;
            }
        }
    }

    // Gives null for a benchmark that did not run or failed. The pointer leads into the map, so it
    // is good only as long as the reporter lives.
    const Median* Find(const std::string& name) const
    {
        const auto it = medians.find(name);
        return it == medians.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Median> medians;
};

/// One line of the table: ours against a floor or peer, with the ratio the
/// operation is meant to stay at or below (0 for none).
struct Row
{
    // Text of the first column. Several rows may share it when one operation is set against more
    // than one floor or peer.
    const char* operation;
    // Names for MedianReporter::Find, here and in floor. They must match the reported name
    // exactly, arguments and suffixes included, because a name that matches nothing drops its row
    // without a message.
    const char* ours;
    const char* floor;
    const char* floorText;
    double target;
    // Divides each side's time by its own "presets" counter, which lets lists of different lengths
    // be compared. Not used in a row that names a counter.
    bool perPreset;
    /// Compares this counter of both instead of their times, against an
    /// upper bound for ours in the counter's unit (0 for none).
    const char* counter = nullptr;
    // Judged against our value alone, not the ratio; the peer's value is still printed for
    // comparison.
    double counterTarget = 0;
    /// An upper bound for our time, in milliseconds (0 for none).
    double absoluteMs = 0;
};

// Benchmark names as Google Benchmark reports them; run_name leaves out the
// real-time suffix of the file benchmarks.
const Row rows[] = {
    {"snapshot over the memory manager", "BM_SnapshotMemory", "BM_SnapshotMemoryFloorDirectReads",
     "the same reads made directly on the manager", 1.3, false},
    {"snapshot over QSettingsManager", "BM_SnapshotQSettingsManager",
     "BM_SnapshotQSettingsFloorValue", "raw QSettings::value of the same keys", 1.0, false},
    {"SyncFrom over the memory manager", "BM_SyncFromMemory", "BM_SyncFromMemoryFloorDirectWrites",
     "the same writes made directly", 2.0, false},
    {"SyncFrom over QSettingsManager", "BM_SyncFromQSettingsManager/real_time",
     "BM_SyncFromFloorQSettings/real_time", "QSettings: the same keys, one sync()", 1.2, false},
    {"restore a preset list of 100, per preset", "BM_PresetListRestore/100",
     "BM_PresetListRestoreFloorQDataStream/100", "QDataStream reading the same QVariantMaps", 0.35,
     true},
    {"restore a preset list of 100, per preset", "BM_PresetListRestore/100",
     "BM_PresetListRestorePeerJson/100", "QJsonDocument reading the same presets", 0.25, true},
    {"restore a preset list of 10,000, per preset", "BM_PresetListRestore/10000",
     "BM_PresetListRestoreFloorQDataStream/10000", "QDataStream reading the same QVariantMaps",
     0.35, true},
    {"restore a preset list of 10,000, per preset", "BM_PresetListRestore/10000",
     "BM_PresetListRestorePeerJson/10000", "QJsonDocument reading the same presets", 0.25, true},
    {"restore per preset: 10,000 against 100", "BM_PresetListRestore/10000",
     "BM_PresetListRestore/100", "ours at 100 presets", 1.2, true},
    // The floor's own growth, for what the memory of a large list costs.
    {"QDataStream reading, per preset: 10,000 against 100",
     "BM_PresetListRestoreFloorQDataStream/10000", "BM_PresetListRestoreFloorQDataStream/100",
     "QDataStream at 100 presets", 0, true},
    {"store a preset list of 100, per preset", "BM_PresetListStore/100",
     "BM_PresetListStoreFloorQDataStream/100", "QDataStream writing the same QVariantMaps", 0.35,
     true},
    {"store a preset list of 10,000, per preset", "BM_PresetListStore/10000",
     "BM_PresetListStoreFloorQDataStream/10000", "QDataStream writing the same QVariantMaps", 0.35,
     true},
    {"store per preset: 10,000 against 100", "BM_PresetListStore/10000", "BM_PresetListStore/100",
     "ours at 100 presets", 1.2, true},
    {"QDataStream writing, per preset: 10,000 against 100",
     "BM_PresetListStoreFloorQDataStream/10000", "BM_PresetListStoreFloorQDataStream/100",
     "QDataStream at 100 presets", 0, true},
    {"preset manager destruction, lists unchanged, per preset", "BM_PresetManagerDestroyUnchanged",
     "BM_PresetManagerDestroyFloorStoreLists", "storing both lists once", 0, true},
    {"preset added on QSettingsManager (one update under the lock)",
     "BM_PresetManagerAddOnFile/real_time", "BM_PresetManagerAddFloorDurableSave/real_time",
     "one durable save of the same list", 1.2, false},
    // The settings file beside QSettings 5.15 and KConfig (KDE Frameworks 5,
    // where installed), each on a file of the same keys that it wrote.
    {"one key changed + durable save", "BM_SaveOneKeyOurs/real_time",
     "BM_SaveOneKeyQSettings/real_time", "QSettings setValue + sync()", 0.8, false},
    {"one key changed + durable save", "BM_SaveOneKeyOurs/real_time",
     "BM_SaveOneKeyKConfig/real_time", "KConfig writeEntry + sync()", 0, false},
    {"23 keys in one batch + save", "BM_SaveBatchOurs/real_time", "BM_SaveBatchQSettings/real_time",
     "QSettings 23 setValue + sync()", 0.9, false},
    {"23 keys in one batch + save", "BM_SaveBatchOurs/real_time", "BM_SaveBatchKConfig/real_time",
     "KConfig 23 writeEntry + sync()", 0, false},
    {"cold start of the application file (816 KB)", "BM_StartApplicationFileOurs/real_time",
     "BM_StartApplicationFileQSettings/real_time", "QSettings open + value() of the same keys", 1.0,
     false},
    {"cold start of the application file (816 KB)", "BM_StartApplicationFileOurs/real_time",
     "BM_StartApplicationFileKConfig/real_time", "KConfig open + readEntry() of the same keys", 1.0,
     false},
    {"memory after that start (MB resident)", "BM_StartMemoryOurs/iterations:1",
     "BM_StartMemoryQSettings/iterations:1", "QSettings", 0, false, "MB", 1.5},
    {"memory after that start (MB resident)", "BM_StartMemoryOurs/iterations:1",
     "BM_StartMemoryKConfig/iterations:1", "KConfig", 0, false, "MB", 1.5},
    {"open + read the stores' keys through the six stores", "BM_StoresReadOurs/real_time",
     "BM_StoresReadQSettings/real_time", "QSettings open + value() of every key", 2.0, false},
    {"open + read the stores' keys through the six stores", "BM_StoresReadOurs/real_time",
     "BM_StoresReadKConfig/real_time", "KConfig open + readEntry() of every key", 0, false},
    {"one-key save in the 816 KB file", "BM_SaveInApplicationFileOurs/real_time",
     "BM_DurableSaveFloor/0/real_time", "durable save of as many bytes", 1.5, false},
    {"one-key save in the 816 KB file", "BM_SaveInApplicationFileOurs/real_time",
     "BM_DurableSaveFloor/4096/real_time", "durable save of 4 KB", 0, false},
    {"one-key save in the 816 KB file", "BM_SaveInApplicationFileOurs/real_time",
     "BM_SaveInApplicationFileQSettings/real_time", "QSettings setValue + sync()", 0, false},
    {"one-key save in the 816 KB file", "BM_SaveInApplicationFileOurs/real_time",
     "BM_SaveInApplicationFileKConfig/real_time", "KConfig writeEntry + sync()", 0, false},
    {"destroying a watched manager", "BM_ManagerDestroyWatched/iterations:200/real_time",
     "BM_ManagerDestroyUnwatched/iterations:200/real_time", "an unwatched one", 0, false, nullptr,
     0, 1.0},
    {"open the 420,000-section file (10 MB)", "BM_OpenLargeOurs/0/iterations:1/real_time",
     "BM_OpenLargeQSettings/0/iterations:1/real_time", "QSettings open + allKeys()", 3.0, false},
    {"open the 700,000-key file", "BM_OpenLargeOurs/1/iterations:1/real_time",
     "BM_OpenLargeQSettings/1/iterations:1/real_time", "QSettings open + allKeys()", 3.0, false},
    {"one-key save in the 10 MB file", "BM_SaveInLargeFileOurs/iterations:3/real_time",
     "BM_SaveInLargeFileQSettings/iterations:3/real_time", "QSettings setValue + sync()", 2.0,
     false},
};

std::string Time(double microseconds)
{
    char text[32];
    if (microseconds >= 1000) {
        std::snprintf(text, sizeof text, "%.2f ms", microseconds / 1000);
    } else if (microseconds >= 10) {
        std::snprintf(text, sizeof text, "%.1f us", microseconds);
    } else {
        std::snprintf(text, sizeof text, "%.2f us", microseconds);
    }
    return text;
}

// The time a row compares. With perPreset set, 5000 microseconds and a "presets" counter of 100
// give 50. A benchmark without that counter, or with one that is not positive, keeps its whole
// time, which also avoids dividing by zero.
double PerItem(const Median& median, bool perPreset)
{
    if (!perPreset) {
        return median.microseconds;
    }
    const auto it = median.counters.find("presets");
    return it == median.counters.end() || it->second <= 0 ? median.microseconds
                                                          : median.microseconds / it->second;
}

// Prints the rows as a Markdown table, in the order of the array. It reads what the reporter has
// gathered, so it must come after the benchmarks have run. The last column starts as "-" and is
// overwritten by each check that applies; in a time row the order is ratio, absolute time, writes,
// and the last one wins.
void PrintTable(const MedianReporter& reporter)
{
    std::printf("\nRatios of medians, ours / floor or peer (same run, Qt %s):\n\n", qVersion());
    std::printf("| Operation | Ours | Floor or peer | Ratio | Target |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const Median* ours = reporter.Find(row.ours);
        const Median* floor = reporter.Find(row.floor);
        if (!ours || !floor) {
            continue;  // filtered out, or failed
        }
        // A row naming a counter is finished inside this block. Its target, perPreset and
        // absoluteMs play no part.
        if (row.counter) {
            const auto oursValue = ours->counters.find(row.counter);
            const auto floorValue = floor->counters.find(row.counter);
            if (oursValue == ours->counters.end() || floorValue == floor->counters.end()) {
                continue;
            }
            std::string target = "-";
            if (row.counterTarget > 0) {
                char text[64];
                // With a bound of 1.5 and 1.4 MB measured for ours this reads "at most 1.50 MB:
                // holds", whatever the other side used.
                std::snprintf(text, sizeof text, "at most %.2f %s: %s", row.counterTarget,
                              row.counter,
                              oursValue->second <= row.counterTarget ? "holds" : "missed");
                target = text;
            }
            std::printf("| %s | %.2f %s | %s: %.2f %s | %.2fx | %s |\n", row.operation,
                        oursValue->second, row.counter, row.floorText, floorValue->second,
                        row.counter, oursValue->second / floorValue->second, target.c_str());
            continue;
        }
        // Each side is divided by its own count. If 10,000 presets take 20,000 us and 100 presets
        // take 190 us, the values are 2 and 1.9 us, the ratio prints as 1.05x, and a target of 1.2
        // holds.
        const double oursTime = PerItem(*ours, row.perPreset);
        const double floorTime = PerItem(*floor, row.perPreset);
        const double ratio = oursTime / floorTime;
        std::string target = "-";
        // The unrounded ratio is compared, so 1.204 against a target of 1.2 is missed although it
        // prints as 1.20x.
        if (row.target > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "at most %.2fx: %s", row.target,
                          ratio <= row.target ? "holds" : "missed");
            target = text;
        }
        // The bound is in milliseconds and the time in microseconds, hence the factor: a bound of
        // 1.0 admits up to 1000 us. This verdict replaces one on the ratio.
        if (row.absoluteMs > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "at most %.2f ms: %s", row.absoluteMs,
                          oursTime <= row.absoluteMs * 1000 ? "holds" : "missed");
            target = text;
        }
        // An operation of ours that reports "writes" is judged on having made none, ahead of any
        // other target. Only our side is looked at: the direct-writes floor of SyncFrom sets the
        // same counter, and its row must keep its ratio target.
        const auto writes = ours->counters.find("writes");
        if (writes != ours->counters.end()) {
            char text[48];
            std::snprintf(text, sizeof text, "no write: %.0f writes, %s", writes->second,
                          writes->second == 0 ? "holds" : "missed");
            target = text;
        }
        // The strings returned by Time are temporaries that last until the end of this statement,
        // long enough for printf to read them.
        std::printf("| %s | %s | %s: %s | %.2fx | %s |\n", row.operation, Time(oursTime).c_str(),
                    row.floorText, Time(floorTime).c_str(), ratio, target.c_str());
    }
#ifdef LUMORA_BENCH_NO_KCONFIG
    // The macro has to be defined as a string, the reason to print, since it is passed for %s.
    std::printf("\nThe KConfig rows are left out: %s.\n", LUMORA_BENCH_NO_KCONFIG);
#endif
    std::fflush(stdout);
}

// Matches by prefix, so "--benchmark_repetitions" also finds "--benchmark_repetitions=20". The
// search starts at 1 to skip the program name.
bool HasOption(int argc, char** argv, const char* prefix)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Stores and the preset manager find the settings manager on the
    // application object.
    QCoreApplication app(argc, argv);

    // A copy, because options may be appended below and Initialize rewrites the array it is given.
    // It is made after the application object, which may itself take arguments out of argv.
    std::vector<char*> args(argv, argv + argc);
    // Writable arrays, since the argument list holds char* and a string literal does not convert
    // to that.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    // A caller who sets the repetitions also decides what the console shows; the aggregates-only
    // option is added only along with our own default.
    if (!HasOption(argc, argv, "--benchmark_repetitions")) {
        args.push_back(repetitions);
        if (!HasOption(argc, argv, "--benchmark_display_aggregates_only")) {
            args.push_back(aggregatesOnly);
        }
    }
    // Taken before the closing null is appended, as argc does not count it either. Initialize
    // lowers the count as it removes the options it knows.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Whatever Initialize left over is unknown, such as a mistyped option. Stopping here avoids a
    // long run with the wrong settings.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    MedianReporter reporter;
    // Passing the reporter makes it the display reporter in place of the default one, so it both
    // prints and collects.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A missed target shows only in the table; the exit code stays 0.
    PrintTable(reporter);
    return 0;
}
