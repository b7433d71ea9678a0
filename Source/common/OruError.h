// The engine's one exception type and its internal check.
#pragma once

#include <stdexcept>
#include <string>

// An operation that cannot continue raises this with an English message; the
// action dispatcher appends the action code before handing it to the host.
class TOruError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An internal check that holds in every build type.
inline void OruAssert(bool condition, const char* message)
{
    if (!condition)
        throw TOruError(message);
}
