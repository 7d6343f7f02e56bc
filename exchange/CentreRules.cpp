/*
 * Takes the shop out of a member number through the shared pattern, compiled once and then reused.
 */
#include "exchange/CentreRules.h"

#include <QRegularExpression>

namespace exchange {

QString MemberNumberShop(const QString& sNo)
{
    static const QRegularExpression form(QString::fromLatin1(kMemberNumberForm));
    const QRegularExpressionMatch m = form.match(sNo);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace exchange
