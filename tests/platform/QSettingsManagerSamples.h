/*
 * Holds one table of keys and edge values, with the helpers that push it through a settings
 * manager and judge what comes back. samples() is the source: write() stores an entry with the
 * setter for the type its variant holds, and read() fetches it with the matching getter.
 * mismatch() joins read() and describe(), comparing exact text forms instead of the values
 * themselves. The table is constant once built, so a process that writes and one that checks need
 * share no more than the stored settings.
 */
#pragma once

// Edge values of every stored type, shared by tst_QSettingsManager and its
// child process so that both sides write and check the same table.

#include "platform/SettingsManager.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace QSettingsManagerSamples {

using Bytes = std::vector<unsigned char>;
using Value = std::variant<bool, int, double, std::string, Bytes>;

// One table row. The alternative held by the variant, not a separate tag, decides which setter and
// getter handle the row, so the exact C++ type of each initialiser matters.
struct Sample
{
    const char* name;
    std::string key;
    Value value;
};

// Copies the bytes because a pointer cast would break the aliasing rules. It lets the table name
// values that have no literal, such as a NaN with a chosen payload.
inline double fromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Tells apart values that == treats as equal: 0.0 gives 0, while -0.0 gives 0x8000000000000000.
inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline Bytes allByteValues()
{
    Bytes bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<unsigned char>(i));
    }
    return bytes;
}

inline const std::vector<Sample>& samples()
{
    using limits = std::numeric_limits<double>;
    // Built once, on the first call. Strings are wrapped in std::string since a bare literal could
    // select bool under older variant rules, and those holding a NUL pass their length:
    // "string:a\0b" is 7 + 3 = 10 characters. Some literals are split so that a hex escape does
    // not swallow the letters after it, as \xbf would with "abc". Keys must stay unique, or a
    // later row would overwrite an earlier one before the check.
    static const std::vector<Sample> list = {
        // bool
        {"bool true", "types/bool_true", true},
        {"bool false", "types/bool_false", false},
        // int
        {"int zero", "types/int_zero", 0},
        {"int minus one", "types/int_minus_one", -1},
        {"int min", "types/int_min", INT_MIN},
        {"int max", "types/int_max", INT_MAX},
        // double: compared bit for bit; every NaN reads back as a NaN
        {"double 0.1", "types/double_tenth", 0.1},
        {"double 1/3", "types/double_third", 1.0 / 3.0},
        {"double integral", "types/double_integral", 42.0},
        {"double -0", "types/double_negative_zero", -0.0},
        {"double +inf", "types/double_inf", limits::infinity()},
        {"double -inf", "types/double_negative_inf", -limits::infinity()},
        {"double quiet NaN", "types/double_nan", limits::quiet_NaN()},
        {"double negative NaN with payload", "types/double_nan_payload",
         fromBits(0xfff8000000000123ULL)},
        {"double smallest denormal", "types/double_denorm_min", limits::denorm_min()},
        {"double largest denormal", "types/double_denorm_max", fromBits(0x000fffffffffffffULL)},
        {"double max", "types/double_max", limits::max()},
        {"double lowest", "types/double_lowest", limits::lowest()},
        // string
        {"string empty", "types/string_empty", std::string()},
        {"string INI specials", "types/string_specials", std::string("a,b;c=d \"q\" \\ #x [s]")},
        {"string edge spaces", "types/string_spaces", std::string("  padded  ")},
        {"string leading @", "types/string_at", std::string("@ByteArray(x)")},
        {"string like another type", "types/string_tagged", std::string("int:5")},
        {"string like a tagged string", "types/string_string_tagged", std::string("string:abc")},
        {"string like a tagged string with NUL", "types/string_string_tagged_nul",
         std::string("string:a\0b", 10)},
        {"string in QSettings' own string form", "types/string_string_form",
         std::string("@String(x)")},
        {"string beginning with U+FEFF", "types/string_bom",
         std::string("\xef\xbb\xbf"
                     "abc")},
        {"string controls and NUL", "types/string_controls", std::string("a\0b\r\n\t\x01\x7f", 8)},
        {"string non-ASCII", "types/string_unicode",
         std::string("Gr\xc3\xbc\xc3\x9f"
                     "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xa5")},
        {"string invalid UTF-8", "types/string_invalid_utf8",
         std::string("\xff\xfe caf\xe9 \xc0\x80 %41 \xed\xa0\x80")},
        // bytes
        {"bytes empty", "types/bytes_empty", Bytes()},
        {"bytes all 256 values", "types/bytes_all", allByteValues()},
        {"bytes that look like INI", "types/bytes_ini", Bytes{'@', '"', '\\', ',', '\n', '=', '['}},
        // key shapes
        {"key without group", "top_level", 1},
        {"key two groups deep", "a/b/c", 2},
        {"key with spaces and =", "with space/key = x", 3},
        {"key non-ASCII",
         "gr\xc3\xbc\xc3\x9f"
         "e/\xe6\x97\xa5",
         4},
        {"key with backslash", "back\\slash", 5},
        {"key in group named General", "General/x", 6},
        {"key that is also a group", "types", 7},
        {"key beginning with U+FEFF",
         "\xef\xbb\xbf"
         "bom_key",
         8},
    };
    return list;
}

inline void write(Tavrel::App::ISettingsManager& manager, const Sample& sample)
{
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The lambda receives a const reference, so T has to be decayed before it can equal
            // one of the plain types. The final else takes Bytes; a new alternative in Value needs
            // its own branch here and in the other visitors.
            if constexpr (std::is_same_v<T, bool>) {
                manager.SetBool(sample.key, value);
            } else if constexpr (std::is_same_v<T, int>) {
                manager.SetInt(sample.key, value);
            } else if constexpr (std::is_same_v<T, double>) {
                manager.SetDouble(sample.key, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                manager.SetString(sample.key, value);
            } else {
                manager.SetBytes(sample.key, value);
            }
        },
        sample.value);
}

// Takes unsigned bytes so that 0xff prints as "ff" and is not sign-extended; the four-byte buffer
// has room for two digits and the terminator.
inline std::string hex(const unsigned char* data, std::size_t size)
{
    std::string text;
    char buffer[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", data[i]);
        text += buffer;
    }
    return text;
}

// An exact, printable form: doubles by their bits, text and bytes in hex.
inline std::string describe(const Value& value)
{
    // The type word at the front keeps values of different types apart: the int 5 becomes "int 5",
    // the string "5" becomes "string [35]".
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "bool true" : "bool false";
            } else if constexpr (std::is_same_v<T, int>) {
                return "int " + std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Checked before the bits are used, so the sample 0xfff8000000000123 matches
                // whichever NaN is read back.
                if (std::isnan(v)) {
                    return "double NaN";  // sign and payload are not kept
                }
                char buffer[40];
                // Sixteen zero-padded digits show each bit, so a result that is off by one unit in
                // the last place still differs.
                std::snprintf(buffer, sizeof buffer, "double 0x%016llx",
                              static_cast<unsigned long long>(bitsOf(v)));
                return buffer;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "string [" +
                       hex(reinterpret_cast<const unsigned char*>(v.data()), v.size()) + "]";
            } else {
                return "bytes [" + hex(v.data(), v.size()) + "]";
            }
        },
        value);
}

// Reads the sample's key with the getter of its type and a default unlike the
// value, so that a getter falling back to the default shows as a mismatch.
inline Value read(const Tavrel::App::ISettingsManager& manager, const Sample& sample)
{
    // The stored value only selects the getter and shapes the default; the result comes from the
    // manager.
    return std::visit(
        [&](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            // A bool has just one other value, so the default has to be the negation.
            if constexpr (std::is_same_v<T, bool>) {
                return manager.GetBool(sample.key, !v);
            } else if constexpr (std::is_same_v<T, int>) {
                return manager.GetInt(sample.key, v == 12345 ? 54321 : 12345);
            } else if constexpr (std::is_same_v<T, double>) {
                return manager.GetDouble(sample.key, bitsOf(v) == bitsOf(1.5) ? 2.5 : 1.5);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return manager.GetString(sample.key, v == "<default>" ? "<other>" : "<default>");
            } else {
                // No sample may consist of exactly these two bytes, or a fallback to the default
                // would pass as a match.
                return manager.GetBytes(sample.key, Bytes{0xde, 0xad});
            }
        },
        sample.value);
}

// Empty when the sample reads back exactly, otherwise what was read instead.
inline std::string mismatch(const Tavrel::App::ISettingsManager& manager, const Sample& sample)
{
    // Text is compared because the variants' own == would reject a NaN that read back as a NaN and
    // accept 0.0 in place of -0.0.
    const std::string expected = describe(sample.value);
    const std::string actual = describe(read(manager, sample));
    if (actual == expected) {
        return std::string();
    }
    return std::string(sample.name) + ": read " + actual + ", wrote " + expected;
}

}  // namespace QSettingsManagerSamples
