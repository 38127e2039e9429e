#pragma once

#include "LumoraExport.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

/// What one persisted setting of a store is: its store and key, the kind of
/// value it holds and how that is stored, its default, the values it
/// accepts and what it means. Each store declares its settings in one table
/// (see StoreSetting.h) that its wrappers are built from; tools and tests
/// read the same table.
///
/// Values travel as QVariants of one form per Type, the same for defaults,
/// current values and values to set:
///   BOOL        bool
///   INT         int
///   ENUMERATION int, the enumerator's number
///   DOUBLE      double
///   STRING      QString (UTF-8 text for settings stored as std::string)
///   STRING_LIST QStringList
///   COLOR       QColor
///   RECT        QRect
///   RECT_LIST   QVariantList of QRect
///   SIZE        QSize
///
/// A plain value: copying copies the description.
class LUMORA_EXPORT SettingDeclaration
{
public:
    /// The kind of value, as callers see it.
    enum class Type : std::int32_t
    {
        BOOL,
        INT,
        ENUMERATION,
        DOUBLE,
        STRING,
        STRING_LIST,
        COLOR,
        RECT,
        RECT_LIST,
        SIZE,
    };

    /// How the value reaches the settings manager: through its typed bool,
    /// int, double or string operations, or as bytes (Qt's stream form and
    /// the list framings of SettingsWrapper.h).
    enum class Storage : std::int32_t
    {
        BOOL,
        INT,
        DOUBLE,
        STRING,
        BYTES,
    };

    /// One accepted value of an ENUMERATION setting. The name is the
    /// canonical text name; it is empty where the declaring layer does not
    /// know it (the stores know numbers only; CaptureSettingsCatalog adds the
    /// names).
    struct Enumerator
    {
        int number = 0;
        QString name;
    };

    /// Bounds of an INT or DOUBLE setting; either side may be open.
    struct Range
    {
        std::optional<double> minimum;
        bool minimumExclusive = false;  ///< "> minimum" instead of ">= minimum"
        std::optional<double> maximum;
    };

    /// An empty declaration: no store, no key, a BOOL without default.
    SettingDeclaration();
    SettingDeclaration(std::string store, std::string key, Type type, Storage storage,
                       QVariant defaultValue, QString meaning);
    ~SettingDeclaration();
    SettingDeclaration(const SettingDeclaration& other);
    SettingDeclaration& operator=(const SettingDeclaration& other);
    SettingDeclaration(SettingDeclaration&& other) noexcept;
    SettingDeclaration& operator=(SettingDeclaration&& other) noexcept;

    /// "audio", "cursor", "general", "keyboard", "video" or "web_camera".
    const std::string& Store() const;
    const std::string& Key() const;
    Type GetType() const;
    Storage GetStorage() const;
    /// The value the setting reads as while none is stored, in the form of
    /// its Type. Decided when the declaration is made (for the desktop
    /// composition switch, from the operating-system version at that time).
    const QVariant& Default() const;
    /// One line on what the setting means.
    const QString& Meaning() const;

    /// ENUMERATION only: the accepted values, in the enumeration's order.
    const std::vector<Enumerator>& Enumerators() const;
    void SetEnumerators(std::vector<Enumerator> enumerators);
    /// ENUMERATION only: the Qt meta-type id of the enumeration type, so
    /// that a layer holding the name tables can name the enumerators; 0 when
    /// unknown.
    int EnumerationMetaType() const;
    void SetEnumerationMetaType(int metaType);

    /// The bounds of an INT or DOUBLE setting; both open for other types
    /// and for numbers without bounds.
    const Range& GetRange() const;
    void SetRange(Range range);

    /// For a key written by older versions that the store only reads, to
    /// carry it over into a newer one: the newer key. Empty otherwise.
    const std::string& CarriedOverInto() const;
    void SetCarriedOverInto(std::string key);
    bool IsCarriedOver() const { return !CarriedOverInto().empty(); }

    /// Whether \a value, in the form of this setting's Type, is one the
    /// setting accepts: the right variant type, for an enumeration one of
    /// its numbers, inside the range, and for a DOUBLE a finite number.
    bool Accepts(const QVariant& value) const;
    /// What the setting accepts, as one line: "true or false", "one of H264
    /// (0), MJPEG (1)", "a number > 0", "a colour #AARRGGBB", ...
    QString AcceptedText() const;
    /// Whether two values in the form of this setting's Type are the same
    /// value, by the stored type's own equality (a NaN equals nothing).
    bool SameValue(const QVariant& a, const QVariant& b) const;

    /// The short name of a type: "bool", "int", "enumeration", "double",
    /// "string", "string-list", "colour", "rect", "rect-list", "size".
    static QString TypeName(Type type);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
