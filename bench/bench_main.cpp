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

struct Median
{
    double microseconds = 0;  ///< real time per iteration
    std::map<std::string, double> counters;
};

/// The console reporter, keeping the median of every benchmark as well.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (!single && !median)) {
                continue;
            }
            Median& entry = medians[run.run_name.str()];
            entry.microseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            for (const auto& counter : run.counters) {
                entry.counters[counter.first] = counter.second.value;
            }
        }
    }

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
    const char* operation;
    const char* ours;
    const char* floor;
    const char* floorText;
    double target;
    bool perPreset;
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

double PerItem(const Median& median, bool perPreset)
{
    if (!perPreset) {
        return median.microseconds;
    }
    const auto it = median.counters.find("presets");
    return it == median.counters.end() || it->second <= 0 ? median.microseconds
                                                          : median.microseconds / it->second;
}

void PrintTable(const MedianReporter& reporter)
{
    std::printf("\nRatios of medians, ours / floor or peer (same run):\n\n");
    std::printf("| Operation | Ours | Floor or peer | Ratio | Target |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        const Median* ours = reporter.Find(row.ours);
        const Median* floor = reporter.Find(row.floor);
        if (!ours || !floor) {
            continue;  // filtered out, or failed
        }
        const double oursTime = PerItem(*ours, row.perPreset);
        const double floorTime = PerItem(*floor, row.perPreset);
        const double ratio = oursTime / floorTime;
        std::string target = "-";
        if (row.target > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "at most %.2fx: %s", row.target,
                          ratio <= row.target ? "holds" : "missed");
            target = text;
        }
        const auto writes = ours->counters.find("writes");
        if (writes != ours->counters.end()) {
            char text[48];
            std::snprintf(text, sizeof text, "no write: %.0f writes, %s", writes->second,
                          writes->second == 0 ? "holds" : "missed");
            target = text;
        }
        std::printf("| %s | %s | %s: %s | %.2fx | %s |\n", row.operation, Time(oursTime).c_str(),
                    row.floorText, Time(floorTime).c_str(), ratio, target.c_str());
    }
    std::fflush(stdout);
}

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

    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    if (!HasOption(argc, argv, "--benchmark_repetitions")) {
        args.push_back(repetitions);
        if (!HasOption(argc, argv, "--benchmark_display_aggregates_only")) {
            args.push_back(aggregatesOnly);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    return 0;
}
