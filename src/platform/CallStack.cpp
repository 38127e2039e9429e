#include "platform/CallStack.h"

#include <boost/stacktrace.hpp>

namespace Tavrel {

std::string GetCallStack()
{
    try {
        // Skip this function's own frame.
        return boost::stacktrace::to_string(boost::stacktrace::stacktrace(1, 64));
    } catch (...) {
        return std::string();
    }
}

}  // namespace Tavrel
