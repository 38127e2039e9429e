// A driver for a fuzz target without libFuzzer, so that every build with
// tests runs the targets: each seed as it is, then a fixed set of mutations
// of it (truncations, single bit flips, and huge counts written over the
// bytes at every offset), then every file of the replay folders (inputs that
// once broke a reader) as they are.
//
//   fuzz_smoke_<target> [--mutations=<runs>] <seed folder> [<replay folder>...]
//
// --mutations bounds the mutations of each seed, for targets whose single
// run is costly (one quarter truncations, one half bit flips, one quarter
// huge counts); without it the bounds below hold.
// The seed folder must hold at least one file; a replay folder may be
// missing. The mutations depend only on the seed, so a failure repeats.
// When a target aborts or crashes, the input is written to
// "fuzz-crash-<target>.bin" in the working folder and its origin is printed;
// the libFuzzer build of the target reproduces it with that file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Bounds per seed, so that the largest seeds stay within a few seconds.
struct Bounds
{
    int truncations = 512;
    int bitFlips = 1024;
    int countOffsets = 2048;  ///< each with every one of the huge counts
};

// Counts that trip readers trusting the data: reserving them fails or takes
// gigabytes (0x10000000 is where Qt's list reserve throws).
constexpr quint32 hugeCounts[] = {0xffffffffu, 0x7fffffffu, 0x10000000u, 0x00100000u};
constexpr int hugeCountCount = sizeof hugeCounts / sizeof hugeCounts[0];

/// Bounds that together allow about \a runs mutations.
Bounds BoundsForRuns(int runs)
{
    Bounds bounds;
    bounds.truncations = std::max(1, runs / 4);
    bounds.bitFlips = std::max(1, runs / 2);
    bounds.countOffsets = std::max(1, runs / 4 / hugeCountCount);
    return bounds;
}

// What the crash handler writes: the origin of the current input and the
// input itself. Kept in static storage, set before each run.
char crashOrigin[512];
char crashFile[256];
const QByteArray* currentInput = nullptr;

void OnCrash(int signal)
{
    const ssize_t ignored = write(STDERR_FILENO, crashOrigin, std::strlen(crashOrigin));
    (void)ignored;
    if (currentInput) {
        const int fd = open(crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t written =
                write(fd, currentInput->constData(), static_cast<size_t>(currentInput->size()));
            (void)written;
            close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class Runner
{
public:
    Runner(const char* program, Bounds bounds) : bounds_(bounds)
    {
        const QByteArray name = QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit();
        std::snprintf(crashFile, sizeof crashFile, "fuzz-crash-%s.bin", name.constData());
        for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
            std::signal(signal, OnCrash);
        }
    }

    void Run(const QByteArray& input, const QString& origin)
    {
        std::snprintf(crashOrigin, sizeof crashOrigin,
                      "fuzz smoke: crashed on %s (%lld bytes), input saved as %s\n",
                      origin.toLocal8Bit().constData(), static_cast<long long>(input.size()),
                      crashFile);
        currentInput = &input;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                               static_cast<size_t>(input.size()));
        currentInput = nullptr;
        ++runs_;
    }

    /// The seed, then its mutations.
    void RunMutations(const QByteArray& seed, const QString& origin)
    {
        Run(seed, origin);
        const int size = seed.size();

        // Truncations: every length below the seed's where that is few
        // enough, otherwise evenly spread ones and the last few.
        const int truncationStep = std::max(1, size / bounds_.truncations);
        for (int length = 0; length < size; length += truncationStep) {
            Run(seed.left(length), origin + QStringLiteral(" cut to %1").arg(length));
        }
        for (int length = std::max(truncationStep > 1 ? 0 : size, size - 16); length < size;
             ++length) {
            Run(seed.left(length), origin + QStringLiteral(" cut to %1").arg(length));
        }

        // Single bit flips at positions from a fixed linear congruential
        // sequence: every bit of a small seed, a spread sample of a large one.
        const quint64 bits = static_cast<quint64>(size) * 8;
        quint64 state = 0x9e3779b97f4a7c15ull ^ bits;
        const auto maxBitFlips = static_cast<quint64>(bounds_.bitFlips);
        for (quint64 i = 0; i < std::min<quint64>(bits, maxBitFlips); ++i) {
            quint64 bit = i;
            if (bits > maxBitFlips) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                bit = (state >> 17) % bits;
            }
            QByteArray flipped = seed;
            flipped[static_cast<int>(bit / 8)] =
                static_cast<char>(flipped.at(static_cast<int>(bit / 8)) ^ (1 << (bit % 8)));
            Run(flipped, origin + QStringLiteral(" bit %1 flipped").arg(bit));
        }

        // Huge counts over the four bytes at each offset: counts and lengths
        // sit at any byte offset, since a variant's null flag is one byte.
        const int offsets = std::max(0, size - 3);
        const int offsetStep =
            std::max(1, (offsets + bounds_.countOffsets - 1) / bounds_.countOffsets);
        for (int offset = 0; offset < offsets; offset += offsetStep) {
            for (quint32 count : hugeCounts) {
                QByteArray spliced = seed;
                for (int i = 0; i < 4; ++i) {
                    spliced[offset + i] = static_cast<char>(count >> (24 - 8 * i));
                }
                Run(spliced, origin + QStringLiteral(" count 0x%1 at %2")
                                          .arg(count, 8, 16, QLatin1Char('0'))
                                          .arg(offset));
            }
        }
    }

    int runs() const { return runs_; }

private:
    const Bounds bounds_;
    int runs_ = 0;
};

QStringList FilesIn(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        files.append(dir.filePath(name));
    }
    return files;
}

bool ReadFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz smoke: cannot read %s\n", qPrintable(path));
        return false;
    }
    bytes = file.readAll();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Bounds bounds;
    int first = 1;
    const QByteArray mutationsOption = "--mutations=";
    if (argc > 1 && QByteArray(argv[1]).startsWith(mutationsOption)) {
        bool ok = false;
        const int runs = QByteArray(argv[1]).mid(mutationsOption.size()).toInt(&ok);
        if (!ok || runs < 1) {
            std::fprintf(stderr, "fuzz smoke: %s: not a positive number of runs\n", argv[1]);
            return 2;
        }
        bounds = BoundsForRuns(runs);
        ++first;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--mutations=<runs>] <seed folder> [<replay folder>...]\n",
                     argv[0]);
        return 2;
    }
    Runner runner(argv[0], bounds);

    const QString seedFolder = QString::fromLocal8Bit(argv[first]);
    const QStringList seeds = FilesIn(seedFolder);
    if (seeds.isEmpty()) {
        std::fprintf(stderr, "fuzz smoke: no seeds in %s\n", qPrintable(seedFolder));
        return 2;
    }
    for (const QString& path : seeds) {
        QByteArray seed;
        if (!ReadFile(path, seed)) {
            return 2;
        }
        runner.RunMutations(seed, path);
    }
    const int seedRuns = runner.runs();

    int replays = 0;
    for (int i = first + 1; i < argc; ++i) {
        for (const QString& path : FilesIn(QString::fromLocal8Bit(argv[i]))) {
            QByteArray input;
            if (!ReadFile(path, input)) {
                return 2;
            }
            runner.Run(input, path);
            ++replays;
        }
    }

    std::printf("fuzz smoke: %d seeds, %d runs with their mutations, %d replayed inputs\n",
                static_cast<int>(seeds.size()), seedRuns, replays);
    return 0;
}
