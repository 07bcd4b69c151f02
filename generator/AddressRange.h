// The generator's address arithmetic: the rectangle of addresses between the fields, the
// subnet breaks under the mask, the widening to a whole subnet and the mask text.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace Generator {

// The mask the program starts with, 255.255.255.0; first octet in the top 8 bits.
inline constexpr quint32 DefaultGenMask = 0xFFFFFF00u;

// The lines of the mask combo, in order; only the text before the "/" is read.
QStringList maskLines();

// The six octet fields: start address a.b.c.d and the end's third and fourth octets.
struct GenRange
{
    int a = 0, b = 0, c = 0, d = 0, c2 = 0, d2 = 0;

    // The fields' whole-number values, of which only the low 8 bits count.
    static GenRange fromFields(int a, int b, int c, int d, int c2, int d2);
    bool operator==(const GenRange &) const = default;
};

quint32 addressValue(int a, int b, int c, int d);
QString addressText(quint32 address);
// True when the address has no bit outside the mask: it is the first one of its subnet.
inline bool beginsSubnet(quint32 address, quint32 mask)
{
    return (address & mask) == address;
}

// Walks the rectangle a.b.x3.x4, x3 over c..c2 and, for each, x4 over d..d2 (ends swapped
// when given the wrong way round). The mask is given afresh for every address, so a mask
// changed during a run applies from the next address on.
class AddressRectangle
{
public:
    explicit AddressRectangle(const GenRange &range);

    bool atEnd() const { return m_atEnd; }
    // The number of addresses the whole walk gives.
    int count() const;

    struct Step
    {
        bool beginsSubnet = false; // a ";" line goes before the address
        QString address;
    };
    // The next address; only when !atEnd().
    Step next(quint32 mask);

private:
    GenRange m_range;
    int m_x3 = 0;
    int m_x4 = 0;
    bool m_atEnd = false;
};

// The lines of a whole Generate run under one mask: ";" first, then each address with a ";"
// before it when it begins a subnet.
QStringList generateLines(const GenRange &range, quint32 mask);

// "^ Set ^": the fields spanning the subnet of the mask that holds the start address. The
// first two fields keep their values whatever the mask.
GenRange setToSubnet(const GenRange &range, quint32 mask);

// The mask combo's text: what stands before the first "/", trimmed, as four dotted whole
// numbers (each may have blanks around it and a sign; the low 8 bits count). No value when
// it cannot be read.
std::optional<quint32> readMaskText(QStringView text);

} // namespace Generator
