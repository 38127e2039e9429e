#pragma once

// The INI text of a settings file, as QSettings (IniFormat, no codec) reads
// and writes it, held so that a rewrite changes only what was changed: every
// entry that is not set again is written back with the value text it was read
// with. What a rewrite cannot keep (comments, lines that do not parse, the
// earlier of two entries under one key) is listed, so that the file can be
// copied before it is replaced.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace Tavrel {
namespace App {
namespace Ini {

/// A value as the file holds it, after unescaping.
struct Value
{
    enum class Kind
    {
        Text,   ///< a string; `text` holds it
        Bytes,  ///< "@ByteArray(...)"; `bytes` holds it
        List,   ///< a comma-separated list
        Other,  ///< "@Variant(...)", "@Rect(...)", "@Invalid()" and the like
    };
    Kind kind = Kind::Other;
    QString text;       // Text; the "@..." form for Other
    QByteArray bytes;   // Bytes
    QStringList items;  // List
    // Text from QSettings' "@String(...)" or "@@..." form: the exact text,
    // never to be taken for a type tag.
    bool literal = false;
};

/// The value text of a string (quoted and escaped as QSettings writes it).
QByteArray EncodeText(const QString& text);
/// The value text of a string in QSettings' "@String(...)" form, which both
/// readers take as exactly this text, whatever it begins with.
QByteArray EncodeLiteralText(const QString& text);
/// The value text of bytes: "@ByteArray(...)", escaped.
QByteArray EncodeBytes(const QByteArray& bytes);

/// A key as QSettings normalises it: no leading, trailing or repeated slash.
QString NormalizedKey(const QString& key);

class Document
{
public:
    /// Parses the file's bytes. Never fails: what does not parse is skipped
    /// and listed in LossReasons().
    static Document Parse(const QByteArray& data);

    /// The file's text: sections and entries in the order they were read,
    /// new sections and entries after them.
    QByteArray Serialize() const;

    /// Whether the document holds an entry under the (normalised) key.
    bool Contains(const QString& key) const;
    /// The unescaped value under the key; false if there is none.
    bool Find(const QString& key, Value* value) const;
    /// Sets the value text (from EncodeText or EncodeBytes) of a key.
    void Set(const QString& key, const QByteArray& encodedValue);
    /// Removes the entry under the (normalised) key; false if there is none.
    /// A section left without entries is not written.
    bool Remove(const QString& key);

    /// Every key, in the file's order.
    QStringList Keys() const;

    /// Why a rewrite would not keep the file's text ("a comment", "a line
    /// that cannot be parsed", ...), each reason once; empty if it would.
    const QStringList& LossReasons() const { return lossReasons; }

    /// Whether both documents hold the same keys with the same values.
    bool SameContent(const Document& other) const;
    /// The keys whose values differ between the documents, and those only
    /// one of them holds.
    QStringList ChangedKeys(const Document& other) const;
    /// Whether both documents hold the same value under the key, or neither
    /// holds one.
    bool SameValue(const QString& key, const Document& other) const;

private:
    struct Entry
    {
        QString key;       // within the section
        QByteArray value;  // value text as written in the file
    };
    struct Section
    {
        QString name;  // "" for [General]
        std::vector<Entry> entries;
    };
    struct Position
    {
        int section;
        int entry;
    };

    const QByteArray* rawValue(const QString& key) const;
    void addLossReason(const QString& reason);
    void insert(const QString& section, const QString& key, const QByteArray& value, bool fromFile);
    int sectionIndex(const QString& name);

    bool utf8Bom = false;
    std::vector<Section> sections;
    QHash<QString, Position> index;  // full key -> entry
    QStringList lossReasons;
};

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
