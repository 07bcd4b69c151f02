// The Setup values in one table.
#include "ping/SetupParams.h"

#include "common/SettingsValues.h"
#include "ping/PingParams.h"

#include <QtGlobal>

namespace SetupParams {

// Holds the bounds, start values and names of the seven settings in one static table. param()
// picks a row by Field, byControl() searches by name, and bounded() applies a row's range to a
// number. Rows must keep the order of the Field enumerators, because param() uses the enumerator
// as the index: Bytes is 0, Wait is 6.
const std::array<Param, FieldCount> &all()
{
    static const std::array<Param, FieldCount> table{{
        {Bytes, "RxSpinEdit_Bytes", "RxSpinEdit_Bytes.Value", 32, 8, 128, 8, 4},
        {TimeOut, "RxSpinEdit_TimeOut", "RxSpinEdit_TimeOut.Value", 1000, 50, 10000, 100, 5},
        {Per, "RxSpinEdit_Per", "RxSpinEdit_Per.Value", 4, 1, 32, 1, 3},
        {PerBad, "RxSpinEdit_PerBad", "RxSpinEdit_PerBad.Value", 1, 1, 4, 1, 3},
        {StatusLimit, "RxSlider_Status", "RxSlider_Status.Value", 70, 1, 100, 1, 0},
        {Threads, "RxSpinEdit_Threads", "RxSpinEdit_Threads.Value", 4, 1, 128, 1, 3},
        {Wait, "RxSpinEdit_Wait", "RxSpinEdit_Wait.Value", 15, 5, 300, 5, 4},
    }};
    return table;
}

const Param &param(Field field)
{
    // FieldCount is not a valid argument: it is one past the last row, and operator[] does not
    // check.
    return all()[static_cast<std::size_t>(field)];
}

std::optional<Field> byControl(const QString &control)
{
    for (const Param &s : all()) {
        // The whole name must match, so "RxSpinEdit_Per" finds Per and never PerBad.
        if (control == QLatin1String(s.control) || control == QLatin1String(s.key))
            return s.field;
    }
    return std::nullopt;
}

int perBadMaximum(int per)
{
    return qMax(param(PerBad).minimum, per);
}

int bounded(Field field, double value, int per)
{
    const Param &s = param(field);
    // With per 10 a PerBad of 7 stays 7, although the table's own maximum is 4.
    const int maximum = field == PerBad ? perBadMaximum(per) : s.maximum;
    return SettingsValues::clampAndRound(value, s.minimum, maximum);
}

int valueOf(const PingParams &params, Field field)
{
    switch (field) {
    case Bytes:
        return params.Bytes;
    case TimeOut:
        return params.TimeOut;
    case Per:
        return params.Per;
    case PerBad:
        return params.PerBad;
    case StatusLimit:
        return params.StatusLimit;
    case Threads:
        return params.Threads;
    case Wait:
    // FieldCount shares Wait's exit, so every path returns a value.
    case FieldCount:
        break;
    }
    return params.Wait;
}

void setValue(PingParams &params, Field field, int value)
{
    switch (field) {
    case Bytes:
        params.Bytes = value;
        return;
    case TimeOut:
        params.TimeOut = value;
        return;
    case Per:
        params.Per = value;
        return;
    case PerBad:
        params.PerBad = value;
        return;
    case StatusLimit:
        params.StatusLimit = value;
        return;
    case Threads:
        params.Threads = value;
        return;
    case Wait:
    case FieldCount:
        break;
    }
    params.Wait = value;
}

} // namespace SetupParams
