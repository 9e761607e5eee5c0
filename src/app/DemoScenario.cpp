/*
 * Builds one trading day from a seed and gives it out in two forms: master rows in the database
 * and the exchange files to import. The constructor draws clients, trades, closing prices and
 * margins into the members; the writers are const and only read them, so writeMasters and
 * writeDayFiles may run in either order. One contract table feeds trades, prices and contract
 * rows, which keeps files and database in agreement. The penalty lines and the risk file's
 * expiries and strikes are fixed texts, to be kept in step with that table and the client list by
 * hand.
 */
#include "app/DemoScenario.h"

#include "core/PlainFile.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

#include <array>
#include <tuple>
#include <QMap>
#include <QRandomGenerator>
#include <QTextStream>

#include <stdexcept>

namespace kovra::demo {

namespace {

// Prices and rates start as text, so no binary floating-point value comes between the literal and
// the decimal.
Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
QString l1(const char *text) { return QString::fromLatin1(text); }

// One row of the contract table. Strike and base stay text until dec() reads them; the pointers
// are to string literals, which live as long as the program.
struct ContractDef {
    const char *exchange;
    const char *instrument;
    const char *symbol;
    QDate expiry;
    const char *optionType; // FX for futures
    const char *strike;
    const char *base;       // the price the day moves around
};

// The contracts of the day: futures of three currencies on NSE, options on
// USDINR, and MCX's futures, of which EURINR expires on the trade date.
const QList<ContractDef> &contracts()
{
    // Built on the first call and shared from then on. The constructor keeps pointers to its
    // elements while it draws trades, so the list has to stay one unchanging object handed out by
    // reference.
    static const QList<ContractDef> list = {
        {"NSE", "FUTCUR", "USDINR", {2025, 6, 26}, "FX", "0", "83.4500"},
        {"NSE", "FUTCUR", "USDINR", {2025, 7, 29}, "FX", "0", "83.7200"},
        {"NSE", "FUTCUR", "EURINR", {2025, 6, 26}, "FX", "0", "90.1200"},
        {"NSE", "OPTCUR", "USDINR", {2025, 6, 26}, "CE", "83.5", "0.3100"},
        {"NSE", "OPTCUR", "USDINR", {2025, 6, 26}, "PE", "83", "0.1800"},
        {"MCX", "FUTCUR", "USDINR", {2025, 6, 27}, "FX", "0", "83.4700"},
        {"MCX", "FUTCUR", "EURINR", {2025, 6, 16}, "FX", "0", "90.0800"},
        {"MCX", "FUTCUR", "GBPINR", {2025, 6, 27}, "FX", "0", "106.3000"},
    };
    return list;
}

QString contractName(const ContractDef &c)
{
    // FUTCUR, USDINR and 26-06-2025 give "FUTCURUSDINR26JUN2025". Strike and option type are not
    // part of it, so the call and the put of June share the name "OPTCURUSDINR26JUN2025".
    return QString::fromLatin1(c.instrument) + QString::fromLatin1(c.symbol) +
           c.expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper();
}

// A price of the 0.0025 tick near `base`, `ticks` ticks away.
Decimal nearPrice(const Decimal &base, int ticks)
{
    // The bases in the table are multiples of 0.0025, so every result stays on the tick: 83.4500
    // and -80 ticks give 83.2500.
    const Decimal p = base + Decimal(ticks) * dec("0.0025");
    // One tick is the floor, so a price can't reach zero or go below it. The cheapest option,
    // 0.1800 at 30 ticks down, still gives 0.1050; the floor begins to count for an option base
    // under 0.0775.
    return p < dec("0.0025") ? dec("0.0025") : p;
}

struct Branch {
    const char *code, *name, *state;
};
// writeParties picks from these by client index modulo 3, so a fourth branch would get no clients
// until that number changes too. The state codes must also be among those writeBranches puts into
// STATEMST.
const Branch kBranches[] = {{"B01", "Mumbai Fort", "27"}, {"B02", "Pune Camp", "27"}, {"B03", "Bengaluru MG Road", "29"}};

// The firm's own accounts, each with its name and its group and top group.
struct Account {
    const char *code, *name, *group, *top;
};
// Each of these becomes a row of CUPARTYMST beside the clients. writeFirmParameters names many of
// them by code, and writeParties names CLG01 once more, so a code renamed here has to be renamed
// there.
const Account kAccounts[] = {
    {"EMARG", "Exchange Margin", "Margin Deposits", "Current Liabilities"},
    {"STAX", "Service Tax", "Duties & Taxes", "Current Liabilities"},
    {"TRXN", "Transaction Charges", "Duties & Taxes", "Current Liabilities"},
    {"STAMPDT", "Stamp Duty", "Duties & Taxes", "Current Liabilities"},
    {"SHORTPNL", "Short Margin Penalty", "Margin Deposits", "Current Liabilities"},
    {"SEBIFEE", "SEBI Fee", "Duties & Taxes", "Current Liabilities"},
    // the tax accounts of the stamp duty and of the SEBI fee the parameters name
    {"STXSTAMP", "Service Tax on Stamp Duty", "Duties & Taxes", "Current Liabilities"},
    {"STXSEBI", "Service Tax on SEBI Fee", "Duties & Taxes", "Current Liabilities"},
    {"BROK", "Brokerage", "Brokerage Income", "Income"},
    {"BROK2", "Brokerage (Company)", "Brokerage Income", "Income"},
    {"INTINC", "Interest on Debit Balances", "Interest Income", "Income"},
    {"CLGBANK", "Clearing Bank", "Bank Accounts", "Bank Accounts"},
    {"CLG01", "Clearing Member", "Clearing Member", "Current Liabilities"},
    {"DIFF01", "Bill Differences", "Bill Differences", "Current Liabilities"},
    {"HDFC01", "Scenario Bank", "Bank Accounts", "Bank Accounts"},
    {"CGST-27", "CGST Maharashtra", "Duties & Taxes", "Current Liabilities"},
    {"SGST-27", "SGST Maharashtra", "Duties & Taxes", "Current Liabilities"},
    {"IGST-27", "IGST Maharashtra", "Duties & Taxes", "Current Liabilities"},
    {"CGST-29", "CGST Karnataka", "Duties & Taxes", "Current Liabilities"},
    {"SGST-29", "SGST Karnataka", "Duties & Taxes", "Current Liabilities"},
    {"IGST-29", "IGST Karnataka", "Duties & Taxes", "Current Liabilities"},
    // The GST heads the option bills check for before a day is billed.
    {"CGST", "CGST", "Duties & Taxes", "Current Liabilities"},
    {"SGST", "SGST", "Duties & Taxes", "Current Liabilities"},
    {"IGST", "IGST", "Duties & Taxes", "Current Liabilities"},
    {"UTT", "UTT", "Duties & Taxes", "Current Liabilities"},
};

// Serves as both the group and the top group of a client, unlike the firm's accounts, which name
// the two separately.
const char *const kClientGroup = "Sundry Debtors/Creditors";

} // namespace

// All draws come from one generator in a fixed sequence: trades and then closing prices for each
// exchange, and the margins last. A draw added, dropped or moved changes everything after it for
// the same seed, and with it any result that was recorded from that seed.
Scenario::Scenario(const ScenarioSize &size) : m_size(size)
{
    QRandomGenerator rnd(size.seed);
    // Numbering starts at 1, so the client at index i is C followed by i + 1: index 0 is C0001 and
    // index 7 is C0008. writeParties relies on this when it picks clients by index.
    for (int i = 1; i <= size.clients; ++i)
        m_clients.append(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
    // Appended last, and even when no clients are asked for, so the list is never empty when a
    // trade draws its client. The own account trades with the same chance as any one client.
    m_clients.append(QStringLiteral("PRO01")); // the broker's own account

    // Both counters run on across the exchanges, so a trade number is not used twice in the day.
    // The first trade gets tradeNumbersAfter + 1 and the first order 5000001.
    qint64 tradeNo = size.tradeNumbersAfter, orderNo = 5000000;
    for (const QString &exchange : exchanges()) {
        // Pointers into the static contract list, not copies. An exchange needs at least one
        // contract here as soon as trades are asked for, since the draw below indexes this list.
        QList<const ContractDef *> ofExchange;
        for (const ContractDef &c : contracts())
            if (exchange == QLatin1String(c.exchange))
                ofExchange.append(&c);
        for (int n = 0; n < size.tradesPerExchange; ++n) {
            const ContractDef &c = *ofExchange.at(int(rnd.bounded(quint32(ofExchange.size()))));
            ScenarioTrade t;
            t.exchange = exchange;
            t.client = m_clients.at(int(rnd.bounded(quint32(m_clients.size()))));
            t.instrument = l1(c.instrument);
            t.symbol = l1(c.symbol);
            t.expiry = c.expiry;
            t.optionType = l1(c.optionType);
            t.strike = dec(c.strike);
            t.contract = contractName(c);
            // The sign carries the side: one to ten lots, then bought (positive) or sold
            // (negative) at even odds. Zero can't come up, so each trade has a side and a quantity
            // when the trade files split the two again.
            t.lots = int(rnd.bounded(1u, 11u)) * (rnd.bounded(2u) ? 1 : -1);
            const bool option = t.instrument == QLatin1String("OPTCUR");
            // Options move -30 to +29 ticks around their base and futures -80 to +79, because an
            // option's whole price is small. A future based at 83.4500 trades from 83.2500 to
            // 83.6475, an option based at 0.3100 from 0.2350 to 0.3825.
            t.price = nearPrice(dec(c.base), int(rnd.bounded(option ? 60u : 160u)) - (option ? 30 : 80));
            t.tradeNo = ++tradeNo;
            // a few orders fill in two trades
            if (n == 0 || rnd.bounded(4u) != 0)
                ++orderNo;
            // A trade that draws no new number repeats the one before it. The first trade of an
            // exchange always takes a new number, so no order spans two exchanges.
            t.orderNo = orderNo;
            m_trades.append(t);
        }
        // Each contract gets a closing price whether or not it traded, so the price files are
        // complete for any number of trades.
        for (const ContractDef *c : ofExchange) {
            ScenarioPrice p;
            p.exchange = exchange;
            p.instrument = l1(c->instrument);
            p.symbol = l1(c->symbol);
            p.expiry = c->expiry;
            p.optionType = l1(c->optionType);
            p.strike = dec(c->strike);
            // The close lies within ten ticks of the base, 0.0250 either way, and is drawn
            // independently of the trades.
            p.close = nearPrice(dec(c->base), int(rnd.bounded(21u)) - 10);
            m_prices.append(p);
        }
    }
    // NSE's margins: of every client that holds futures at the close, by its open lots
    QMap<QString, int> openLots;
    // Signed lots are added up over the client's NSE futures of both currencies and expiries. Long
    // 3 USDINR and short 3 EURINR come to 0, and such a client gets no margin row.
    for (const ScenarioTrade &t : m_trades)
        if (t.exchange == QLatin1String("NSE") && t.instrument == QLatin1String("FUTCUR"))
            openLots[t.client] += t.lots;
    // QMap runs through the clients in the order of their codes. That order decides which draws
    // each client gets, so a hash with its varying order would give different margins from the
    // same seed.
    for (auto it = openLots.cbegin(); it != openLots.cend(); ++it) {
        if (it.value() == 0)
            continue;
        // The size of the net position counts, not its side: 4 lots long or short need an initial
        // margin of 4 x 1650.25 = 6601.00. The special margin is 0, 25 or 50 and, like the loss,
        // stays out of the total. The peak adds 0 to 499 to the total, so it is never below it.
        ScenarioMargin m;
        m.client = it.key();
        const Decimal lots(qAbs(it.value()));
        m.initial = lots * dec("1650.25");
        m.special = Decimal(int(rnd.bounded(3u)) * 25);
        m.mtm = lots * Decimal(int(rnd.bounded(120u)));
        m.mtmLoss = Decimal(int(rnd.bounded(2u)) * int(rnd.bounded(400u)));
        m.total = m.initial + m.mtm;
        m.peak = m.total + Decimal(int(rnd.bounded(500u)));
        m_margins.append(m);
    }
}

namespace {

// The rates and slabs that hold for the whole scenario run from kFrom to kTo; the GST rows start
// at kGstFrom. The trade date has to lie inside both ranges.
const QDate kFrom(2000, 1, 1), kTo(2050, 12, 31), kGstFrom(2017, 7, 1);

// The firm's parameters on each exchange: its accounts, tax codes, address
// and registrations as its bills and contract notes use them.
void writeFirmParameters(db::Database &db)
{
    // Values go in by position: each row must supply one value for each column named here, in this
    // order. A column added in the middle needs its value at the same place below.
    db::BulkLoad para(db, QStringLiteral("CUPARA"),
                      {"EXCHANGE", "COMPANY", "FINYRFROM", "FINYRTO", "MTMDAYS", "STAXPER", "STAXPER_OLD", "NEWSTAXDATE", "STAXCD",
                       "NSETAXCD", "STAMPDUTYCONTROL", "TAX1CONTROL", "STAXSTAMP_CONTROL", "STAX_TAX1", "BROKACCOUNT", "COMBROKCODE",
                       "DEF_STCODE", "COMCMID", "COMCLGBANK", "STAMPDUTYNARR", "TAX1NARR", "NOT_CR_CONTRA", "TRFMAIN", "PROCODE", "NSETRDID",
                       "SHDIFFACCOUNT", "VOUCHERFLAG", "CONTADD1", "CONTADD2", "CONTADD3", "PHNOS", "EMAIL", "PANNO", "COSEBIREGNNO",
                       "AUTHSIGN1", "PLACE", "SHORTCONTROLCD"});
    int line = 0;
    for (const QString &x : Scenario::exchanges()) {
        para.beginRow(++line);
        para.text(x);
        para.text(u"Kovra Scenario Broking");
        // The financial year that holds the trade date of June 2025. A demo day moved past March
        // 2026 needs these two dates moved too.
        para.date({2025, 4, 1});
        para.date({2026, 3, 31});
        para.number(Decimal(1));
        para.number(Decimal());
        para.number(Decimal());
        para.date(kGstFrom);
        // Fills the columns from STAXCD to SHORTCONTROLCD in their order: STAX goes to STAXCD,
        // DIFF01 to SHDIFFACCOUNT and SHORTPNL to SHORTCONTROLCD. One text too many or too few
        // shifts all that follow. 41207 also stands in the name of the NSE trade file and in the
        // rows of both trade files, so it changes in all these places together.
        for (const char *v : {"STAX", "TRXN", "STAMPDT", "SEBIFEE", "STXSTAMP", "STXSEBI", "BROK", "BROK2", "27", "CLG01",
                              "CLGBANK", "Stamp Duty", "SEBI Fee", "N", "Y", "PRO01", "41207",
                              // the difference account of the bills' detail lines; vouchers wait for release
                              "DIFF01", "Y",
                              // the firm as its contract notes print it
                              "2nd Floor, Apollo Street", "Fort", "Mumbai 400001", "022-2266 0000", "notes@scenario.example",
                              "AAACS1234K", "INZ000999999", "A. Kulkarni", "Mumbai",
                              // where the short-margin penalties charged to clients are collected
                              "SHORTPNL"})
            para.text(QByteArrayView(v));
    }
    para.finish();
}

// GST from July 2017 and the transaction tax, stamp duty and SEBI fee of
// each exchange, the same for every client.
void writeTaxRates(db::Database &db)
{
    // Three loads are open at once and filled side by side for each exchange; the line counter
    // runs through all three.
    db::BulkLoad gst(db, QStringLiteral("STAXMST"), {"EXCHANGE", "TAXTYPE", "DATEFROM", "DATETO", "TAXPER"});
    db::BulkLoad detail(db, QStringLiteral("TAX_DETAIL"), {"EXCHANGE", "TAXTYPE", "GST"});
    db::BulkLoad rate(db, QStringLiteral("TAXMASTER"),
                      {"EXCHANGE", "TAXTYPE", "CLIENTCD", "CODETYPE", "DATEFROM", "DATETO", "FUTPER", "OPTPER"});
    int line = 0;
    for (const QString &x : Scenario::exchanges()) {
        for (const char *type : {"CGST", "SGST", "UTT", "IGST"}) {
            gst.beginRow(++line);
            gst.text(x);
            gst.text(QByteArrayView(type));
            gst.date(kGstFrom);
            gst.date(kTo);
            // A supply within a state bears CGST plus SGST (or UTT), 9 + 9 = 18, the same as IGST
            // alone on a supply between states. Changing one rate without the others breaks that
            // balance.
            gst.number(QByteArrayView(type) == "IGST" ? Decimal(18) : Decimal(9));
        }
        for (const auto &d : {std::pair{"TRXNTAX", "Y"}, std::pair{"STAMP", "N"}, std::pair{"TAX1", "Y"}}) {
            detail.beginRow(++line);
            detail.text(x);
            detail.text(QByteArrayView(d.first));
            detail.text(QByteArrayView(d.second));
        }
        // NSE and MCX charge different transaction fees
        const bool nse = x == QLatin1String("NSE");
        // Each entry is the tax type, its rate for futures and its rate for options, so NSE's
        // TRXNTAX row gets 0.0035 in FUTPER and 0.05 in OPTPER. The types are the same three that
        // TAX_DETAIL receives above.
        for (const auto &r : {std::tuple{"TRXNTAX", nse ? "0.0035" : "0.0026", nse ? "0.05" : "0.04"},
                              std::tuple{"STAMP", "0.0002", "0.003"}, std::tuple{"TAX1", "0.0001", "0.0001"}}) {
            rate.beginRow(++line);
            rate.text(x);
            rate.text(QByteArrayView(std::get<0>(r)));
            // One row under this code serves all clients, so a new client needs no rate row of its
            // own.
            rate.text(u"ZZZZZZ");
            rate.text(u"CLIENT");
            rate.date(kFrom);
            rate.date(kTo);
            rate.number(dec(std::get<1>(r)));
            rate.number(dec(std::get<2>(r)));
        }
    }
    gst.finish();
    detail.finish();
    rate.finish();
}

// Three branches in two states.
void writeBranches(db::Database &db)
{
    db::BulkLoad branch(db, QStringLiteral("BRANCHMST"), {"CODE", "NAME", "STCODE"});
    int line = 0;
    for (const Branch &b : kBranches) {
        branch.beginRow(++line);
        branch.text(QByteArrayView(b.code));
        branch.text(QByteArrayView(b.name));
        branch.text(QByteArrayView(b.state));
    }
    branch.finish();
    // MH and KA are the state codes the client rows carry, and 27 and 29 their GST codes. A branch
    // in a third state needs its row here.
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), "
                           "('KA', 'Karnataka', '29', 'N')"));
}

// Clients: every third pays its brokerage and charges, the branches of two
// states, a custodial client and the pro account; then the ledger accounts,
// the clearing account and the common slab.
void writeParties(db::Database &db, const QStringList &clients)
{
    // Client rows and account rows share this table, so an account fills the columns it has no use
    // for with nulls to keep the positions right.
    db::BulkLoad party(db, QStringLiteral("CUPARTYMST"),
                       {"PAR_CODE", "PAR_NAME", "BRANCHIND", "GSTSTATECODE", "STATECODE", "GROUPCODE", "GROUPLEVEL1", "EMAILNO",
                        "FOCONTGEN", "PAR_ADD1", "PAR_ADD2", "CITY", "PINCODE", "ITAXNO"});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                       {"PARTY_CD", "EXCHANGE", "BROKERAGEMETHOD", "BROKUPTODECIMAL", "STAXMETHOD", "STAXSTAMPFLAG", "CUSTODIAN",
                        "CPCODE", "CONTRACTGENERATE"});
    db::BulkLoad slab(db, QStringLiteral("CUBROKSLAB"),
                      {"SLB_CLIENTCD", "EXCHANGE", "SLBFROM", "SLBTO", "SLB_BROKTYPE", "SLB_INSTRUMENT", "FIXEDBROK", "FIXMIN",
                       "BROKTYPE", "SHARERATE", "FIXBROK_NEW", "FIXMIN_NEW"});
    // The basis comes before the two amounts in the call but after them in the row. Clients paying
    // per lot pass "Unit", 0 and 20; the common slab passes "Value", 0.01 and 0.0025. The last
    // three columns are zero for both kinds.
    auto slabRow = [&](int line, const QString &owner, const QString &x, const char *basis, const char *fixed, const char *min) {
        slab.beginRow(line);
        slab.text(owner);
        slab.text(x);
        slab.date(kFrom);
        slab.date(kTo);
        slab.text(u"NN");
        slab.text(u"AllTyp");
        slab.number(dec(fixed));
        slab.number(dec(min));
        slab.text(QByteArrayView(basis));
        slab.number(Decimal());
        slab.number(Decimal());
        slab.number(Decimal());
    };
    int line = 0;
    for (int i = 0; i < clients.size(); ++i) {
        const QString &code = clients.at(i);
        // The 3 is the number of entries in kBranches; the own account takes its branch by the
        // same rule.
        const Branch &b = kBranches[i % 3];
        const bool pro = code == QLatin1String("PRO01");
        party.beginRow(++line);
        party.text(code);
        party.text(pro ? QStringLiteral("Own Account") : QStringLiteral("Client %1").arg(i + 1));
        party.text(QByteArrayView(b.code));
        // every sixth client is registered in the other state than its branch
        const bool home = QByteArrayView(b.state) == "27";
        // Index 5 modulo 6 is always index 2 modulo 3, so the clients moved to the other state all
        // belong to B03: C0006 sits in the Bengaluru branch and is registered in Maharashtra. The
        // comparison home != away then means "registered in 27" and drives the state, address,
        // city and pin code alike, so these stay consistent.
        const bool away = i % 6 == 5;
        party.text(QByteArrayView(home != away ? "27" : "29"));
        party.text(QByteArrayView(home != away ? "MH" : "KA"));
        party.text(QByteArrayView(kClientGroup));
        party.text(QByteArrayView(kClientGroup));
        // every tenth client has no mail address: its contract notes are not mailed
        if (i % 10 == 9)
            party.null();
        else
            party.text(QString(code.toLower() + QStringLiteral("@clients.example")));
        party.text(QByteArrayView(pro ? "N" : "Y"));
        party.text(QStringLiteral("%1 Station Road").arg(i + 1));
        // the second address line a client registration (UCC) file requires
        party.text(QByteArrayView(home != away ? "Fort" : "Indiranagar"));
        party.text(QByteArrayView(home != away ? "Mumbai" : "Bengaluru"));
        party.text(QByteArrayView(home != away ? "400001" : "560001"));
        // Ten characters as the column holds them, for any number of clients.
        party.text(QStringLiteral("ABCP%1%2F").arg(QChar(u'K' + i / 9000)).arg(1000 + i % 9000));
        // Index 7 is C0008 when at least eight clients are asked for, which is why the participant
        // code below ends in 0008.
        const bool custodial = i == 7;
        for (const QString &x : Scenario::exchanges()) {
            // One row for each exchange under the client's own line number, which is therefore not
            // advanced here.
            fixes.beginRow(line);
            fixes.text(code);
            fixes.text(x);
            // The branch goes by the same modulo, so the paying clients are exactly those of B03.
            // Changing either rule alone separates the two.
            fixes.text(QByteArrayView(i % 3 == 2 ? "Pay" : "Charge"));
            // Brokerage is kept to 2 decimals for odd indexes and 4 for even ones, so both
            // settings occur: C0001 has 4, C0002 has 2.
            fixes.text(QByteArrayView(i % 2 ? "2" : "4"));
            fixes.text(u"Charge");
            fixes.text(u"C");
            fixes.text(QByteArrayView(custodial ? "Y" : "N"));
            if (custodial)
                fixes.text(QString(x + QStringLiteral("CP0008")));
            else
                fixes.null();
            fixes.text(QByteArrayView(pro ? "N" : "Y"));
            // every fifth client pays per lot, the others the common slab
            if (i % 5 == 4)
                slabRow(line, code, x, "Unit", "0", "20");
        }
    }
    for (const Account &a : kAccounts) {
        party.beginRow(++line);
        party.text(QByteArrayView(a.code));
        party.text(QByteArrayView(a.name));
        // An account belongs to no branch and no state: these are BRANCHIND, GSTSTATECODE and
        // STATECODE.
        party.null();
        party.null();
        party.null();
        party.text(QByteArrayView(a.group));
        party.text(QByteArrayView(a.top));
        // The seven columns from EMAILNO to ITAXNO. The count has to follow the column list when
        // that grows.
        for (int n = 0; n < 7; ++n)
            party.null();
    }
    // the clearing account takes the contra legs of the custodial trades
    for (const QString &x : Scenario::exchanges()) {
        // CLG01 already has its party row from kAccounts; this adds its settings on each exchange,
        // with no participant code and no contract notes.
        fixes.beginRow(line);
        fixes.text(u"CLG01");
        fixes.text(x);
        fixes.text(u"Charge");
        fixes.text(u"2");
        fixes.text(u"Charge");
        fixes.text(u"C");
        fixes.text(u"N");
        fixes.null();
        fixes.text(u"N");
    }
    for (const QString &x : Scenario::exchanges())
        slabRow(++line, QStringLiteral("COMMON"), x, "Value", "0.01", "0.0025");
    // The three loads are filled together above, so none can be finished before the last loop has
    // run.
    party.finish();
    fixes.finish();
    slab.finish();
}

// The currency futures of the scenario, with the reasons of payments to clients.
void writeContracts(db::Database &db)
{
    db::BulkLoad contract(db, QStringLiteral("CUCONTRACTS"),
                          {"EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "CONTNAME", "MKTLOT", "COMULTIPLIER"});
    int line = 0;
    for (const ContractDef &c : contracts()) {
        // Six futures pass; the two options are traded and priced in the files but get no row
        // here.
        if (QByteArrayView(c.instrument) != "FUTCUR")
            continue;
        contract.beginRow(++line);
        contract.text(QByteArrayView(c.exchange));
        contract.text(QByteArrayView(c.instrument));
        contract.text(QByteArrayView(c.symbol));
        contract.date(c.expiry);
        contract.text(contractName(c));
        // A lot is 1000 units of the currency, so one tick of 0.0025 is worth 2.50 rupees a lot.
        contract.number(Decimal(1000));
        contract.number(Decimal(1));
    }
    contract.finish();
    // the reasons and instruments of payments to clients
    db.exec(QStringLiteral("INSERT INTO {PAYOUTREASON} (EXCHANGE, REASONCODE, REASONDESC, REASONTYPE) VALUES "
                           "('NSE', 'P01', 'Payout to client', 'WITHDRAWAL'), ('NSE', 'NEFT', 'Electronic transfer', 'WITHDRAWAL CODE')"));
}

} // namespace

// Writes all masters in one transaction, so a failure in any step throws before the commit. It
// only inserts and looks for no earlier rows, so it expects a database that doesn't hold the
// scenario yet. Of the drawn data it needs just the client list.
void Scenario::writeMasters(db::Database &db) const
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
    writeFirmParameters(db);
    writeTaxRates(db);
    writeBranches(db);
    writeParties(db, m_clients);
    writeContracts(db);
    tx.commit();
}

// The one place where a use is turned into a file name. writeDayFiles both writes and reports its
// files through it, so the two can't differ.
QString Scenario::fileName(const QString &use)
{
    const QDate d = tradeDate();
    if (use == QLatin1String("nse-fut-prices"))
        return QStringLiteral("FUT_SETTLE_%1.csv").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("nse-opt-prices"))
        return QStringLiteral("OPT_SETTLE_%1.csv").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("mcx-prices"))
        return QStringLiteral("MCX_BC_%1.csv").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("nse-trades"))
        return QStringLiteral("X_%1_41207.TXT").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("nse-margins"))
        return QStringLiteral("X_MG13_M1_%1.lis").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("ref-rates"))
        return QStringLiteral("REF_RATES_%1.csv").arg(d.toString(QStringLiteral("ddMMyyyy")));
    // The date has the year first here, unlike in the other names: Trd20250616.Csv beside
    // FUT_SETTLE_16062025.csv.
    if (use == QLatin1String("mcx-trades"))
        return QStringLiteral("Trd%1.Csv").arg(d.toString(QStringLiteral("yyyyMMdd")));
    if (use == QLatin1String("nse-risk"))
        return QStringLiteral("NSE_CD_RISK_%1.xml").arg(d.toString(QStringLiteral("ddMMyyyy")));
    if (use == QLatin1String("nse-penalty"))
        return QStringLiteral("PENALTY_NSE_%1.csv").arg(d.toString(QStringLiteral("ddMMyyyy")));
    // A mistyped use ends here as an exception instead of making a file nobody looks for.
    throw std::invalid_argument("no such scenario file");
}

namespace {

// One risk array: the loss of a long lot in each of the sixteen scenarios
// (price unchanged, up and down a third, two thirds and the whole scan
// range, each with volatility up and down, and the two extreme moves).
QString riskArray(const std::array<int, 16> &losses)
{
    // The position of a number is its scenario, so the order of the sixteen values matters and
    // none may be left out. A shorter initializer list fills the rest with zeros, which the
    // underlying's array uses.
    QString a = QStringLiteral("<ra>");
    for (int v : losses)
        a += QStringLiteral("<a>%1</a>").arg(v);
    return a + QStringLiteral("</ra>");
}

// A future's array from its scan range in rupees a lot.
std::array<int, 16> futureLosses(int range)
{
    // Whole rupees, with the multiplication before the division so that little is cut off: a range
    // of 2920 gives 973, 1946 and 2044.
    const int third = range / 3, two = 2 * range / 3, extreme = range * 7 / 10;
    // A loss is positive, so a rising price gives a long lot negative numbers. Volatility doesn't
    // change what a future is worth, so each pair repeats its value; only the two extreme moves
    // differ in sign.
    return {0, 0, -third, -third, third, third, -two, -two, two, two, -range, -range, range, range, -extreme, extreme};
}

} // namespace

// NSE's risk parameter file of the day, in the layout of the clearing
// corporation's parameter files: the day's futures and option series of the
// demo contracts with their settlement prices and risk arrays, the
// underlying prices and the short option minimum and spread rates.
QStringList Scenario::riskParameterFile() const
{
    // Finds the close the constructor drew, so the risk file and the settlement files show the
    // same price. The strike is not compared: that works while there is one call and one put for
    // an expiry, and a second strike would get the first one's price. A contract not found yields
    // "0" and no error.
    auto price = [&](const char *instrument, const char *symbol, const QDate &expiry, const char *type) {
        for (const ScenarioPrice &p : m_prices)
            if (p.exchange == QLatin1String("NSE") && p.instrument == QLatin1String(instrument) && p.symbol == QLatin1String(symbol)
                && p.expiry == expiry && p.optionType == QLatin1String(type))
                return p.close.toFixed(4);
        return QStringLiteral("0");
    };
    // These have to equal the expiries in contracts(), or the lookup above returns "0" for the
    // futures and options concerned.
    const QDate june(2025, 6, 26), july(2025, 7, 29);
    auto d = [](const QDate &x) { return x.toString(QStringLiteral("yyyyMMdd")); };
    QStringList x{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), QStringLiteral("<spanFile>"),
                  QStringLiteral(" <fileFormat>4.00</fileFormat>"), QStringLiteral(" <pointInTime>"),
                  QStringLiteral("  <date>%1</date>").arg(d(tradeDate())), QStringLiteral("  <clearingOrg>"),
                  QStringLiteral("   <ec>NSCCL</ec>"), QStringLiteral("   <exchange>"), QStringLiteral("    <exch>NSE</exch>"),
                  QStringLiteral("    <name>currency derivatives</name>")};
    // Numbers the futures across both portfolios. A portfolio takes the number of its first future
    // as its id: USDINR gets id 1 with futures 1 and 2, EURINR gets id 3 with future 3.
    int contract = 0;
    for (const auto &[symbol, range, expiries] :
         {std::tuple{"USDINR", 2920, QList<QDate>{june, july}}, std::tuple{"EURINR", 3154, QList<QDate>{june}}}) {
        x << QStringLiteral("    <futPf>") << QStringLiteral("     <pfId>%1</pfId>").arg(contract + 1)
          << QStringLiteral("     <undPf><exch>NSE</exch><pfCode>%1</pfCode></undPf>").arg(QLatin1String(symbol));
        for (const QDate &e : expiries)
            x << QStringLiteral("     <fut><cId>%1</cId><p>%2</p><setlDate>%3</setlDate>%4</fut>")
                     .arg(++contract)
                     .arg(price("FUTCUR", symbol, e, "FX"), d(e), riskArray(futureLosses(range)));
        x << QStringLiteral("    </futPf>");
    }
    // Option arrays can't be worked out from a scan range as a future's can, so they are given in
    // full. A long call gains when the price rises (-1380 at the whole range) and a long put loses
    // (760). Strikes 83.5 and 83 repeat those of contracts() and must change with them.
    x << QStringLiteral("    <oopPf>") << QStringLiteral("     <undPf><exch>NSE</exch><pfCode>USDINR</pfCode></undPf>")
      << QStringLiteral("     <series>") << QStringLiteral("      <setlDate>%1</setlDate>").arg(d(june))
      << QStringLiteral("      <opt><o>C</o><k>83.5</k><p>%1</p><d>0.45</d>%2</opt>")
             .arg(price("OPTCUR", "USDINR", june, "CE"),
                  riskArray({-20, 25, -420, -400, 380, 400, -880, -860, 640, 660, -1380, -1360, 880, 900, -1000, 95}))
      << QStringLiteral("      <opt><o>P</o><k>83</k><p>%1</p><d>-0.30</d>%2</opt>")
             .arg(price("OPTCUR", "USDINR", june, "PE"),
                  riskArray({-15, 18, 230, 245, -210, -200, 470, 490, -430, -420, 760, 780, -650, -640, 650, -560}))
      << QStringLiteral("     </series>") << QStringLiteral("    </oopPf>");
    // The underlying itself carries no scenario loss: the empty list gives sixteen zeros, and the
    // delta of 1 is set in before the closing tag of the array.
    x << QStringLiteral("    <phyPf>") << QStringLiteral("     <pfCode>USDINR</pfCode>")
      << QStringLiteral("     <phy><p>83.4300</p>%1</phy>").arg(riskArray({}).replace(QStringLiteral("</ra>"), QStringLiteral("<d>1</d></ra>")))
      << QStringLiteral("    </phyPf>") << QStringLiteral("   </exchange>");
    // These rates are per currency and stand beside the exchange element, not in it, so this loop
    // comes after the exchange is closed. A currency added to the futures above needs its entry
    // here as well.
    for (const auto &[symbol, minimum, spread] : {std::tuple{"USDINR", 25, 400}, std::tuple{"EURINR", 30, 450}})
        x << QStringLiteral("   <ccDef>") << QStringLiteral("    <cc>%1</cc>").arg(QLatin1String(symbol))
          << QStringLiteral("    <somTiers><tier><rate><val>%1</val></rate></tier></somTiers>").arg(minimum)
          << QStringLiteral("    <dSpread><rate><val>%1</val></rate></dSpread>").arg(spread) << QStringLiteral("   </ccDef>");
    x << QStringLiteral("  </clearingOrg>") << QStringLiteral(" </pointInTime>") << QStringLiteral("</spanFile>");
    return x;
}

// Puts together the lines of most files in memory before writing the first, and returns the names
// without the folder. It creates no folder itself. A file that can't be opened throws, and the
// files written before it stay; running again overwrites them.
QStringList Scenario::writeDayFiles(const QString &folder) const
{
    const QDir dir(folder);
    auto write = [&](const QString &use, const QStringList &lines) {
        PlainFile f(dir.filePath(fileName(use)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(f.path(), f.whyNot()).toStdString());
        // Every line ends with a line feed, the last one too. An empty list, such as the margins
        // of a day without open futures, still writes a single line feed.
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    };
    QStringList fut{QStringLiteral("CONTRACT_D,PREVIOUS_S,OPEN_PRICE,HIGH_PRICE,LOW_PRICE,SETTLEMENT,NET_CHANGE")};
    // Starts as a copy of the futures' header and grows on its own from there. The MCX list has no
    // header line.
    QStringList opt = fut;
    QStringList mcx;
    const QString day = tradeDate().toString(QStringLiteral("ddMMMyyyy")).toUpper();
    for (const ScenarioPrice &p : m_prices) {
        if (p.exchange == QLatin1String("NSE")) {
            // The settlement files write the expiry with dashes, unlike contractName():
            // FUTCURUSDINR26-JUN-2025. An option adds its type and strike, as in
            // OPTCURUSDINR26-JUN-2025CE83.5000, so call and put are told apart here.
            QString name = p.instrument + p.symbol + p.expiry.toString(QStringLiteral("dd-MMM-yyyy")).toUpper();
            // Begins with a comma because the contract name goes before it. The close falls in the
            // sixth column, SETTLEMENT; the ones and the zero merely fill the others.
            const QString row = QStringLiteral(",1,1,1,1,%1,0").arg(p.close.toFixed(4));
            if (p.instrument == QLatin1String("OPTCUR"))
                opt.append(name + p.optionType + p.strike.toFixed(4) + row);
            else
                fut.append(name + row);
        } else {
            // A future gets strike 0 and an empty option type, so the number of fields is the same
            // for both kinds.
            mcx.append(QStringLiteral("%1,MCX,CDS,1,%2,%3,%4,0,%5,%6,1,1,1,1,1,1,1,1,1,1,%7,0")
                           .arg(day, p.instrument, p.symbol, p.expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper(),
                                p.instrument == QLatin1String("OPTCUR") ? p.strike.toString() : QStringLiteral("0"),
                                p.instrument == QLatin1String("OPTCUR") ? p.optionType : QString(), p.close.toFixed(4)));
        }
    }
    // The trade files in each exchange's layout.
    QStringList nse, mcxTrades;
    const QString stamp = tradeDate().toString(QStringLiteral("dd MMM yyyy"));
    for (const ScenarioTrade &t : m_trades) {
        // Undoes the sign the constructor gave the lots: -7 becomes side 2 with quantity 7, and 7
        // becomes side 1 with quantity 7.
        const QString side = t.lots < 0 ? QStringLiteral("2") : QStringLiteral("1");
        const QString qty = QString::number(qAbs(t.lots));
        const QString strike = t.strike.toString();
        // For the NSE layout, where a future is marked XX; the MCX layout below leaves the field
        // empty instead.
        const QString optType = t.instrument == QLatin1String("OPTCUR") ? t.optionType : QStringLiteral("XX");
        // The texts go in by two calls: the first fills %1 to %9, the second the markers left
        // over, %10 to %12, with client, day and order number. A field added in the middle means
        // renumbering the markers and moving its argument to match.
        if (t.exchange == QLatin1String("NSE"))
            nse.append(QStringLiteral("%1,11,%2,%3,%4,%5,%6,%3%2,RL,RL,101,1,%7,%8,%9,2,%10,41207,OPEN,%11 10:15:00,%11 10:15:00,%12,,%11 10:14:00,")
                           .arg(QString::number(t.tradeNo), t.symbol, t.instrument, t.expiry.toString(QStringLiteral("dd MMM yyyy")),
                                strike, optType, side, qty, t.price.toFixed(4))
                           .arg(t.client, stamp, QString::number(t.orderNo)));
        else
            mcxTrades.append(QStringLiteral("%1,11,MCX,%2,%3,%4,,%5,%6,,,,,301,,%7,%8,%9,,%10,,,41207,,%11 11:00:00,11:00:00,%12,,,%11 10:59:00,,,,,")
                                 .arg(QString::number(t.tradeNo), t.instrument, t.symbol,
                                      t.expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper(), strike,
                                      t.instrument == QLatin1String("OPTCUR") ? t.optionType : QString(), side, qty, t.price.toFixed(4))
                                 .arg(t.client, stamp, QString::number(t.orderNo)));
    }
    QStringList margins;
    // No header line, and the field order is fixed: date, client, initial, special, mark to
    // market, loss, total and peak.
    for (const ScenarioMargin &m : m_margins)
        margins.append(QStringList{tradeDate().toString(QStringLiteral("dd-MM-yyyy")), m.client, m.initial.toFixed(2), m.special.toFixed(2),
                                   m.mtm.toFixed(2), m.mtmLoss.toFixed(2), m.total.toFixed(2), m.peak.toFixed(2)}
                           .join(QLatin1Char(',')));
    // the reference rates of the day, in the settlement-price layout the rate
    // window reads: the clearing corporation's file carries every currency
    // future, the rupee pairs too, and the cross-currency pairs with the
    // reference rate that converts them (the dollar's for EURUSD and GBPUSD,
    // the yen's per 100 for USDJPY)
    QStringList refRates{QStringLiteral("DATE,INSTRUMENT,SYMBOL,EXPIRY,STRIKE,SETTLE")};
    const QString refDay = tradeDate().toString(QStringLiteral("dd-MMM-yyyy"));
    // The rates are fixed, not drawn. USDINR's 83.4512 stands three times, and the EURUSD and
    // GBPUSD entries have to change with it.
    for (const auto &r : {std::pair{"USDINR", "83.4512"}, std::pair{"EURINR", "90.1033"}, std::pair{"GBPINR", "106.2871"},
                          std::pair{"EURUSD", "83.4512"}, std::pair{"GBPUSD", "83.4512"}, std::pair{"USDJPY", "57.9850"}})
        refRates.append(QStringLiteral("%1,FUTCUR,%2,%1,0,%3").arg(refDay, QLatin1String(r.first), QLatin1String(r.second)));
    write(QStringLiteral("ref-rates"), refRates);
    write(QStringLiteral("nse-risk"), riskParameterFile());
    // The clearing corporation's short-margin penalties of the day: the
    // clients short of the margin file's total, one per cent of the
    // shortfall, as it publishes them.
    write(QStringLiteral("nse-penalty"), {QStringLiteral("Trade Date,Client Code,Shortfall Amount,Penalty Amount"),
                                          QStringLiteral("16-06-2025,C0001,-30640.50,306.40"),
                                          QStringLiteral("16-06-2025,C0003,-11600.75,116.01"),
                                          QStringLiteral("16-06-2025,C0006,-3446.50,34.46"), QStringLiteral("Penalty Total,,,456.87")});
    write(QStringLiteral("nse-margins"), margins);
    write(QStringLiteral("nse-fut-prices"), fut);
    write(QStringLiteral("nse-opt-prices"), opt);
    write(QStringLiteral("mcx-prices"), mcx);
    write(QStringLiteral("nse-trades"), nse);
    write(QStringLiteral("mcx-trades"), mcxTrades);
    // The order is that of this list, not that of the writing above. A new file needs its name in
    // fileName(), its write call and its entry here, or the caller never learns of it.
    return {fileName(QStringLiteral("nse-fut-prices")), fileName(QStringLiteral("nse-opt-prices")), fileName(QStringLiteral("mcx-prices")),
            fileName(QStringLiteral("nse-trades")), fileName(QStringLiteral("mcx-trades")), fileName(QStringLiteral("nse-margins")),
            fileName(QStringLiteral("ref-rates")), fileName(QStringLiteral("nse-risk")), fileName(QStringLiteral("nse-penalty"))};
}

} // namespace kovra::demo
