#include "schema/DeliveryTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace deliverytables {

Column dtxt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column dday(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column dnum(const char *name, int precision = 18, int scale = 4) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column dint(const char *name) { return Column::integer(QString::fromLatin1(name)); }

TableDecl dtable(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

// Record types "1" (an exchange's obligation line), "2" (an obligation given
// to a client) and "M" (a delivery entered by hand). A hand-entered row keeps
// the control numbers of both sides of its delivery: CONTROLNO its client's
// rows, COUNTER_CONTROLNO the other side's (clearing member or second client).
TableDecl delivery()
{
    return dtable("CODELIVERY",
                  {dtxt("RECORDTYPE", 1), dday("REPORTDATE"), dday("EXPDATE"), dtxt("EXCHANGE", 10), dtxt("SETTNO", 20),
                   dtxt("SETTLETYPE", 10), dtxt("DELVRECVNO", 30), dtxt("CLIENTCODE", 10), dtxt("SYMBOL", 50),
                   dtxt("WAREHOUSEID", 8), dtxt("ISIN", 20), dnum("DELVQTY"), dnum("RECVQTY"), dnum("DELV_VALUE", 20, 4),
                   dnum("RECV_VALUE", 20, 4), dnum("BALQTY"), dnum("DELVPRICE", 18, 6), dnum("MULTIPLIER"), dnum("MKTLOT"),
                   dnum("DELVLOT"), dnum("REQUEST_QTY"), dnum("REJECTED_QTY"), dnum("PREMDISC_PRICE", 18, 6),
                   dnum("PREMDISC_VALUE"), dtxt("STAXFORMNO", 10), dnum("SALETAXPER", 14, 6), dnum("SALESTAX"),
                   dnum("STAX"), dnum("COMMISSIONPER", 14, 6), dnum("COMMISSION"), dnum("NETBILLAMT", 20, 4),
                   dtxt("OUR_REFNO", 30), dtxt("ST_TYPE", 10), dtxt("BILLPRINTFLAG", 1), dint("CONTROLNO"),
                   dint("COUNTER_CONTROLNO"), dday("CREATIONDATE")},
                  {{QStringLiteral("CODELIVERY_DAY_IDX"), {QStringLiteral("REPORTDATE"), QStringLiteral("EXCHANGE")}, false},
                   {QStringLiteral("CODELIVERY_CONTROL_IDX"), {QStringLiteral("CONTROLNO")}, false}});
}

// One row per side of a delivery: the money of the delivery for the client
// and for the other side.
TableDecl consolidated()
{
    return dtable("CONSDLTRX",
                  {dtxt("CLIENTID", 10), dday("WDATE"), dtxt("CONTNAME", 80), dnum("QTY"), dnum("MKT_RATE", 18, 6),
                   dnum("DEBIT", 20, 4), dnum("CREDIT", 20, 4), dtxt("BILLNO", 30), dint("CONTROLNO"), dtxt("FLAG", 2),
                   dtxt("EXCHANGE", 10)},
                  {{QStringLiteral("CONSDLTRX_CONTROL_IDX"), {QStringLiteral("CONTROLNO")}, false}});
}

TableDecl warehouse()
{
    return dtable("WAREHOUSE",
                  {dtxt("WAREHOUSEID", 8), dtxt("LOCATION", 35), dtxt("ADD1", 35), dtxt("ADD2", 35), dtxt("ADD3", 35),
                   dtxt("ADD4", 8), dnum("PHNOS", 20, 0), dtxt("EXCHANGE", 10), dtxt("STATUS", 1)},
                  {{QStringLiteral("WAREHOUSE_ID_IDX"), {QStringLiteral("WAREHOUSEID"), QStringLiteral("EXCHANGE")}, false}});
}

TableDecl depository()
{
    return dtable("DPMASTER",
                  {dtxt("DPCODE", 8), dtxt("DPNAME", 35), dtxt("ADD1", 35), dtxt("ADD2", 35), dtxt("ADD3", 35),
                   dnum("PHNOS", 20, 0), dtxt("EXCHANGE", 10)},
                  {{QStringLiteral("DPMASTER_CODE_IDX"), {QStringLiteral("DPCODE"), QStringLiteral("EXCHANGE")}, false}});
}

// The delivery trades typed in the trade delivery grid, with who saved them.
TableDecl tradeDeliveries()
{
    return dtable("DELTRADE",
                  {dtxt("PARTY_CD", 10), dtxt("CONTNAME", 80), dtxt("ISIN", 12), dday("EXPIRYDATE"), dnum("QTY"),
                   dnum("RATE", 18, 6), dnum("AMT", 20, 4), dnum("MULTIPLIER"), dtxt("VALIDITY", 1), dtxt("TYPE", 10),
                   dtxt("SYMBOL", 50), dtxt("USERID", 20), dday("CHNGDATE"), dtxt("CHNGTIME", 10), dtxt("MACHINEIP", 50)});
}

// What was done to a saved delivery, by whom and when.
TableDecl deliveryLog()
{
    return dtable("CODELIVERY_LOG",
                  {dint("CONTROLNO"), dtxt("ACTION", 10), dtxt("EXCHANGE", 10), dday("REPORTDATE"), dtxt("CLIENTCODE", 10),
                   dtxt("BILLNO", 30), dnum("ROWSREMOVED", 10, 0), dtxt("LOGIN_USERID", 20), dday("CHNGDATE"),
                   dtxt("CHNGTIME", 10), dtxt("MACHINEIP", 50)},
                  {{QStringLiteral("CODELIVERY_LOG_CONTROL_IDX"), {QStringLiteral("CONTROLNO")}, false}});
}

} // namespace deliverytables

db::Catalogue deliveryCatalogue()
{
    using namespace deliverytables;
    db::Catalogue c;
    c.add(delivery()).add(deliveryLog()).add(consolidated()).add(warehouse()).add(depository()).add(tradeDeliveries());

    // A delivery row has a key of its own: an allocation ("2") names the
    // obligation it was given from (OBLIGATION_ID), keeps the clearing
    // member's side under COUNTER_CONTROLNO, and carries the control number
    // of the obligation posting that posted it (POSTED_CONTROLNO).
    c.extend(QStringLiteral("CODELIVERY"), QStringLiteral("1.9"),
             {Column::serial(QStringLiteral("CODELIVERY_ID")), dint("OBLIGATION_ID"), dint("POSTED_CONTROLNO")},
             {{QStringLiteral("CODELIVERY_POSTED_IDX"), {QStringLiteral("POSTED_CONTROLNO")}, false}});
    // The commodity trades' price denominator, which the delivery trades set to 0.
    c.extend(QStringLiteral("COTRNMAST"), QStringLiteral("1.9"), {dnum("DENOMINATOR")});

    // The stock register's quantities of a delivery.
    c.extend(QStringLiteral("CUSTOCKTRN"), QStringLiteral("1.8"), {dnum("RECVD"), dnum("DELVRD")});
    // The delivery accounts of an exchange.
    c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.8"),
             {dtxt("PREMDISCOUNTCODE", 10), dtxt("SALESTAXCONTROLACCOUNT_LST", 10), dtxt("SALESTAXCONTROLACCOUNT_CST", 10)});
    // The delivery's charges on its ledger lines and bills.
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.8"),
             {dnum("SALESTAX"), dnum("PREMDISC"), dtxt("OTHERCODE", 10)});
    c.extend(QStringLiteral("CUBILL"), QStringLiteral("1.8"), {dnum("SALESTAX", 16, 2), dint("CONTROLNO")});
    return c;
}

} // namespace kovra::schema
