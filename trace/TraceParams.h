// What the trace takes of the ping parameters, and where it takes them from.
#pragma once

#include <functional>

// The trace sends Bytes data bytes per request and waits TimeOut ms for each answer.
struct TraceParams
{
    int Bytes = 32;
    int TimeOut = 1000;
};

// Read once per trace, when its worker is created.
using TraceParamsSource = std::function<TraceParams()>;
