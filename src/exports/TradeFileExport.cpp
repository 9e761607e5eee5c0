/*
 * Exports the trades of one exchange within a date range as one comma-separated file. The export
 * first refuses bad choices, then grows an SQL text and its list of bound values side by side.
 * Each row read becomes a record keyed by column name, gains the derived values ACCOUNT, SIDE and
 * LOTS, and is turned into a line by the layout of its exchange. Lines collect in memory and reach
 * the disk in one last step, so a refusal comes before the file is written.
 */
#include "exports/TradeFileExport.h"

#include "exports/ExportFiles.h"
#include "exports/RecordLayout.h"
#include "exports/TradeFileFields.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Query.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::exports {

namespace tradefile_detail {

// A null column gives an empty field; any other value goes through Decimal, so its text does not
// depend on how the database would print the number.
QString plain(const Record &r, const QString &column)
{
    const QVariant v = r.value(column);
    return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
}

// NSE, USE and BSE share one layout; numbers in the database's default text form.
Layout exchangeLayout()
{
    // Fields are numbered from 1, up to the 28 given here. SIDE, LOTS and ACCOUNT are no database
    // columns: exportTradeFile must set them in the record before it composes a line.
    Layout l(QStringLiteral("exchange trade file"), QLatin1Char(','), 28);
    setExchangeTradeFields(l);
    l.constant(2, QStringLiteral("11"))
        .column(15, QStringLiteral("SIDE"))
        .column(16, QStringLiteral("LOTS"))
        .column(19, QStringLiteral("ACCOUNT"))
        .column(28, QStringLiteral("CTCLID"));
    return l;
}

// MCX: 32 fields for its FTP upload, 26 otherwise; numbers in plain decimal text.
Layout mcxLayout(bool ftp)
{
    // The inner function copies the column name, because it runs later, once per row, when the
    // reference passed in here is no longer valid.
    const auto number = [](const QString &c) { return FieldDef::derived([c](const Record &r) { return plain(r, c); }); };
    const auto tradeStamp = FieldDef::derived([](const Record &r) {
        return tradeDateTimeText(r, QStringLiteral("TRADE_TIME"), DateForm::DdMonYyyySpacedMixed);
    });
    const auto expiry = FieldDef::date(QStringLiteral("EXPIRYDATE"), DateForm::DdMonYyyyTight);
    if (ftp) {
        // Only the FTP layout carries the order time, so this field is built inside its branch.
        const auto orderStamp = FieldDef::derived([](const Record &r) {
            return tradeDateTimeText(r, QStringLiteral("ORDER_TIME"), DateForm::DdMonYyyySpacedMixed);
        });
        Layout l(QStringLiteral("MCX trade file (FTP)"), QLatin1Char(','), 32);
        l.at(1, wholeNumberField(QStringLiteral("TRADENO")))
            .constant(2, QStringLiteral("11"))
            .constant(3, QStringLiteral("4"))
            .column(4, QStringLiteral("INSTRUMENT_TYPE"))
            .column(5, QStringLiteral("SYMBOL"))
            .at(6, expiry)
            .at(7, number(QStringLiteral("STRIKEPRICE")))
            .column(8, QStringLiteral("OPTIONTYPE"))
            .constant(9, QStringLiteral(" "))
            .column(10, QStringLiteral("SYMBOL"))
            .constant(11, QStringLiteral("1"))
            .constant(12, QStringLiteral("RL"))
            .constant(13, QStringLiteral("1"))
            .column(14, QStringLiteral("USERID"))
            .constant(15, QStringLiteral("0"))
            .column(16, QStringLiteral("SIDE"))
            .column(17, QStringLiteral("LOTS"))
            .at(18, number(QStringLiteral("TRADEPRICE")))
            .constant(19, QStringLiteral("1"))
            .column(20, QStringLiteral("ACCOUNT"))
            .constant(21, QStringLiteral("4"))
            .column(23, QStringLiteral("TMID"))
            .at(25, tradeStamp)
            .at(26, tradeStamp)
            .at(27, wholeNumberField(QStringLiteral("ORDERNO")))
            .at(30, orderStamp)
            .at(31, orderStamp)
            .column(32, QStringLiteral("CTCLID"));
        return l;
    }
    // The shorter layout is no cut-down FTP layout: TMID stands in field 22 instead of 23, the
    // trade stamps in 24 and 25 instead of 25 and 26, and several constants differ. A change to
    // one layout has to be checked against the other by field number.
    Layout l(QStringLiteral("MCX trade file"), QLatin1Char(','), 26);
    l.at(1, wholeNumberField(QStringLiteral("TRADENO")))
        .constant(2, QStringLiteral("11"))
        .constant(3, QStringLiteral("2"))
        .column(4, QStringLiteral("INSTRUMENT_TYPE"))
        .column(5, QStringLiteral("SYMBOL"))
        .at(6, expiry)
        .at(7, number(QStringLiteral("STRIKEPRICE")))
        .column(8, QStringLiteral("OPTIONTYPE"))
        .constant(9, QStringLiteral(" 6"))
        .constant(10, QStringLiteral("7"))
        .constant(11, QStringLiteral("8"))
        .constant(12, QStringLiteral("9"))
        .constant(13, QStringLiteral("10"))
        .column(14, QStringLiteral("USERID"))
        .constant(15, QStringLiteral("0"))
        .column(16, QStringLiteral("SIDE"))
        .column(17, QStringLiteral("LOTS"))
        .at(18, number(QStringLiteral("TRADEPRICE")))
        .constant(19, QStringLiteral("17"))
        .column(20, QStringLiteral("ACCOUNT"))
        .constant(21, QStringLiteral("19"))
        .column(22, QStringLiteral("TMID"))
        .constant(23, QStringLiteral("21"))
        .at(24, tradeStamp)
        .at(25, tradeStamp)
        .at(26, wholeNumberField(QStringLiteral("ORDERNO")));
    return l;
}

// This one list builds the SELECT and names the values read back by position, so both stay in step
// when a column is added. Each name must exist in both {CUTRNMAST} and {CUCTRNMAST}, since either
// table may be read with it.
const QStringList kColumns = {
    QStringLiteral("TRN_SLNO"), QStringLiteral("TRADENO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADE_TIME"),
    QStringLiteral("ORDER_TIME"), QStringLiteral("ORDERNO"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
    QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("SECURITYNAME"),
    QStringLiteral("TRN_QTY"), QStringLiteral("UNIT"), QStringLiteral("TRADEPRICE"), QStringLiteral("USERID"),
    QStringLiteral("TMID"), QStringLiteral("ORGCLIENTID"), QStringLiteral("CLIENTCODE"), QStringLiteral("CTCLID")};

} // namespace tradefile_detail
using namespace tradefile_detail;

// Only the first day enters the name: two ranges that start on the same day get the same proposal.
QString defaultTradeFilePath(const QString &folder, const QString &exchange, const QDate &from)
{
    return QDir(folder).filePath(exchange + dateText(from, DateForm::DdMmYyyy) + QStringLiteral(".csv"));
}

// DISTINCT would keep null as a value of its own, so trades without a user are excluded
// explicitly.
QStringList tradeUserIds(db::Database &db, const QString &exchange, const QDate &day)
{
    return db.texts(QStringLiteral("SELECT DISTINCT USERID FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? "
                                   "AND USERID IS NOT NULL ORDER BY USERID"),
                    {exchange, day});
}

TradeFile exportTradeFile(db::Database &db, const TradeFileChoice &c, const QString &path)
{
    const bool mcx = c.exchange == QLatin1String("MCX");
    if (!mcx && c.exchange != QLatin1String("NSE") && c.exchange != QLatin1String("USE") && c.exchange != QLatin1String("BSE"))
        throw Refusal(QStringLiteral("There is no trade file layout for the exchange \"%1\".").arg(c.exchange), QStringLiteral("Combo1"));
    // Equal dates pass and mean a single day, as BETWEEN includes both ends.
    if (!c.from.isValid() || !c.to.isValid() || c.to < c.from)
        throw Refusal(QStringLiteral("Invalid date range"), QStringLiteral("DTP1"));
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text4"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // Checked before the query, so an unusable folder is reported without reading any trades.
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text4"));

    // Placeholders are matched by position: each condition added below must append its values at
    // the same point, or later values shift to the wrong condition. The null test on TRADESTATUS
    // is needed because NOT IN is not true for null and would drop those trades.
    QVariantList binds{c.from, c.to};
    QString sql = QStringLiteral("SELECT T.") + kColumns.join(QStringLiteral(", T.")) + QStringLiteral(" FROM ")
                  + (c.custodian ? QStringLiteral("{CUCTRNMAST}") : QStringLiteral("{CUTRNMAST}"))
                  + QStringLiteral(" T WHERE T.TRADE_DATE BETWEEN ? AND ? "
                                   "AND (T.TRADESTATUS IS NULL OR T.TRADESTATUS NOT IN ('BF', 'CF', 'CL', 'AS', 'EX'))");
    // A trade imported for BSE or NSE keeps that exchange in EXCH_NEW when
    // the transfer moved it to another.
    if (c.exchange == QLatin1String("NSE") || c.exchange == QLatin1String("BSE"))
        sql += QStringLiteral(" AND COALESCE(NULLIF(T.EXCH_NEW, ''), T.EXCHANGE) = ?");
    else
        sql += QStringLiteral(" AND T.EXCHANGE = ?");
    // Both branches end in one placeholder, so one value serves either. For NSE, a trade with
    // EXCH_NEW "NSE" and EXCHANGE "USE" is taken, while one with EXCH_NEW "BSE" is not, whatever
    // its EXCHANGE.
    binds << c.exchange;
    // A blank choice adds no condition; those given are joined by AND, so a trade has to meet them
    // all.
    if (!c.client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND T.CLIENTCODE = ?");
        binds << c.client.trimmed();
    }
    if (!c.orgClientId.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND T.ORGCLIENTID = ?");
        binds << c.orgClientId.trimmed();
    }
    if (!c.userId.isEmpty()) {
        sql += QStringLiteral(" AND T.USERID = ?");
        binds << c.userId;
    }
    // The group is found through the client row, so a trade whose client has no such row drops out
    // here, even for MCX.
    if (!c.group.isEmpty()) {
        sql += QStringLiteral(" AND T.CLIENTCODE IN (SELECT G.PAR_CODE FROM {CUPARTYMST} G WHERE G.GROUPCLIENT = ?)");
        binds << c.group;
    }
    // Leaves out trades booked under a code that {CUPARA} holds as COMCMID for this exchange. The
    // exchange is bound a second time for this placeholder.
    sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} A WHERE A.EXCHANGE = ? AND A.COMCMID = T.CLIENTCODE)");
    binds << c.exchange;
    // MCX trades need no client row, unless the operator's reach is limited.
    if (!mcx || c.scope.limits())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM {CUPARTYMST} M WHERE M.PAR_CODE = T.CLIENTCODE")
               + c.scope.condition(QStringLiteral("M"), binds) + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY T.TRN_SLNO");

    // Read once ahead of the loop to spare a query per trade. Where a contract name has several
    // rows, the largest lot counts.
    QHash<QString, QVariant> lots;
    if (mcx) {
        auto q = db.query(QStringLiteral("SELECT CONTNAME, MAX(MKTLOT) FROM {CUCONTRACTS} WHERE EXCHANGE = 'MCX' GROUP BY CONTNAME"));
        while (q.next())
            lots.insert(q.text(0), q.value(1));
    }

    const Layout layout = mcx ? mcxLayout(c.ftpLayout) : exchangeLayout();
    TradeFile out;
    ExportText text;
    // Counts rows read, not lines written; the difference tells an empty selection from one whose
    // trades were all skipped.
    int found = 0;
    auto q = db.query(sql, binds);
    while (q.next()) {
        ++found;
        Record r;
        for (int i = 0; i < kColumns.size(); ++i)
            r.set(kColumns.at(i), q.value(i));
        r.set(QStringLiteral("ACCOUNT"), r.value(c.clientCodeAsAccount ? QStringLiteral("CLIENTCODE") : QStringLiteral("ORGCLIENTID")));
        const QString trade = QStringLiteral("trade %1 of %2 in %3")
                                  .arg(wholeNumberText(r, QStringLiteral("TRADENO")), r.text(QStringLiteral("CLIENTCODE")),
                                       r.text(QStringLiteral("SECURITYNAME")));
        if (mcx) {
            // A contract that is not in the hash gives a null value, so unknown, null and zero
            // lots meet in one test, which also keeps zero out of the division below.
            const QVariant lot = lots.value(r.text(QStringLiteral("SECURITYNAME")));
            if (lot.isNull() || Decimal::fromVariant(lot).isZero()) {
                out.notWritten << trade + QStringLiteral(": the contract has no market lot");
                continue;
            }
            // Whole lots, a half to the even number: 2500 units of lot 1000 are 2 lots, 3500 are 4.
            const Decimal qty = Decimal::fromVariant(r.value(QStringLiteral("TRN_QTY")));
            const Decimal n = (Decimal(qty.toLongLong()) / Decimal::fromVariant(lot)).roundHalfEven(0);
            // The side follows the rounded lots: only lots above 0 are a buy.
            r.set(QStringLiteral("SIDE"), n.sign() > 0 ? QStringLiteral("1") : QStringLiteral("2"));
            // The direction is carried by SIDE alone: -1500 units of lot 1000 are -1.5, rounded to
            // -2, and give SIDE 2 with LOTS 2.
            r.set(QStringLiteral("LOTS"), n.abs().toString());
        } else {
            // UNIT is used as it stands, without a lot division: -3 gives SIDE 2 and LOTS 3. A
            // null leaves LOTS empty instead of printing a zero.
            const QVariant unit = r.value(QStringLiteral("UNIT"));
            const Decimal n = unit.isNull() ? Decimal() : Decimal::fromVariant(unit);
            r.set(QStringLiteral("SIDE"), n.sign() < 0 ? QStringLiteral("2") : QStringLiteral("1"));
            r.set(QStringLiteral("LOTS"), unit.isNull() ? QString() : numberText(n.abs()));
        }
        // A cleaned line is still written; its trade is only listed for the caller.
        const Layout::Line line = layout.compose(r);
        if (line.cleaned)
            out.cleaned << trade;
        text.addLine(line.text);
    }
    // Must come before the next test: without rows there are no lines either, and the other
    // message would show an empty list.
    if (found == 0)
        throw Refusal(QStringLiteral("No Trades Found"), QString(), QStringLiteral("Message"));
    // Reached only for MCX, the one case in which the loop skips rows. If at least one line was
    // made, the file is written and the skipped trades are returned in notWritten.
    if (text.lineCount() == 0)
        throw Refusal(QStringLiteral("No trade could be written:\n") + out.notWritten.join(QLatin1Char('\n')), QString(),
                      QStringLiteral("Message"));
    writeExportFile(target.filePath(), text.bytes());
    out.lines = text.lineCount();
    return out;
}

} // namespace kovra::exports
