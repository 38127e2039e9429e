#pragma once

// The INI text of a settings file, read as QSettings (IniFormat, no codec)
// reads it and edited in place: the document keeps the file's bytes and where
// each entry's line is, and a save changes only the lines of the entries it
// changes. Comments, blank lines, indentation, line endings, the spelling of
// keys and headers, duplicates and lines that do not parse stay byte for byte.

#include "LumoraExport.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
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
LUMORA_EXPORT QByteArray EncodeText(const QString& text);
/// The value text of a string in QSettings' "@String(...)" form, which both
/// readers take as exactly this text, whatever it begins with.
LUMORA_EXPORT QByteArray EncodeLiteralText(const QString& text);
/// The value text of bytes: "@ByteArray(...)", escaped.
LUMORA_EXPORT QByteArray EncodeBytes(const QByteArray& bytes);

/// A key as QSettings normalises it: no leading, trailing or repeated slash.
LUMORA_EXPORT QString NormalizedKey(const QString& key);

/// UTF-8 text; unlike QString::fromUtf8, a leading U+FEFF is kept.
LUMORA_EXPORT QString FromUtf8(const char* data, int size);

// Exported for its unit test only.
class LUMORA_EXPORT Document
{
public:
    /// Reads the file's bytes. Never fails: a line that does not parse is
    /// kept as it is and means nothing, as in QSettings.
    static Document Parse(const QByteArray& data);

    /// The file's text with every change made since Parse applied.
    QByteArray Serialize() const;

    /// The new text, with what a save needs to know about it.
    struct Checked
    {
        QByteArray text;
        /// Empty, or why the text would not read back as intended.
        QString problem;
        /// Why the text changes more than the changed entries' own lines;
        /// empty unless QSettings' own reading forces it.
        QStringList lossReasons;
    };
    /// Serialize(), where every line that differs from `before` (a document
    /// of the same file, this one before its latest changes) is read back
    /// alone and compared with the key and value intended.
    Checked CheckedText(const Document& before) const;

    /// Whether the document holds an entry under the (normalised) key, or
    /// one QSettings lists under a spelling that normalises to it ("fps/").
    bool Contains(const QString& key) const;
    /// The unescaped value under the key, as QSettings reads it where the
    /// key appears more than once; "@Invalid()" (no value) for a key QSettings
    /// lists but cannot find; false if there is none.
    bool Find(const QString& key, Value* value) const;
    /// Sets the value text (from EncodeText or EncodeBytes) of a key: the
    /// entry QSettings reads gets the new value text in its line; a new key
    /// is one line at the end of its section, or in General as "a\b" where
    /// General already holds keys of that section; else a new section at the
    /// end of the file.
    void Set(const QString& key, const QByteArray& encodedValue);
    /// Removes every entry under the (normalised) key, and under the
    /// spellings QSettings lists for it, with their lines; false if there is
    /// none.
    bool Remove(const QString& key);

    /// Every key QSettings lists (except one that normalises to nothing),
    /// in the file's order, new keys last.
    QStringList Keys() const;

    /// Why a save of this text might have to change more than the changed
    /// entries' lines ("a value whose open quote runs to the end of the
    /// file", ...), each reason once; empty if no save does.
    const QStringList& LossReasons() const;

    /// Whether both documents hold the same keys with the same values.
    bool SameContent(const Document& other) const;
    /// The keys whose values differ between the documents, and those only
    /// one of them holds.
    QStringList ChangedKeys(const Document& other) const;
    /// Whether both documents hold the same value under the key, or neither
    /// holds one.
    bool SameValue(const QString& key, const Document& other) const;

    struct Parsed;

private:
    struct Raw
    {
        QByteArray text;  // the value text
        bool utf8Codec;   // decoded as QSettings' UTF-8 codec decodes it
    };
    std::optional<Raw> rawValue(const QString& key) const;
    QByteArray build(const Document* before, Checked* checked) const;

    std::shared_ptr<const Parsed> parsed;
    struct Edit
    {
        std::optional<QByteArray> value;  // nullopt removes the key
        quint64 order;                    // new keys are written in the order set
    };
    // Changes since Parse, by normalised key.
    QMap<QString, Edit> edits;
    quint64 nextOrder = 0;
};

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
