#pragma once

#include "LumoraExport.h"
#include "platform/ISettingsPresence.h"
#include "platform/ISettingsUpdating.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Tavrel {
namespace App {

/// The application's key-value settings storage, as the capture settings
/// library sees it. Every getter returns the value stored under the key, or
/// the given default when the key holds none. Setters store the value at once;
/// a manager that cannot keep a value reports that by throwing.
class LUMORA_EXPORT ISettingsManager
{
public:
    virtual ~ISettingsManager();

    virtual void SetBool(const std::string& key, bool value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetBytes(const std::string& key, const std::vector<unsigned char>& value) = 0;
    virtual void SetDouble(const std::string& key, double value) = 0;

    virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual std::vector<unsigned char> GetBytes(
        const std::string& key, const std::vector<unsigned char>& defaultValue) const = 0;
    virtual double GetDouble(const std::string& key, double defaultValue) const = 0;
};

/// An ISettingsManager whose typed getters and setters all go through the
/// two templates of \a Derived: `T get(const std::string& key, const T&
/// defaultValue) const` and `void set(const std::string& key, const T&
/// value)`, for T one of bool, int, std::string, std::vector<unsigned char>
/// and double. The operations stay virtual for classes derived further.
template <class Derived>
class SettingsManagerByType : public ISettingsManager
{
public:
    void SetBool(const std::string& key, bool value) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetBytes(const std::string& key, const std::vector<unsigned char>& value) override;
    void SetDouble(const std::string& key, double value) override;

    bool GetBool(const std::string& key, bool defaultValue) const override;
    int GetInt(const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    std::vector<unsigned char> GetBytes(
        const std::string& key, const std::vector<unsigned char>& defaultValue) const override;
    double GetDouble(const std::string& key, double defaultValue) const override;
};

// Defined out of the class, so that where an explicit instantiation is
// declared (below, and in a deriving class's header) only that one is used.
#define LUMORA_SETTINGS_BY_TYPE(Type, Name)                                               \
    template <class Derived>                                                              \
    void SettingsManagerByType<Derived>::Set##Name(const std::string& key, Type value)    \
    {                                                                                     \
        static_cast<Derived&>(*this).set(key, value);                                     \
    }                                                                                     \
    template <class Derived>                                                              \
    std::decay_t<Type> SettingsManagerByType<Derived>::Get##Name(const std::string& key,  \
                                                                 Type defaultValue) const \
    {                                                                                     \
        return static_cast<const Derived&>(*this).get(key, defaultValue);                 \
    }
LUMORA_SETTINGS_BY_TYPE(bool, Bool)
LUMORA_SETTINGS_BY_TYPE(int, Int)
LUMORA_SETTINGS_BY_TYPE(const std::string&, String)
LUMORA_SETTINGS_BY_TYPE(const std::vector<unsigned char>&, Bytes)
LUMORA_SETTINGS_BY_TYPE(double, Double)
#undef LUMORA_SETTINGS_BY_TYPE

class MemorySettingsManager;
extern template class LUMORA_EXPORT SettingsManagerByType<MemorySettingsManager>;

/// A settings manager that keeps everything in memory. Every operation is
/// virtual so that tests can derive from it to count, order or fail writes.
/// A value read with another type than it was written with reads as the
/// default. UpdateStored keeps all of an update's writes or, when one throws,
/// none. Several threads may read at once; writes come from one thread, with
/// no reader beside them.
class LUMORA_EXPORT MemorySettingsManager : public SettingsManagerByType<MemorySettingsManager>,
                                            public ISettingsUpdating,
                                            public ISettingsPresence
{
public:
    MemorySettingsManager();
    ~MemorySettingsManager() override;

    /// Whether any value is stored under the key.
    bool Contains(const std::string& key) const override;

    void UpdateStored(const Update& update) override;
    std::vector<std::string> StoredKeys() const override;
    void RemoveStored(const std::string& key) override;
    std::optional<std::string> StoredText(const std::string& key) const override;

private:
    friend class SettingsManagerByType<MemorySettingsManager>;
    using Value = std::variant<bool, int, std::string, std::vector<unsigned char>, double>;
    using Values = std::map<std::string, Value>;

    template <class T>
    T get(const std::string& key, const T& defaultValue) const;
    template <class T>
    void set(const std::string& key, const T& value);

    Values values;
    /// The entry a getter found last. A setter compares a value with what is
    /// stored before it writes it, so the write that follows a read usually
    /// goes to this entry and needs no second search. Entries are never
    /// removed, so the pointer stays valid; atomic, so that reads from
    /// several threads stay as safe as reading a std::map is.
    mutable std::atomic<const Values::value_type*> lastRead{nullptr};
};

}  // namespace App
}  // namespace Tavrel
