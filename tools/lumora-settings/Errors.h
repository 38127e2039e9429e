#pragma once

// The two ways a command fails, each with its exit status. The message is
// one line that names the file, key or value and says what is accepted.

#include <QString>

#include <stdexcept>

namespace LumoraSettings {

/// The exit statuses of the tool, as git and gsettings use them.
enum ExitStatus : int
{
    ExitSuccess = 0,
    ExitFailure = 1,  ///< a refused or failed operation
    ExitUsage = 2,    ///< the command line itself is wrong
};

class ToolError : public std::runtime_error
{
public:
    ToolError(const QString& message, int status)
        : std::runtime_error(message.toStdString()), status(status)
    {
    }
    int Status() const { return status; }
    QString Message() const { return QString::fromStdString(what()); }

private:
    int status;
};

/// An unknown command, option, store or key, a malformed argument: exit 2.
class UsageError : public ToolError
{
public:
    explicit UsageError(const QString& message) : ToolError(message, ExitUsage) {}
};

/// A refused or failed operation (a standard preset cannot be removed, the
/// file cannot be written, an import file is invalid): exit 1.
class OperationError : public ToolError
{
public:
    explicit OperationError(const QString& message) : ToolError(message, ExitFailure) {}
};

}  // namespace LumoraSettings
