#pragma once

#include "platform/CallStack.h"

#include <boost/assert/source_location.hpp>
#include <boost/current_function.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace Tavrel {

/// A copy of a logic error whose message also carries the current call stack:
/// the original message, a line feed, then the stack.
template <class E, class = std::enable_if_t<std::is_base_of<std::logic_error, E>::value>>
E AddStack(const E& e)
{
    return E(std::string(e.what()) + "\n" + GetCallStack());
}

/// A pointer-like value (here a std::shared_ptr) that is never null: building
/// one from a null pointer throws a std::logic_error, also catchable as
/// boost::exception, that says so and carries the call stack.
template <class T>
class NotNull
{
public:
    /// Throws as the class says when \a pointer is null.
    NotNull(T pointer) : pointer(std::move(pointer)) { ensure_invariant(); }

    /// Throws as the class says when the pointer is null.
    void ensure_invariant() const
    {
        if (pointer == nullptr) {
            // The reported file and line are the ones that crash reports and
            // log filters have always seen for this check; keep them stable.
            boost::throw_exception(
                AddStack(std::logic_error("NotNull can not initialized by null")),
                boost::source_location(reportedFile, reportedLine, BOOST_CURRENT_FUNCTION));
        }
    }

    /// The pointer itself.
    const T& get() const { return pointer; }
    operator const T&() const { return pointer; }
    auto operator->() const { return pointer.operator->(); }
    decltype(auto) operator*() const { return *pointer; }

private:
    static constexpr const char* reportedFile = "ext/core/src/Tavrel/Pointers";
    static constexpr int reportedLine = 61;

    T pointer;
};

}  // namespace Tavrel
