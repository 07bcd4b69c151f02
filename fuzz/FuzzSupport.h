// What the fuzz targets share: a check that holds in every build type, and the bytes of an
// input as the program's own file reading turns them into text.
#pragma once

#include "common/IniFile.h"
#include "common/TextCodec.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace FuzzSupport {

[[noreturn]] inline void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// The text a file of these bytes gives, or nothing when the program would refuse the file.
inline std::optional<QString> fileText(const QByteArray &bytes)
{
    TextCodec::Decoded decoded = TextCodec::decode(bytes);
    if (!decoded.ok())
        return std::nullopt;
    return std::move(decoded.text);
}

inline std::optional<QString> fileText(const std::uint8_t *data, std::size_t size)
{
    return fileText(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}

// The settings file these bytes give, or nothing when the program would refuse the file.
inline std::optional<IniFile> iniFile(const QByteArray &bytes)
{
    const std::optional<QString> text = fileText(bytes);
    if (!text)
        return std::nullopt;
    IniFile ini;
    ini.parse(*text);
    return ini;
}

inline std::optional<IniFile> iniFile(const std::uint8_t *data, std::size_t size)
{
    return iniFile(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}

// The settings file as its writer leaves it on disk and its reader finds it again.
inline IniFile readBack(const IniFile &ini);

} // namespace FuzzSupport

// Unlike assert, also checked where NDEBUG is set; the abort is libFuzzer's finding.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void() : FuzzSupport::fail(#condition, __FILE__, __LINE__))

inline IniFile FuzzSupport::readBack(const IniFile &ini)
{
    std::optional<IniFile> again = iniFile(ini.toBytes());
    FUZZ_CHECK(again.has_value());
    return std::move(*again);
}
