// Runs a clean-up action when the scope ends, on the normal and the error path.
#pragma once

#include <utility>

template <typename F>
class TOruScopeExit
{
public:
    explicit TOruScopeExit(F action) noexcept : FAction(std::move(action)) {}
    ~TOruScopeExit() noexcept { FAction(); }
    TOruScopeExit(const TOruScopeExit&) = delete;
    TOruScopeExit& operator=(const TOruScopeExit&) = delete;

private:
    F FAction;
};
