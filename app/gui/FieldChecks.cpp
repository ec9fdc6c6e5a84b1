#include "app/gui/FieldChecks.h"

#include <arpa/inet.h>

#include <QByteArray>

namespace Zolva {
namespace Gui {

bool parsePort(const QString& text, int& port)
{
    const QString trimmed = text.trimmed();
    for (QChar c : trimmed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok || value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

bool isIpv4Address(const QString& text)
{
    // inet_pton takes exactly the dotted-decimal form (no octal, no short
    // forms such as "10.1").
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() != text.size())
        return false;
    in_addr address{};
    return inet_pton(AF_INET, bytes.constData(), &address) == 1;
}

} // namespace Gui
} // namespace Zolva
