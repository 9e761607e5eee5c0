#include "schema/BrokerageTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace brokeragetables {

using db::Column;
using db::Index;
using db::TableDecl;

Column btText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column btNum(const char *name, int precision, int scale) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column btDay(const char *name) { return Column::date(QString::fromLatin1(name)); }

// The slab columns shared by the table and its log, in the table's order.
QList<Column> slabColumns()
{
    return {Column::text(QStringLiteral("SLB_CLIENTCD"), 25, true),
            btText("EXCHANGE", 10),
            btDay("SLBFROM"),
            btDay("SLBTO"),
            btText("SLB_BROKTYPE", 2),
            btText("SLB_INSTRUMENT", 10),
            btText("SLB_SYMBOL", 50),
            btText("SLB_SIDEFLAG", 1),
            btNum("FIXEDBROK", 14, 9),
            btNum("FIXMIN", 14, 9),
            btNum("OPTIONEXPIRY", 14, 9),
            btText("BROKTYPE", 10),
            btNum("FIXEDBROKSALE", 13, 8),
            btNum("FIXBROK_NEW", 14, 9),
            btNum("FIXMIN_NEW", 14, 9),
            btNum("SHARERATE", 14, 9),
            btText("LOGIN_USERID", 10),
            btText("MACHINEIP", 50),
            btDay("CHNGDATE"),
            btText("CHNGTIME", 10)};
}

TableDecl slabTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUBROKSLAB");
    // The surrogate key orders rows that tie at one step of a look-up: the
    // latest period first, then the row entered last.
    t.columns = {Column::serial(QStringLiteral("SLB_ID"))};
    t.columns += slabColumns();
    t.columns.append(btText("CODETYPE", 25));
    t.indexes = {Index{QStringLiteral("CUBROKSLAB_IDX"),
                       {QStringLiteral("SLB_CLIENTCD"), QStringLiteral("SLB_BROKTYPE"), QStringLiteral("SLB_INSTRUMENT"),
                        QStringLiteral("SLBFROM"), QStringLiteral("SLBTO")},
                       false}};
    return t;
}

TableDecl slabLogTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUBROKSLAB_LOG");
    t.copyOf = QStringLiteral("CUBROKSLAB");
    t.columns = slabColumns();
    t.columns[0].notNull = false;
    t.columns.append(btText("STATUS", 10));
    t.indexes = {Index{QStringLiteral("CUBROKSLAB_LOG_CODE"), {QStringLiteral("SLB_CLIENTCD")}, false}};
    return t;
}

} // namespace brokeragetables

using namespace brokeragetables;

db::Catalogue brokerageCatalogue()
{
    db::Catalogue c;
    c.add(slabTable()).add(slabLogTable());

    // Brokerage schemes of clients: one row per scheme of a set, the rows of
    // a set sharing their dates; and every save of a set, row by row.
    c.add(TableDecl{QStringLiteral("SCHEMEMST"),
                    {btText("CLIENTCD", 10), btText("SCHEME", 10), btDay("DATEFR"), btDay("DATETO"), btText("OLDCLIENTCD", 10),
                     btText("NARRATION", 50), btText("SCHEDULE", 1)},
                    {},
                    {Index{QStringLiteral("SCHEMEMST_CLIENT"), {QStringLiteral("CLIENTCD")}, false}}});
    c.add(TableDecl{QStringLiteral("SCHEMEMST_LOG"),
                    {btText("CLIENTCD", 10), btText("SCHEME", 10), btDay("DATEFR"), btDay("DATETO"), btText("OLDCLIENTCD", 10),
                     btText("NARRATION", 50), btText("USERID", 10), btText("STATUS", 10), btDay("CHNGDATE"), btText("CHNGTIME", 10),
                     btText("MACHINEIP", 20), btText("SCHEDULE", 1)},
                    {},
                    {}});
    // The rates of the schemes, per client or for all clients ("ZZZZZZ").
    c.add(TableDecl{QStringLiteral("FIXBROKMAST"),
                    {btText("BROKTYPE", 10), btText("CLIENTCD", 10), btDay("DATEFR"), btDay("DATETO"), btNum("TURNOVERFROM", 14, 2),
                     btNum("TURNOVERTO", 14, 2), btText("UNLIMITFLAG", 1), btNum("FIXAMT", 14, 6), btNum("FIXPER", 14, 9),
                     btNum("FIXPEROPT", 14, 9), btText("CATG", 10),
                     Column::text(QStringLiteral("CALC_TYPE"), 5, false, QStringLiteral("'Value'"))},
                    {},
                    {}});
    // The charge per order of a terminal (CTCL id) of an exchange.
    c.add(TableDecl{QStringLiteral("CALL_TRADE_MST"),
                    {btText("EXCHANGE", 10), btText("CTCLID", 20), btDay("SLBFROM"), btDay("SLBTO"), btNum("AMT", 14, 4),
                     btText("NARR", 50)},
                    {},
                    {}});
    // The introducer's share of a client's brokerage per exchange and period.
    c.add(TableDecl{QStringLiteral("INTROBROK"),
                    {btText("CLIENTCD", 10), btDay("DATEFR"), btDay("DATETO"), btNum("INTROPER", 5, 2), btText("EXCHANGE", 6)},
                    {},
                    {}});

    // The brokerage of the recalculated trades, row by row, before one
    // statement writes it to them (emptied again within the run).
    c.add(TableDecl{QStringLiteral("BROKRECALPRICING"),
                    {Column::integer(QStringLiteral("ROW_ID")), btText("BROKFLAG", 2), btText("BROKRECAL", 1), btNum("BROKROUND", 30, 9),
                     btNum("TRN_BROK", 30, 9), btNum("NETPRICE", 30, 9), btNum("UNIT", 30, 9)},
                    {},
                    {}});
    // The same for the closing rows of an expiry, typed as the trade table's
    // columns so that a value is stored as written straight to the trade.
    c.add(TableDecl{QStringLiteral("EXPIRYBROKPRICING"),
                    {Column::integer(QStringLiteral("ROW_ID")), btNum("BROKROUND", 23, 9), btText("BROKTYPE", 10),
                     btNum("TRN_BROK", 18, 4), btNum("NETPRICE", 14, 6)},
                    {},
                    {}});

    // The columns of the trade table that the brokerage engines read and
    // write, beyond those the prices part and the trade import add. The
    // per-unit brokerage keeps nine places: a minimum per lot spread over its
    // units is stored as worked out, alike on both engines.
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.1"),
             {btNum("ORDERNO", 21, 0), btText("USERID", 12), btText("CTCLID", 16),
              btText("POSTINGFLAG", 1), btNum("BROKROUND", 23, 9), btText("BROKTYPE", 10), btText("BROKFLAG", 2),
              btText("BROKRECAL", 1), btText("FUTFLAG", 1)});
    // The call-and-trade charge a scheme run added to the row's brokerage,
    // and the brokerage it left, so that the next run starts again from the
    // brokerage without the charge (unless the brokerage was worked out anew
    // since, which leaves it without the charge already).
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.7"), {btNum("CTCL_CHARGE", 14, 4), btNum("CTCL_BROK", 18, 4)});
    return c;
}

} // namespace kovra::schema
