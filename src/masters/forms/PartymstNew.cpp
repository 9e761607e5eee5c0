/*
 * Builds the client master entry form and carries a client's values between its boxes and the
 * client record classes, which do the reading, saving and deleting. Most boxes are bound to a
 * column name, so apply() can spread a ClientView over the form and collect() can gather a
 * ClientForm from it; the code, the exchange, the "New" tick, the active ticks and the custodian
 * grid are handled by hand. Leaving the code or exchange box leads to ShowClientDetail(), which
 * shows a saved client or, through ref(), an empty new one. The members for the shown code and
 * exchange, and for the values as loaded, tell the leave handlers and the save what has changed.
 * Controls have to be declared and built before the menus are made or a value is set.
 */
#include "masters/forms/PartymstNew.h"
#include "common/ProposedDate.h"

#include "masters/CityStates.h"
#include "masters/ClientDelete.h"
#include "masters/ClientFieldRights.h"
#include "masters/ClientFormLists.h"
#include "masters/ClientPickers.h"
#include "masters/ClientSave.h"

#include "common/Lookups.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"
#include "masters/forms/clienthelp.h"
#include "ui/WorkArea.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QTableWidget>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace partymstnew {

// The position in this list is the grid row: apply() finds a row with indexOf() and collect()
// walks the list by row number. It therefore has to keep the order of
// ClientLists::custodianParameters(), which supplies the captions, and its 13 entries have to
// match the 13 grid rows. CUST_PAN, for example, is at index 1 and so belongs to the second row.
const QStringList kCustodianColumns = {
    QStringLiteral("CUST_NAME"),    QStringLiteral("CUST_PAN"),     QStringLiteral("CUST_EMAIL"),    QStringLiteral("CUST_ADDRESS"),
    QStringLiteral("CUST_CITY"),    QStringLiteral("CUST_STATE"),   QStringLiteral("CUST_STATEOTH"), QStringLiteral("CUST_COUNTRY"),
    QStringLiteral("CUST_PINCODE"), QStringLiteral("CUST_MOBILE"),  QStringLiteral("CUST_ISD"),      QStringLiteral("CUST_STD"),
    QStringLiteral("CUST_TELEPHONE")};
// The order is the order of the characters in ACTIVEFLAG: Nse, Mcx, Use, Bse. A flag of "1010"
// ticks Check2 and Check4. Changing the order here would change the meaning of flags already
// stored.
const QStringList kActiveBoxes = {QStringLiteral("Check2"), QStringLiteral("Check3"), QStringLiteral("Check4"),
                                  QStringLiteral("Check6")};
// The boxes the field rights govern; the clearing of the form opens them again.
const QStringList kRightsFields = {QStringLiteral("Text25"), QStringLiteral("Text12"), QStringLiteral("Text29"),
                                   QStringLiteral("Stcode"), QStringLiteral("Combo11"), QStringLiteral("Combo12"),
                                   QStringLiteral("Text9"),  QStringLiteral("MobileNos"), QStringLiteral("Text8"),
                                   QStringLiteral("Text49"), QStringLiteral("Text7")};
// Typed dates checked when left ("Invalid Date!" keeps the text).
const QStringList kValidatedDates = {QStringLiteral("Text16"), QStringLiteral("Text27"), QStringLiteral("Text30")};
// Tooltip for buttons and menu entries whose target form is not registered; they stay visible but
// disabled.
const QString kNotAvailable = QStringLiteral("Not available in this version");

// Shortens the schema lookups in declare(). It passes on the reference that schema::column()
// gives, so no column description is copied here.
const db::Column &col(const char *table, const char *column)
{
    return schema::column(QLatin1String(table), QLatin1String(column));
}

} // namespace partymstnew

using namespace partymstnew;

// The steps depend on each other: declare() creates the buttons that buildMenus() mirrors, and
// both have to be done before the first values and the user's rights are set. The form starts as a
// new, empty client on the session's exchange.
PartymstNew::PartymstNew(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("PartymstNew"));
    // Closing the form deletes it, so it has to be created with new, and a pointer to it must not
    // be used after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    declare();
    buildMenus();
    m_kit.guarded([this] {
        // The plan codes come from the database, so declare() leaves Combo33 without items and
        // they are filled in here, before ref() sets the field values.
        m_kit.setItems(QStringLiteral("Combo33"), ClientRecord::planCodes(m_session.db()));
        m_kit.setText(QStringLiteral("Combo6"), m_session.exchange);
        ref();
        // Set after ref(), because ref() applies the cleared record and would replace this "N"
        // with whatever that record holds for INTAPPL.
        m_kit.setText(QStringLiteral("Combo34"), QStringLiteral("N"));
        const ClientMenuRights menu = ClientRights::menuRights(m_session.db(), m_session.LoginUser);
        m_kit.setEnabled(QStringLiteral("Command2"), menu.save);
        m_kit.setEnabled(QStringLiteral("Command4"), menu.remove);
        // The entry is looked up by the object name that buildMenus() gave it. The right can only
        // take the entry away: it is not enabled here, so an entry already disabled because its
        // form is not registered stays disabled.
        if (auto *brok = findChild<QAction *>(QStringLiteral("m_brokslab")); brok && !menu.brokerageMaster)
            brok->setEnabled(false);
    });
    // Filling the form is not an edit by the user. The grid in particular marks the form dirty
    // when its cells are written, so the mark is taken back once the starting values are in.
    m_kit.markClean();
}

// Lists the pages, sections and fields, then the custodian grid, the buttons and the leave
// handlers, and builds the form at the end. In a field, the first name is the box, used by the
// code here, and bind() names the column under which setValues() and values() carry its content.
// Text2, for example, is the box for PAR_NAME. A new bound field needs no further code in apply()
// or collect(), but a field without bind() has to be handled there by name.
void PartymstNew::declare()
{
    namespace CL = ClientLists;
    ui::FormKit &kit = m_kit;
    kit.section(QString(), 5, QStringLiteral("FrameClient"));
    // Without bind(), the code is not among the column values: collect() reads it into form.code
    // by itself, and applying a record leaves the typed code in place.
    kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code*")).upper());
    kit.field(Field::action(QStringLiteral("Command6"), QStringLiteral("F3"), [this] { pickClient(); }, QKeySequence(Qt::Key_F3)));
    kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Name*")).column(col("CUPARTYMST", "PAR_NAME")).upper().bind(QStringLiteral("PAR_NAME")));
    kit.field(Field::text(QStringLiteral("Text43"), QStringLiteral("Father Name")).column(col("CUPARTYMST", "FNAME")).bind(QStringLiteral("FNAME")));
    // Tells a new client from a saved one for the whole form. ref() ticks it and
    // ShowClientDetail() clears it when the client is found. It decides whether branch and
    // sub-branch defaults are filled in, and whether a change of exchange reads the client again.
    kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("New")));
    kit.page(QStringLiteral("Personal Details"), QStringLiteral("TabPersonal"));
    kit.section(QStringLiteral("Address"), 5);
    kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Line 1")).column(col("CUPARTYMST", "PAR_ADD1")).upper().bind(QStringLiteral("PAR_ADD1")));
    kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Line 2")).column(col("CUPARTYMST", "PAR_ADD2")).upper().bind(QStringLiteral("PAR_ADD2")));
    kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Line 3")).column(col("CUPARTYMST", "PAR_ADD3")).upper().bind(QStringLiteral("PAR_ADD3")));
    kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Line 4")).column(col("CUPARTYMST", "PAR_ADD4")).upper().bind(QStringLiteral("PAR_ADD4")));
    kit.field(Field::list(QStringLiteral("Combo30"), QStringLiteral("Permanent Same"), CL::yesNo()).bind(QStringLiteral("CPFLAG")));
    kit.field(Field::action(QStringLiteral("Command19"), QStringLiteral("->"), [this] { copyAddress(); }));
    kit.field(Field::text(QStringLiteral("par_add11"), QStringLiteral("Permanent 1")).column(col("CUPARTYMST", "PAR_ADD11")).bind(QStringLiteral("PAR_ADD11")));
    kit.field(Field::text(QStringLiteral("par_add21"), QStringLiteral("Permanent 2")).column(col("CUPARTYMST", "PAR_ADD21")).bind(QStringLiteral("PAR_ADD21")));
    kit.field(Field::text(QStringLiteral("par_add31"), QStringLiteral("Permanent 3")).column(col("CUPARTYMST", "PAR_ADD31")).bind(QStringLiteral("PAR_ADD31")));
    kit.field(Field::text(QStringLiteral("par_add41"), QStringLiteral("Permanent 4")).column(col("CUPARTYMST", "PAR_ADD41")).bind(QStringLiteral("PAR_ADD41")));
    kit.section(QStringLiteral("Location and Contact"), 5);
    kit.field(Field::text(QStringLiteral("Text13"), QStringLiteral("Pin Code")).column(col("CUPARTYMST", "PINCODE")).upper().bind(QStringLiteral("PINCODE")));
    kit.field(Field::text(QStringLiteral("CITY"), QStringLiteral("City")).column(col("CUPARTYMST", "CITY")).upper().bind(QStringLiteral("CITY")));
    kit.field(Field::text(QStringLiteral("STATE"), QStringLiteral("State")).column(col("CUPARTYMST", "STATE")).upper().bind(QStringLiteral("STATE")));
    kit.field(Field::text(QStringLiteral("Stcode"), QStringLiteral("State Code")).column(col("CUPARTYMST", "STATECODE")).upper().bind(QStringLiteral("STATECODE")));
    kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] { pickState(); }));
    kit.field(Field::text(QStringLiteral("Text68"), QStringLiteral("GST State Code")).column(col("CUPARTYMST", "GSTSTATECODE")).bind(QStringLiteral("GSTSTATECODE")));
    kit.field(Field::text(QStringLiteral("COUNTRY"), QStringLiteral("Country")).column(col("CUPARTYMST", "COUNTRY")).upper().bind(QStringLiteral("COUNTRY")));
    kit.field(Field::text(QStringLiteral("MobileNos"), QStringLiteral("Mobile Nos")).column(col("CUPARTYMST", "MOBILENOS")).bind(QStringLiteral("MOBILENOS")));
    kit.field(Field::text(QStringLiteral("FILE"), QStringLiteral("File No")).column(col("CUPARTYMST", "RECORD_FILENO")).bind(QStringLiteral("RECORD_FILENO")));
    // A plain text box, like Text27 and Text30, and not a date field. Its content is checked when
    // the box is left, through kValidatedDates.
    kit.field(Field::text(QStringLiteral("Text16"), QStringLiteral("DOB"), 10).upper().bind(QStringLiteral("DOB")));
    kit.field(Field::text(QStringLiteral("Text49"), QStringLiteral("STD Code")).column(col("CUPARTYMST", "STDCODE")).bind(QStringLiteral("STDCODE")));
    kit.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Phone No")).column(col("CUPARTYMST", "PHNOS")).upper().bind(QStringLiteral("PHNOS")));
    kit.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Email")).column(col("CUPARTYMST", "EMAILNO")).lower().bind(QStringLiteral("EMAILNO")));
    kit.section(QStringLiteral("Account"), 5);
    kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Category"), CL::categories()).column(col("CUPARTYMST", "CATG")).upper().bind(QStringLiteral("CATG")));
    kit.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Group")).column(col("CUPARTYMST", "GROUPCLIENT")).upper().bind(QStringLiteral("GROUPCLIENT")));
    kit.field(Field::text(QStringLiteral("Groupcd"), QStringLiteral("Group CD")).column(col("CUPARTYMST", "GROUPCD")).upper().bind(QStringLiteral("GROUPCD")));
    kit.field(Field::text(QStringLiteral("Groupadmin"), QStringLiteral("Group Admin")).column(col("CUPARTYMST", "GROUPADMIN")).upper().bind(QStringLiteral("GROUPADMIN")));
    kit.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Branch Code")).column(col("CUPARTYMST", "BRANCHIND")).upper().bind(QStringLiteral("BRANCHIND")));
    // With a known branch on a saved client this changes nothing, because fillBranchDefaults()
    // stops unless "New" is ticked. An unknown or empty branch opens the picker for new and saved
    // clients alike.
    kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("F6"), [this] {
        // A known branch gives its defaults; otherwise the branch picker opens first.
        if (BranchExists(m_session.db(), m_kit.text(QStringLiteral("Text12"))))
            fillBranchDefaults();
        else
            pickBranch();
    }, QKeySequence(Qt::Key_F6)));
    kit.field(Field::text(QStringLiteral("Text29"), QStringLiteral("Sub Branch")).column(col("CUPARTYMST", "SUBBRANCHIND")).upper().bind(QStringLiteral("SUBBRANCHIND")));
    kit.field(Field::text(QStringLiteral("Text44"), QStringLiteral("RMCode")).column(col("CUPARTYMST", "RMCODE")).upper().bind(QStringLiteral("RMCODE")));
    kit.field(Field::action(QStringLiteral("Command23"), QStringLiteral("..."), [this] { pickRm(); }));
    kit.field(Field::text(QStringLiteral("Text27"), QStringLiteral("A/c Open Date"), 10).upper().bind(QStringLiteral("INTRODATE")));
    kit.field(Field::number(QStringLiteral("Text14"), QStringLiteral("Adjustment")).column(col("CUPARTYMST", "ADJUSTAMT")).upper().bind(QStringLiteral("ADJUSTAMT")));
    kit.field(Field::combo(QStringLiteral("Combo4"), QStringLiteral("Contract Type"), CL::contractTypes()).column(col("CUPARTYMST", "CONTRACT_TYPE")).upper().bind(QStringLiteral("CONTRACT_TYPE")));
    kit.field(Field::memo(QStringLiteral("Text18"), QStringLiteral("Remarks")).bind(QStringLiteral("REMARKS")));
    kit.field(Field::text(QStringLiteral("Text25"), QStringLiteral("PAN No")).column(col("CUPARTYMST", "ITAXNO")).upper().bind(QStringLiteral("ITAXNO")));
    kit.field(Field::combo(QStringLiteral("UCICATG"), QStringLiteral("Client Category"), CL::clientCategories()).column(col("CUPARTYMST", "UCICATG")).bind(QStringLiteral("UCICATG")));
    kit.field(Field::combo(QStringLiteral("Combo22"), QStringLiteral("Risk Category"), CL::riskCategories()).column(col("CUPARTYMST", "RISK_CATG")).bind(QStringLiteral("RISK_CATG")));
    kit.field(Field::text(QStringLiteral("Text42"), QStringLiteral("CIN")).column(col("CUPARTYMST", "CIN")).bind(QStringLiteral("CIN")));
    kit.field(Field::date(QStringLiteral("inetfo"), QStringLiteral("I-Net Opening Date")).bind(QStringLiteral("INTERNET_INTRODATE_FO")));
    // The account group and its level run over two cells each: "Sundry Debtors/Creditors" is read whole.
    kit.field(Field::text(QStringLiteral("Text15"), QStringLiteral("A/c Group*")).column(col("CUPARTYMST", "GROUPCODE")).bind(QStringLiteral("GROUPCODE")).spanning(2));
    kit.field(Field::combo(QStringLiteral("Combo5"), QStringLiteral("Group Level")).column(col("CUPARTYMST", "GROUPLEVEL1")).bind(QStringLiteral("GROUPLEVEL1")).spanning(2));
    kit.section(QStringLiteral("Status"), 5);
    kit.field(Field::list(QStringLiteral("Combo8"), QStringLiteral("Client Enable"), CL::yesNo()).bind(QStringLiteral("CL_ENABLED")));
    kit.field(Field::date(QStringLiteral("ACSTATUSDATE"), QStringLiteral("Status Date")).bind(QStringLiteral("ACSTATUSDATE")));
    // The page a field sits on does not decide where its value goes. This one is described by
    // CUPARTYMST_FIXES although it stands among the client's own details; collect() sorts values
    // by settingsColumns(), not by page or section.
    kit.field(Field::text(QStringLiteral("Text17"), QStringLiteral("Reason")).column(col("CUPARTYMST_FIXES", "REASON")).upper().bind(QStringLiteral("REASON")));
    kit.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Slab VS Sharing")).bind(QStringLiteral("SLABVSSHARING")));
    kit.field(Field::list(QStringLiteral("Combo35"), QStringLiteral("CL && TR Apply"), CL::yesNo()).bind(QStringLiteral("CLTR_APPLY")));
    // Active on the exchanges
    kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Active on Nse")).onNewRow());
    kit.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Mcx")));
    kit.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Use")));
    kit.field(Field::check(QStringLiteral("Check6"), QStringLiteral("Bse")));
    kit.page(QStringLiteral("Exchange Wise Parameters"), QStringLiteral("TabExchange"));
    kit.section(QString(), 5);
    // Chooses whose settings the exchange fields show. It has no bind(), since it selects the
    // settings and is not one of them; its items are set after build() from the session's
    // exchanges.
    kit.field(Field::list(QStringLiteral("Combo6"), QStringLiteral("Exchange")));
    kit.field(Field::text(QStringLiteral("Text19"), QStringLiteral("Short Code")).column(col("CUPARTYMST_FIXES", "SHORTCODE")).upper().bind(QStringLiteral("SHORTCODE")));
    kit.field(Field::number(QStringLiteral("Text9"), QStringLiteral("Opening Balance")).column(col("CUPARTYMST_FIXES", "OPBAL")).upper().bind(QStringLiteral("OPBAL")));
    kit.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Brokerage Method"), CL::methods()).bind(QStringLiteral("BROKERAGEMETHOD")));
    kit.field(Field::list(QStringLiteral("Combo10"), QStringLiteral("Brokerage Up To Decimal"), CL::decimals()).bind(QStringLiteral("BROKUPTODECIMAL")));
    kit.field(Field::list(QStringLiteral("Combo9"), QStringLiteral("STAX Method"), CL::methods()).bind(QStringLiteral("STAXMETHOD")));
    kit.field(Field::list(QStringLiteral("Combo7"), QStringLiteral("STAX on TurnTax"), CL::switches()).bind(QStringLiteral("STAXTURNFLAG")));
    kit.field(Field::list(QStringLiteral("Combo11"), QStringLiteral("Transaction Charges"), CL::switches()).bind(QStringLiteral("TRANSACTIONFEEAPPLIED")));
    kit.field(Field::list(QStringLiteral("Combo12"), QStringLiteral("Stampduty Applied"), CL::switches()).bind(QStringLiteral("STAMPDUTYAPPLIED")));
    kit.field(Field::list(QStringLiteral("Combo15"), QStringLiteral("Stax on Stampduty"), CL::switches()).bind(QStringLiteral("STAXSTAMPFLAG")));
    kit.field(Field::list(QStringLiteral("Combo16"), QStringLiteral("Tax1 Applied"), CL::switches()).bind(QStringLiteral("TAX1APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo17"), QStringLiteral("Tax2 Applied"), CL::switches()).bind(QStringLiteral("TAX2APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo18"), QStringLiteral("Tax3 Applied"), CL::switches()).bind(QStringLiteral("TAX3APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo23"), QStringLiteral("Tax4 Applied"), CL::switches()).bind(QStringLiteral("TAX4APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo19"), QStringLiteral("Stax on Tax1"), CL::switches()).bind(QStringLiteral("STAXTAX1APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo20"), QStringLiteral("Stax on Tax2"), CL::switches()).bind(QStringLiteral("STAXTAX2APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo21"), QStringLiteral("Stax on Tax3"), CL::switches()).bind(QStringLiteral("STAXTAX3APPLIED")));
    kit.field(Field::list(QStringLiteral("Combo13"), QStringLiteral("Contract Generate"), CL::yesNo()).bind(QStringLiteral("CONTRACTGENERATE")));
    kit.field(Field::list(QStringLiteral("Combo14"), QStringLiteral("Margin Posting"), CL::yesNo()).bind(QStringLiteral("MTMPOSTINGAPPLIED_MG13")));
    kit.field(Field::list(QStringLiteral("Combo34"), QStringLiteral("Interest Applied"), CL::yesNo()).bind(QStringLiteral("INTAPPL")));
    kit.field(Field::list(QStringLiteral("Combo36"), QStringLiteral("GST"), CL::yesNo()).bind(QStringLiteral("GST")));
    kit.field(Field::list(QStringLiteral("Combo37"), QStringLiteral("Custodian"), CL::yesNo()).bind(QStringLiteral("CUSTODIAN")));
    kit.field(Field::list(QStringLiteral("ExpFlag"), QStringLiteral("UCC Uploaded"), CL::yesNo()).bind(QStringLiteral("EXPFLAG")));
    kit.field(Field::list(QStringLiteral("BROK_STRIKEPREM"), QStringLiteral("Brok. Applied (S+P)"), CL::blankYesNo()).bind(QStringLiteral("BROK_STRIKEPREM")));
    kit.field(Field::list(QStringLiteral("Combo38"), QStringLiteral("Brok 10% Disc"), CL::blankYesNo()).bind(QStringLiteral("BROK_10_DISC")));
    kit.field(Field::list(QStringLiteral("Combo39"), QStringLiteral("TotMin Applied"), CL::blankYesNo()).bind(QStringLiteral("TOT_APPLIED")));
    kit.section(QStringLiteral("Accounts"), 5);
    kit.field(Field::text(QStringLiteral("Text21"), QStringLiteral("Cash Margin A/c")).column(col("CUPARTYMST_FIXES", "CASHMARGINACCOUNTCODE")).upper().bind(QStringLiteral("CASHMARGINACCOUNTCODE")));
    kit.field(Field::text(QStringLiteral("Text22"), QStringLiteral("Daily Margin A/c")).column(col("CUPARTYMST_FIXES", "DAILYMARGINACCOUNTCODE")).upper().bind(QStringLiteral("DAILYMARGINACCOUNTCODE")));
    kit.field(Field::text(QStringLiteral("Text23"), QStringLiteral("Daily MTM A/c")).column(col("CUPARTYMST_FIXES", "MTMACCOUNTCODE")).upper().bind(QStringLiteral("MTMACCOUNTCODE")));
    kit.field(Field::text(QStringLiteral("Text28"), QStringLiteral("Security A/c")).column(col("CUPARTYMST_FIXES", "MARGINACCOUNT")).bind(QStringLiteral("MARGINACCOUNT")));
    kit.field(Field::text(QStringLiteral("Text24"), QStringLiteral("Introducer Code")).column(col("CUPARTYMST_FIXES", "INTROCODE")).upper().bind(QStringLiteral("INTROCODE")));
    kit.field(Field::number(QStringLiteral("Text26"), QStringLiteral("Introducer %")).column(col("CUPARTYMST_FIXES", "INTROPER")).upper().bind(QStringLiteral("INTROPER")));
    kit.field(Field::action(QStringLiteral("Command9"), QStringLiteral("..."), [this] { openIntroducerMaster(); }));
    kit.field(Field::text(QStringLiteral("Text46"), QStringLiteral("IntroBy2")).column(col("CUPARTYMST_FIXES", "INTROBY2")).upper().bind(QStringLiteral("INTROBY2")));
    kit.field(Field::text(QStringLiteral("Text20"), QStringLiteral("Dealer Code")).column(col("CUPARTYMST_FIXES", "DEALER")).upper().bind(QStringLiteral("DEALER")));
    kit.field(Field::number(QStringLiteral("Text11"), QStringLiteral("Interest %")).column(col("CUPARTYMST_FIXES", "INTMIN")).upper().bind(QStringLiteral("INTMIN")));
    kit.field(Field::number(QStringLiteral("intamt"), QStringLiteral("Int  Amt")).column(col("CUPARTYMST_FIXES", "INTAMT")).bind(QStringLiteral("INTAMT")));
    kit.field(Field::number(QStringLiteral("intamtper"), QStringLiteral("%")).column(col("CUPARTYMST_FIXES", "INTAMTPER")).bind(QStringLiteral("INTAMTPER")));
    kit.field(Field::text(QStringLiteral("Text69"), QStringLiteral("CPCode")).column(col("CUPARTYMST_FIXES", "CPCODE")).upper().bind(QStringLiteral("CPCODE")));
    kit.field(Field::action(QStringLiteral("Command22"), QStringLiteral("Scheme"), [this] { openSchemeMaster(); }));
    kit.page(QStringLiteral("Bank Details"), QStringLiteral("TabBank"));
    kit.section(QString(), 2);
    kit.field(Field::text(QStringLiteral("bankacno1"), QStringLiteral("Bank A/c No.")).column(col("CUPARTYMST", "BANKACNO1")).bind(QStringLiteral("BANKACNO1")));
    kit.field(Field::text(QStringLiteral("Bankname1"), QStringLiteral("Bank Name")).column(col("CUPARTYMST", "BANKNAME1")).bind(QStringLiteral("BANKNAME1")));
    kit.field(Field::action(QStringLiteral("Command17"), QStringLiteral("Bank Help"), [this] { fillBankDetails(); }));
    kit.field(Field::text(QStringLiteral("Bankadd11"), QStringLiteral("Address")).column(col("CUPARTYMST", "BANKADD11")).bind(QStringLiteral("BANKADD11")));
    kit.field(Field::text(QStringLiteral("bankadd12"), QStringLiteral("Address 2")).column(col("CUPARTYMST", "BANKADD12")).bind(QStringLiteral("BANKADD12")));
    kit.field(Field::text(QStringLiteral("MICRNO"), QStringLiteral("MICR No")).column(col("CUPARTYMST", "MICRNO")).bind(QStringLiteral("MICRNO")));
    kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("A/c Type"), CL::accountTypes()).bind(QStringLiteral("AC_TYPE")));
    kit.field(Field::text(QStringLiteral("Text45"), QStringLiteral("IFSC CODE")).column(col("CUPARTYMST", "IFSC")).bind(QStringLiteral("IFSC")));
    kit.page(QStringLiteral("Company Registration Details"), QStringLiteral("TabRegistration"));
    kit.section(QString(), 3);
    kit.field(Field::text(QStringLiteral("Text30"), QStringLiteral("InCorporation Date"), 10).bind(QStringLiteral("INCORPDATE")));
    kit.field(Field::text(QStringLiteral("Text31"), QStringLiteral("Registration No")).column(col("CUPARTYMST", "ROC_REGNO")).bind(QStringLiteral("ROC_REGNO")));
    kit.field(Field::text(QStringLiteral("Text32"), QStringLiteral("Registration Authority")).column(col("CUPARTYMST", "ROC_AUTH")).bind(QStringLiteral("ROC_AUTH")));
    kit.field(Field::text(QStringLiteral("Text33"), QStringLiteral("Registration Place")).column(col("CUPARTYMST", "ROC_PLACE")).bind(QStringLiteral("ROC_PLACE")));
    kit.field(Field::text(QStringLiteral("Text34"), QStringLiteral("Contact Person-1")).column(col("CUPARTYMST", "ROC_CONTPERSON")).bind(QStringLiteral("ROC_CONTPERSON")));
    kit.field(Field::text(QStringLiteral("Text35"), QStringLiteral("Contact Person-1 Designation")).column(col("CUPARTYMST", "ROC_CONTDESG")).bind(QStringLiteral("ROC_CONTDESG")));
    kit.field(Field::text(QStringLiteral("Text36"), QStringLiteral("Contact Person-1 Add.")).column(col("CUPARTYMST", "ROC_CONTADD")).bind(QStringLiteral("ROC_CONTADD")));
    kit.field(Field::text(QStringLiteral("Text37"), QStringLiteral("Director Name")).column(col("CUPARTYMST", "ROC_DR_NAME")).upper().bind(QStringLiteral("ROC_DR_NAME")));
    kit.field(Field::text(QStringLiteral("Text38"), QStringLiteral("Director Address")).column(col("CUPARTYMST", "ROC_DR_ADD")).upper().bind(QStringLiteral("ROC_DR_ADD")));
    kit.field(Field::text(QStringLiteral("Text39"), QStringLiteral("Director Phone No.")).column(col("CUPARTYMST", "ROC_DR_PHONE")).bind(QStringLiteral("ROC_DR_PHONE")));
    kit.field(Field::text(QStringLiteral("Text40"), QStringLiteral("Pan No")).column(col("CUPARTYMST", "ROC_DR_ITAXNO")).upper().bind(QStringLiteral("ROC_DR_ITAXNO")));
    kit.field(Field::text(QStringLiteral("Text41"), QStringLiteral("Email Id")).column(col("CUPARTYMST", "ROC_DR_EMAIL")).bind(QStringLiteral("ROC_DR_EMAIL")));
    kit.field(Field::text(QStringLiteral("Text57"), QStringLiteral("Din-1")).column(col("CUPARTYMST", "DIN1")).bind(QStringLiteral("DIN1")));
    kit.field(Field::text(QStringLiteral("Text58"), QStringLiteral("Cont. Person-2")).column(col("CUPARTYMST", "ROC_CONTPERSON2")).upper().bind(QStringLiteral("ROC_CONTPERSON2")));
    kit.field(Field::text(QStringLiteral("Text59"), QStringLiteral("Cont. Person-2 Desig.")).column(col("CUPARTYMST", "ROC_CONTDESG2")).upper().bind(QStringLiteral("ROC_CONTDESG2")));
    kit.field(Field::text(QStringLiteral("Text60"), QStringLiteral("Cont. Person-2 Add.")).column(col("CUPARTYMST", "ROC_CONTADD2")).upper().bind(QStringLiteral("ROC_CONTADD2")));
    kit.field(Field::text(QStringLiteral("Text61"), QStringLiteral("Cont. Person-2 Ph. No.")).column(col("CUPARTYMST", "ROC_CONTPHONE2")).upper().bind(QStringLiteral("ROC_CONTPHONE2")));
    kit.field(Field::text(QStringLiteral("Text62"), QStringLiteral("Cont. Person-2 PAN No.")).column(col("CUPARTYMST", "ROC_CONTITAXNO2")).upper().bind(QStringLiteral("ROC_CONTITAXNO2")));
    kit.field(Field::text(QStringLiteral("Text63"), QStringLiteral("Cont. Person-2 EmailId")).column(col("CUPARTYMST", "ROC_CONTEMAIL2")).upper().bind(QStringLiteral("ROC_CONTEMAIL2")));
    kit.field(Field::text(QStringLiteral("Text64"), QStringLiteral("Din-2")).column(col("CUPARTYMST", "DIN2")).upper().bind(QStringLiteral("DIN2")));
    kit.field(Field::text(QStringLiteral("txtgstregno"), QStringLiteral("GST Registration No.")).column(col("CUPARTYMST", "GSTREGNO")).bind(QStringLiteral("GSTREGNO")));
    kit.page(QStringLiteral("Other"), QStringLiteral("TabOther"));
    kit.section(QString(), 5);
    kit.field(Field::combo(QStringLiteral("Combo31"), QStringLiteral("Gross Annual Income Range"), CL::incomeRanges()).bind(QStringLiteral("GROSSINCOMERANGE")));
    kit.field(Field::date(QStringLiteral("Text50"), QStringLiteral("Gross Date")).bind(QStringLiteral("GROSSINCOMEDATE")));
    kit.field(Field::number(QStringLiteral("Text51"), QStringLiteral("Net Worth (In Rs.)")).column(col("CUPARTYMST", "NETWORTHINCOME")).bind(QStringLiteral("NETWORTHINCOME")));
    kit.field(Field::date(QStringLiteral("Text52"), QStringLiteral("Net Worth As On Date")).bind(QStringLiteral("NETWORTHDATE")));
    kit.field(Field::combo(QStringLiteral("Combo32"), QStringLiteral("Politically Exposed Person"), CL::pepStatuses()).bind(QStringLiteral("PEP")));
    kit.field(Field::date(QStringLiteral("Text56"), QStringLiteral("Inperson Verification Date")).bind(QStringLiteral("INPERSONDATE")));
    kit.field(Field::list(QStringLiteral("Combo41"), QStringLiteral("POA"), CL::yesNo()).bind(QStringLiteral("POA")));
    kit.field(Field::list(QStringLiteral("Combo42"), QStringLiteral("POA Fund"), CL::yesNo()).bind(QStringLiteral("POA_FUND")));
    kit.field(Field::list(QStringLiteral("Combo43"), QStringLiteral("POA Sec"), CL::yesNo()).bind(QStringLiteral("POA_SEC")));

    kit.section(QStringLiteral("UCC Details"), 5);
    kit.field(Field::combo(QStringLiteral("Combo24"), QStringLiteral("Occupation"), CL::occupations()).bind(QStringLiteral("OCCUPATION")));
    kit.field(Field::text(QStringLiteral("Text47"), QStringLiteral("Other Occupation")).column(col("CUPARTYMST", "OCCUPATION_OTH")).bind(QStringLiteral("OCCUPATION_OTH")));
    kit.field(Field::combo(QStringLiteral("Combo25"), QStringLiteral("Nationality"), CL::nationalities()).bind(QStringLiteral("NATIONALITY")));
    kit.field(Field::text(QStringLiteral("Text48"), QStringLiteral("Other Nationality")).column(col("CUPARTYMST", "NATIONALITY_OTH")).bind(QStringLiteral("NATIONALITY_OTH")));
    kit.field(Field::combo(QStringLiteral("Combo26"), QStringLiteral("UCC(NSE) State"), CL::states()).bind(QStringLiteral("UCCSTATECD")));
    kit.field(Field::text(QStringLiteral("Text53"), QStringLiteral("Other State")).column(col("CUPARTYMST", "UCCSTATECD_OTH")).bind(QStringLiteral("UCCSTATECD_OTH")));
    kit.field(Field::combo(QStringLiteral("Combo27"), QStringLiteral("Country Cd"), CL::countries()).bind(QStringLiteral("UCCCOUNTRYCD")));
    kit.field(Field::combo(QStringLiteral("Combo28"), QStringLiteral("Gender"), CL::genders()).column(col("CUPARTYMST", "GENDER")).bind(QStringLiteral("GENDER")));
    kit.field(Field::combo(QStringLiteral("Combo29"), QStringLiteral("Marital"), CL::maritalStatuses()).column(col("CUPARTYMST", "MARITAL_STATUS")).bind(QStringLiteral("MARITAL_STATUS")));
    kit.field(Field::text(QStringLiteral("Text54"), QStringLiteral("Per.State Cd")).column(col("CUPARTYMST", "PER_UCCSTATECD")).bind(QStringLiteral("PER_UCCSTATECD")));
    kit.field(Field::text(QStringLiteral("Text55"), QStringLiteral("Per Pin Code")).column(col("CUPARTYMST", "PER_PINCODE")).bind(QStringLiteral("PER_PINCODE")));
    kit.field(Field::text(QStringLiteral("Text70"), QStringLiteral("Per. City")).column(col("CUPARTYMST", "PER_CITY")).upper().bind(QStringLiteral("PER_CITY")));
    // Its items are left out here because they need the database; the constructor sets them.
    kit.field(Field::combo(QStringLiteral("Combo33"), QStringLiteral("Planner Mode")).column(col("CUPARTYMST", "PLAN")).bind(QStringLiteral("PLAN")));
    kit.field(Field::combo(QStringLiteral("Combo44"), QStringLiteral("Client Login Mode"), CL::loginModes()).column(col("CUPARTYMST", "CLLOGINMODE")).bind(QStringLiteral("CLLOGINMODE")));
    kit.field(Field::text(QStringLiteral("Text65"), QStringLiteral("UCC(MCX) City")).column(col("CUPARTYMST", "UCCCITYCD_MCX")).bind(QStringLiteral("UCCCITYCD_MCX")));
    kit.field(Field::text(QStringLiteral("Text66"), QStringLiteral("UCC(MCX) State")).column(col("CUPARTYMST", "UCCSTATECD_MCX")).bind(QStringLiteral("UCCSTATECD_MCX")));
    kit.field(Field::text(QStringLiteral("Text67"), QStringLiteral("UCC(MCX) Code")).column(col("CUPARTYMST", "UCCCODE_MCX")).bind(QStringLiteral("UCCCODE_MCX")));
    kit.field(Field::action(QStringLiteral("Command8"), QStringLiteral("..."), [this] { pickCityState(); }));
    kit.field(Field::text(QStringLiteral("TxtCKYCRefNo"), QStringLiteral("CKYC Ref. No.")).column(col("CUPARTYMST", "CKYC_REFNO")).bind(QStringLiteral("CKYC_REFNO")));
    kit.field(Field::date(QStringLiteral("TxtCKYCDate"), QStringLiteral("CKYC Date")).bind(QStringLiteral("CKYC_DATE")));
    kit.field(Field::list(QStringLiteral("CmbFatcaFlag"), QStringLiteral("FATCA Flag"), CL::noYes()).bind(QStringLiteral("FATCA_FLAG")));
    kit.field(Field::list(QStringLiteral("Combo40"), QStringLiteral("Nominee Flag"), CL::nomineeFlags()).bind(QStringLiteral("NOMINEEFLAG")));
    kit.section(QStringLiteral("Custodian"), 1);
    // The row count is fixed at 13 to match kCustodianColumns and the caption list. The table is
    // made without a parent and handed to the kit further down.
    m_grid = new QTableWidget(13, 2);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Custodian Parameters"), QStringLiteral("Value ")});
    m_grid->setColumnWidth(0, 200);
    m_grid->setColumnWidth(1, 250);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // The value cells get an item even though they are empty. QTableWidget::item() returns null
    // for a cell that was never set, and apply() and collect() use the result without a test.
    for (int r = 0; r < 13; ++r) {
        auto *caption = new QTableWidgetItem(ClientLists::custodianParameters().at(r));
        // Enabled alone leaves out the editable and selectable flags, so the caption column cannot
        // be typed in.
        caption->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, caption);
        m_grid->setItem(r, 1, new QTableWidgetItem);
    }
    // Connected after the captions are written, so building the grid does not mark the form dirty.
    // Later writes by apply() do raise this signal, which is why ref() and ShowClientDetail() end
    // with markClean().
    connect(m_grid, &QTableWidget::itemChanged, this, [this] { m_kit.markDirty(); });
    kit.widget(m_grid, 1);

    kit.button(Button::save(QStringLiteral("Command2"), [this] { saveClient(); }));
    kit.button(Button::refresh(QStringLiteral("Command5"), [this] { clearEntry(); }));
    kit.button(Button::remove(QStringLiteral("Command4"), [this] { deleteClient(); }));
    kit.button(Button::exit(QStringLiteral("Command3")));
    kit.status(QStringLiteral("Label67"));

    kit.onLeave(QStringLiteral("Text1"), [this] { codeLeft(); });
    // Asked for on each leave because exchangeLeft() has work to do even when the exchange is the
    // one already shown: it then records a view of the client.
    kit.onLeave(QStringLiteral("Combo6"), [this] { exchangeLeft(); }, ui::FormKit::Leave::Always);
    // Keeps the GST state code in step with the state code. A known code brings its GST state,
    // even an empty one, as the found flag and not the text decides. An unknown code is refused.
    // An empty box is accepted and leaves the GST state code as it stands.
    kit.onLeave(QStringLiteral("Stcode"), [this] {
        const QString code = m_kit.text(QStringLiteral("Stcode"));
        if (code.isEmpty())
            return;
        bool found = false;
        const QString gstState = ClientRecord::gstStateOf(m_session.db(), code, found);
        if (found) {
            m_kit.setText(QStringLiteral("Text68"), gstState);
            return;
        }
        // Both boxes are emptied before the throw, since nothing after it runs. Otherwise the
        // refused code, or the GST state of an earlier one, would stay on the form.
        m_kit.setText(QStringLiteral("Stcode"), QString());
        m_kit.setText(QStringLiteral("Text68"), QString());
        throw Refusal(QStringLiteral("State Code is not Define in State Master"), QStringLiteral("Stcode"), QStringLiteral("Alert"));
    });
    // Proposes the client category from the PAN. If no category can be told from it, the one
    // already chosen stays.
    kit.onLeave(QStringLiteral("Text25"), [this] {
        const QString category = ClientRecord::categoryFromPan(m_kit.text(QStringLiteral("Text25")));
        if (!category.isEmpty())
            m_kit.setText(QStringLiteral("UCICATG"), category);
    });
    // For a new client the sub-branch's RM replaces what the RM box holds. For a saved client the
    // stored RM is kept, and a sub-branch without an RM changes nothing.
    kit.onLeave(QStringLiteral("Text29"), [this] {
        if (!m_kit.checked(QStringLiteral("Check1")))
            return;
        const QString rm = ClientRecord::subBranchRm(m_session.db(), m_kit.text(QStringLiteral("Text29")));
        if (!rm.isEmpty())
            m_kit.setText(QStringLiteral("Text44"), rm);
    });
    // Proposes a new status date when the enable flag differs from the value noted in
    // m_enableAsLoaded. With "Y" as loaded, leaving the box on "N" sets the date, while leaving it
    // on "Y" does not touch it. The KeepClientStatusDate setting, read for the company prefix,
    // switches the proposal off.
    kit.onLeave(QStringLiteral("Combo8"), [this] {
        if (m_kit.text(QStringLiteral("Combo8")) != m_enableAsLoaded
            && !Settings::flag(QStringLiteral("KeepClientStatusDate"), m_session.CompPrefix))
            m_kit.setDate(QStringLiteral("ACSTATUSDATE"), proposedDate(m_session));
    });
    // The name is captured by value, so each handler keeps the box it was made for.
    for (const QString &name : kValidatedDates)
        kit.onLeave(name, [this, name] { validatedDateLeft(name); });
    // Comes after the fields, buttons and leave handlers are declared. The lines below work on the
    // finished controls and so have to follow it.
    kit.build();

    // The exchange list is the company's; a new form starts with every exchange active.
    m_kit.setItems(QStringLiteral("Combo6"), m_session.exchanges);
    for (const QString &box : kActiveBoxes)
        m_kit.setChecked(box, true);
    // The introducer and scheme masters open when their forms are linked in.
    for (const auto &[button, form] : {std::pair{"Command9", "IntroMaster"}, std::pair{"Command22", "Schememst"}}) {
        // Tested once, while the form is being built. The tooltip explains why the button is
        // disabled.
        const bool linked = ui::hasForm(QLatin1String(form));
        m_kit.setEnabled(QLatin1String(button), linked);
        if (!linked)
            m_kit.control(QLatin1String(button))->setToolTip(kNotAvailable);
    }
    m_kit.control(QStringLiteral("Command17"))->setToolTip(QStringLiteral("Bank Help"));
}

// Adds to the kit's options menu and puts further menus on the same bar. It needs the buttons from
// declare(), because the help entries are tied to them.
void PartymstNew::buildMenus()
{
    QMenu *options = m_kit.optionsMenu();
    // The bar is taken from the options menu's parent, so that parent has to be a QMenuBar; the
    // menus below are added through this pointer.
    QMenuBar *bar = qobject_cast<QMenuBar *>(options->parentWidget());
    // The pickers and the branch defaults have their keys on their buttons; the menu names them too,
    // and follows their buttons as the kit's own items do.
    auto item = [&](QMenu *menu, const char *name, const char *caption, const QString &button) {
        // The entry has no action of its own. mirror() ties it to the button, so a change to what
        // the button does needs no second change here.
        QAction *a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        m_kit.mirror(a, m_kit.as<QAbstractButton>(button));
    };
    item(options, "m_chelp", "Client Help", QStringLiteral("Command6"));
    item(options, "m_brhelp", "Branch Help", QStringLiteral("Command1"));
    // Linked masters of other parts open when their forms are linked in.
    auto linked = [&](QMenu *menu, const char *name, const char *caption, const char *target = nullptr) {
        // The object name and the form key may differ. "m_brokslab" is the name the constructor
        // searches for, while the form it opens is registered as "brkquery". Where no target is
        // given, as with "M_UCCEXPORT", the name serves as the key too.
        QAction *a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        const QString key = QString::fromLatin1(target ? target : name);
        a->setEnabled(ui::hasForm(key));
        if (!ui::hasForm(key))
            a->setToolTip(kNotAvailable);
        // The key is captured by value because the handler runs long after this function and its
        // locals are gone.
        connect(a, &QAction::triggered, this, [this, key] {
            openLinked(key, [this, key](QWidget *w) {
                // The brokerage master opens on the client shown; its password
                // gate (for a company that guards it) opens it with nothing filled in.
                if (key == QLatin1String("brkquery") && w->objectName() == QLatin1String("brokslab"))
                    setClientOf(w);
            });
        });
    };
    QMenu *fixes = bar->addMenu(QStringLiteral("Account Fixes"));
    // QMenu does not show the tooltips of its entries by default. Without this the reason for a
    // disabled entry would not be seen.
    fixes->setToolTipsVisible(true);
    linked(fixes, "m_acfixes", "Account Fixes");
    QMenu *related = bar->addMenu(QStringLiteral("&Related Options"));
    related->setToolTipsVisible(true);
    linked(related, "m_brokslab", "Brokerage master", "brkquery");
    linked(related, "m_bankdetail", "Bank Details", "m_bankacdetail");
    linked(related, "M_UCCEXPORT", "UCC Export(NSE)");
    linked(related, "M_UCCEXPORT_MCX", "UCC Export(MCX)");
    linked(related, "m_uccbse", "UCC Export(BSE)");
    linked(related, "M_UCCEXPORT_USE", "UCC Export(USE)");
    linked(related, "mnu_personal_detail", "Personal Detail");
    linked(related, "m_ucc_pending", "Pending UCC");
    linked(related, "m_clntexp", "Export for E-Hastakshar");
    linked(related, "m_nomineeD", "Nominee Detail");
    linked(related, "m_rmk", "Remark Maintenance");
    linked(bar->addMenu(QStringLiteral("Welcome Letter")), "m_frmclientprofile", "Welcome Letter");
    linked(bar->addMenu(QStringLiteral("Adhocx/Scheme Chrg Master")), "chrgmst", "Adhocx/Scheme Chrg Master", "Adhocmst");
    QMenu *kra = bar->addMenu(QStringLiteral("&KRA"));
    kra->setToolTipsVisible(true);
    linked(kra, "MNUKCODE", "KYC");
    linked(kra, "KCODE", "STATIC CODE");
}

// Creates a registered form, lets the caller prepare it and then shows it. A key without a
// factory, or a factory that gives no widget, ends the call quietly. A dialog runs modally and is
// gone when this returns; another widget is shown as a window and lives on. The prepare function
// must therefore not keep the pointer it is given.
void PartymstNew::openLinked(const QString &form, const std::function<void(QWidget *)> &prepare)
{
    const auto factory = ui::formFor(form);
    QWidget *w = factory ? factory(m_session, this) : nullptr;
    if (!w)
        return;
    // Has to come before the form is shown: a modal dialog does not return until it is closed, so
    // a later call would be too late to fill it.
    if (prepare)
        prepare(w);
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        ui::runModal(*dialog);
        // The modal run is over at this point, and the dialog was created for this call alone.
        delete dialog;
    } else {
        ui::showWindow(w);
    }
}

// The method is called by name, so the introducer form's header is not needed here. The target has
// to offer showClient with two QString arguments as a slot or invokable method. If it does not,
// invokeMethod() returns false, which is not tested, and the form opens without a client.
void PartymstNew::openIntroducerMaster()
{
    // Loaded on the client and exchange shown, told to list, then shown.
    openLinked(QStringLiteral("IntroMaster"), [this](QWidget *w) {
        QMetaObject::invokeMethod(w, "showClient", Q_ARG(QString, m_kit.text(QStringLiteral("Text1"))),
                                  Q_ARG(QString, m_kit.text(QStringLiteral("Combo6"))));
    });
}

// Works like openIntroducerMaster(), but passes the code alone. invokeMethod() matches the
// arguments as well as the name, so this setClient with one QString is a different method from the
// two-argument one used in setClientOf().
void PartymstNew::openSchemeMaster()
{
    openLinked(QStringLiteral("Schememst"), [this](QWidget *w) {
        QMetaObject::invokeMethod(w, "setClient", Q_ARG(QString, m_kit.text(QStringLiteral("Text1"))));
    });
}

// Offers the MCX city and state list. The rows are fetched again for the prefix typed in the
// picker.
void PartymstNew::pickCityState()
{
    // A choice fills the three UCC(MCX) boxes; closing it leaves them as they are.
    const auto row = ui::pick(this, {QStringLiteral("CityStateHelp"), QStringLiteral("City/State Help (MCX)"), QStringLiteral("Search"),
                                     {QStringLiteral("City"), QStringLiteral("State"), QStringLiteral("Code")}, {1950, 2850, 900},
                                     [this](const QString &prefix) { return cityStateRows(m_session.db(), prefix); }});
    if (!row)
        return;
    // The positions follow the headings given to the picker: 0 is the city, 1 the state, 2 the
    // code. Reordering the headings and rows means changing these numbers too.
    m_kit.setText(QStringLiteral("Text65"), row->value(0));
    m_kit.setText(QStringLiteral("Text66"), row->value(1));
    m_kit.setText(QStringLiteral("Text67"), row->value(2));
    m_kit.markDirty();
}

// Passes both code and name. As the call goes by name and its result is not tested, a form without
// a matching method opens with no client set.
void PartymstNew::setClientOf(QWidget *linkedForm) const
{
    // The brokerage master takes the client through its own function when it has one.
    QMetaObject::invokeMethod(linkedForm, "setClient", Q_ARG(QString, m_kit.text(QStringLiteral("Text1"))),
                              Q_ARG(QString, m_kit.text(QStringLiteral("Text2"))));
}

// Spreads a record over the form in three ways: ACTIVEFLAG goes to the four ticks, the custodian
// columns to the grid, and the rest to the bound boxes by column name. It reverses what collect()
// does, so a column that needs special handling has to be added to both. A tick or grid cell whose
// column is not in the view keeps its content. Callers have to call markClean() afterwards, as
// writing the grid marks the form dirty.
void PartymstNew::apply(const ClientView &view)
{
    QMap<QString, QString> values;
    for (auto it = view.party.begin(); it != view.party.end(); ++it) {
        if (it.key() == QLatin1String("ACTIVEFLAG")) {
            // mid() gives an empty string past the end of the text, so a short flag clears the
            // remaining ticks. With "101", Check2 and Check4 are ticked, and Check3 and Check6 are
            // cleared.
            for (int i = 0; i < 4; ++i)
                m_kit.setChecked(kActiveBoxes[i], it.value().mid(i, 1) == QLatin1String("1"));
        } else if (const int row = kCustodianColumns.indexOf(it.key()); row >= 0) {
            // Writing the cell raises itemChanged, which marks the form dirty.
            m_grid->item(row, 1)->setText(it.value());
        } else {
            values.insert(it.key(), it.value());
        }
    }
    // The exchange settings go in second, so if a column name occurs in both maps, the settings
    // value is the one shown.
    for (auto it = view.fixes.begin(); it != view.fixes.end(); ++it)
        values.insert(it.key(), it.value());
    m_kit.setValues(values);
}

// Gathers the whole form for saving without changing it. Bound values are sorted into client
// columns and exchange settings, and the parts that have no bound box are then added by hand.
ClientForm PartymstNew::collect() const
{
    // Built on the first call and kept for later ones. Its membership alone decides which part of
    // the ClientForm a column goes to, so a new settings column has to be in settingsColumns();
    // otherwise its value would be sent with the client's own columns.
    static const QSet<QString> settings = [] {
        QSet<QString> s;
        for (const auto &c : settingsColumns())
            s.insert(c.column);
        return s;
    }();
    ClientForm form;
    form.code = m_kit.text(QStringLiteral("Text1"));
    form.isNew = m_kit.checked(QStringLiteral("Check1"));
    form.exchange = m_kit.text(QStringLiteral("Combo6"));
    auto *exchanges = m_kit.as<QComboBox>(QStringLiteral("Combo6"));
    // The complete list goes along with the chosen exchange, taken from the box's items.
    for (int i = 0; i < exchanges->count(); ++i)
        form.exchanges << exchanges->itemText(i);
    const QMap<QString, QString> values = m_kit.values();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        (settings.contains(it.key()) ? form.fixes : form.party).insert(it.key(), it.value());
        // Links a column to the words the user sees: PAR_NAME leads to the box Text2 and from
        // there to its caption "Name*".
        form.captions.insert(it.key(), m_kit.caption(m_kit.nameOf(it.key())));
    }
    // Builds the flag that apply() reads, one character for each tick in the order of
    // kActiveBoxes. With Nse and Bse ticked it is "1001".
    QString active;
    for (const QString &box : kActiveBoxes)
        active += m_kit.checked(box) ? QLatin1Char('1') : QLatin1Char('0');
    form.party.insert(QStringLiteral("ACTIVEFLAG"), active);
    // Empty cells are sent as well, so a custodian value the user has erased reaches the save as
    // empty text and is not left out.
    for (int r = 0; r < kCustodianColumns.size(); ++r)
        form.party.insert(kCustodianColumns[r], m_grid->item(r, 1)->text());
    // The values noted when the client was shown travel with the present ones, so the save
    // receives both states of the branch and the GST state code.
    form.branchAsLoaded = m_branchAsLoaded;
    form.gstStateAsLoaded = m_gstStateAsLoaded;
    return form;
}

// Has to run after the boxes are filled, because the rights depend on the account group in Text15.
// It is called both for an empty form and for a shown client.
void PartymstNew::applyRights(bool existingClient)
{
    // A protected field stays protected whatever it holds, for a new client as well.
    const ClientFieldRights rights = ClientRights::fieldRights(m_session.db(), m_session.LoginUser, m_session.CompPrefix,
                                                               m_kit.text(QStringLiteral("Text15")));
    // The list of governed fields is passed with the two lists of restrictions, so that a field
    // locked for the previous client can be opened again when the present rights allow it.
    m_kit.lock(rights.disabled, rights.hidden, kRightsFields);
    // The opening balance becomes read-only when the client exists and the right to edit it is
    // missing. For a new client this line leaves the box open to typing, whatever that right says.
    // The locking above works on the box separately.
    m_kit.as<QLineEdit>(QStringLiteral("Text9"))->setReadOnly(existingClient && !rights.openingBalanceEditable);
}

// Turns the form into an empty new client. The code and exchange boxes are not bound to a column,
// so they keep their content: after an unknown code is typed, the code stays and the user can go
// on to enter that client. A caller that wants those two reset as well does so itself, as
// clearEntry() does.
void PartymstNew::ref()
{
    if (m_kit.tabs())
        m_kit.tabs()->setCurrentIndex(0);
    // The code in the box and the proposed date are handed over, so the cleared record can take
    // them into account. A caller that wants a form without a code has to empty Text1 first.
    apply(ClientRecord::cleared(m_session.db(), m_kit.text(QStringLiteral("Text1")), proposedDate(m_session)));
    m_kit.setChecked(QStringLiteral("Check1"), true);
    m_kit.setText(QStringLiteral("Label67"), QString());
    // Read back after the cleared values are in, so that the status date is proposed when the user
    // departs from this starting value and not from the previous client's.
    m_enableAsLoaded = m_kit.text(QStringLiteral("Combo8"));
    applyRights(false);
    // Comes last, since filling the grid through apply() has marked the form dirty.
    m_kit.markClean();
}

// Reads the client for the exchange now chosen and fills the form. If the code is not found, the
// form becomes a new entry under that code. The order matters for a found client: settings are
// blanked, the record is applied, the values as loaded are noted, the rights are set, and the form
// is then marked clean.
void PartymstNew::ShowClientDetail(const QString &code)
{
    const QString exchange = m_kit.text(QStringLiteral("Combo6"));
    const ClientView view = ClientRecord::show(m_session.db(), code, exchange);
    // Noted even when the client turns out not to exist. Leaving the code box again with the same
    // unknown code then counts as no change, and what was typed for the new client stays. They are
    // set after the read, so an exception from it leaves the earlier pair in place.
    m_shownCode = code;
    m_shownExchange = exchange;
    if (!view.found) {
        ref();
        // A new client has no earlier branch or GST state; without this, those of the client shown
        // before would go to the save.
        m_branchAsLoaded.clear();
        m_gstStateAsLoaded.clear();
        return;
    }
    // Reached for a client that was found, so an unknown code leaves no view record from here.
    ClientRecord::recordView(m_session.db(), code, m_session.CompPrefix);
    m_kit.setChecked(QStringLiteral("Check1"), false);
    // An exchange without a settings row shows its fields empty, never those of the exchange shown before.
    if (!view.hasSettings) {
        // The blanks go in before apply(). The other way round they would wipe out any settings
        // column that the view does carry.
        QMap<QString, QString> empty;
        for (const auto &c : settingsColumns())
            empty.insert(c.column, QString());
        m_kit.setValues(empty);
    }
    apply(view);
    // Taken from the boxes and not from the view, so they are in the same form as the text that
    // collect() reads later.
    m_branchAsLoaded = m_kit.text(QStringLiteral("Text12"));
    m_gstStateAsLoaded = m_kit.text(QStringLiteral("Text68"));
    if (view.hasSettings)
        m_enableAsLoaded = m_kit.text(QStringLiteral("Combo8"));
    // Needs the account group that apply() has just put in Text15.
    applyRights(true);
    m_kit.markClean();
}

// Runs when the code box is left and also after a client is picked. It compares both code and
// exchange with what is shown, so the same code on another exchange is read again. After
// clearEntry() the empty code equals the empty shown code, and passing through the box does
// nothing.
void PartymstNew::codeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text1"), code);
    // Leaving the box with the code shown changes nothing: the typed values stay.
    if (code == m_shownCode && m_kit.text(QStringLiteral("Combo6")) == m_shownExchange)
        return;
    ShowClientDetail(code);
    // Set after ShowClientDetail(), because for an unknown code ref() empties this label.
    m_kit.setText(QStringLiteral("Label67"), ClientRecord::statusLine(m_session.db(), code));
}

// Handles three cases. With the same exchange, a saved client gets a view record and the fields
// are left alone. With another exchange and a new client, the choice is noted and the typed values
// stay. With another exchange and a saved client, the client is read again, and the record read
// replaces the values on the form.
void PartymstNew::exchangeLeft()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo6"));
    if (exchange == m_shownExchange) {
        // Leaving the box shows the client again, which is a view of it; the
        // fields are not read again, so that what was typed stays.
        if (!m_kit.checked(QStringLiteral("Check1")) && !m_shownCode.isEmpty())
            ClientRecord::recordView(m_session.db(), m_shownCode, m_session.CompPrefix);
        return;
    }
    // A new client's typed values are never discarded: only a saved client is shown again.
    if (m_kit.checked(QStringLiteral("Check1"))) {
        // Noted without reading anything, so that the next leave of this box, and the comparison
        // in codeLeft(), see the exchange as already shown.
        m_shownExchange = exchange;
        return;
    }
    ShowClientDetail(m_kit.text(QStringLiteral("Text1")));
}

// An empty date is accepted as it is. Otherwise the box is rewritten with the checked text; if the
// check throws, the assignment is not reached and the typed text stays for correction.
void PartymstNew::validatedDateLeft(const QString &name)
{
    if (const QString text = m_kit.text(name); !text.isEmpty())
        m_kit.setText(name, CheckedDateText(text, name));
}

// Sends the collected form to ClientSave and clears the entry when it was saved. When save()
// returns false or throws, the clearing is not reached, so the user's input stays on the form.
void PartymstNew::saveClient()
{
    const ClientForm form = collect();
    const ClientSaveContext context{m_session.LoginUser, m_session.MachineIp, m_session.FinYrFrom};
    // Questions that come up during the save are asked through this callback, so the saving code
    // gets its answer without knowing about the form.
    const bool saved = ClientSave::save(m_session.db(), form, context, [](const QString &question) {
        return Messages::current().ask(question, QStringLiteral("Validate"));
    });
    if (!saved) {
        if (!form.code.trimmed().isEmpty())
            m_kit.focus(QStringLiteral("ITAXNO"));
        return;
    }
    // Done before the message and the clearing, as the values on the form are now the stored ones.
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Client Details Saved Successfully"));
    clearEntry();
}

// Deletes the client whose code is in the box; an empty code ends the call at once. The check
// comes before the question, so the user is not asked to confirm a deletion that is then refused.
void PartymstNew::deleteClient()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    // The two margin accounts are taken from the boxes once, so the check and the removal work
    // with the same pair.
    const QString cash = m_kit.text(QStringLiteral("Text21")), daily = m_kit.text(QStringLiteral("Text22"));
    // No result is tested here, so an exception is the one way for the check to stop the deletion.
    ClientDelete::check(m_session.db(), code, cash, daily);
    if (!Messages::current().ask(QStringLiteral("Are you sure to delete?"), QStringLiteral("Confirmation")))
        return;
    ClientDelete::remove(m_session.db(), code, cash, daily, {m_session.LoginUser, m_session.MachineIp, m_session.FinYrFrom});
    Messages::current().information(QStringLiteral("Client Details Removed Successfully"));
    clearEntry();
}

// Goes back to an empty form on the session's exchange, ready for the next code. Used after a
// save, after a deletion and by the refresh button.
void PartymstNew::clearEntry()
{
    // Emptied before ref(), which passes the content of this box to the cleared record.
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_shownCode.clear();
    ref();
    m_kit.setText(QStringLiteral("Combo6"), m_session.exchange);
    // Kept equal to the box. Otherwise the next leave of the exchange or code box would see a
    // change where the user made none.
    m_shownExchange = m_session.exchange;
    m_kit.focus(QStringLiteral("Text1"));
}

// Fills in what a branch implies, for a new client alone; a saved client keeps its stored values.
// Introducer and share are replaced without asking. An unknown branch changes nothing.
void PartymstNew::fillBranchDefaults()
{
    if (!m_kit.checked(QStringLiteral("Check1")))
        return;
    const auto branch = ClientRecord::branchDefaults(m_session.db(), m_kit.text(QStringLiteral("Text12")));
    if (!branch.found)
        return;
    m_kit.setText(QStringLiteral("Text24"), branch.introducer);
    m_kit.setText(QStringLiteral("Text26"), branch.share);
    // An RM that goes with a sub-branch is kept, and one without a sub-branch gives way to the
    // branch's. Take "R1" in the box and "R2" for the branch: with no sub-branch the box is
    // emptied here and becomes "R2"; with a sub-branch it stays "R1". If a sub-branch is given but
    // the RM box is empty, it also becomes "R2".
    if (m_kit.text(QStringLiteral("Text29")).isEmpty())
        m_kit.setText(QStringLiteral("Text44"), QString());
    if (m_kit.text(QStringLiteral("Text44")).isEmpty())
        m_kit.setText(QStringLiteral("Text44"), branch.rm);
}

// Completes the bank boxes from the bank master. If the typed name is known, this happens without
// opening a picker. Account number and account type belong to the client and are not touched.
void PartymstNew::fillBankDetails()
{
    QString name = m_kit.text(QStringLiteral("Bankname1"));
    // Without a name that the bank master knows, the picker lists the banks.
    if (!ClientRecord::bankMaster(m_session.db(), name).found) {
        const auto row = ui::pick(this, {QStringLiteral("BankHelp"), QStringLiteral("Bank Help"), QStringLiteral("Bank Name"),
                                         {QStringLiteral("Bank Name"), QStringLiteral("Address"), QStringLiteral("MICR"),
                                          QStringLiteral("IFSC")},
                                         {3500, 3500, 1800, 1800},
                                         [this](const QString &prefix) { return ClientPickers::banks(m_session.db(), prefix); }});
        if (!row)
            return;
        // Just the name is taken from the picked row. The address and codes come from the master
        // lookup below, so a typed and a picked bank are filled the same way.
        name = row->value(0);
    }
    // Looked up again because the name may have come from the picker since the first lookup.
    const auto bank = ClientRecord::bankMaster(m_session.db(), name);
    if (!bank.found)
        return;
    m_kit.setText(QStringLiteral("Bankname1"), bank.name);
    m_kit.setText(QStringLiteral("Bankadd11"), bank.address1);
    m_kit.setText(QStringLiteral("bankadd12"), bank.address2);
    m_kit.setText(QStringLiteral("MICRNO"), bank.micr);
    m_kit.setText(QStringLiteral("Text45"), bank.ifsc);
    m_kit.markDirty();
}

// Copies the address to the permanent address line by line, so both lists have to keep the same
// order and length. Empty lines are copied too: if Text6 is empty, par_add41 ends up empty, and no
// line of an older address remains.
void PartymstNew::copyAddress()
{
    const QStringList from = {QStringLiteral("Text3"), QStringLiteral("Text4"), QStringLiteral("Text5"), QStringLiteral("Text6")};
    const QStringList to = {QStringLiteral("par_add11"), QStringLiteral("par_add21"), QStringLiteral("par_add31"),
                            QStringLiteral("par_add41")};
    // One line with text is enough to ask, and the question is put once for the whole address. If
    // the four target boxes are empty, the copy goes ahead without asking.
    const bool filled = std::any_of(to.begin(), to.end(), [this](const QString &n) { return !m_kit.text(n).isEmpty(); });
    if (filled && !Messages::current().ask(QStringLiteral("Do You Want to OverWrite Existing Address"), QStringLiteral("Confirm")))
        return;
    for (int i = 0; i < 4; ++i)
        m_kit.setText(to[i], m_kit.text(from[i]));
    m_kit.markDirty();
}

void PartymstNew::pickClient()
{
    // The namespace has to be written out: inside the class, the plain name would find this member
    // function and not the free one.
    const auto picked = masters::pickClient(m_session, this);
    if (!picked)
        return;
    m_kit.setText(QStringLiteral("Text1"), picked->code);
    // Called directly so that a picked code is handled exactly as one typed in. Picking the client
    // already shown therefore keeps the values on the form.
    codeLeft();
}

// Closing the picker without a choice leaves the form as it is. For a saved client the pick
// changes the branch code alone, because fillBranchDefaults() acts on new clients.
void PartymstNew::pickBranch()
{
    const auto row = ui::pick(this, {QStringLiteral("BranchHelp"), QStringLiteral("Branch Help"), QStringLiteral("Branch Code"),
                                     {QStringLiteral("Code"), QStringLiteral("Name")}, {1500, 4500},
                                     [this](const QString &prefix) { return ClientPickers::branches(m_session.db(), prefix); }});
    if (row) {
        m_kit.setText(QStringLiteral("Text12"), row->value(0));
        m_kit.markDirty();
        // Reads the branch from Text12, so it has to follow the line that sets it.
        fillBranchDefaults();
    }
}

// Replaces the RM with the picked code, for new and saved clients alike; without a choice nothing
// changes.
void PartymstNew::pickRm()
{
    const auto row = ui::pick(this, {QStringLiteral("RmHelp"), QStringLiteral("RM Help"), QStringLiteral("RM Code"),
                                     {QStringLiteral("RM Code"), QStringLiteral("Name")}, {1500, 4500},
                                     [this](const QString &prefix) { return ClientPickers::rms(m_session.db(), prefix); }});
    if (row) {
        m_kit.setText(QStringLiteral("Text44"), row->value(0));
        m_kit.markDirty();
    }
}

// Sets the state code and its GST state code together, so that the two boxes agree just as they do
// after a typed code is checked.
void PartymstNew::pickState()
{
    const auto row = ui::pick(this, {QStringLiteral("StateHelp"), QStringLiteral("State Help"), QStringLiteral("State Code"),
                                     {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("GST State")},
                                     {1200, 3500, 1200},
                                     [this](const QString &prefix) { return ClientPickers::states(m_session.db(), prefix); }});
    if (row) {
        m_kit.setText(QStringLiteral("Stcode"), row->value(0));
        // Position 2 is the GST state in the picker's headings; position 1 is the state's name,
        // which is not copied to the form.
        m_kit.setText(QStringLiteral("Text68"), row->value(2));
        m_kit.markDirty();
    }
}

// Makes the form available under this key. The form is created with new, as its delete-on-close
// setting requires.
KOVRA_REGISTER_FORM("master_sm4", [](Session &s, QWidget *parent) -> QWidget * { return new PartymstNew(s, parent); });

} // namespace kovra::masters
