// The ping parameters of the Setup tab, which workers and the trace copy as one block.
#pragma once

struct PingParams
{
    int Bytes = 32;       // echo data bytes
    int TimeOut = 1000;   // reply timeout, ms
    int Per = 4;          // requests per visit
    int PerBad = 1;       // bad requests tolerated in a visit
    int Threads = 4;      // most workers in a pass
    int StatusLimit = 70; // percentage below which a visit is bad
    int Wait = 0;         // seconds between passes (kept, but the wait reads its control)

    bool operator==(const PingParams &) const = default;
};
