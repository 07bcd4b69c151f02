// The generator's mask text as a person may type it into the mask combo: any text is read
// without a crash, and a mask read from it, written as dotted text, reads back the same.
#include "FuzzSupport.h"
#include "generator/AddressRange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first four bytes are a start address for the subnet the mask spans.
    if (size < 4)
        return 0;
    const std::optional<QString> text = FuzzSupport::fileText(data + 4, size - 4);
    if (!text)
        return 0;
    const std::optional<quint32> mask = Generator::readMaskText(*text);
    if (!mask)
        return 0;
    FUZZ_CHECK(Generator::readMaskText(Generator::addressText(*mask)) == mask);

    const Generator::GenRange start =
        Generator::GenRange::fromFields(data[0], data[1], data[2], data[3], data[2], data[3]);
    const Generator::GenRange subnet = Generator::setToSubnet(start, *mask);
    // The span holds the start address, and the first two fields stay as they were.
    const quint32 address = Generator::addressValue(start.a, start.b, start.c, start.d);
    FUZZ_CHECK(subnet.a == start.a && subnet.b == start.b);
    FUZZ_CHECK((quint32(subnet.c) << 8 | quint32(subnet.d)) <= (address & 0xFFFF));
    FUZZ_CHECK((quint32(subnet.c2) << 8 | quint32(subnet.d2)) >= (address & 0xFFFF));
    return 0;
}
