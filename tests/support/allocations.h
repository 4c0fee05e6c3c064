#pragma once

#include <cstddef>
#include <functional>

/// The allocations a call makes, for tests that hold code to bounded memory. They are watched through
/// the address sanitizer; without it they cannot be, and such tests skip.
namespace allocations {

bool canWatch();
/// The largest single block allocated while the call ran, on any thread
size_t largestDuring(const std::function<void()>& call);

}
