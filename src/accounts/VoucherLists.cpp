/*
 * Lists the vouchers still waiting in VOUFILE, releases or cancels them, and supplies the rows of
 * the edit list and of the plain voucher table. A waiting line has VOUNO 'UnPosted', and the lines
 * of one voucher share a CONTROLNO. A line picked from the list becomes a selection with a stamp
 * of its voucher's rows; the single release and the cancel go on only while that stamp still
 * matches. The release of many takes line keys instead and reads each voucher afresh. Both
 * releases post inside a transaction through the one helper, post. The edit list reads VOUFILE for
 * unposted vouchers and PARTYTRN for posted ones.
 */
#include "accounts/VoucherLists.h"

#include "common/DataLocks.h"
#include "common/ExchangeParams.h"
#include "common/VoucherRelease.h"
#include "core/DateText.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QRegularExpression>

namespace kovra::accounts {

namespace {

using db::Database;

// An empty text gives an invalid QDate, which callers test with isValid() and take as "no date
// given"; only a text that is there but cannot be parsed is refused. The field name goes into the
// Refusal with the message.
QDate optionalDate(const QString &text, const QString &field)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    const auto d = DateText::parse(t);
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), field);
    return *d;
}

// Turns the typed cheque number into an integer, so that leading zeros do not matter: "000123" is
// searched as 123. The limit of 15 digits keeps the value well inside a qint64, so toLongLong
// cannot overflow; a sign, a space inside or a letter is refused. An empty text would be refused
// too, so the caller tests for that first.
QVariant chequeFilter(const QString &text, const QString &field)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        throw Refusal(QStringLiteral("Cheque No must be a number."), field);
    return QVariant(t.toLongLong());
}

// The checks a release date passes, as a save's date does.
void checkReleaseDate(Database &db, const VoucherContext &ctx, const QString &exchange, const QDate &date)
{
    QDate lock;
    if (voucherDateLocked(db, exchange, date, ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // Both ends of the year are inclusive: with a year of 1 April to 31 March, 31 March passes and
    // the next 1 April is refused. An end without a valid date leaves that side open, and without
    // a CUPARA row the year is not checked at all.
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA}"));
    if (q.next()) {
        const QDate from = q.date(0), to = q.date(1);
        if ((from.isValid() && date < from) || (to.isValid() && date > to))
            throw Refusal(QStringLiteral("Voucher Date should be in Financial Year!"), QStringLiteral("Text3"));
    }
}

// Numbers and posts one voucher and returns its number. When GetContVouNo answers "Y" for
// contExchange the posting goes by day and takes the series; otherwise the series is not used.
// contExchange only decides this choice, while exchange is the one the voucher is posted under;
// releaseAllVouchers can pass two different values. It opens no transaction, so the caller must
// hold one and commit it.
QString post(Database &db, const VoucherContext &ctx, const QString &contExchange, const QDate &date, const QString &type,
             const QString &exchange, qint64 controlNo, const QString &series)
{
    const VoucherPostOptions options{ctx.machineIp, VoucherValueDateFromEntry(ctx.compPrefix)};
    return GetContVouNo(db, contExchange) == QLatin1String("Y")
               ? PostDayVouchers(db, date, type, exchange, controlNo, series, options)
               : PostVouchers(db, date, type, exchange, controlNo, options);
}

// The null test is needed because in SQL NULL <> 'Cancel' is not true, so rows that never had a
// status would drop out. %1 stands for the table alias with its dot, such as "v.", or for nothing
// in a statement without an alias; one arg() call fills both places.
const QString kNotCancelled = QStringLiteral("(%1STATUS IS NULL OR %1STATUS <> 'Cancel')");

} // namespace

// Builds the statement piece by piece, each filter adding its condition and its binds together.
// The placeholders are positional, so a new filter must append its binds at the same point where
// it appends its SQL. The exchange is always a condition; the other filters apply only when
// filled. The inner join leaves out lines whose account has no CUPARTYMST row.
QList<ReleaseRow> unpostedVoucherLines(Database &db, const VoucherContext &ctx, const ReleaseFilter &f)
{
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    const QDate date = optionalDate(f.date, QStringLiteral("Text1"));
    QString sql = QStringLiteral("SELECT v.VOUTYPE, v.VOUDATE, v.CLIENTCODE, m.PAR_NAME, v.NARR, v.CHQNO, COALESCE(v.DEBIT, 0), "
                                 "COALESCE(v.CREDIT, 0), v.USERID, v.VOUFILE_ID, v.BRANCHID, v.VOU_SERIES, v.CONTROLNO "
                                 "FROM %1 v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                                 "WHERE v.VOUNO = 'UnPosted' AND %2 AND v.EXCHANGE = ?")
                      .arg(vt("VOUFILE"), kNotCancelled.arg(QStringLiteral("v.")));
    QVariantList binds{f.exchange};
    if (!f.typeCode.isEmpty()) {
        sql += QStringLiteral(" AND v.VOUTYPE = ?");
        binds << f.typeCode;
    }
    if (date.isValid()) {
        sql += QStringLiteral(" AND v.VOUDATE = %1").arg(dp);
        binds << date;
    }
    // A match on one line brings in the whole voucher: with a client on one row of a two-row
    // journal, both rows are listed, since they share the CONTROLNO. The "%1" passed as the second
    // argument survives this arg() call, which fills all its places in one pass, and leaves a slot
    // for the column name that the client and cheque filters put in below.
    const QString wholeVoucher = QStringLiteral(" AND v.CONTROLNO IN (SELECT x.CONTROLNO FROM %1 x WHERE x.%2 = ? "
                                                "AND x.EXCHANGE = ? AND %3)")
                                     .arg(vt("VOUFILE"), QStringLiteral("%1"), kNotCancelled.arg(QStringLiteral("x.")));
    if (!f.client.trimmed().isEmpty()) {
        sql += wholeVoucher.arg(QStringLiteral("CLIENTCODE"));
        binds << f.client.trimmed() << f.exchange;
    }
    if (!f.cheque.trimmed().isEmpty()) {
        sql += wholeVoucher.arg(QStringLiteral("CHQNO"));
        binds << chequeFilter(f.cheque, QStringLiteral("Text10")) << f.exchange;
    }
    if (!f.branchCode.isEmpty()) {
        sql += QStringLiteral(" AND v.BRANCHID = ?");
        binds << f.branchCode;
    }
    // "All" is the first entry of userIds and means no filter. Both sides are compared in
    // capitals, so the case of a stored user id does not matter.
    if (!f.user.isEmpty() && f.user != QLatin1String("All")) {
        sql += QStringLiteral(" AND UPPER(v.USERID) = ?");
        binds << f.user.toUpper();
    }
    // The sort column comes from this fixed table, never from the caller's text, because a column
    // name cannot be bound as a parameter. An unknown choice sorts by control number.
    static const QHash<QString, QString> orders{
        {QStringLiteral("Voucher Date"), QStringLiteral("v.VOUDATE")}, {QStringLiteral("Voucher No"), QStringLiteral("v.CONTROLNO")},
        {QStringLiteral("Client Code"), QStringLiteral("m.PAR_CODE")}, {QStringLiteral("Client Name"), QStringLiteral("m.PAR_NAME")},
        {QStringLiteral("Debit"), QStringLiteral("v.DEBIT")},           {QStringLiteral("Credit"), QStringLiteral("v.CREDIT")},
        {QStringLiteral("Cheque No"), QStringLiteral("v.CHQNO")},
    };
    // DESC applies to the chosen column only; lines with equal values stay in ascending VOUFILE_ID
    // order either way.
    sql += QStringLiteral(" ORDER BY %1%2, v.VOUFILE_ID")
               .arg(orders.value(f.orderBy, QStringLiteral("v.CONTROLNO")), f.descending ? QStringLiteral(" DESC") : QString());
    QList<ReleaseRow> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        ReleaseRow r;
        r.type = q.text(0);
        r.date = q.date(1);
        r.code = q.text(2);
        r.name = q.text(3).left(30);
        r.narr = q.text(4);
        // A line without a cheque number is listed with "0".
        r.cheque = q.isNull(5) ? QStringLiteral("0") : q.value(5).toString();
        r.debit = q.decimal(6);
        r.credit = q.decimal(7);
        r.user = q.text(8);
        // VOUFILE_ID is the key that selectReleaseLine and releaseAllVouchers expect back for this
        // line.
        r.key = q.integer(9);
        r.branch = q.text(10);
        r.series = q.text(11);
        r.controlNo = q.integer(12);
        out << r;
    }
    return out;
}

// Loads what a release or cancel needs from the line's key. When the row is gone the selection
// comes back as constructed, without key or stamp. The inner block ends the query before the stamp
// is read. The stamp covers the whole voucher, found by control number and exchange, not just the
// picked line, so a later change to a sister line is noticed too.
ReleaseSelection selectReleaseLine(Database &db, const VoucherContext &ctx, qint64 key)
{
    const VoucherTables vt(db, ctx.schemaUser);
    ReleaseSelection s;
    QString exchange;
    {
        auto q = db.query(QStringLiteral("SELECT VOUDATE, CLIENTCODE, BANKCASHCD, CONTROLNO, VOUTYPE, VOU_SERIES, EXCHANGE "
                                         "FROM %1 WHERE VOUFILE_ID = ?")
                              .arg(vt("VOUFILE")),
                          {key});
        if (!q.next())
            return s;
        s.key = key;
        s.storedDate = q.date(0);
        // The release date starts as the stored one, in text form; releaseVoucher compares the two
        // dates later to see whether the voucher must be moved to another day.
        s.releaseDate = DateText::format(s.storedDate);
        s.account = q.text(1);
        s.bankCash = q.text(2);
        s.controlNo = q.integer(3);
        s.type = q.text(4);
        s.series = q.text(5);
        exchange = q.text(6);
    }
    s.stamp = readStamp(db, vt, s.controlNo, exchange);
    return s;
}

// Releases the selected voucher, or with singleEntry only the picked line, and returns the number
// given; without a selection it returns an empty string. The date checks come before the
// transaction, so a refused date leaves the rows untouched. Claiming the rows, moving the date and
// posting then share one transaction and take effect together at the commit.
QString releaseVoucher(Database &db, const VoucherContext &ctx, const QString &exchange, const ReleaseSelection &sel,
                       bool singleEntry)
{
    if (!sel.isSet())
        return QString();
    const auto parsed = DateText::parse(sel.releaseDate.trimmed());
    if (!parsed)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
    const QDate date = *parsed;
    if (singleEntry && sel.type == QLatin1String("JV"))
        throw Refusal(QStringLiteral("A journal voucher is released as a whole: one of its lines alone would not balance."),
                      QStringLiteral("Check1"));
    checkReleaseDate(db, ctx, exchange, date);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    // A first look before anything is written: the stamp is read again and must equal the one
    // taken at selection. Another user can still get in between this read and the updates below,
    // which is why the loop repeats the test row by row.
    if (readStamp(db, vt, sel.stamp.controlNo, sel.stamp.exchange).rows != sel.stamp.rows
        || sel.stamp.voucherNo != QLatin1String("UnPosted"))
        throw Refusal(changedByAnotherText());

    // Each pair in the stamp is a row's VOUFILE_ID and the version it had at selection. Test and
    // increment are one statement, so of two operators holding version 3 the first makes it 4, and
    // the second matches no row and is refused before its commit. A null version counts as 0.
    db::Transaction tx(db);
    // the voucher as it was selected, and still unposted
    for (const auto &r : sel.stamp.rows)
        if (db.exec(QStringLiteral("UPDATE %1 SET ROWVERSION = COALESCE(ROWVERSION, 0) + 1 WHERE VOUFILE_ID = ? "
                                   "AND COALESCE(ROWVERSION, 0) = ? AND VOUNO = 'UnPosted' AND %2")
                        .arg(vt("VOUFILE"), kNotCancelled.arg(QString())),
                    {r.first, r.second})
            != 1)
            throw Refusal(changedByAnotherText());
    qint64 controlNo = sel.controlNo;
    // The picked line moves to a fresh control number, so its sister lines stay under the old one,
    // still unposted. From here on controlNo must be the new number, since the date change and the
    // posting go by it.
    if (singleEntry) {
        controlNo = db.nextSequence();
        db.exec(QStringLiteral("UPDATE %1 SET CONTROLNO = ? WHERE VOUFILE_ID = ?").arg(vt("VOUFILE")), {controlNo, sel.key});
    }
    // Must come before the posting, which is handed the new date. The date is bound twice, first
    // as the value to set and then as the stored one to find.
    if (date != sel.storedDate)
        db.exec(QStringLiteral("UPDATE %1 SET VOUDATE = %2 WHERE VOUDATE = %2 AND VOUTYPE = ? AND VOUNO = 'UnPosted' "
                               "AND EXCHANGE = ? AND CONTROLNO = ?")
                    .arg(vt("VOUFILE"), dp),
                {date, sel.storedDate, sel.type, exchange, controlNo});
    const QString number = post(db, ctx, exchange, date, sel.type, exchange, controlNo, sel.series);
    tx.commit();
    return number;
}

// Releases the vouchers behind the given line keys, one after another. It carries no stamp from
// the list: each voucher's rows are read at the moment of release, so changes made since the list
// was shown are released with it.
ReleaseAllResult releaseAllVouchers(Database &db, const VoucherContext &ctx, const QString &exchange, const QList<qint64> &keys)
{
    const VoucherTables vt(db, ctx.schemaUser);
    ReleaseAllResult result;
    // A failure that arrives as a std::exception ends the loop, not the work already done:
    // vouchers committed before it stay released and are in the result, its text goes into
    // failure, and the ones after it are not tried.
    try {
        QList<qint64> controls;
        for (const qint64 key : keys) {
            const QVariant c = db.scalar(QStringLiteral("SELECT CONTROLNO FROM %1 WHERE VOUFILE_ID = ?").arg(vt("VOUFILE")), {key});
            if (!c.isNull() && !controls.contains(db::Query::toInteger(c)))
                controls << db::Query::toInteger(c);
        }
        for (const qint64 controlNo : controls) {
            QDate date;
            QString type, rowExchange, series;
            {
                // read and closed before the transaction begins
                auto q = db.query(QStringLiteral("SELECT VOUDATE, VOUTYPE, EXCHANGE, VOU_SERIES FROM %1 WHERE CONTROLNO = ? "
                                                 "AND VOUNO = 'UnPosted' AND %2 ORDER BY VOUFILE_ID")
                                      .arg(vt("VOUFILE"), kNotCancelled.arg(QString())),
                                  {controlNo});
                if (!q.next())
                    continue; // released or cancelled meanwhile
                date = q.date(0);
                type = q.text(1);
                rowExchange = q.text(2);
                series = q.text(3);
            }
            // each voucher whole, in a transaction of its own
            db::Transaction tx(db);
            // taking the rows; whoever released them first leaves nothing to take
            const int taken = db.exec(QStringLiteral("UPDATE %1 SET ROWVERSION = COALESCE(ROWVERSION, 0) + 1 WHERE CONTROLNO = ? "
                                                     "AND EXCHANGE = ? AND VOUNO = 'UnPosted' AND %2")
                                          .arg(vt("VOUFILE"), kNotCancelled.arg(QString())),
                                      {controlNo, rowExchange});
            // Leaves the loop step without a commit, so nothing is posted and no number is
            // reported for this voucher.
            if (taken == 0)
                continue;
            const QString number = post(db, ctx, exchange, date, type, rowExchange, controlNo, series);
            tx.commit();
            result.numbers << number;
            // Counts the rows claimed by the update, not the keys passed in: one key of a two-line
            // voucher adds 2.
            result.lines += taken;
        }
    } catch (const std::exception &e) {
        result.failure = QString::fromUtf8(e.what());
    }
    return result;
}

// Up to five numbers are listed in full; from six on only the first and last appear, in the order
// of release. The counts in the text are still those of all vouchers and lines.
QString releasedText(const QStringList &numbers, int lines)
{
    const QString which = numbers.size() > 5 ? numbers.first() + QStringLiteral(" to ") + numbers.last() : numbers.join(QStringLiteral(", "));
    return QStringLiteral("Voucher Released Successfully\n%1 voucher(s) of %2 line(s) released: %3").arg(numbers.size()).arg(lines).arg(which);
}

// Cancelling keeps the rows: they are marked with STATUS 'Cancel', which the kNotCancelled
// condition then shuts out of the unposted lists and of releaseAllVouchers.
void cancelVoucher(Database &db, const VoucherContext &ctx, const QString &exchange, const ReleaseSelection &sel)
{
    if (!sel.isSet())
        throw Refusal(QStringLiteral("Select the voucher to cancel in the list."), QStringLiteral("Grid1"));
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    const QDate date = optionalDate(sel.releaseDate, QStringLiteral("Text3"));
    if (readStamp(db, vt, sel.stamp.controlNo, sel.stamp.exchange).rows != sel.stamp.rows)
        throw Refusal(changedByAnotherText());
    db::Transaction tx(db);
    // The same claim by row version as in releaseVoucher. A voucher released meanwhile no longer
    // has VOUNO 'UnPosted', matches no row here and is refused before the commit.
    for (const auto &r : sel.stamp.rows)
        if (db.exec(QStringLiteral("UPDATE %1 SET ROWVERSION = COALESCE(ROWVERSION, 0) + 1 WHERE VOUFILE_ID = ? "
                                   "AND COALESCE(ROWVERSION, 0) = ? AND VOUNO = 'UnPosted'")
                        .arg(vt("VOUFILE")),
                    {r.first, r.second})
            != 1)
            throw Refusal(changedByAnotherText());
    db.exec(QStringLiteral("UPDATE %1 SET STATUS = 'Cancel' WHERE VOUDATE = %2 AND CONTROLNO = ? AND EXCHANGE = ?")
                .arg(vt("VOUFILE"), dp),
            {date.isValid() ? date : sel.storedDate, sel.controlNo, exchange});
    tx.commit();
}

QStringList branchNames(Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT NAME FROM {BRANCHMST} WHERE CODE IS NOT NULL AND NAME IS NOT NULL ORDER BY CODE"));
    while (q.next())
        out << q.text(0);
    return out;
}

// Where branches share a name, the order makes the lowest code come first. An empty name gives an
// empty code, which unpostedVoucherLines takes as no branch filter.
QString branchCodeByName(Database &db, const QString &name)
{
    if (name.isEmpty())
        return QString();
    return db.scalar(QStringLiteral("SELECT CODE FROM {BRANCHMST} WHERE NAME = ? ORDER BY CODE"), {name}).toString();
}

QStringList userIds(Database &db)
{
    QStringList out{QStringLiteral("All")};
    auto q = db.query(QStringLiteral("SELECT USERID FROM {USERFILE} WHERE USERID IS NOT NULL ORDER BY USERID"));
    while (q.next())
        out << q.text(0);
    return out;
}

// --- the edit list ------------------------------------------------------------------------

QStringList editListTypeChoices()
{
    return {QStringLiteral("All Type"), QStringLiteral("Bank Payment Voucher"), QStringLiteral("Bank Receipt Voucher"),
            QStringLiteral("Cash Payment Voucher"), QStringLiteral("Cash Receipt Voucher"), QStringLiteral("Journal Voucher")};
}

// Lists one day's vouchers of one exchange. The two sources are brought to the same eight columns
// in the same order, so the shared loop at the end can read either; a column added to one SELECT
// must be added to the others.
QList<EditListRow> voucherEditList(Database &db, const VoucherContext &ctx, const EditListFilter &f)
{
    // Both sources are searched for exactly this date, so there is no meaning for an empty one
    // here, unlike in the release list.
    if (!f.date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    static const QHash<QString, QString> codes{
        {QStringLiteral("Bank Payment Voucher"), QStringLiteral("BPV")}, {QStringLiteral("Bank Receipt Voucher"), QStringLiteral("BRV")},
        {QStringLiteral("Cash Payment Voucher"), QStringLiteral("CPV")}, {QStringLiteral("Cash Receipt Voucher"), QStringLiteral("CRV")},
        {QStringLiteral("Journal Voucher"), QStringLiteral("JV")},
    };
    // A text that is not in the table counts as "All Type"; code is then empty and must not be
    // used as a filter.
    const bool allTypes = f.typeText == QLatin1String("All Type") || !codes.contains(f.typeText);
    const QString code = codes.value(f.typeText);
    QString sql;
    QVariantList binds;
    if (f.unpostedOnly) {
        sql = QStringLiteral("SELECT m.PAR_NAME, v.NARR, v.VOUNO, v.CHQNO, v.DEBIT, v.CREDIT, v.CONTROLNO, v.VOUFILE_ID AS k "
                             "FROM %1 v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                             "WHERE v.VOUDATE = %2 AND v.VOUNO = 'UnPosted' AND v.EXCHANGE = ? AND %3")
                  .arg(vt("VOUFILE"), dp, kNotCancelled.arg(QStringLiteral("v.")));
        binds << f.date << f.exchange;
        if (!allTypes) {
            sql += QStringLiteral(" AND v.VOUTYPE = ?");
            binds << code;
        }
    } else {
        // the contra lines on the bank or cash account, known by the released voucher rows
        const QString noContra = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 x WHERE x.BANKCASHCD = t.PARTY_CD "
                                                "AND x.VOUNO = t.BILLNO AND x.VOUDATE = t.WDATE AND x.BANKCASHCD IS NOT NULL "
                                                "AND x.EXCHANGE = ?)")
                                     .arg(vt("VOUFILE"));
        const QString head = QStringLiteral("SELECT m.PAR_NAME, t.NARR, t.BILLNO, t.CHQNO, t.DEBIT, t.CREDIT, t.CONTROLNO, "
                                            "t.PARTYTRN_ID AS k FROM %1 t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                            "WHERE t.WDATE = %2 AND t.EXCHANGE = ?")
                                 .arg(vt("PARTYTRN"), dp);
        if (!allTypes) {
            // The type is read from the start of the voucher number, as many characters as the
            // code has: three for BPV, two for JV.
            sql = head + QStringLiteral(" AND SUBSTR(t.BILLNO, 1, %1) = ? AND t.TRN_TYPE = 'V'").arg(code.size());
            binds << f.date << f.exchange << code;
            if (!f.voucherNo.trimmed().isEmpty()) {
                sql += QStringLiteral(" AND t.BILLNO = ?");
                binds << f.voucherNo.trimmed();
            }
            if (code != QLatin1String("JV")) {
                sql += noContra;
                binds << f.exchange;
            }
        } else {
            // voucher numbers only: other postings of type "V" are not vouchers
            sql = head + QStringLiteral(" AND SUBSTR(t.BILLNO, 1, 3) IN ('BPV', 'BRV', 'CPV', 'CRV') AND t.TRN_TYPE = 'V'")
                  + noContra + QStringLiteral(" UNION ALL ") + head + QStringLiteral(" AND SUBSTR(t.BILLNO, 1, 2) = 'JV'");
            // The binds follow the text of the statement: date and exchange for the first head,
            // exchange for noContra, then date and exchange for the second head.
            binds << f.date << f.exchange << f.exchange << f.date << f.exchange;
        }
    }
    QList<EditListRow> out;
    // Wrapping the statement lets one ORDER BY cover both halves of the UNION ALL. The alias k
    // stands for VOUFILE_ID or PARTYTRN_ID, whichever the source has, and keeps the lines of a
    // voucher in a steady order.
    auto q = db.query(QStringLiteral("SELECT * FROM (%1) l ORDER BY l.CONTROLNO, l.k").arg(sql), binds);
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2), q.value(3).toString(), q.decimal(4), q.decimal(5), q.integer(6)});
    return out;
}

// --- the voucher table -------------------------------------------------------------------

VoucherTableRows voucherTableRows(Database &db)
{
    // Built once, at the first call, and kept for later ones.
    static const db::Catalogue catalogue = schema::fullCatalogue();
    VoucherTableRows out;
    QList<db::ColumnType> types;
    // Names and types are collected in one pass, and the SELECT names its columns from that list,
    // so column i of a row has the type types[i]. A SELECT * could return them in another order
    // and break that match.
    for (const db::Column &c : catalogue.table(QStringLiteral("VOUFILE"))->columns) {
        out.columns << c.name;
        types << c.type;
    }
    auto q = db.query(QStringLiteral("SELECT %1 FROM {VOUFILE} ORDER BY VOUFILE_ID").arg(out.columns.join(QStringLiteral(", "))));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < out.columns.size(); ++i) {
            // dates, stamps and amounts as such on both engines; integers and texts as read
            if (q.isNull(i))
                row << QVariant();
            else if (types[i] == db::ColumnType::Date)
                row << q.date(i);
            else if (types[i] == db::ColumnType::Timestamp)
                row << db::Query::toTimestamp(q.value(i));
            else if (types[i] == db::ColumnType::Numeric)
                row << QVariant::fromValue(q.decimal(i));
            else
                row << q.value(i);
        }
        out.rows << row;
    }
    return out;
}

} // namespace kovra::accounts
