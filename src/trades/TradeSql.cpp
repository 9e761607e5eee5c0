/*
 * Lets a statement take a varying number of bound values: lists become variants, are cut into
 * slices, and a bracketed group of question marks is built to the length asked for.
 */
#include "trades/TradeSql.h"

namespace kovra::trades {

QString placeholders(int n)
{
    QStringList marks;
    marks.reserve(n);
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
}

void forChunks(const QVariantList &values, const std::function<void(const QVariantList &)> &fn, int size)
{
    // The last slice may be shorter: 1200 values at size 500 come as 500, 500 and 200. An empty
    // list never calls fn, and size must be above zero for the loop to advance.
    for (qsizetype at = 0; at < values.size(); at += size)
        fn(values.mid(at, size));
}

QVariantList variants(const QStringList &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const QString &v : values)
        out << v;
    return out;
}

QVariantList variants(const QList<qint64> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (qint64 v : values)
        out << v;
    return out;
}

QString scopeChangedText()
{
    return QStringLiteral("The Trade Date, Exchange or Custodian box was changed after Show/Add: "
                          "press Show/Add(F8) to list the trades of the date and exchange shown.");
}

} // namespace kovra::trades
