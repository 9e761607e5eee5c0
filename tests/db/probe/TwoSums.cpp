// A statement the scan must find: a balance as the difference of two sums.
#include <QString>

QString balance()
{
    return QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(CREDIT, 0)) - SUM(COALESCE(DEBIT, 0)) FROM {PARTYTRN} GROUP BY PARTY_CD");
}
