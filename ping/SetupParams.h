// The Setup values: each one's name in the settings file, its start value, its bounds and its
// step, in one table that the Setup tab, the settings file, a program without widgets and the
// tests all read.
#pragma once

#include <QString>
#include <array>
#include <optional>

struct PingParams;

namespace SetupParams {

enum Field { Bytes, TimeOut, Per, PerBad, StatusLimit, Threads, Wait, FieldCount };

struct Param
{
    Field field;
    const char *control; // the control that holds it ("RxSpinEdit_Bytes")
    const char *key;     // its stored property ("RxSpinEdit_Bytes.Value")
    int start;           // the value the control starts with
    int minimum;
    int maximum; // for PerBad the top it starts with; later it follows Per
    int step;
    int maxLength; // characters that may be typed; 0 for the slider
};

const std::array<Param, FieldCount> &all();
const Param &param(Field field);
// The field whose control or stored property has this name; nothing when none has.
std::optional<Field> byControl(const QString &control);

// The top of "Max bad pings" for a given "Pings per IP": Per, and never below the bottom of
// its range (a Per below 1, typed and not yet corrected, counts as 1).
int perBadMaximum(int per);
// The value as its control takes a stored or given number: into the range (for PerBad the
// range whose top is perBadMaximum(per)) and rounded half away from zero.
int bounded(Field field, double value, int per);

// The field's value in params, and params with the field set.
int valueOf(const PingParams &params, Field field);
void setValue(PingParams &params, Field field, int value);

} // namespace SetupParams
