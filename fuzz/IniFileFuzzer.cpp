// The settings file's reader over any bytes, and its writer: a file written from what was
// read must read back to the same sections, keys and values.
#include "FuzzSupport.h"
#include "common/IniFile.h"

#include <algorithm>

namespace {

void checkSame(const IniFile &a, const IniFile &b)
{
    FUZZ_CHECK(a.sections() == b.sections());
    for (const QString &section : a.sections()) {
        const QStringList keys = a.keys(section);
        FUZZ_CHECK(keys == b.keys(section));
        for (const QString &key : keys)
            FUZZ_CHECK(a.readString(section, key, QString()) ==
                       b.readString(section, key, QStringLiteral("-missing-")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::optional<IniFile> ini = FuzzSupport::iniFile(data, size);
    if (!ini)
        return 0;
    checkSame(*ini, FuzzSupport::readBack(*ini));

    // A value written into the file comes back as written up to a NUL, its line breaks made
    // blanks; the input's last bytes serve as the value, under a section the input may hold.
    const std::size_t tail = std::min<std::size_t>(size, 48);
    QString value = QString::fromLatin1(reinterpret_cast<const char *>(data + size - tail),
                                        static_cast<qsizetype>(tail));
    const QString section = ini->sections().value(0, QStringLiteral("S"));
    ini->writeString(section, u"Written", value);
    const IniFile again = FuzzSupport::readBack(*ini);
    checkSame(*ini, again);
    if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
        value.truncate(nul);
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    FUZZ_CHECK(again.readString(section, u"Written", QString()) == value);
    return 0;
}
