// The restore of the main window's settings over any file: the window's place and one
// property of every value form (Boolean, enumeration, integer, number, text, columns), read
// through the store as the window binds them, but into plain values. What was restored,
// written and restored again must come back the same.
#include "FuzzSupport.h"
#include "app/SettingsStore.h"
#include "common/IniFile.h"

namespace {

// The fuzz target fills two of these, both starting from the same defaults, so a field that a
// restore leaves alone still compares equal. The two columns give the restore something to set
// sizes on without any real widget.
struct Window
{
    WindowPlacement placement;
    bool flag = false;
    int choice = 0;
    int whole = 0;
    double number = 0;
    QString text;
    ColumnSet columns{designColumn("Name", 120), designColumn("Time", 60, 20)};

    // The number is compared exactly, with no tolerance, so the written text has to carry the full
    // value of the double.
    bool operator==(const Window &other) const
    {
        return placement.Flags == other.placement.Flags &&
               placement.ShowCmd == other.placement.ShowCmd &&
               placement.MinMaxPos == other.placement.MinMaxPos &&
               placement.NormPos == other.placement.NormPos && flag == other.flag &&
               choice == other.choice && whole == other.whole && number == other.number &&
               text == other.text && columns == other.columns;
    }
};

// The callbacks hold the window by reference, so it must outlive the returned store. The fuzz
// target uses each store within a single statement for that reason.
SettingsStore storeFor(Window &w)
{
    // The last two callbacks give constants, so both restores see the same surroundings and the
    // outcome depends on the input bytes alone.
    WindowAccess access{[&w] { return w.placement; },
                        [&w](const WindowPlacement &p) { w.placement = p; }, [] { return 96; },
                        [] { return QSize(1920, 1080); }};
    std::vector<StoredProp> props;
    props.push_back({QStringLiteral("Check.Checked"),
                     StoredProp::Boolean{[&w] { return w.flag; }, [&w](bool v) { w.flag = v; }}});
    props.push_back({QStringLiteral("Combo.Mode"),
                     StoredProp::Enumeration{{QStringLiteral("pmFirst"), QStringLiteral("pmSecond"),
                                              QStringLiteral("pmThird")},
                                             [&w] { return w.choice; },
                                             [&w](int v) { w.choice = v; }}});
    props.push_back({QStringLiteral("Edit.Tag"),
                     StoredProp::Integer{[&w] { return w.whole; }, [&w](int v) { w.whole = v; }}});
    props.push_back(
        {QStringLiteral("Spin.Value"),
         StoredProp::Number{[&w] { return w.number; }, [&w](double v) { w.number = v; }}});
    props.push_back(
        {QStringLiteral("Edit.Text"),
         StoredProp::Text{[&w] { return w.text; }, [&w](const QString &v) { w.text = v; }}});
    props.push_back({QStringLiteral("List.Columns"),
                     StoredProp::Columns{[&w] { return w.columns; },
                                         [&w](const ColumnSet &v) { w.columns = v; }}});
    return SettingsStore(std::move(access), std::move(props));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<IniFile> ini = FuzzSupport::iniFile(data, size);
    if (!ini)
        return 0;
    Window restored;
    storeFor(restored).readFrom(*ini);

    IniFile written;
    storeFor(restored).writeTo(written, SettingsStore::Moment::Running);
    Window again;
    // The second restore goes through bytes, not through the object just written: readBack
    // serializes, decodes and parses again, and aborts if the program would refuse its own output.
    storeFor(again).readFrom(FuzzSupport::readBack(written));
    // The second restore is compared with the first, not with the input, since the first may
    // already have dropped or altered values from an arbitrary file.
    FUZZ_CHECK(again == restored);
    return 0;
}
