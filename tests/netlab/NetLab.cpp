// The network lab as a test sees it.
#include "NetLab.h"

#include <arpa/inet.h>

namespace NetLab {

// Tests read the lab's settings straight from environment variables on each call, so nothing is
// cached here. A text in VEXMAR_LAB_UNAVAILABLE wins over the check that the client and target
// variables are set.
QString unavailableReason()
{
    const QString why = qEnvironmentVariable("VEXMAR_LAB_UNAVAILABLE");
    if (!why.isEmpty())
        return why;
    if (qEnvironmentVariableIsEmpty("VEXMAR_LAB_CLIENT") ||
        qEnvironmentVariableIsEmpty("VEXMAR_LAB_TARGET"))
        return QStringLiteral("not started by tests/netlab/run-in-lab.sh");
    return {};
}

QString value(const char *key)
{
    const QByteArray name = QByteArray("VEXMAR_LAB_") + key;
    const QString text = qEnvironmentVariable(name.constData());
    if (text.isEmpty())
        ADD_FAILURE() << name.constData() << " is not set";
    return text;
}

quint32 address(const char *key)
{
    // Zeroed, so a missing key returns 0 after two recorded failures: one from value, one from
    // inet_pton refusing the empty text.
    in_addr ip{};
    if (inet_pton(AF_INET, value(key).toLatin1().constData(), &ip) != 1)
        ADD_FAILURE() << "VEXMAR_LAB_" << key << " is not an IPv4 address";
    return ntohl(ip.s_addr);
}

bool rawClient()
{
    return qEnvironmentVariable("VEXMAR_LAB_CLIENT") == QLatin1String("raw");
}

} // namespace NetLab
