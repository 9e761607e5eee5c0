#include "schema/CommonTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace commontables {

Column text(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column amount(const char *name) { return Column::numeric(QString::fromLatin1(name)); }
Column whole(const char *name) { return Column::integer(QString::fromLatin1(name)); }
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column stamp(const char *name) { return Column::timestamp(QString::fromLatin1(name)); }

TableDecl table(const char *name, QList<Column> columns, QStringList key = {}, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.primaryKey = std::move(key);
    t.indexes = std::move(indexes);
    return t;
}

// The one ledger of all accounts.
TableDecl partytrn()
{
    return table("PARTYTRN",
                 {text("EXCHANGE", 10), text("SEGMENT", 15), day("WDATE"), text("BILLNO", 30), text("SBILLNO", 25),
                  text("CHQNO", 20), text("TRN_TYPE", 2), text("TRN_FLAG", 1), text("NARR", 255), text("PARTY_CD", 10),
                  text("ETAX_CLIENT", 10), amount("DEBIT"), amount("CREDIT"), day("VALUE_DATE"), amount("QTY"),
                  amount("RATE"), amount("MKT_RATE"), amount("BROK"), amount("STAX"), whole("TRNSLNO"),
                  text("POSTED", 1), text("USERID", 20), whole("CONTROLNO"), text("BRANCHCODE", 10), text("SETTNO", 20),
                  text("REASON", 250), text("INSTR_TYPE", 250), text("DEALING_STATECD", 10), text("GSTBILLNO", 50),
                  whole("GSTNO")},
                 {},
                 {{QStringLiteral("PARTYTRN_PARTY_IDX"), {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE")}, false},
                  {QStringLiteral("PARTYTRN_CONTROL_IDX"), {QStringLiteral("CONTROLNO")}, false}});
}

TableDecl voufile()
{
    return table("VOUFILE",
                 {text("EXCHANGE", 10), text("VOUTYPE", 10), day("VOUDATE"), text("VOUNO", 25), whole("CONTROLNO"),
                  text("CLIENTCODE", 10), text("NARR", 255), whole("CHQNO"), amount("DEBIT"), amount("CREDIT"),
                  text("BRANCHCODE", 10), stamp("ENTRYDATE"), text("BANKCASHCD", 10), text("USERID", 20),
                  day("BILLDATE"), text("SETTNO", 20), text("VOU_SERIES", 25), text("REASON", 250),
                  text("INSTR_TYPE", 250), text("STATUS", 10), stamp("RELDATE"), text("ACNO", 30), text("BROKFLAG", 1),
                  text("BRANCHID", 10), text("BRCODE", 10), text("FLAG", 10), text("IMPDATA", 50), text("NARR1", 250)},
                 {},
                 {{QStringLiteral("VOUFILE_DATE_IDX"), {QStringLiteral("VOUDATE"), QStringLiteral("VOUNO")}, false},
                  {QStringLiteral("VOUFILE_CONTROL_IDX"), {QStringLiteral("CONTROLNO")}, false}});
}

TableDecl voufileLog()
{
    return table("VOUFILE_LOG",
                 {text("EXCHANGE", 10), day("WDATE"), text("BILLNO", 25), text("PARTY_CD", 10), text("NARR", 250),
                  amount("DEBIT"), amount("CREDIT"), whole("CONTROLNO"), text("SETTNO", 20), day("VALUE_DATE"),
                  text("USERID", 20), text("STATUS", 10), day("CHNGDATE"), text("CHNGTIME", 8), text("MACHINEIP", 50),
                  text("CHQNO", 20), text("ACNO", 30)});
}

// Counters per date and number type. The unique key lets a number be drawn
// in one statement, whoever else draws at the same moment.
TableDecl billnofile()
{
    return table("BILLNOFILE", {day("BILLDATE"), text("BILLTYPE", 10), whole("LASTNO")}, {},
                 {{QStringLiteral("BILLNOFILE_KEY"), {QStringLiteral("BILLDATE"), QStringLiteral("BILLTYPE")}, true}});
}

// The last GST invoice serial issued per month, dealing state and prefix.
TableDecl gstbillnofile()
{
    return table("GSTBILLNOFILE", {day("BILLMONTH"), text("STATECD", 10), text("PREFIX", 30), whole("LASTNO")}, {},
                 {{QStringLiteral("GSTBILLNOFILE_KEY"),
                   {QStringLiteral("BILLMONTH"), QStringLiteral("STATECD"), QStringLiteral("PREFIX")}, true}});
}

TableDecl vouSeries()
{
    return table("VOU_SERIES", {text("SERIES", 50), text("VOUTYPE", 10),
                                Column::text(QStringLiteral("MONTHLY"), 1, false, QStringLiteral("'Y'"))});
}

} // namespace commontables

db::Catalogue commonCatalogue()
{
    using namespace commontables;
    db::Catalogue c;
    c.add(partytrn());
    c.add(voufile());
    c.add(voufileLog());
    c.add(billnofile());
    c.add(gstbillnofile());
    c.add(vouSeries());
    // The vouchers of one release, keyed by the release's run: each with its
    // numbering counter (KEYDATE, KEYTYPE), its rank on that counter and the
    // number it is given. The rows live only inside the release's transaction.
    c.add(table("VOU_RELEASE_SET",
                {whole("RUNID"), whole("SEQNO"), day("VOUDATE"), text("VOUTYPE", 10), text("EXCHANGE", 10),
                 whole("CONTROLNO"), day("KEYDATE"), text("KEYTYPE", 10), text("SUFFIX", 10), text("VOUNO", 25)},
                {},
                {{QStringLiteral("VOU_RELEASE_SET_SEQ_IDX"), {QStringLiteral("RUNID"), QStringLiteral("SEQNO")}, true},
                 {QStringLiteral("VOU_RELEASE_SET_CTRL_IDX"), {QStringLiteral("RUNID"), QStringLiteral("CONTROLNO")}, false}}));
    // One row per run of a kind, exchange and day that posts or cancels for
    // the day: a run takes its row first, inside its transaction, so two runs
    // of one day never overlap; the row keeps who ran it last, when, and
    // how many runs took it.
    c.add(table("DAYLOCK",
                {Column::text(QStringLiteral("RUN"), 12, true), Column::text(QStringLiteral("EXCHANGE"), 10, true),
                 Column::date(QStringLiteral("TDATE"), true), stamp("LASTRUN"), text("LASTUSER", 20), whole("RUNS")},
                {QStringLiteral("RUN"), QStringLiteral("EXCHANGE"), QStringLiteral("TDATE")}));
    c.add(table("OPBALUSERFILE", {text("USERID", 20), text("GROUPCODE", 20), text("GROUPDES", 100)}));
    c.add(table("REPORTMSG", {text("REPORTTYPE", 50), text("REPORTFOOTER", 1000)}));
    c.add(table("BRANCHMST", {Column::text(QStringLiteral("CODE"), 10, true), text("STCODE", 10)}, {QStringLiteral("CODE")}));
    c.add(table("STATEMST", {text("CODE", 10)}, {QStringLiteral("CODE")}));
    c.add(table("CUBILL", {text("CLIENTID", 10), day("BDATE")}));
    c.add(table("CUDAILYPRICE", {day("WDATE"), text("EXCHANGE", 10), text("CONTNAME", 0), amount("STRIKEPRICE"),
                                 text("OPTIONTYPE", 2)}));
    // The company's one row of mail settings; its password is kept in the
    // protected settings, not here.
    c.add(table("MSGSETUP", {text("SMTPHOST", 100), text("SMTPUSER", 100), Column::integer(QStringLiteral("SMTPPORT")),
                             text("SMTPSSL", 1)}));
    return c;
}

// The ledger reads a client's entries of one exchange over a period.
db::Catalogue commonAdditions()
{
    db::Catalogue c;
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.1"), {},
             {{QStringLiteral("PARTYTRN_LEDGER_IDX"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("WDATE")}}});
    // Which of the runs sharing a day's row took it last, so that a run
    // refused for it names what that run did.
    c.extend(QStringLiteral("DAYLOCK"), QStringLiteral("1.12"), {commontables::text("LASTKEY", 12)});
    return c;
}

} // namespace kovra::schema
