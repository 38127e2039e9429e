/*
 * Supplies the numbers to compare with, or write into, the type word of a stored QVariant without
 * asking the running Qt. The direct stream reader passes them to its Header check, which wants the
 * id and then a zero null flag before it reads a value. On Qt 5 the constants are also compared
 * with QMetaType while compiling; on Qt 6 those checks and the QMetaType include drop out and the
 * numbers stand alone.
 */
#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

#include <QtGlobal>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QMetaType>
#endif

namespace Tavrel {

/// The type ids that stored QVariants carry: Qt 5's numbering, which every
/// stored byte of this library uses, whichever Qt the library is built with.
/// Qt 6 renumbered its own (QColor 67 became 4099, User 1024 became 65536),
/// so a stored id is never taken from QMetaType.
namespace WireType {
// The underlying type is fixed at quint32, the width of the id in the stream. The enumerators are
// unscoped, so they convert without a cast, but many share a name with a Qt class: keep the
// WireType:: prefix, since a using-directive would make names such as QString ambiguous.
enum : quint32
{
    // The id an invalid QVariant is streamed with.
    UnknownType = 0,
    Bool = 1,
    // As the direct reader takes it, the int 5 is 00 00 00 02 for this id, 00 for the null flag,
    // then 00 00 00 05, all big-endian.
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
    // The direct reader does not look for this id, nor for QSize: it takes a rectangle as a
    // QVariantList of four Int variants and a size as one of two.
    QRect = 19,
    QRectF = 20,
    QSize = 21,
    QSizeF = 22,
    QLine = 23,
    QLineF = 24,
    QPoint = 25,
    QPointF = 26,
    // Qt 6's QMetaType has no enumerator for this type or for QMatrix, so their numbers could not
    // be taken from there at all.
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
    // Eight bytes follow this id in the direct reader, not four, because the float is stored at
    // double precision; taking four would put every later read out of step.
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
    // The numbering jumps from 55 to 64, where Qt 5 starts its GUI types. Values are written out
    // one by one, so a gap cannot shift what follows it.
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
    // Qt 5 streams types registered at run time under this one id and writes the type's name after
    // the null flag; the name, not the number, tells them apart.
    User = 1024,
};
}  // namespace WireType

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// On Qt 5 the table is Qt's own numbering: checked here, entry by entry, so
// that it cannot drift from what Qt 5 writes.
#define LUMORA_CHECK_WIRE_TYPE(Name)                          \
    static_assert(WireType::Name == quint32(QMetaType::Name), \
                  "WireType::" #Name " differs from Qt 5's type id");
// A new enumerator needs its own line here, as one without it is not compared with anything. Each
// line also needs QMetaType to have that name, so a Qt 5 that lacks one stops the build.
LUMORA_CHECK_WIRE_TYPE(UnknownType)
LUMORA_CHECK_WIRE_TYPE(Bool)
LUMORA_CHECK_WIRE_TYPE(Int)
LUMORA_CHECK_WIRE_TYPE(UInt)
LUMORA_CHECK_WIRE_TYPE(LongLong)
LUMORA_CHECK_WIRE_TYPE(ULongLong)
LUMORA_CHECK_WIRE_TYPE(Double)
LUMORA_CHECK_WIRE_TYPE(QChar)
LUMORA_CHECK_WIRE_TYPE(QVariantMap)
LUMORA_CHECK_WIRE_TYPE(QVariantList)
LUMORA_CHECK_WIRE_TYPE(QString)
LUMORA_CHECK_WIRE_TYPE(QStringList)
LUMORA_CHECK_WIRE_TYPE(QByteArray)
LUMORA_CHECK_WIRE_TYPE(QBitArray)
LUMORA_CHECK_WIRE_TYPE(QDate)
LUMORA_CHECK_WIRE_TYPE(QTime)
LUMORA_CHECK_WIRE_TYPE(QDateTime)
LUMORA_CHECK_WIRE_TYPE(QUrl)
LUMORA_CHECK_WIRE_TYPE(QLocale)
LUMORA_CHECK_WIRE_TYPE(QRect)
LUMORA_CHECK_WIRE_TYPE(QRectF)
LUMORA_CHECK_WIRE_TYPE(QSize)
LUMORA_CHECK_WIRE_TYPE(QSizeF)
LUMORA_CHECK_WIRE_TYPE(QLine)
LUMORA_CHECK_WIRE_TYPE(QLineF)
LUMORA_CHECK_WIRE_TYPE(QPoint)
LUMORA_CHECK_WIRE_TYPE(QPointF)
LUMORA_CHECK_WIRE_TYPE(QRegExp)
LUMORA_CHECK_WIRE_TYPE(QVariantHash)
LUMORA_CHECK_WIRE_TYPE(QEasingCurve)
LUMORA_CHECK_WIRE_TYPE(QUuid)
LUMORA_CHECK_WIRE_TYPE(VoidStar)
LUMORA_CHECK_WIRE_TYPE(Long)
LUMORA_CHECK_WIRE_TYPE(Short)
LUMORA_CHECK_WIRE_TYPE(Char)
LUMORA_CHECK_WIRE_TYPE(ULong)
LUMORA_CHECK_WIRE_TYPE(UShort)
LUMORA_CHECK_WIRE_TYPE(UChar)
LUMORA_CHECK_WIRE_TYPE(Float)
LUMORA_CHECK_WIRE_TYPE(QObjectStar)
LUMORA_CHECK_WIRE_TYPE(SChar)
LUMORA_CHECK_WIRE_TYPE(QVariant)
LUMORA_CHECK_WIRE_TYPE(QModelIndex)
LUMORA_CHECK_WIRE_TYPE(Void)
LUMORA_CHECK_WIRE_TYPE(QRegularExpression)
LUMORA_CHECK_WIRE_TYPE(QJsonValue)
LUMORA_CHECK_WIRE_TYPE(QJsonObject)
LUMORA_CHECK_WIRE_TYPE(QJsonArray)
LUMORA_CHECK_WIRE_TYPE(QJsonDocument)
LUMORA_CHECK_WIRE_TYPE(QByteArrayList)
LUMORA_CHECK_WIRE_TYPE(QPersistentModelIndex)
LUMORA_CHECK_WIRE_TYPE(Nullptr)
LUMORA_CHECK_WIRE_TYPE(QCborSimpleType)
LUMORA_CHECK_WIRE_TYPE(QCborValue)
LUMORA_CHECK_WIRE_TYPE(QCborArray)
LUMORA_CHECK_WIRE_TYPE(QCborMap)
LUMORA_CHECK_WIRE_TYPE(QFont)
LUMORA_CHECK_WIRE_TYPE(QPixmap)
LUMORA_CHECK_WIRE_TYPE(QBrush)
LUMORA_CHECK_WIRE_TYPE(QColor)
LUMORA_CHECK_WIRE_TYPE(QPalette)
LUMORA_CHECK_WIRE_TYPE(QIcon)
LUMORA_CHECK_WIRE_TYPE(QImage)
LUMORA_CHECK_WIRE_TYPE(QPolygon)
LUMORA_CHECK_WIRE_TYPE(QRegion)
LUMORA_CHECK_WIRE_TYPE(QBitmap)
LUMORA_CHECK_WIRE_TYPE(QCursor)
LUMORA_CHECK_WIRE_TYPE(QKeySequence)
LUMORA_CHECK_WIRE_TYPE(QPen)
LUMORA_CHECK_WIRE_TYPE(QTextLength)
LUMORA_CHECK_WIRE_TYPE(QTextFormat)
LUMORA_CHECK_WIRE_TYPE(QMatrix)
LUMORA_CHECK_WIRE_TYPE(QTransform)
LUMORA_CHECK_WIRE_TYPE(QMatrix4x4)
LUMORA_CHECK_WIRE_TYPE(QVector2D)
LUMORA_CHECK_WIRE_TYPE(QVector3D)
LUMORA_CHECK_WIRE_TYPE(QVector4D)
LUMORA_CHECK_WIRE_TYPE(QQuaternion)
LUMORA_CHECK_WIRE_TYPE(QPolygonF)
LUMORA_CHECK_WIRE_TYPE(QColorSpace)
LUMORA_CHECK_WIRE_TYPE(QSizePolicy)
LUMORA_CHECK_WIRE_TYPE(User)
#undef LUMORA_CHECK_WIRE_TYPE
#endif

}  // namespace Tavrel
