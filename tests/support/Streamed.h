#pragma once

// The stream form of a value as the library stores it: the bytes its own
// operator<< writes on a fresh stream at the stored version.

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

template <typename T>
QByteArray Streamed(const T& value, QDataStream::Version version = Tavrel::StoredStreamVersion)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << value;
    return bytes;
}
