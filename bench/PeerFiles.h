#pragma once

// What the benchmarks against the peers (QSettings, KConfig) share: the
// application's settings file as the library's stores and preset manager
// write it, the keys and values it holds in the form each peer stores them,
// the large generated files, a durable save done by hand as the floor, and
// the growth of a process's resident memory across a piece of work.

#include "platform/QSettingsManager.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LumoraBench {

/// One stored key of the application's file, with the getter the
/// application reads it with and the value in the form a peer stores it.
struct StoredKey
{
    Call read;  ///< the getter and default the application's start uses
    QVariant value;
};

/// The application's settings file: what the six stores write for two
/// snapshots' worth of changes and the two preset lists with `userPresets`
/// user presets each, all written through the library's own stores and
/// preset manager.
struct ApplicationFile
{
    QString path;
    std::vector<StoredKey> keys;  ///< every key the application's start reads
};

/// Makes the application's file at `path`; with 100 user presets per list
/// it is about 816 KB.
ApplicationFile MakeApplicationFile(const QString& path, int userPresets);

/// The keys the six stores declare, as their tables name them.
std::vector<std::string> StoreKeys();

/// Fills a QSettings file at `path` with `keys`, as QSettings stores them.
void WriteQSettingsFile(const QString& path, const std::vector<StoredKey>& keys);

/// Writes `data` to `path` durably by hand: a temporary file beside it,
/// write, fdatasync, rename, fsync of the folder.
void DurableSave(const QString& path, const QByteArray& data);

/// A file of `sections` sections of one key each (about 24 bytes a
/// section), or of one section holding `keys` keys, written as text.
QByteArray ManySectionsText(int sections);
QByteArray ManyKeysText(int keys);
void WriteText(const QString& path, const QByteArray& text);

/// How much the resident memory of a child process grows while `work` runs
/// and what it returns is held, in MB. The child is forked from this
/// process, sets its heap up as a fresh process has it, gives its free heap
/// back to the system before and after the work (so that what the work used
/// on the way and freed does not count), and exits after measuring.
double ResidentGrowthMB(const std::function<std::shared_ptr<void>()>& work);

}  // namespace LumoraBench
