#pragma once

// Runs the built lumora-settings as a separate process, the way a user does,
// and collects its exit status and output.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

struct ToolResult
{
    int status = -1;
    QString out;
    QString err;
};

/// The environment the tool runs in: the caller's, without a settings file
/// chosen by LUMORA_SETTINGS_FILE, with the per-user configuration folder at
/// \a configHome, so that no test ever reaches a real user's settings.
inline QProcessEnvironment ToolEnvironment(const QString& configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LUMORA_SETTINGS_FILE"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

inline ToolResult RunTool(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMORA_SETTINGS_PATH), arguments);
    ToolResult result;
    if (!process.waitForStarted(30000) || !process.waitForFinished(240000)) {
        result.err = QStringLiteral("the tool did not run: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

/// The file's bytes, or a null array when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

/// For QVERIFY2: the command line and what the tool printed.
inline QByteArray Describe(const QStringList& arguments, const ToolResult& result)
{
    return (QStringLiteral("lumora-settings ") + arguments.join(QLatin1Char(' ')) +
            QStringLiteral("\nexit ") + QString::number(result.status) +
            QStringLiteral("\nstdout:\n") + result.out + QStringLiteral("stderr:\n") + result.err)
        .toUtf8();
}

/// A folder of its own for each test function, a settings file in it, and
/// the tool run on that file.
class ToolFixture
{
public:
    ToolFixture() : settingsFile(dir.filePath(QStringLiteral("settings.ini"))) {}

    bool IsValid() const { return dir.isValid(); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    const QString& File() const { return settingsFile; }
    QProcessEnvironment Environment() const
    {
        return ToolEnvironment(dir.filePath(QStringLiteral("config")));
    }

    /// The tool with --file File() in front of \a arguments.
    ToolResult Run(const QStringList& arguments) const
    {
        return RunTool(QStringList{QStringLiteral("--file"), settingsFile} + arguments,
                       Environment());
    }

    /// Runs the tool and fails the test unless it exits 0.
    ToolResult RunOk(const QStringList& arguments) const
    {
        const ToolResult result = Run(arguments);
        if (result.status != 0) {
            QTest::qFail(Describe(arguments, result).constData(), __FILE__, __LINE__);
        }
        return result;
    }

private:
    QTemporaryDir dir;
    QString settingsFile;
};
