/*
 * Writes the client, position and deposit files that trading terminals load, and a list of the
 * segments clients are enabled for. The export functions share one path: the input is checked and
 * a Refusal thrown before a file is touched, a query or netOpenPositions gives the rows, the rows
 * become lines, and writeExportFile puts down the whole file at the end. Separate functions pick
 * the position or deposit layout from the company and the user's choices, and the export functions
 * take that layout as given. The commodity client upload also marks the clients it sent, so its
 * file and the database have to agree.
 */
#include "exports/TerminalUploads.h"

#include "exports/ExportFiles.h"
#include "exports/NetOpenPosition.h"
#include "exports/RecordLayout.h"

#include "common/CompanyPatterns.h"
#include "core/DocumentFile.h"
#include "core/Settings.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <tuple>

namespace kovra::exports {

namespace upload_detail {

// 57 fields and an empty 58th, so the line ends with "|". `market` is the
// terminal's number of the segment; `fixedCode` goes into field 5 (empty:
// the field is left to the terminal).
Layout clientUploadLayout(const QString &market, const QString &fixedCode)
{
    // Captures column and fallback by value, because the function is stored in the layout and runs
    // after this call has returned. The fallback replaces an empty value only; one of blanks is
    // written as it is.
    const auto orDefault = [](const QString &column, const QString &fallback) {
        return FieldDef::derived([column, fallback](const Record &r) {
            const QString v = r.text(column);
            return v.isEmpty() ? fallback : v;
        });
    };
    Layout l(QStringLiteral("terminal client upload"), QLatin1Char('|'), 58);
    // Positions not named here, such as 7 to 9, stay empty and still take their separator.
    l.constant(1, QStringLiteral("1"))
        .column(2, QStringLiteral("PAR_CODE"))
        .at(3, orDefault(QStringLiteral("GROUPCD"), QStringLiteral("HO")))
        .column(4, QStringLiteral("PAR_NAME"))
        .constant(5, fixedCode)
        .constant(6, QStringLiteral("2"))
        .at(10, orDefault(QStringLiteral("PINCODE"), QStringLiteral("110001")))
        .constant(14, QStringLiteral("A"))
        .constant(15, QStringLiteral("0"))
        .constant(16, QStringLiteral("1"))
        .constant(17, QStringLiteral("0"))
        .constant(18, QStringLiteral("0"))
        .constant(24, market)
        .constant(25, QStringLiteral("1"))
        .constant(26, QStringLiteral("1"))
        .column(31, QStringLiteral("PAR_CODE"))
        .at(41, orDefault(QStringLiteral("BRANCH"), QStringLiteral("HO")))
        .column(44, QStringLiteral("GROUPADMIN"))
        .constant(47, market)
        .constant(49, QStringLiteral("1"))
        .constant(50, QStringLiteral("1"))
        .constant(51, QStringLiteral("1"))
        .constant(52, QStringLiteral("0"))
        .constant(57, QStringLiteral("Margin"));
    // Layout::at throws when a position is set twice, so none of the fields 33 to 38 may be added
    // to the chain above.
    for (int f = 33; f <= 38; ++f)
        l.constant(f, QStringLiteral("0"));
    return l;
}

} // namespace upload_detail
using namespace upload_detail;

ClientUploadFile exportClientUpload(db::Database &db, const QDate &from, const QDate &to, const QString &path)
{
    if (!from.isValid() || !to.isValid() || to < from)
        throw Refusal(QStringLiteral("Invalid date range"), QStringLiteral("Text1"));
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text3"));

    // The inner joins leave out a client without a CLIENT_LIST row or without an MCX row in
    // CUPARTYMST_FIXES. An ACTIVE that is null or empty counts as active.
    auto q = db.query(QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.PINCODE, L.GROUPCD, L.BRANCH, L.GROUPADMIN "
                                     "FROM {CUPARTYMST} P JOIN {CLIENT_LIST} L ON L.CODE = P.PAR_CODE "
                                     "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE AND F.EXCHANGE = 'MCX' "
                                     "WHERE P.GROUPCODE = 'Sundry Debtors/Creditors' AND COALESCE(L.ACTIVE, 'Y') IN ('Y', '') "
                                     "AND P.INTRODATE BETWEEN ? AND ? ORDER BY P.PAR_CODE"),
                      {from, to});
    const Layout layout = clientUploadLayout(QStringLiteral("16"), QString());
    ClientUploadFile out;
    ExportText text;
    while (q.next()) {
        Record r;
        for (const QString &c : {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("PINCODE"),
                                 QStringLiteral("GROUPCD"), QStringLiteral("BRANCH"), QStringLiteral("GROUPADMIN")})
            r.set(c, q.value(c));
        // A "|" in a name would shift every field after it for the terminal.
        const Layout::Line line = layout.compose(r);
        if (line.cleaned)
            out.cleaned << r.text(QStringLiteral("PAR_CODE"));
        text.addLine(line.text);
    }
    // With no client in the range the file is still written, empty, and lines is 0.
    writeExportFile(target.filePath(), text.bytes());
    out.lines = text.lineCount();
    return out;
}

QString commodityUploadFixedCode(const QString &company)
{
    const QString code = Settings::secret(QStringLiteral("UPLOAD_FIXED_CODE"), company);
    return code.isEmpty() ? QStringLiteral("590417") : code;
}

CommodityUploadFile exportCommodityClientUpload(db::Database &db, const CommodityUploadChoice &c, const QString &path)
{
    if (!c.mcx && !c.ncdex)
        throw Refusal(QStringLiteral("Tick MCX, NCDEX or both"), QStringLiteral("Check1"));
    if (!c.from.isValid() || !c.to.isValid() || c.to < c.from)
        throw Refusal(QStringLiteral("Invalid date range"), QStringLiteral("Text2"));
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text1"));

    CommodityUploadFile out;
    ExportText text;
    QStringList exported;
    const QString fixedCode = commodityUploadFixedCode(c.company);
    const QList<std::pair<QString, QString>> markets = {{QStringLiteral("MCX"), QStringLiteral("16")},
                                                        {QStringLiteral("NCDEX"), QStringLiteral("64")}};
    for (const auto &[exchange, number] : markets) {
        if (!(exchange == QLatin1String("MCX") ? c.mcx : c.ncdex))
            continue;
        // Each ticked market runs its own query and gets its own lines. No client is marked before
        // both have run, so one on MCX and NCDEX gets a line for each, with market 16 and with
        // market 64.
        const Layout layout = clientUploadLayout(number, fixedCode);
        // A client is sent to the terminal once: those already sent are left out.
        auto q = db.query(QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.PINCODE, L.GROUPCD, L.BRANCH, L.GROUPADMIN "
                                         "FROM {CUPARTYMST} P JOIN {CLIENT_LIST} L ON L.CODE = P.PAR_CODE "
                                         "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE AND F.EXCHANGE = ? "
                                         "WHERE P.GROUPCODE = 'Sundry Debtors/Creditors' AND COALESCE(L.ODIN_EXP, 'N') <> 'Y' "
                                         "AND P.INTRODATE BETWEEN ? AND ? ORDER BY P.PAR_CODE"),
                          {exchange, c.from, c.to});
        // The filter reads a null ODIN_EXP as 'N', so clients not yet marked are included. Unlike
        // exportClientUpload it does not test ACTIVE.
        while (q.next()) {
            Record r;
            for (const QString &col : {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("PINCODE"),
                                       QStringLiteral("GROUPCD"), QStringLiteral("BRANCH"), QStringLiteral("GROUPADMIN")})
                r.set(col, q.value(col));
            const Layout::Line line = layout.compose(r);
            if (line.cleaned)
                out.cleaned << r.text(QStringLiteral("PAR_CODE"));
            text.addLine(line.text);
            exported << r.text(QStringLiteral("PAR_CODE"));
            // The conditional yields the counter itself, not a copy, so the increment reaches out.
            // The two counters add up to the number of lines.
            ++(exchange == QLatin1String("MCX") ? out.mcx : out.ncdex);
        }
    }
    // A client sent for both markets has two lines but is marked once and counted once in clients.
    exported.removeDuplicates();
    // The whole file is written first and the clients are then marked sent in
    // one transaction: a file that could not be written marks nobody, and a
    // marking that fails takes the file away again (its clients go next time).
    writeExportFile(target.filePath(), text.bytes());
    try {
        db::Transaction tx(db);
        for (const QString &code : exported)
            db.exec(QStringLiteral("UPDATE {CLIENT_LIST} SET ODIN_EXP = 'Y' WHERE CODE = ?"), {code});
        tx.commit();
    } catch (...) {
        QFile::remove(target.filePath());
        throw;
    }
    out.lines = text.lineCount();
    out.clients = int(exported.size());
    return out;
}

PositionUploadLayout positionUploadLayoutFor(const QString &exchange, bool dealer, bool zvq, bool muva, bool kodven,
                                             const QString &companyName, const QString &companyKey)
{
    // The order of the tests is the rule: the first that holds decides. A firm on the list gets
    // Brenmoor even with kodven or muva set, and kodven counts on BSE only: for another firm on
    // NSE, kodven and muva together give Muva, and kodven alone gives Standard.
    if (dealer)
        return PositionUploadLayout::Dealer;
    if (zvq)
        return PositionUploadLayout::Zvq;
    if (companyInList(QStringLiteral("PositionUploadBrenmoorFirms"), companyName, companyKey, QStringLiteral("BREN*")))
        return PositionUploadLayout::Brenmoor;
    if (exchange == QLatin1String("BSE") && kodven)
        return PositionUploadLayout::Kodven;
    return muva ? PositionUploadLayout::Muva : PositionUploadLayout::Standard;
}

namespace upload_detail {

// What a client's lines take from the master tables. admin has the branch and default values
// filled in; ownAdmin is the client's own GROUPADMIN, so that a client without one can still be
// told apart.
struct UploadClient {
    QString group, admin, dealer, shortCode, ownAdmin;
};

// Each client's terminal group and administrator, his own or his branch's.
QHash<QString, UploadClient> uploadClients(db::Database &db, const QString &exchange, const QString &defaultAdmin)
{
    QHash<QString, UploadClient> out;
    // The left joins keep clients without a branch or without a row for this exchange. NULLIF
    // turns an empty text into null, so that COALESCE moves on from the client's value to the
    // branch's and then to the default. The placeholders are bound in the order of the text: the
    // administrator first, then the exchange.
    auto q = db.query(QStringLiteral("SELECT P.PAR_CODE, COALESCE(NULLIF(P.GROUPCD, ''), NULLIF(B.BRGROUPCD, ''), 'HO'), "
                                     "COALESCE(NULLIF(P.GROUPADMIN, ''), NULLIF(B.BRGROUPADMIN, ''), ?), F.DEALER, F.SHORTCODE, P.GROUPADMIN "
                                     "FROM {CUPARTYMST} P LEFT JOIN {BRANCHMST} B ON B.CODE = P.BRANCHIND "
                                     "LEFT JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE AND F.EXCHANGE = ?"),
                      {defaultAdmin, exchange});
    // The braces fill UploadClient by position, so the order of the selected columns and of its
    // members must change together. A later row with the same code would replace the earlier one.
    while (q.next())
        out.insert(q.text(0), {q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)});
    return out;
}

QString twoPlaces(const Decimal &d) { return d.roundHalfAway(2).toFixed(2); }

} // namespace upload_detail

PositionUploadFile exportPositionUpload(db::Database &db, const PositionUploadChoice &c, const QString &path)
{
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text6"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text6"));
    // Without an exchange the dealer file had every exchange's positions under one segment.
    if (c.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the exchange of the position file."), QStringLiteral("Combo1"));
    if (!c.asOn.isValid() || !c.rateDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));

    using L = PositionUploadLayout;
    // Set for the two text layouts. It decides three things below: whether a leading zero is
    // dropped, whether the line ends in a blank, and how the refusal of an empty result is worded.
    const bool text = c.layout == L::Zvq || c.layout == L::Dealer;
    PositionSelection s;
    s.asOn = c.asOn;
    s.rateDate = c.rateDate;
    s.exchange = c.exchange;
    s.withValues = true;
    const QList<NetPosition> positions = netOpenPositions(db, s);
    const QHash<QString, UploadClient> clients =
        uploadClients(db, c.exchange, c.layout == L::Zvq ? QStringLiteral("ZVQ") : QStringLiteral("HO"));
    // These are compared with client codes in the loop, not with exchanges, and Dealer and
    // Brenmoor do not apply them.
    QStringList excluded{QStringLiteral("NCDEX"), QStringLiteral("MCOMM")};
    if (c.layout == L::Kodven)
        excluded << QStringLiteral("MBSE");
    if (c.layout == L::Zvq)
        excluded << QStringLiteral("NQUILD");
    const QString segment = c.exchange == QLatin1String("NSE")   ? QStringLiteral("2048")
                            : c.exchange == QLatin1String("MCX") ? QStringLiteral("1024")
                                                                 : QString();
    // Row-written numbers keep their leading zero, text layouts drop it.
    const auto num = [text](const Decimal &d) { return text ? numberText(d) : d.toString(); };

    PositionUploadFile out;
    // The key serves the sort of the Brenmoor layout; the other layouts keep the order
    // netOpenPositions gave.
    QList<std::pair<QString, QString>> lines; // key, line
    for (const NetPosition &p : positions) {
        if (c.layout != L::Dealer && c.layout != L::Brenmoor && excluded.contains(p.client))
            continue;
        const UploadClient client = clients.value(p.client);
        // Tests ownAdmin because admin already holds the branch's or the default value.
        if (c.layout == L::Kodven && client.ownAdmin.trimmed().isEmpty())
            continue;
        // Comes after the exclusions, so withoutLot names only positions that would otherwise have
        // been written.
        if (!p.hasLot) {
            out.withoutLot << p.client + QLatin1Char(' ') + p.securityName;
            continue;
        }
        const Decimal lots = p.lots();
        const bool isLong = p.quantity.sign() > 0;
        const QString zero = QStringLiteral("0");
        // An unknown closing price gives an empty value, while the side without a position gets 0.
        // A short position of 3 lots without a close is written as 0,0,3 and an empty field.
        const QString value = p.hasClose ? num((p.multipliedQuantity * p.closePrice).abs()) : QString();
        const QString longLots = lots.sign() > 0 ? num(lots) : zero, shortLots = lots.sign() < 0 ? num(lots.abs()) : zero;
        const QString longValue = isLong ? value : zero, shortValue = isLong ? zero : value;
        // An empty option type becomes FX; Brenmoor turns it back into an empty field and Dealer
        // into XX.
        const QString option = p.optionType.isEmpty() ? QStringLiteral("FX") : p.optionType;
        const bool future = p.instrumentType.startsWith(QLatin1String("FUT"));
        QStringList f;
        QString key = p.client;
        switch (c.layout) {
        case L::Standard:
        case L::Kodven:
        case L::Muva:
        case L::Brenmoor: {
            const bool muva = c.layout == L::Muva, bren = c.layout == L::Brenmoor;
            if (bren)
                key = c.shortCode ? client.shortCode : p.client;
            // Muva writes asterisks in the client's place and the client in the administrator's.
            // Removing two characters at position 7 cuts the century from the expiry: 05-APR-2011
            // becomes 05-APR-11 for Standard and Kodven, while Muva and Brenmoor keep four digits.
            f << QStringLiteral(" ") << segment << QStringLiteral("A")
              << (muva ? QStringLiteral("*****") : key)
              << (bren ? QStringLiteral("HO") : client.group)
              << (muva ? p.client : client.admin)
              << p.instrumentType << p.symbol << (bren ? QStringLiteral("XX") : QString())
              << (c.layout == L::Standard || c.layout == L::Kodven ? dateText(p.expiry, DateForm::DdMonYyyy).remove(7, 2)
                                                                    : dateText(p.expiry, DateForm::DdMonYyyy));
            // The strike in two places: 10000 and more came out as a row of "#" before.
            f << (muva ? twoPlaces(p.strike) : num(p.strike));
            f << (muva ? (future ? QString() : p.optionType) : bren ? (option == QLatin1String("FX") ? QString() : option) : option);
            f << longLots << longValue << shortLots << shortValue << QString();
            // Without the average the line has 18 fields, with it 19. The rate is the multiplied
            // value per unit, taken without sign: -5000 over -100 gives 50. The quantity must not
            // be zero here.
            if (c.averageRate)
                f << twoPlaces(p.multipliedValue.abs() / p.quantity.abs()) << QString();
            else
                f << QString();
            break;
        }
        case L::Zvq:
            f << QString() << segment << QStringLiteral("A") << p.client << client.group << client.admin << p.instrumentType
              << p.symbol << QString() << dateText(p.expiry, DateForm::DdMonYyyy).remove(7, 2) << num(p.strike) << option
              << longLots << longValue << shortLots << shortValue << QString() << QString();
            break;
        // 13 fields, with the dealer's code first and no client code in the line; a client without
        // a dealer goes under TEST. Futures take the fixed strike -0.01, and the expiry keeps its
        // four-digit year.
        case L::Dealer:
            f << (client.dealer.isEmpty() ? QStringLiteral("TEST") : client.dealer) << c.memberCode << QStringLiteral("cde_fo")
              << p.instrumentType << p.symbol << dateText(p.expiry, DateForm::DdMonYyyy)
              << (future ? QStringLiteral("-0.01") : num(p.strike))
              << (option == QLatin1String("FX") ? QStringLiteral("XX") : p.optionType)
              << longLots << longValue << shortLots << shortValue << QStringLiteral("NRML");
            break;
        }
        for (QString &v : f)
            v = cleanValue(v, QLatin1Char(','));
        QString line = f.join(QLatin1Char(','));
        // The last field is empty in these layouts, so the line ends in a comma and a blank.
        if (!text)
            line += QLatin1Char(' ');
        lines.append({key, line});
    }
    // Also reached when positions exist but each was left out above; no file is written then.
    if (lines.isEmpty())
        throw Refusal(text ? QStringLiteral("No Position to Export") : QStringLiteral("No Position Found"), QString(),
                      text ? QStringLiteral("Validate") : QStringLiteral("Message"));
    // Stable, so that the positions of one client keep the order they came in.
    if (c.layout == L::Brenmoor)
        std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    ExportText file;
    if (c.layout == L::Dealer)
        file.addLine(QStringLiteral("Dealer-Client Position Information - CDS"));
    for (const auto &l : lines)
        file.addLine(l.second);
    writeExportFile(target.filePath(), file.bytes());
    out.lines = int(lines.size());
    return out;
}

DepositLayout depositLayoutFor(const QString &companyName, const QString &companyKey, bool mcxCollateral)
{
    // The collateral choice goes before the company lists, and the list for 129 before that for
    // 16, so a firm in both gets Branch129.
    if (mcxCollateral)
        return DepositLayout::McxCollateral;
    const QString name = companyName.toUpper();
    if (companyInList(QStringLiteral("DepositBranch129Firms"), name, companyKey, QStringLiteral("BRASKELT*")))
        return DepositLayout::Branch129;
    if (companyInList(QStringLiteral("DepositBranch16Firms"), name, companyKey, QStringLiteral("VEDU*")))
        return DepositLayout::Branch16;
    return DepositLayout::Plain;
}

DepositFile exportDepositUpload(db::Database &db, const QDate &asOn, DepositLayout layout, const QString &path)
{
    if (!asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text7"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text7"));

    // The balance is credits less debits up to and including the day, with nulls read as 0:
    // credits of 500 and 200 and a debit of 150 give 550. HAVING drops a client whose entries
    // cancel out. EXISTS tests for the client without joining, so a code with several master rows
    // would not multiply the sum.
    auto q = db.query(QStringLiteral("SELECT T.PARTY_CD, SUM(COALESCE(T.CREDIT, 0) - COALESCE(T.DEBIT, 0)) FROM {PARTYTRN} T "
                                     "WHERE T.WDATE <= ? AND EXISTS (SELECT 1 FROM {CUPARTYMST} P WHERE P.PAR_CODE = T.PARTY_CD "
                                     "AND P.CATG = 'CLIENT') "
                                     "GROUP BY T.PARTY_CD HAVING SUM(COALESCE(T.CREDIT, 0) - COALESCE(T.DEBIT, 0)) <> 0"),
                      {asOn});
    QList<std::pair<QString, Decimal>> balances;
    while (q.next())
        balances.append({q.text(0), q.decimal(1)});
    if (balances.isEmpty())
        throw Refusal(QStringLiteral("No Deposit to Export"), QString(), QStringLiteral("Validate"));
    // Sorted here because the query asks for no order. GROUP BY gives each code once, so there are
    // no equal keys to keep in order.
    std::sort(balances.begin(), balances.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    ExportText text;
    if (layout == DepositLayout::McxCollateral)
        text.addLine(QStringLiteral("Exchange Name,Entity Type,Entity Code,Collateral IO Type,Transaction Date,Collateral Type,"
                                    "Security Exchange Name,Collateral Code,Quantity Units,Price,Hair Cut,Expiry Date,Remarks,,,,"
                                    "Security Exchange Name,Collateral Code,Quantity Units,Price,Hair Cut,Expiry Date,Remarks "));
    for (const auto &[code, balance] : balances) {
        // The code is the only text in the line: a separator in it is blanked.
        const QString b = balance.toString();
        switch (layout) {
        case DepositLayout::McxCollateral:
            // A quantity of 1 with the balance as its price; %3 puts the balance in a second time
            // further along. One call of arg with three texts replaces them in a single pass, so a
            // % sign in the code is not read as a placeholder.
            text.addLine(QStringLiteral("MCX Derivatives,Client,%1,Inword,%2,4,,,1,%3,,,,,,,,,,%3,,,,")
                             .arg(cleanValue(code, QLatin1Char(',')), asOn.toString(QStringLiteral("dd-MM-yyyy")), b));
            break;
        case DepositLayout::Branch129:
            // This terminal takes no debit balance: every one is written as 10.
            text.addLine(cleanValue(code, QLatin1Char('|')) + QStringLiteral("|HO|129|")
                         + (balance.sign() < 0 ? QStringLiteral("10") : b));
            break;
        case DepositLayout::Branch16:
            text.addLine(cleanValue(code, QLatin1Char('|')) + QStringLiteral("|HO|16|") + b);
            break;
        case DepositLayout::Plain:
            text.addLine(cleanValue(code, QLatin1Char(',')) + QStringLiteral(",,,,") + b + QStringLiteral(",0,0,0"));
            break;
        }
    }
    writeExportFile(target.filePath(), text.bytes());
    DepositFile out;
    out.lines = int(balances.size());
    return out;
}

namespace upload_detail {

// Checks a path typed without its extension and returns it still without: the caller adds .txt.
// The bare name is tested for empty first, since a path ending in a slash would otherwise be
// judged by the name .txt alone.
QFileInfo checkedTarget(const QString &pathWithoutExtension, const QString &box)
{
    const QFileInfo target(pathWithoutExtension.trimmed());
    if (pathWithoutExtension.trimmed().isEmpty() || target.fileName().isEmpty()
        || !pathPartProblem(target.fileName() + QStringLiteral(".txt")).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), box, QStringLiteral("Validate"), Messages::Icon::Warning);
    // Has to run before the test for the folder, which would refuse a documents folder not yet
    // made.
    makeDocumentsFolderIfMissing(target.absolutePath());
    if (!target.absoluteDir().exists())
        throw Refusal(QStringLiteral("Not A Valid File Path"), box, QStringLiteral("Validate"), Messages::Icon::Warning);
    return target;
}

} // namespace upload_detail

int exportClientEnableList(db::Database &db, const QString &path)
{
    const QFileInfo target(path.trimmed());
    if (!path.trimmed().isEmpty())
        makeDocumentsFolderIfMissing(target.absolutePath());
    if (path.trimmed().isEmpty() || !target.absoluteDir().exists())
        throw Refusal(QStringLiteral("Not A Valid File Path"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // MAX over the CASE folds a client's exchange rows into one row with two flags. A client with
    // rows but none enabled still comes out, with both at 0.
    auto q = db.query(QStringLiteral(
        "SELECT F.PARTY_CD, MAX(CASE WHEN F.EXCHANGE = 'MCX' AND F.CL_ENABLED = 'Y' THEN 1 ELSE 0 END), "
        "MAX(CASE WHEN F.EXCHANGE = 'NCDEX' AND F.CL_ENABLED = 'Y' THEN 1 ELSE 0 END) "
        "FROM {CUPARTYMST_FIXES} F JOIN {CUPARTYMST} P ON P.PAR_CODE = F.PARTY_CD "
        "WHERE F.EXCHANGE IN ('MCX', 'NCDEX') AND P.GROUPCODE = 'Sundry Debtors/Creditors' "
        "AND P.PAR_NAME NOT LIKE 'DM-%' AND P.PAR_NAME NOT LIKE 'SM-%' AND P.PAR_NAME NOT LIKE 'MTM-%' "
        "GROUP BY F.PARTY_CD ORDER BY F.PARTY_CD"));
    ExportText text(Encoding::Utf16LeBom);
    text.addLine(QStringLiteral("Client Segment Enabled"));
    int clients = 0;
    while (q.next()) {
        // Enabled on MCX alone, client C01 gives C01|MCX| and with neither C01||, so each line has
        // three fields.
        text.addLine(cleanValue(q.text(0), QLatin1Char('|')) + QLatin1Char('|')
                     + (q.value(1).toInt() == 1 ? QStringLiteral("MCX") : QString()) + QLatin1Char('|')
                     + (q.value(2).toInt() == 1 ? QStringLiteral("NCDEX") : QString()));
        ++clients;
    }
    writeExportFile(target.filePath(), text.bytes());
    return clients;
}

QStringList odinSegmentCodes(const QString &companyKey)
{
    // Only the default depends on this test; a value set for DepositOdinSegments goes before it.
    const bool own = matchesAnyPattern(companyKey, {QStringLiteral("VAN*"), QStringLiteral("WOF*")});
    QStringList codes = Settings::value(QStringLiteral("DepositOdinSegments"), companyKey,
                                        own ? QStringLiteral("38,380") : QStringLiteral("1024,1025"))
                            .split(QLatin1Char(','));
    // Exactly two codes are returned: a setting of 38 alone gives 38 and an empty text, and codes
    // after the second are cut off.
    while (codes.size() < 2)
        codes << QString();
    return codes.mid(0, 2);
}

DepositExportFile exportDepositFile(db::Database &db, const DepositExportChoice &c, const QString &pathWithoutExtension)
{
    const QFileInfo target = checkedTarget(pathWithoutExtension, QStringLiteral("Text3"));
    if (!c.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    // Shared by both queries, with the day as its one placeholder; a condition added with another
    // placeholder would need its value bound in both. The joins keep entries whose client also has
    // a CUPARTYMST_FIXES row for the entry's exchange.
    QString rows = QStringLiteral("FROM {PARTYTRN} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.PARTY_CD "
                                  "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = T.PARTY_CD AND F.EXCHANGE = T.EXCHANGE "
                                  "WHERE T.WDATE <= ? AND P.GROUPCODE LIKE 'Sundry%'");
    // The null test is needed because a comparison of null with <> is not true in SQL, which would
    // drop entries without a bill number.
    if (c.excludeMargin)
        rows += QStringLiteral(" AND (T.BILLNO IS NULL OR T.BILLNO <> 'CDSMarg')");
    if (c.odin)
        rows += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} A WHERE A.COMCMID = T.PARTY_CD AND A.COMCMID <> '')");
    const QString key = c.shortCode ? QStringLiteral("F.SHORTCODE") : QStringLiteral("T.PARTY_CD");
    const QString balance = QStringLiteral("SUM(COALESCE(T.CREDIT, 0) - COALESCE(T.DEBIT, 0))");

    DepositExportFile out;
    out.path = target.filePath() + QStringLiteral(".txt");
    // Uses the same rows but no sum, so a client whose balance is zero is named as well.
    if (c.shortCode) {
        // Their rows had been dropped without a word.
        auto q = db.query(QStringLiteral("SELECT DISTINCT T.PARTY_CD, T.EXCHANGE ") + rows
                              + QStringLiteral(" AND COALESCE(F.SHORTCODE, '') = '' ORDER BY T.PARTY_CD, T.EXCHANGE"),
                          {c.asOn});
        while (q.next())
            out.withoutShortCode << q.text(0) + QLatin1Char(' ') + q.text(1);
    }
    // Decides what is summed together: with 300 on MCX and -100 on NCDEX, odin gives one balance
    // of 200 across the exchanges, the other form two lines.
    const QString group = c.odin ? QStringLiteral("COALESCE(NULLIF(P.GROUPCD, ''), 'HO')") : QStringLiteral("T.EXCHANGE");
    // Group and key go in as the same text in the select list and in GROUP BY. With short codes,
    // clients who share a code within a group are summed as one.
    auto q = db.query(QStringLiteral("SELECT ") + group + QStringLiteral(", ") + key + QStringLiteral(", ") + balance + QLatin1Char(' ')
                          + rows + QStringLiteral(" AND COALESCE(") + key + QStringLiteral(", '') <> '' GROUP BY ") + group
                          + QStringLiteral(", ") + key + QStringLiteral(" HAVING ") + balance + QStringLiteral(" <> 0"),
                      {c.asOn});
    QList<QStringList> groups;
    while (q.next())
        groups.append({q.text(0), q.text(1), q.decimal(2).toString()});
    // By key and then by group, since the query asks for no order.
    std::sort(groups.begin(), groups.end(), [](const QStringList &a, const QStringList &b) {
        return std::tie(a.at(1), a.at(0)) < std::tie(b.at(1), b.at(0));
    });
    ExportText text(Encoding::Utf16LeBom);
    for (const QStringList &g : groups) {
        if (c.odin) {
            const QString head = cleanValue(g.at(1), QLatin1Char('|')) + QLatin1Char('|') + cleanValue(g.at(0), QLatin1Char('|'));
            text.addLine(head + QLatin1Char('|') + c.segment1 + QLatin1Char('|') + g.at(2));
            text.addLine(head + QLatin1Char('|') + c.segment2 + QLatin1Char('|') + g.at(2));
        } else {
            text.addLine(g.at(0) + QLatin1Char(',') + cleanValue(g.at(1), QLatin1Char(',')) + QLatin1Char(',') + g.at(2));
        }
    }
    // With no balance the file is still written and holds just the two bytes of the byte-order
    // mark.
    writeExportFile(out.path, text.bytes());
    // Counts balances, not lines: the odin file has twice as many lines.
    out.balances = int(groups.size());
    return out;
}

} // namespace kovra::exports
