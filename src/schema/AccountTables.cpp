#include "schema/AccountTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace accounttables {

Column txt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column amt(const char *name) { return Column::numeric(QString::fromLatin1(name)); }
Column whole(const char *name) { return Column::integer(QString::fromLatin1(name)); }
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl table(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

Index index(const char *name, QStringList columns, bool unique = false)
{
    return Index{QString::fromLatin1(name), std::move(columns), unique};
}

} // namespace accounttables

db::Catalogue accountCatalogue()
{
    using namespace accounttables;
    db::Catalogue c;

    // Voucher rows are addressed by a key of their own, and carry a version
    // that every save, release or delete moves on, so that an operator never
    // writes over a voucher another operator changed since it was opened.
    c.extend(QStringLiteral("VOUFILE"), QStringLiteral("1.1"),
             {Column::serial(QStringLiteral("VOUFILE_ID")),
              Column::integer(QStringLiteral("ROWVERSION"), false, QStringLiteral("0"))});
    // Ledger lines are addressed by a key too (the voucher screen keeps the
    // keys of the lines it shows); BANK_CTRLNO ties a line to a bank statement line.
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.1"),
             {Column::serial(QStringLiteral("PARTYTRN_ID")), whole("BANK_CTRLNO"), day("REALDATE")},
             {index("PARTYTRN_BILLNO_IDX", {QStringLiteral("BILLNO")})});
    c.extend(QStringLiteral("CUPARTYMST"), QStringLiteral("1.1"), {txt("KEYPERSON", 50)});
    // The bill a voucher line settles: a voucher copy carries it to the copy.
    c.extend(QStringLiteral("VOUFILE"), QStringLiteral("1.9"), {txt("BILLNO", 30)});
    // A voucher line's marks of an unrealised and of an advance entry: a
    // voucher copy carries them to the copy as it carries the bill number.
    c.extend(QStringLiteral("VOUFILE"), QStringLiteral("1.10"), {txt("UNREAL", 10), txt("ADVANCE", 10)});

    // Field-level log of changes to released vouchers. The number columns are
    // as wide as the numbers they copy.
    c.add(table("VOU_LOG",
                {txt("EXCHANGE", 10), day("VOUDATE"), txt("CONTROLNO", 20), txt("VOUNO", 30), txt("CHNGFIELD", 100),
                 txt("CHNGITEM", 200), txt("CHNGTO", 200), day("CHNGDATE"), txt("CHNGTIME", 8), txt("MACHINEIP", 50),
                 txt("LOGIN_USERID", 20), txt("ORIGINAL_DATA", 100)},
                {index("VOU_LOG_DATE_IDX", {QStringLiteral("VOUDATE"), QStringLiteral("VOUNO")})}));
    c.add(table("PAYOUTREASON",
                {txt("EXCHANGE", 10), txt("REASONCODE", 5), txt("REASONDESC", 500), txt("REASONTYPE", 20)}));
    c.add(table("NARRATION", {txt("NARRATION", 35)}));
    c.add(table("VOUTYPE", {txt("VOU_TYPE", 5), txt("VOU_DES", 50)}));
    // The firm's cheque books: one row per leaf, free while ISSDATE, NAME
    // and CHQDETAIL are all empty.
    c.add(table("CHEQUEFILE",
                {txt("BANKCODE", 10), whole("CHQNO"), day("ISSDATE"), amt("CHQAMOUNT"), txt("NAME", 100),
                 txt("CHQDETAIL", 250)},
                {index("CHEQUEFILE_LEAF_IDX", {QStringLiteral("BANKCODE"), QStringLiteral("CHQNO")})}));
    // The marks of bank reconciliation that voucher changes undo.
    c.add(table("BANKDATA", {whole("CONTROLNO"), txt("RECO_FLAG", 1), txt("UPD_TYPE", 1), txt("BANK_USER", 20)}));
    // The bank's statement rows themselves: "R" in RECO_FLAG once reconciled;
    // a row narrated "Closing balance" carries the statement's closing balance.
    auto money20 = [](const char *name) { return Column::numeric(QString::fromLatin1(name), 20, 2); };
    c.extend(QStringLiteral("BANKDATA"), QStringLiteral("1.9"),
             {Column::serial(QStringLiteral("BANKDATA_ID")), txt("BANKCODE", 10), day("BOOKDATE"), txt("NARR", 70),
              money20("LBALANCE"), money20("CREDIT"), money20("DEBIT"), day("VALUEDATE"), txt("REFNO", 30), txt("TRNBRANCH", 30),
              day("IMPORT_DATE"), day("RLDATE")},
             {index("BANKDATA_BANK_IDX", {QStringLiteral("BANKCODE"), QStringLiteral("VALUEDATE")})});
    // The voucher a statement row was saved as (its control number), apart
    // from RECO_FLAG, which the reconciliation keeps: a row is saved once. The
    // upgrade adds the column empty, so rows stored before wait to be saved;
    // the partial index holds only the rows that wait.
    c.extend(QStringLiteral("BANKDATA"), QStringLiteral("1.9"), {whole("VOU_CONTROLNO")},
             {db::Index{QStringLiteral("BANKDATA_WAITING_IDX"), {QStringLiteral("BANKDATA_ID")}, false,
                        QStringLiteral("RECO_FLAG = 'U' AND BANK_USER IS NULL AND VOU_CONTROLNO IS NULL")}});
    // A bank account's opening transactions, before its first statement.
    c.add(table("BANK_OP", {txt("BANKCODE", 10), day("WDATE"), txt("NARR", 70), money20("DEBIT"), money20("CREDIT")},
                {index("BANK_OP_BANK_IDX", {QStringLiteral("BANKCODE")})}));
    // Balances per account kept by the balance creation; the entry grid shows them.
    c.add(table("BALANCEFILE", {txt("PARTY_CODE", 10), day("BDATE"), txt("EXCHANGE", 10), amt("DEBIT"), amt("CREDIT")},
                {index("BALANCEFILE_PARTY_IDX", {QStringLiteral("PARTY_CODE")})}));
    // The account groups a user may post vouchers to in a locked period.
    c.add(table("VOUUSERFILE", {txt("USERID", 20), txt("GROUPDES", 50)}));

    // What the ledgers read of the bills, trades and margins (their owners
    // declare the rest).
    auto money2 = [](const char *name) { return Column::numeric(QString::fromLatin1(name), 14, 2); };
    c.extend(QStringLiteral("CUMARGIN"), QStringLiteral("1.1"), {amt("TENDERMGN"), amt("DELVMGN"), amt("SPREADBEN")},
             {index("CUMARGIN_CLIENT_IDX", {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCD")})});
    c.extend(QStringLiteral("SHAREMST"), QStringLiteral("1.1"), {amt("VARIANCE")});
    // Additional margins of a day (the payment control report reads them).
    c.add(table("ADDMARGIN", {txt("CLIENTCD", 10), day("WDATE"), txt("EXCHANGE", 10), amt("MARGIN")}));
    // The account group tree: main groups have no sub group number.
    c.add(table("GROUPMAST", {whole("GROUPCD"), txt("GROUPDES", 100), whole("SUBGROUP")}));
    // Securities deposited as margin and their prices (filled elsewhere).
    c.add(table("SECURITYDEPOSIT",
                {txt("CLIENTCD", 10), txt("SCRIPCD", 20), day("TRXDATE"), amt("DQTYCREDIT"), amt("DQTYDEBIT"), txt("EXCHANGE", 10)}));
    c.add(table("SECURITYVALUEPRICE", {txt("SCRIPCD", 20), amt("CLOSPRICE"), day("VALUEDATE")}));
    // The compliance figures per exchange, day and client.
    c.add(table("PCRTABLE",
                {txt("EXCHANGE", 10), txt("CODE", 10), day("TRADE_DATE"), money2("FINBAL"), money2("MARGIN"),
                 money2("CMFINBAL"), money2("SEC_VAL")},
                {index("PCRTABLE_DAY_IDX", {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CODE")})}));
    // Interest cycles: numbered periods, both days included.
    c.add(table("INTCYCLE", {txt("CYCLENO", 5), day("PERIODFROM"), day("PERIODTO")}));

    // Vouchers read from a bank's or an accountant's spreadsheet, waiting for
    // "Proceed": one row per voucher row, keyed by the import run that read
    // them. LAYOUT says how the sheet was read ("B" bank rows, "J" journal
    // pairs), so the release never takes one layout for the other; VOUKEY
    // groups the rows of one voucher within the run. Widths are those of the
    // voucher rows the release writes.
    c.add(table("VOU_BANK_IMP",
                {whole("RUNID"), txt("USERID", 20), txt("LAYOUT", 1), whole("VOUKEY"), txt("VOUTYPE", 10), day("VOUDATE"),
                 txt("VOUNO", 10), txt("CLIENTCODE", 10), txt("NARR", 50), money2("DEBIT"), money2("CREDIT"),
                 txt("CHQNO", 20), txt("EXCHANGE", 10), txt("BANKCD", 10), whole("LINENO"),
                 txt("BRANCH", 10), txt("ACNO", 25), txt("PURPOSE", 250), txt("REASON", 250)},
                {index("VOU_BANK_IMP_RUN_IDX", {QStringLiteral("RUNID"), QStringLiteral("LINENO")})}));
    // Lines of a comma-separated voucher file waiting for "Update", keyed by
    // the import run; the run records who imported them, their branch and
    // the exchange chosen.
    c.add(table("TEMPVOU",
                {whole("RUNID"), txt("USERID", 20), txt("BRANCH", 10), txt("EXCHANGE", 10), whole("LINENO"), day("VDATE"),
                 txt("CODE", 10), txt("NARR", 255), txt("CONTRA", 10), amt("AMT"), txt("TYPE", 3), txt("CHQNO", 20)},
                {index("TEMPVOU_RUN_IDX", {QStringLiteral("RUNID"), QStringLiteral("LINENO")})}));
    // When a run was staged: each import's run is its window's own, and a
    // run nobody went on with for a day (its program stopped) is thrown away
    // by a later import.
    for (const char *staged : {"VOU_BANK_IMP", "TEMPVOU"})
        c.extend(QString::fromLatin1(staged), QStringLiteral("1.11"), {Column::timestamp(QStringLiteral("STAGED"))});
    return c;
}

} // namespace kovra::schema
