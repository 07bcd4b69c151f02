// The message of a resolver start that the resolver refuses, for tests.
#pragma once

#include "lookup/TWSocket.h"

#include <functional>
#include <string>

// The message of the TWSocketException that start throws, or what says it did not throw.
inline std::string refusalOf(const std::function<void()> &start)
{
    try {
        start();
    } catch (const TWSocketException &e) {
        return e.what();
    }
    return "no refusal";
}
