// Second process for tst_QSettingsManager. A process that did not write a file
// reads it from disk, not from QSettings' in-process cache, which hands back
// the values as they were set.
//
//   QSettingsManagerChild write <ini>   writes every sample
//   QSettingsManagerChild check <ini>   prints each sample that does not read
//                                       back exactly; exit code 1 if any

#include "QSettingsManagerSamples.h"
#include "platform/QSettingsManager.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "usage: %s write|check <ini file>\n", argv[0]);
        return 2;
    }
    try {
        Tavrel::App::QSettingsManager manager(QString::fromLocal8Bit(argv[2]));
        int mismatches = 0;
        for (const auto& sample : QSettingsManagerSamples::samples()) {
            if (std::strcmp(argv[1], "write") == 0) {
                QSettingsManagerSamples::write(manager, sample);
                continue;
            }
            const std::string problem = QSettingsManagerSamples::mismatch(manager, sample);
            if (!problem.empty()) {
                std::printf("%s\n", problem.c_str());
                ++mismatches;
            }
        }
        return mismatches == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
