/*
 * Works out the GST of stored bills and fills in their GST bill numbers. CalcBillGst loads the
 * day's rates, the bills and the masters, ApplyBillGst builds each bill's taxable base and passes
 * it to SplitGst, and the bills before and after go to UpdateChangedBills. GstMasters holds the
 * flags and state tables read once, so no query runs per bill. SetGstBillNos is a separate step
 * that works directly on the tables.
 */
#include "charges/BillGst.h"

#include "charges/BillRecord.h"
#include "db/Database.h"

namespace kovra::charges {

GstFlags GstFlags::load(db::Database &db, const QString &exchange)
{
    // TAXTYPE and GST are compared trimmed and in upper case; any GST value but "Y" counts as no.
    GstFlags f;
    db::Query q = db.query(QStringLiteral("SELECT TAXTYPE, GST FROM {TAX_DETAIL} WHERE EXCHANGE = ?"), {exchange});
    while (q.next()) {
        const QString type = q.text(0).trimmed().toUpper();
        const bool yes = q.text(1).trimmed().toUpper() == QLatin1String("Y");
        if (type == QLatin1String("TRXNTAX")) {
            // Set by the TRXNTAX row even when its GST is not "Y". Without that row ApplyBillGst
            // charges no GST, whatever the other rows say.
            f.present = true;
            f.trxn = yes;
        } else if (type == QLatin1String("STAMP")) {
            f.stamp = yes;
        } else if (type == QLatin1String("TAX1")) {
            f.tax1 = yes;
        } else if (type == QLatin1String("TAX2")) {
            f.tax2 = yes;
        } else if (type == QLatin1String("TAX3")) {
            f.tax3 = yes;
        } else if (type == QLatin1String("TAX4")) {
            f.tax4 = yes;
        } else if (type == QLatin1String("TOTMINBROK")) {
            f.tot = yes;
        }
    }
    return f;
}

GstMasters GstMasters::load(db::Database &db, const QString &exchange)
{
    GstMasters m;
    m.flags = GstFlags::load(db, exchange);
    m.defaultState = db.scalar(QStringLiteral("SELECT DEF_STCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    db::Query b = db.query(QStringLiteral("SELECT CODE, STCODE FROM {BRANCHMST}"));
    while (b.next())
        m.branchState.insert(b.text(0), b.text(1));
    db::Query s = db.query(QStringLiteral("SELECT STATEID, UT FROM {STATEMST} WHERE STATEID IS NOT NULL"));
    while (s.next())
        m.stateUt.insert(s.text(0), s.text(1));
    return m;
}

// A blank client state falls back to the exchange's default state. A known branch with a blank
// state takes that default too, under the branch code "DEF"; an unknown branch also gets "DEF",
// but no dealing state is set for it here.
GstMasters::States GstMasters::statesOf(const ClientMaster &c) const
{
    States s;
    s.clientState = c.gstState.trimmed().isEmpty() ? defaultState : c.gstState;
    const auto branch = branchState.constFind(c.branch);
    if (branch != branchState.constEnd()) {
        s.dealingState = branch->trimmed().isEmpty() ? defaultState : *branch;
        s.dealingBranch = branch->trimmed().isEmpty() ? QStringLiteral("DEF") : c.branch;
    } else {
        s.dealingBranch = QStringLiteral("DEF");
    }
    // The union territory mark is that of the client's state, not the dealing one; a blank mark
    // reads as "N".
    const auto ut = stateUt.constFind(s.clientState);
    if (ut != stateUt.constEnd())
        s.utState = ut->trimmed().isEmpty() ? QStringLiteral("N") : ut->trimmed().toUpper();
    return s;
}

GstSplit SplitGst(const Decimal &base, const GstRates &rates, const QString &clientState, const QString &dealingState,
                  const QString &utState, GstRounding rounding)
{
    GstSplit g;
    // With either state blank there is no telling which taxes apply, so the split stays as
    // constructed.
    if (clientState.trimmed().isEmpty() || dealingState.trimmed().isEmpty())
        return g;
    const Decimal hundred(100);
    auto tax = [&](const Decimal &rate) {
        const Decimal t = base * rate / hundred;
        // Each part is rounded by itself, so CGST and SGST together can differ by a paisa from one
        // tax at their joint rate.
        return rounding == GstRounding::ToPaise ? paise(t) : t;
    };
    // Within one state the tax is CGST plus SGST, or UTT in place of SGST; across states it is
    // IGST alone. At rates of 9, 9 and 18, a base of 1000 gives 90 and 90, or 180.
    if (clientState == dealingState) {
        g.cgst = tax(rates.cgst);
        if (utState == QLatin1String("Y"))
            g.utt = tax(rates.utt);
        else
            g.sgst = tax(rates.sgst);
    } else {
        g.igst = tax(rates.igst);
    }
    return g;
}

// Returns false, with no bill touched, when the day has no GST rate. True means the bills were
// gone through, even if each tax came out 0.
bool ApplyBillGst(const ChargeDay &day, const GstMasters &masters, const QHash<QString, ClientMaster> &clients,
                  QList<Bill> &bills)
{
    if (!day.gst.any())
        return false;
    const GstFlags &f = masters.flags;
    const auto yn = [](bool v) { return v ? QStringLiteral("Y") : QStringLiteral("N"); };
    for (Bill &b : bills) {
        // A client missing from the hash gives a default ClientMaster, whose gst is true and whose
        // state and branch are blank.
        const ClientMaster c = clients.value(b.client);
        const GstMasters::States s = masters.statesOf(c);
        b.brcode = c.branch;
        b.clientState = s.clientState;
        b.gstRegNo = c.gstRegNo;
        b.dealingState = s.dealingState;
        b.utState = s.utState;
        b.dealingBrcode = s.dealingBranch;
        // Clears what an earlier run left, since the paths below that skip the tax leave these as
        // they are. The assignment also turns empty amounts into a real 0.
        b.cgst = b.sgst = b.igst = b.utt = b.totalChrg = Decimal();
        if (!f.present) {
            b.tax1Gst = b.tax2Gst = b.tax3Gst = b.tax4Gst = QString();
            continue;
        }
        // A plain Decimal, so an empty amount adds 0. Brokerage 100, a flagged transaction charge
        // of 20 and an unflagged stamp of 5 give a base of 120.
        Decimal base = b.brok;
        if (f.trxn)
            base += b.nseTax;
        if (f.stamp)
            base += b.stamp;
        if (f.tax1)
            base += b.tax1;
        if (f.tax2)
            base += b.tax2;
        if (f.tax3)
            base += b.tax3;
        if (f.tax4)
            base += b.tax4;
        if (f.tot)
            base += b.tot;
        b.tax1Gst = yn(f.tax1);
        b.tax2Gst = yn(f.tax2);
        b.tax3Gst = yn(f.tax3);
        b.tax4Gst = yn(f.tax4);
        // A client outside GST keeps its states and flags on the bill, with taxes and totalChrg at
        // 0.
        if (!c.gst)
            continue;
        const GstSplit g = SplitGst(base, day.gst, s.clientState, s.dealingState, s.utState);
        b.cgst = g.cgst;
        b.sgst = g.sgst;
        b.igst = g.igst;
        b.utt = g.utt;
        // The taxable base, not the tax; SplitGst above was given it unrounded.
        b.totalChrg = paise(base);
    }
    return true;
}

bool CalcBillGst(db::Database &db, const QDate &billDate, const QString &client, const QString &billType,
                 const QString &exchange, const CompanySettings &company)
{
    const ChargeDay day = ChargeDay::load(db, billDate, exchange, billType, company);
    const QList<Bill> stored = LoadBills(db, billDate, exchange, billType, client);
    // QList copies on write, so `stored` keeps the amounts as read while `bills` changes.
    QList<Bill> bills = stored;
    const bool done = ApplyBillGst(day, GstMasters::load(db, exchange), LoadClientMasters(db, exchange), bills);
    if (done)
        UpdateChangedBills(db, stored, bills);
    return done;
}

void SetGstBillNos(db::Database &db, const QDate &billDate)
{
    // Must run first, as the second update reads the numbers it sets. MAX gives one value when a
    // client has several rows that day; with none, GSTBILLNO becomes NULL.
    db.exec(QStringLiteral("UPDATE {CUBILL} SET GSTBILLNO = (SELECT MAX(p.GSTBILLNO) FROM {PARTYCONT_NEW} p "
                           "WHERE p.PDATE = {CUBILL}.BDATE AND p.PARTY_CD = {CUBILL}.CLIENTID) WHERE BDATE = ?"),
            {billDate});
    // ETAX_CLIENT, when present, names the client whose bill is matched, ahead of PARTY_CD. The IN
    // condition leaves alone rows whose BILLNO is not among the day's bills, which would otherwise
    // be set to NULL.
    db.exec(QStringLiteral("UPDATE {PARTYTRN} SET GSTBILLNO = (SELECT MAX(b.GSTBILLNO) FROM {CUBILL} b "
                           "WHERE b.BILLNO = {PARTYTRN}.BILLNO AND b.EXCHANGE = {PARTYTRN}.EXCHANGE "
                           "AND b.BDATE = {PARTYTRN}.VALUE_DATE "
                           "AND b.CLIENTID = COALESCE({PARTYTRN}.ETAX_CLIENT, {PARTYTRN}.PARTY_CD)) "
                           "WHERE VALUE_DATE = ? AND BILLNO IN (SELECT BILLNO FROM {CUBILL} WHERE BDATE = ?)"),
            {billDate, billDate});
}

} // namespace kovra::charges
