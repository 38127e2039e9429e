#pragma once

// The hidden command "__complete" that the shell completions of
// completions/ call: given the words of a command line, the last being the
// one to complete (possibly empty), it prints the candidates that start with
// it, one a line. It asks the command registry for commands and options,
// the stores' declarations for keys, stores and accepted values, and the
// settings file for preset names; it never writes anything.
//
//   lumora-settings __complete set frame_r     ->  frame_rate
//
// A single line "__files__" asks the shell to complete file names instead.

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace LumoraSettings {

/// Prints the candidates for the last of \a words. \a addGlobalOptions adds
/// the tool's own options to a parser; \a defaultFile is the settings file
/// used without --file and LUMORA_SETTINGS_FILE. Never throws; returns 0.
int Complete(const QStringList& words,
             const std::function<void(QCommandLineParser&)>& addGlobalOptions,
             const QString& defaultFile, QTextStream& out);

}  // namespace LumoraSettings
