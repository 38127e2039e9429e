#pragma once

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>

#include <map>
#include <memory>

namespace LumoraTest {

/// Watches every signal an object declares beyond QObject's own, so a test
/// can say both which signal fired and that no other did. A null object has
/// no signals.
class SignalRecorder
{
public:
    explicit SignalRecorder(const QObject* object)
    {
        if (!object) {
            return;
        }
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                spies[method.methodSignature()] = std::make_unique<QSignalSpy>(object, method);
            }
        }
    }

    /// One entry per emission, as its signature; grouped by signal in
    /// signature order, not in emission order.
    QStringList fired() const
    {
        QStringList result;
        for (const auto& entry : spies) {
            for (int i = 0; i < entry.second->count(); ++i) {
                result.append(QString::fromLatin1(entry.first));
            }
        }
        return result;
    }

    /// The arguments of each emission of one signal, e.g. "VolumeClickChanged(int)".
    QList<QVariantList> emissions(const QByteArray& signature) const
    {
        const auto found = spies.find(signature);
        return found == spies.end() ? QList<QVariantList>() : *found->second;
    }

    bool isWatching(const QByteArray& signature) const { return spies.count(signature) != 0; }

private:
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
};

}  // namespace LumoraTest
