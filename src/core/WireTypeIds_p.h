#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

#include <QtGlobal>

namespace Tavrel {

/// The type ids that stored QVariants carry: Qt 5's numbering, which every
/// stored byte of this library uses, whichever Qt the library is built with.
/// Qt 6 renumbered its own (QColor 67 became 4099, User 1024 became 65536),
/// so a stored id is never taken from QMetaType.
namespace WireType {
enum : quint32
{
    UnknownType = 0,
    Bool = 1,
    Int = 2,
    UInt = 3,
    LongLong = 4,
    ULongLong = 5,
    Double = 6,
    QChar = 7,
    QVariantMap = 8,
    QVariantList = 9,
    QString = 10,
    QStringList = 11,
    QByteArray = 12,
    QBitArray = 13,
    QDate = 14,
    QTime = 15,
    QDateTime = 16,
    QUrl = 17,
    QLocale = 18,
    QRect = 19,
    QRectF = 20,
    QSize = 21,
    QSizeF = 22,
    QLine = 23,
    QLineF = 24,
    QPoint = 25,
    QPointF = 26,
    QRegExp = 27,
    QVariantHash = 28,
    QEasingCurve = 29,
    QUuid = 30,
    VoidStar = 31,
    Long = 32,
    Short = 33,
    Char = 34,
    ULong = 35,
    UShort = 36,
    UChar = 37,
    Float = 38,
    QObjectStar = 39,
    SChar = 40,
    QVariant = 41,
    QModelIndex = 42,
    Void = 43,
    QRegularExpression = 44,
    QJsonValue = 45,
    QJsonObject = 46,
    QJsonArray = 47,
    QJsonDocument = 48,
    QByteArrayList = 49,
    QPersistentModelIndex = 50,
    Nullptr = 51,
    QCborSimpleType = 52,
    QCborValue = 53,
    QCborArray = 54,
    QCborMap = 55,
    QFont = 64,
    QPixmap = 65,
    QBrush = 66,
    QColor = 67,
    QPalette = 68,
    QIcon = 69,
    QImage = 70,
    QPolygon = 71,
    QRegion = 72,
    QBitmap = 73,
    QCursor = 74,
    QKeySequence = 75,
    QPen = 76,
    QTextLength = 77,
    QTextFormat = 78,
    QMatrix = 79,
    QTransform = 80,
    QMatrix4x4 = 81,
    QVector2D = 82,
    QVector3D = 83,
    QVector4D = 84,
    QQuaternion = 85,
    QPolygonF = 86,
    QColorSpace = 87,
    QSizePolicy = 121,
    User = 1024,
};
}  // namespace WireType

}  // namespace Tavrel
