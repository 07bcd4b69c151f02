// An IPv4 or IPv6 address as a value: what a reply came from and where a request went,
// compared as addresses and written in one text form.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>

class IpAddress
{
public:
    enum class Family : quint8 { None, IPv4, IPv6 };
    using Bytes6 = std::array<quint8, 16>; // network byte order

    // No address.
    IpAddress() = default;
    // An IPv4 address in host byte order.
    static IpAddress fromIPv4(quint32 address);
    // An IPv6 address; zone names the interface of a link-local address (empty: none).
    static IpAddress fromIPv6(const Bytes6 &bytes, const QString &zone = {});
    // The address a text stands for: four decimal numbers of 0..255 joined by dots (no leading
    // zeros), or an IPv6 address in any of its text forms (full or with "::", hexadecimal
    // digits in either case, a dotted IPv4 address as its last 32 bits, a zone after '%').
    // No address for any other text, blanks included.
    static IpAddress fromText(QStringView text);

    Family family() const { return m_family; }
    bool isNull() const { return m_family == Family::None; }
    bool isIPv4() const { return m_family == Family::IPv4; }
    bool isIPv6() const { return m_family == Family::IPv6; }
    // The IPv4 address in host byte order; 0 for any other.
    quint32 toIPv4() const { return m_ipv4; }
    // The IPv6 address; all zeros for any other.
    const Bytes6 &toIPv6() const { return m_ipv6; }
    const QString &zone() const { return m_zone; }

    // Dotted decimal for IPv4; for IPv6 the form the system's formatter writes (lower case,
    // no leading zeros, the longest run of two or more zero groups as "::", an IPv4-mapped
    // address with its dotted tail), then '%' and the zone if there is one. Empty for none.
    QString text() const;

    // Equal as addresses: the same family, the same bits and the same zone, however the texts
    // they came from were written.
    bool operator==(const IpAddress &) const = default;

private:
    Family m_family = Family::None;
    quint32 m_ipv4 = 0;
    Bytes6 m_ipv6{};
    QString m_zone;
};
