/*
 * Reads two lists for checking vouchers: ledger lines whose cheque number falls in a range, and
 * logged voucher changes in a date range. Both take the range as typed text, refuse unreadable
 * text with the name of the field at fault, and query only after that. Cheque numbers are filtered
 * here, row by row, while the dates and the voucher number of the change log are filtered by the
 * database.
 */
#include "accounts/VoucherAudit.h"

#include "core/DateText.h"
#include "core/Messages.h"

#include <QRegularExpression>

namespace kovra::accounts {

namespace {

// A cheque number as digits without leading zeros ("0" for zero); empty when
// the text is not all digits.
QString chequeDigits(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return QString();
    // Stops one short of the end so that a run of zeros keeps its last one: "000" gives "0" and
    // "000120" gives "120".
    qsizetype i = 0;
    while (i + 1 < t.size() && t[i] == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

// Numbers of any length compared as numbers: the shorter is the smaller.
int compareDigits(const QString &a, const QString &b)
{
    // Holds only for text from chequeDigits(): without leading zeros "99" is below "120" by
    // length, though plain text order would put it above. Nothing is converted, so no length can
    // overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

QDate logDate(const QString &text, const QString &field)
{
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), field);
    return *d;
}

} // namespace

QList<ChequeLine> chequeLines(db::Database &db, const QString &exchange, const QString &fromText, const QString &toText)
{
    // Blank text is caught before chequeDigits(), which returns an empty string for blank and for
    // non-digit text alike and could not tell the two refusals apart.
    if (fromText.trimmed().isEmpty() || toText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify Valid Date Range"),
                      fromText.trimmed().isEmpty() ? QStringLiteral("Text1") : QStringLiteral("Text2"),
                      QStringLiteral("Validate"), Messages::Icon::Warning);
    const QString from = chequeDigits(fromText), to = chequeDigits(toText);
    if (from.isEmpty())
        throw Refusal(QStringLiteral("Cheque No. From takes digits only."), QStringLiteral("Text1"));
    if (to.isEmpty())
        throw Refusal(QStringLiteral("Cheque No To takes digits only."), QStringLiteral("Text2"));
    if (compareDigits(from, to) > 0)
        throw Refusal(QStringLiteral("Cheque No. From %1 is above Cheque No To %2.").arg(fromText.trimmed(), toText.trimmed()),
                      QStringLiteral("Text2"));
    QList<ChequeLine> out;
    // The ledger keeps cheque numbers as text: they are compared here, as numbers.
    for (auto q = db.query(QStringLiteral("SELECT WDATE, PARTY_CD, NARR, CHQNO, DEBIT, CREDIT FROM {PARTYTRN} "
                                          "WHERE EXCHANGE = ? AND CHQNO IS NOT NULL ORDER BY WDATE, PARTYTRN_ID"),
                           {exchange});
         q.next();) {
        // A ledger cheque number with letters in it has no place in a numeric range, so its line
        // is skipped, not refused.
        const QString n = chequeDigits(q.text(3));
        if (n.isEmpty() || compareDigits(n, from) < 0 || compareDigits(n, to) > 0)
            continue;
        // The line carries the number as the ledger has it, leading zeros included; the stripped
        // form serves only the comparison.
        out << ChequeLine{q.date(0), q.text(1), q.text(2), q.text(3), q.decimal(4), q.decimal(5)};
    }
    return out;
}

QList<ChangeLogRow> changeLog(db::Database &db, const ChangeLogFilter &f)
{
    QList<ChangeLogRow> out;
    if (f.fromText.trimmed().isEmpty() || f.toText.trimmed().isEmpty())
        return out;
    const QDate from = logDate(f.fromText, QStringLiteral("Text1")), to = logDate(f.toText, QStringLiteral("Text2"));
    // Both %1 marks take the same column name, one of two fixed literals; the dates are bound as
    // values.
    QString sql = QStringLiteral("SELECT EXCHANGE, VOUDATE, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO, CHNGDATE, CHNGTIME, LOGIN_USERID, "
                                 "ORIGINAL_DATA FROM {VOU_LOG} WHERE %1 >= ? AND %1 <= ?")
                      .arg(f.byChangeDate ? QStringLiteral("CHNGDATE") : QStringLiteral("VOUDATE"));
    QVariantList binds{from, to};
    if (!f.voucherNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND VOUNO = ?");
        binds << f.voucherNo.trimmed().toUpper();
    }
    sql += f.byChangeDate ? QStringLiteral(" ORDER BY VOUDATE, CHNGDATE, CHNGTIME, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO")
                          : QStringLiteral(" ORDER BY CHNGDATE, CHNGTIME, VOUDATE, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO");
    for (auto q = db.query(sql, binds); q.next();)
        out << ChangeLogRow{q.text(0), q.date(1), q.text(2), q.text(3), q.text(4), q.text(5),
                            q.date(6), q.text(7), q.text(8), q.text(9)};
    return out;
}

QDate earliestLoggedVoucherDate(db::Database &db)
{
    // MIN without grouping yields one row even for an empty log, with a null date in it.
    auto q = db.query(QStringLiteral("SELECT MIN(VOUDATE) FROM {VOU_LOG}"));
    return q.next() ? q.date(0) : QDate();
}

} // namespace kovra::accounts
