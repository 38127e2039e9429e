#pragma once

// A translator without a .qm file: translates the preset manager's context
// by prefixing "xx:", and nothing else.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QTranslator>

class PrefixTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "CapturePresetManager") != 0) {
            return QString();
        }
        return QStringLiteral("xx:") + QLatin1String(sourceText);
    }
    bool isEmpty() const override { return false; }
};
