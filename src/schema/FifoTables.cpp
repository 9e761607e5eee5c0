#include "schema/FifoTables.h"

#include "schema/Schema.h"

#include <stdexcept>

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace fifotables {

using db::Column;
using db::Index;
using db::TableDecl;

// The trade table's columns the work table copies, in its order.
const QStringList kCopied = {
    QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),      QStringLiteral("EXPIRYDATE"),
    QStringLiteral("SECURITYNAME"),    QStringLiteral("OPTIONTYPE"),  QStringLiteral("STRIKEPRICE"),
    QStringLiteral("TRADE_DATE"),      QStringLiteral("CLIENTCODE"),  QStringLiteral("TRN_SLNO"),
    QStringLiteral("TRN_QTY"),         QStringLiteral("TRADEPRICE"),  QStringLiteral("NETPRICE"),
    QStringLiteral("USERID"),          QStringLiteral("ORDERNO"),     QStringLiteral("TRADENO"),
    QStringLiteral("TRADE_TIME"),      QStringLiteral("ORGCLIENTID"), QStringLiteral("MULTIPLIER"),
    QStringLiteral("EXCHANGE"),        QStringLiteral("REF_PRICE"),
};

Column copied(const TableDecl &trades, const QString &name)
{
    const Column *c = trades.column(name);
    if (!c)
        throw std::logic_error(QStringLiteral("CUTRN_JDFLAG1 copies CUTRNMAST.%1, which nobody declares").arg(name).toStdString());
    Column out = *c;
    out.notNull = false;
    out.defaultSql.clear();
    return out;
}

} // namespace fifotables

db::Catalogue fifoCatalogue(const db::Catalogue &declared)
{
    using namespace fifotables;
    db::Catalogue c;
    const TableDecl *trades = declared.table(QStringLiteral("CUTRNMAST"));
    const TableDecl *parties = declared.table(QStringLiteral("CUPARTYMST"));
    if (!trades || !parties)
        throw std::logic_error("CUTRN_JDFLAG1 copies the trade and client tables, which nobody declares");

    // The rows of the last Proceed run: the chosen trades and the brought-
    // forward positions, each flagged jobbing ("NN") or delivery ("DL"). A
    // run replaces the rows of the run before it inside its transaction, so
    // the table always holds one whole run. A row is known by its number in
    // the run (a split row's delivery copy is a row of its own), which the
    // run gives; PAR_CODE is the client the row belongs to, which CLIENTCODE
    // replaces by the branch in the summary mode.
    TableDecl work;
    work.name = QStringLiteral("CUTRN_JDFLAG1");
    work.copyOf = trades->name;
    work.columns = {Column::integer(QStringLiteral("RUN_NO"), true), Column::serial(QStringLiteral("ROW_NO"))};
    for (const QString &name : kCopied)
        work.columns << copied(*trades, name);
    work.columns << Column::text(QStringLiteral("JDFLAG1"), 2);
    Column party = copied(*parties, QStringLiteral("PAR_CODE"));
    work.columns << party;
    // One client's rows, or one client's contract: the detail window and the
    // reports narrowed to a client.
    work.indexes = {Index{QStringLiteral("CUTRN_JDFLAG1_IDX"),
                          {QStringLiteral("CLIENTCODE"), QStringLiteral("SECURITYNAME"), QStringLiteral("TRADE_DATE")}, false}};
    c.add(work);

    // The run whose rows the work table holds: one row per company, which a
    // run takes (and so waits for another run of the company) before it
    // replaces the work table.
    TableDecl run;
    run.name = QStringLiteral("CUFIFORUN");
    run.columns = {Column::integer(QStringLiteral("KEYNO"), true),
                   Column::integer(QStringLiteral("RUN_NO")),
                   Column::text(QStringLiteral("EXCHANGE"), 10),
                   Column::text(QStringLiteral("MODE"), 10),
                   Column::date(QStringLiteral("DATE_FROM")),
                   Column::date(QStringLiteral("DATE_TO")),
                   Column::date(QStringLiteral("EXPIRY_FROM")),
                   Column::date(QStringLiteral("BF_DATE")),
                   Column::text(QStringLiteral("USERID"), 20),
                   Column::timestamp(QStringLiteral("RUN_AT")),
                   Column::integer(QStringLiteral("ROWS_WRITTEN"))};
    run.primaryKey = {QStringLiteral("KEYNO")};
    c.add(run);

    // The rates of the intraday jobbing report's charges, per crore of their
    // base ("STT_FUT", "STT_OPT" on the sale turnover; "TRXN", "SEBI",
    // "STAMP" on the turnover), each from its start date on.
    TableDecl rates;
    rates.name = QStringLiteral("FIFOCHARGERATE");
    rates.columns = {Column::text(QStringLiteral("CHARGE"), 10, true), Column::date(QStringLiteral("FROM_DATE"), true),
                     Column::numeric(QStringLiteral("RATE"), 18, 4)};
    rates.indexes = {Index{QStringLiteral("FIFOCHARGERATE_IDX"), {QStringLiteral("CHARGE"), QStringLiteral("FROM_DATE")}, false}};
    c.add(rates);
    return c;
}

db::TableDecl fifoFlagWorkTable()
{
    using namespace fifotables;
    static const TableDecl work = [] {
        const db::Catalogue catalogue = fullCatalogue();
        TableDecl t;
        t.name = QStringLiteral("DAV_CLIENTJDP");
        // Rows are numbered as they are written: the key.
        t.columns = {Column::serial(QStringLiteral("ROW_NO"))};
        for (const QString &name : kCopied)
            t.columns << copied(*catalogue.table(QStringLiteral("CUTRNMAST")), name);
        t.columns << Column::text(QStringLiteral("JDFLAG1"), 2);
        return t;
    }();
    return work;
}

db::TableDecl fifoFlagChangeTable()
{
    using namespace fifotables;
    static const TableDecl changes = [] {
        const TableDecl work = fifoFlagWorkTable();
        TableDecl t;
        t.name = QStringLiteral("DAV_CLIENTJDP_SET");
        t.columns = {Column::integer(QStringLiteral("ROW_ID"), true), *work.column(QStringLiteral("TRN_QTY")),
                     *work.column(QStringLiteral("JDFLAG1"))};
        return t;
    }();
    return changes;
}

} // namespace kovra::schema
