#include "masters/forms/PartymstNew.h"

#include "masters/ClientDelete.h"
#include "masters/ClientFieldRights.h"
#include "masters/ClientLists.h"
#include "masters/ClientSave.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

namespace partymstnew {

enum class Kind { Line, ValidatedDate, FormattedDate, Combo, Closed, Check, Multi, Button };
enum class Case { Asis, Upper, UpperStay, Lower };
enum Tab { P, E, B, R, O };

using Items = const QStringList &(*)();
const QStringList &none()
{
    static const QStringList empty;
    return empty;
}

struct FieldDecl {
    const char *name;
    const char *caption;
    Tab tab;
    char table; // 'P' party master, 'F' exchange-wise settings, 0 none
    const char *column;
    Kind kind = Kind::Line;
    Items items = none;
    Case casing = Case::Asis;
};


// The fields of the form in tab order.
const QList<FieldDecl> &fields()
{
    namespace CL = ClientLists;
    static const QList<FieldDecl> list = {
        {"Text1", "Client Code*", P, 0, "", Kind::Line, none, Case::Upper},
        {"Command6", "F3", P, 0, "", Kind::Button},
        {"Check1", "New", P, 0, "", Kind::Check},
        {"Text2", "Name*", P, 'P', "PAR_NAME", Kind::Line, none, Case::Upper},
        {"Text43", "Father Name", P, 'P', "FNAME"},
        {"Text3", "Address", P, 'P', "PAR_ADD1", Kind::Line, none, Case::Upper},
        {"Text4", "", P, 'P', "PAR_ADD2", Kind::Line, none, Case::Upper},
        {"Text5", "", P, 'P', "PAR_ADD3", Kind::Line, none, Case::Upper},
        {"Text6", "", P, 'P', "PAR_ADD4", Kind::Line, none, Case::Upper},
        {"Combo30", "", P, 'P', "CPFLAG", Kind::Closed, CL::yesNo},
        {"Command19", "->", P, 0, "", Kind::Button},
        {"par_add11", "Permanent Address", P, 'P', "PAR_ADD11"},
        {"par_add21", "", P, 'P', "PAR_ADD21"},
        {"par_add31", "", P, 'P', "PAR_ADD31"},
        {"par_add41", "", P, 'P', "PAR_ADD41"},
        {"Text13", "Pin Code", P, 'P', "PINCODE", Kind::Line, none, Case::Upper},
        {"CITY", "City", P, 'P', "CITY", Kind::Line, none, Case::Upper},
        {"STATE", "State", P, 'P', "STATE", Kind::Line, none, Case::Upper},
        {"Stcode", "State Code", P, 'P', "STATECODE", Kind::Line, none, Case::Upper},
        {"Command7", "...", P, 0, "", Kind::Button},
        {"Text68", "GST State Code", P, 'P', "GSTSTATECODE"},
        {"COUNTRY", "Country", P, 'P', "COUNTRY", Kind::Line, none, Case::Upper},
        {"MobileNos", "Mobile Nos", P, 'P', "MOBILENOS"},
        {"FILE", "File No", P, 'P', "RECORD_FILENO"},
        {"Text16", "DOB", P, 'P', "DOB", Kind::ValidatedDate, none, Case::Upper},
        {"Text49", "Phone Nos.", P, 'P', "STDCODE"},
        {"Text7", "", P, 'P', "PHNOS", Kind::Line, none, Case::Upper},
        {"Text8", "Email", P, 'P', "EMAILNO", Kind::Line, none, Case::Lower},
        {"Combo1", "Category", P, 'P', "CATG", Kind::Combo, CL::categories, Case::Upper},
        {"Text10", "Group", P, 'P', "GROUPCLIENT", Kind::Line, none, Case::Upper},
        {"Groupcd", "Group CD", P, 'P', "GROUPCD", Kind::Line, none, Case::Upper},
        {"Groupadmin", "Group Admin", P, 'P', "GROUPADMIN", Kind::Line, none, Case::Upper},
        {"Text12", "Branch Code", P, 'P', "BRANCHIND", Kind::Line, none, Case::Upper},
        {"Command1", "F6", P, 0, "", Kind::Button},
        {"Text29", "Sub Branch", P, 'P', "SUBBRANCHIND", Kind::Line, none, Case::Upper},
        {"Text44", "RMCode", P, 'P', "RMCODE", Kind::Line, none, Case::Upper},
        {"Command23", "...", P, 0, "", Kind::Button},
        {"Text27", "A/c Open Date", P, 'P', "INTRODATE", Kind::ValidatedDate, none, Case::Upper},
        {"Text14", "Adjustment", P, 'P', "ADJUSTAMT", Kind::Line, none, Case::Upper},
        {"Combo4", "Contract Type", P, 'P', "CONTRACT_TYPE", Kind::Combo, CL::contractTypes, Case::Upper},
        {"Text18", "Remarks", P, 'P', "REMARKS", Kind::Multi},
        {"Text25", "PAN No", P, 'P', "ITAXNO", Kind::Line, none, Case::Upper},
        {"UCICATG", "", P, 'P', "UCICATG", Kind::Combo, CL::clientCategories},
        {"Text15", "A/c Group*", P, 'P', "GROUPCODE"},
        {"Combo5", "", P, 'P', "GROUPLEVEL1", Kind::Combo},
        {"inetfo", "I-Net Opening Date", P, 'P', "INTERNET_INTRODATE_FO", Kind::FormattedDate},
        {"Combo22", "Risk Category", P, 'P', "RISK_CATG", Kind::Combo, CL::riskCategories},
        {"Text42", "CIN", P, 'P', "CIN"},
        {"Combo8", "Client Enable", P, 'F', "CL_ENABLED", Kind::Closed, CL::yesNo},
        {"ACSTATUSDATE", "", P, 'F', "ACSTATUSDATE", Kind::FormattedDate},
        {"Text17", "Reason", P, 'F', "REASON", Kind::Line, none, Case::Upper},
        {"Check5", "Slab VS Sharing", P, 'F', "SLABVSSHARING", Kind::Check},
        {"Combo35", "CL && TR Apply", P, 'P', "CLTR_APPLY", Kind::Closed, CL::yesNo},
        {"Combo24", "Occupation", P, 'P', "OCCUPATION", Kind::Combo, CL::occupations},
        {"Text47", "", P, 'P', "OCCUPATION_OTH"},
        {"Combo25", "Nationality", P, 'P', "NATIONALITY", Kind::Combo, CL::nationalities},
        {"Text48", "", P, 'P', "NATIONALITY_OTH"},
        {"Combo26", "UCC(NSE) State", P, 'P', "UCCSTATECD", Kind::Combo, CL::states},
        {"Text53", "", P, 'P', "UCCSTATECD_OTH"},
        {"Combo27", "Country Cd", P, 'P', "UCCCOUNTRYCD", Kind::Combo, CL::countries},
        {"Combo28", "Gender", P, 'P', "GENDER", Kind::Combo, CL::genders},
        {"Combo29", "Marital", P, 'P', "MARITAL_STATUS", Kind::Combo, CL::maritalStatuses},
        {"Text54", "Per.State Cd", P, 'P', "PER_UCCSTATECD"},
        {"Text55", "Per Pin Code", P, 'P', "PER_PINCODE"},
        {"Text70", "Per. City", P, 'P', "PER_CITY", Kind::Line, none, Case::UpperStay},
        {"Combo33", "Planner Mode", P, 'P', "PLAN", Kind::Combo},
        {"Combo44", "Client Login Mode", P, 'P', "CLLOGINMODE", Kind::Combo, CL::loginModes},
        {"Text65", "UCC(MCX) City/State", P, 'P', "UCCCITYCD_MCX"},
        {"Text66", "", P, 'P', "UCCSTATECD_MCX"},
        {"Text67", "", P, 'P', "UCCCODE_MCX"},
        {"Command8", "...", P, 0, "", Kind::Button},
        {"TxtCKYCRefNo", "CKYC Ref. No.", P, 'P', "CKYC_REFNO"},
        {"TxtCKYCDate", "CKYC Date", P, 'P', "CKYC_DATE", Kind::FormattedDate},
        {"CmbFatcaFlag", "FATCA Flag", P, 'P', "FATCA_FLAG", Kind::Closed, CL::noYes},
        {"Combo40", "Nominee Flag", P, 'P', "NOMINEEFLAG", Kind::Closed, CL::nomineeFlags},
        {"Check2", "Nse", P, 0, "", Kind::Check},
        {"Check3", "Mcx", P, 0, "", Kind::Check},
        {"Check4", "Use", P, 0, "", Kind::Check},
        {"Check6", "Bse", P, 0, "", Kind::Check},

        {"Combo6", "Exchange", E, 0, "", Kind::Closed},
        {"Text19", "Short Code", E, 'F', "SHORTCODE", Kind::Line, none, Case::Upper},
        {"Text9", "Opening Balance", E, 'F', "OPBAL", Kind::Line, none, Case::Upper},
        {"Combo3", "Brokerage Method", E, 'F', "BROKERAGEMETHOD", Kind::Closed, CL::methods},
        {"Combo10", "Brokerage Up To Decimal", E, 'F', "BROKUPTODECIMAL", Kind::Closed, CL::decimals},
        {"Combo9", "STAX Method", E, 'F', "STAXMETHOD", Kind::Closed, CL::methods},
        {"Combo7", "STAX on TurnTax", E, 'F', "STAXTURNFLAG", Kind::Closed, CL::switches},
        {"Combo11", "Transaction Charges", E, 'F', "TRANSACTIONFEEAPPLIED", Kind::Closed, CL::switches},
        {"Combo12", "Stampduty Applied", E, 'F', "STAMPDUTYAPPLIED", Kind::Closed, CL::switches},
        {"Combo15", "Stax on Stampduty", E, 'F', "STAXSTAMPFLAG", Kind::Closed, CL::switches},
        {"Combo16", "Tax1 Applied", E, 'F', "TAX1APPLIED", Kind::Closed, CL::switches},
        {"Combo17", "Tax2 Applied", E, 'F', "TAX2APPLIED", Kind::Closed, CL::switches},
        {"Combo18", "Tax3 Applied", E, 'F', "TAX3APPLIED", Kind::Closed, CL::switches},
        {"Combo23", "Tax4 Applied", E, 'F', "TAX4APPLIED", Kind::Closed, CL::switches},
        {"Combo19", "Stax on Tax1", E, 'F', "STAXTAX1APPLIED", Kind::Closed, CL::switches},
        {"Combo20", "Stax on Tax2", E, 'F', "STAXTAX2APPLIED", Kind::Closed, CL::switches},
        {"Combo21", "Stax on Tax3", E, 'F', "STAXTAX3APPLIED", Kind::Closed, CL::switches},
        {"Combo13", "Contract Generate", E, 'F', "CONTRACTGENERATE", Kind::Closed, CL::yesNo},
        {"Combo14", "Margin Posting", E, 'F', "MTMPOSTINGAPPLIED_MG13", Kind::Closed, CL::yesNo},
        {"Combo34", "Interest Applied", E, 'F', "INTAPPL", Kind::Closed, CL::yesNo},
        {"Combo36", "GST", E, 'F', "GST", Kind::Closed, CL::yesNo},
        {"Combo37", "Custodian", E, 'F', "CUSTODIAN", Kind::Closed, CL::yesNo},
        {"ExpFlag", "UCC Uploaded", E, 'F', "EXPFLAG", Kind::Closed, CL::yesNo},
        {"BROK_STRIKEPREM", "Brok. Applied (S+P)", E, 'P', "BROK_STRIKEPREM", Kind::Closed, CL::blankYesNo},
        {"Combo38", "Brok 10% Disc", E, 'P', "BROK_10_DISC", Kind::Closed, CL::blankYesNo},
        {"Combo39", "TotMin Applied", E, 'P', "TOT_APPLIED", Kind::Closed, CL::blankYesNo},
        {"Text21", "Cash Margin A/c", E, 'F', "CASHMARGINACCOUNTCODE", Kind::Line, none, Case::Upper},
        {"Text22", "Daily Margin A/c", E, 'F', "DAILYMARGINACCOUNTCODE", Kind::Line, none, Case::Upper},
        {"Text23", "Daily MTM A/c", E, 'F', "MTMACCOUNTCODE", Kind::Line, none, Case::Upper},
        {"Text28", "Security A/c", E, 'F', "MARGINACCOUNT"},
        {"Text24", "Introducer Code", E, 'F', "INTROCODE", Kind::Line, none, Case::Upper},
        {"Text26", "Introducer %", E, 'F', "INTROPER", Kind::Line, none, Case::Upper},
        {"Command9", "...", E, 0, "", Kind::Button},
        {"Text46", "IntroBy2", E, 'F', "INTROBY2", Kind::Line, none, Case::Upper},
        {"Text20", "Dealer Code", E, 'F', "DEALER", Kind::Line, none, Case::Upper},
        {"Text11", "Interest %", E, 'F', "INTMIN", Kind::Line, none, Case::Upper},
        {"intamt", "Int  Amt", E, 'F', "INTAMT"},
        {"intamtper", "%", E, 'F', "INTAMTPER"},
        {"Text69", "CPCode", E, 'F', "CPCODE", Kind::Line, none, Case::Upper},
        {"Command22", "Scheme", E, 0, "", Kind::Button},

        {"bankacno1", "Bank A/c No.", B, 'P', "BANKACNO1"},
        {"Bankname1", "Bank Name", B, 'P', "BANKNAME1"},
        {"Command17", "Bank Help", B, 0, "", Kind::Button},
        {"Bankadd11", "Address", B, 'P', "BANKADD11"},
        {"bankadd12", "", B, 'P', "BANKADD12"},
        {"MICRNO", "MICR No", B, 'P', "MICRNO"},
        {"Combo2", "A/c Type", B, 'P', "AC_TYPE", Kind::Closed, CL::accountTypes},
        {"Text45", "IFSC CODE", B, 'P', "IFSC"},

        {"Text30", "InCorporation Date", R, 'P', "INCORPDATE", Kind::ValidatedDate},
        {"Text31", "Registration No", R, 'P', "ROC_REGNO"},
        {"Text32", "Registration Authority", R, 'P', "ROC_AUTH"},
        {"Text33", "Registration Place", R, 'P', "ROC_PLACE"},
        {"Text34", "Contact Person-1", R, 'P', "ROC_CONTPERSON"},
        {"Text35", "Contact Person-1 Designation", R, 'P', "ROC_CONTDESG"},
        {"Text36", "Contact Person-1 Add.", R, 'P', "ROC_CONTADD"},
        {"Text37", "Director Name", R, 'P', "ROC_DR_NAME", Kind::Line, none, Case::Upper},
        {"Text38", "Director Address", R, 'P', "ROC_DR_ADD", Kind::Line, none, Case::Upper},
        {"Text39", "Director Phone No.", R, 'P', "ROC_DR_PHONE"},
        {"Text40", "Pan No", R, 'P', "ROC_DR_ITAXNO", Kind::Line, none, Case::Upper},
        {"Text41", "Email Id", R, 'P', "ROC_DR_EMAIL"},
        {"Text57", "Din-1", R, 'P', "DIN1"},
        {"Text58", "Cont. Person-2", R, 'P', "ROC_CONTPERSON2", Kind::Line, none, Case::Upper},
        {"Text59", "Cont. Person-2 Desig.", R, 'P', "ROC_CONTDESG2", Kind::Line, none, Case::Upper},
        {"Text60", "Cont. Person-2 Add.", R, 'P', "ROC_CONTADD2", Kind::Line, none, Case::Upper},
        {"Text61", "Cont. Person-2 Ph. No.", R, 'P', "ROC_CONTPHONE2", Kind::Line, none, Case::Upper},
        {"Text62", "Cont. Person-2 PAN No.", R, 'P', "ROC_CONTITAXNO2", Kind::Line, none, Case::Upper},
        {"Text63", "Cont. Person-2 EmailId", R, 'P', "ROC_CONTEMAIL2", Kind::Line, none, Case::Upper},
        {"Text64", "Din-2", R, 'P', "DIN2", Kind::Line, none, Case::Upper},
        {"txtgstregno", "GST Registration No.", R, 'P', "GSTREGNO"},

        {"Combo31", "Gross Annual Income Range", O, 'P', "GROSSINCOMERANGE", Kind::Combo, CL::incomeRanges},
        {"Text50", "Gross Date", O, 'P', "GROSSINCOMEDATE", Kind::FormattedDate},
        {"Text51", "Net Worth (In Rs.)", O, 'P', "NETWORTHINCOME"},
        {"Text52", "Net Worth As On Date", O, 'P', "NETWORTHDATE", Kind::FormattedDate},
        {"Combo32", "Politically Exposed Person", O, 'P', "PEP", Kind::Combo, CL::pepStatuses},
        {"Text56", "Inperson Verification Date", O, 'P', "INPERSONDATE", Kind::FormattedDate},
        {"Combo41", "POA", O, 'P', "POA", Kind::Closed, CL::yesNo},
        {"Combo42", "POA Fund", O, 'P', "POA_FUND", Kind::Closed, CL::yesNo},
        {"Combo43", "POA Sec", O, 'P', "POA_SEC", Kind::Closed, CL::yesNo},
    };
    return list;
}

const QStringList kCustodianColumns = {
    QStringLiteral("CUST_NAME"),    QStringLiteral("CUST_PAN"),     QStringLiteral("CUST_EMAIL"),    QStringLiteral("CUST_ADDRESS"),
    QStringLiteral("CUST_CITY"),    QStringLiteral("CUST_STATE"),   QStringLiteral("CUST_STATEOTH"), QStringLiteral("CUST_COUNTRY"),
    QStringLiteral("CUST_PINCODE"), QStringLiteral("CUST_MOBILE"),  QStringLiteral("CUST_ISD"),      QStringLiteral("CUST_STD"),
    QStringLiteral("CUST_TELEPHONE")};
const QStringList kActiveBoxes = {QStringLiteral("Check2"), QStringLiteral("Check3"), QStringLiteral("Check4"),
                                  QStringLiteral("Check6")};
// Opened again by the clearing of the form; field rights may close them.
const QStringList kRightsFields = {QStringLiteral("Text25"), QStringLiteral("Text12"), QStringLiteral("Text29"),
                                   QStringLiteral("Stcode"), QStringLiteral("Combo11"), QStringLiteral("Combo12"),
                                   QStringLiteral("Text9"),  QStringLiteral("MobileNos"), QStringLiteral("Text8"),
                                   QStringLiteral("Text49"), QStringLiteral("Text7")};

// Boxes that keep the caret where it lands on entry.
const QStringList kNoSelectOnEntry = {QStringLiteral("TxtCKYCDate"), QStringLiteral("TxtCKYCRefNo"), QStringLiteral("Text68"),
                                      QStringLiteral("Text69"), QStringLiteral("Text70"), QStringLiteral("txtgstregno")};

} // namespace partymstnew

PartymstNew::PartymstNew(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("PartymstNew"));
    setWindowTitle(QStringLiteral("Client Detail"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    run([this] {
        auto *exchange = static_cast<QComboBox *>(control(QStringLiteral("Combo6")));
        ui::FillExchangeCombo(exchange, m_session.exchanges);
        exchange->setCurrentText(m_session.exchange);
        static_cast<QComboBox *>(control(QStringLiteral("Combo33")))->addItems(ClientRecord::planCodes(m_session.db()));
        ref();
        setValue(QStringLiteral("Combo34"), QStringLiteral("N"));
        const ClientMenuRights menu = ClientRights::menuRights(m_session.db(), m_session.LoginUser);
        for (const char *name : {"Command2", "m_save"})
            if (auto *w = findChild<QObject *>(QString::fromLatin1(name)))
                w->setProperty("enabled", menu.save);
        for (const char *name : {"Command4", "m_del"})
            if (auto *w = findChild<QObject *>(QString::fromLatin1(name)))
                w->setProperty("enabled", menu.remove);
        if (auto *brok = findChild<QAction *>(QStringLiteral("m_brokslab")); brok && !menu.brokerageMaster)
            brok->setEnabled(false);
    });
}

void PartymstNew::build()
{
    using namespace partymstnew;
    auto *outer = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    outer->setMenuBar(menuBar);
    auto action = [this](QMenu *menu, const char *name, const char *caption, const QKeySequence &keys,
                         std::function<void()> handler) {
        QAction *a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Linked masters of other parts open when their forms are linked in; some
    // are the forms of main-menu items.
    auto linked = [&](QMenu *menu, const char *name, const char *caption, const char *target = nullptr) {
        QAction *a = action(menu, name, caption, {}, {});
        const QString key = QString::fromLatin1(target ? target : name);
        a->setEnabled(ui::hasForm(key));
        if (!ui::hasForm(key))
            a->setToolTip(QStringLiteral("Not available in this version"));
        connect(a, &QAction::triggered, this, [this, key] {
            auto factory = ui::formFor(key);
            QWidget *w = factory ? factory(m_session, this) : nullptr;
            if (!w)
                return;
            // The brokerage master opens on the client shown, unless the company guards it by password.
            if (key == QLatin1String("brkquery") && !Settings::flag(QStringLiteral("BrokerageQueryGate"), m_session.CompPrefix)) {
                if (auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text1")))
                    code->setText(value(QStringLiteral("Text1")));
                if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("Text2")))
                    name->setText(value(QStringLiteral("Text2")));
            }
            if (auto *dialog = qobject_cast<QDialog *>(w)) {
                ui::runModal(*dialog);
                delete dialog;
            } else {
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->setWindowFlag(Qt::Window);
                w->show();
            }
        });
    };
    QMenu *options = menuBar->addMenu(QStringLiteral("&Options"));
    action(options, "m_chelp", "Client Help", Qt::Key_F3, {});
    action(options, "m_brhelp", "Branch Help", Qt::Key_F6, [this] { Command1_Click(); });
    action(options, "m_save", "Save", Qt::Key_F9, [this] { Command2_Click(); });
    action(options, "m_ref", "Refresh", Qt::Key_F2, [this] { Command5_Click(); });
    action(options, "m_del", "Delete", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { Command4_Click(); });
    action(options, "m_exit", "Exit", {}, [this] { Command3_Click(); });
    linked(menuBar->addMenu(QStringLiteral("Account Fixes")), "m_acfixes", "Account Fixes");
    QMenu *related = menuBar->addMenu(QStringLiteral("&Related Options"));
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
    linked(menuBar->addMenu(QStringLiteral("Welcome Letter")), "m_frmclientprofile", "Welcome Letter");
    linked(menuBar->addMenu(QStringLiteral("Adhocx/Scheme Chrg Master")), "chrgmst", "Adhocx/Scheme Chrg Master");
    QMenu *kra = menuBar->addMenu(QStringLiteral("&KRA"));
    linked(kra, "MNUKCODE", "KYC");
    linked(kra, "KCODE", "STATIC CODE");

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const char *caption, std::function<void()> handler) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        m_controls.insert(b->objectName(), b);
    };
    button("Command2", "Save(F9)", [this] { Command2_Click(); });
    button("Command5", "Refresh(F2)", [this] { Command5_Click(); });
    button("Command4", "Delete(Ctrl+D)", [this] { Command4_Click(); });
    button("Command3", "Exit(Esc)", [this] { Command3_Click(); });
    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("Label67"));
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    buttons->addWidget(status, 1);
    m_controls.insert(status->objectName(), status);
    outer->addLayout(buttons);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { Command3_Click(); });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(m_tabs, 1);
    QList<QGridLayout *> grids;
    QList<int> slots;
    for (const char *title : {"Personal Details", "Exchange Wise Parameters", "Bank Details", "Company Registration Details",
                              "Other"}) {
        auto *scroll = new QScrollArea(m_tabs);
        auto *page = new QWidget(scroll);
        grids << new QGridLayout(page);
        slots << 0;
        scroll->setWidget(page);
        scroll->setWidgetResizable(true);
        m_tabs->addTab(scroll, QString::fromLatin1(title));
    }

    for (const FieldDecl &f : fields()) {
        QWidget *page = grids[f.tab]->parentWidget();
        const QString name = QString::fromLatin1(f.name);
        QWidget *w = nullptr;
        switch (f.kind) {
        case Kind::Line:
        case Kind::ValidatedDate:
        case Kind::FormattedDate: {
            auto *line = new QLineEdit(page);
            if (f.table == 'P')
                if (const ClientColumn *c = partyColumn(QString::fromLatin1(f.column)); c && c->width > 0)
                    line->setMaxLength(c->width);
            if (f.casing != Case::Asis)
                connect(line, &QLineEdit::textEdited, line, [line, lower = f.casing == Case::Lower](const QString &text) {
                    const QString cased = lower ? text.toLower() : text.toUpper();
                    if (cased != text) {
                        const int at = line->cursorPosition();
                        line->setText(cased);
                        line->setCursorPosition(at);
                    }
                });
            w = line;
            break;
        }
        case Kind::Combo:
        case Kind::Closed: {
            auto *combo = new QComboBox(page);
            combo->setEditable(f.kind == Kind::Combo);
            combo->addItems(f.items());
            if (f.kind == Kind::Combo && f.casing == Case::Upper)
                connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString &text) {
                    if (text != text.toUpper())
                        combo->setEditText(text.toUpper());
                });
            w = combo;
            break;
        }
        case Kind::Check: w = new QCheckBox(QString::fromLatin1(f.caption), page); break;
        case Kind::Multi: w = new QPlainTextEdit(page); break;
        case Kind::Button: {
            auto *b = new QPushButton(QString::fromLatin1(f.caption), page);
            w = b;
            break;
        }
        }
        w->setObjectName(name);
        m_controls.insert(name, w);
        if (f.table == 'P')
            m_partyControl.insert(QString::fromLatin1(f.column), name);
        else if (f.table == 'F')
            m_settingControl.insert(QString::fromLatin1(f.column), name);
        if (f.kind != Kind::Button && f.kind != Kind::Check)
            w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);

        QGridLayout *grid = grids[f.tab];
        const int slot = slots[f.tab]++;
        const int row = slot / 3;
        const int column = (slot % 3) * 2;
        if (f.kind != Kind::Check && f.kind != Kind::Button)
            grid->addWidget(new QLabel(QString::fromLatin1(f.caption).replace(QStringLiteral("&&"), QStringLiteral("&")), page),
                            row, column);
        grid->addWidget(w, row, column + 1);
    }
    connect(static_cast<QPushButton *>(control(QStringLiteral("Command1"))), &QPushButton::clicked, this,
            [this] { Command1_Click(); });
    connect(static_cast<QPushButton *>(control(QStringLiteral("Command17"))), &QPushButton::clicked, this,
            [this] { Command17_Click(); });
    connect(static_cast<QPushButton *>(control(QStringLiteral("Command19"))), &QPushButton::clicked, this,
            [this] { Command19_Click(); });
    // Pickers and linked masters of other parts open when their forms are linked in.
    for (const char *name : {"Command6", "Command7", "Command8", "Command9", "Command22", "Command23"})
        control(QString::fromLatin1(name))->setEnabled(false);

    // A new form starts with every exchange active, as a client without flags shows.
    for (const QString &box : kActiveBoxes)
        static_cast<QCheckBox *>(control(box))->setChecked(true);

    m_grid = new QTableWidget(13, 2, grids[O]->parentWidget());
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Custodian Parameters"), QStringLiteral("Value ")});
    m_grid->setColumnWidth(0, 150);
    m_grid->setColumnWidth(1, 150);
    for (int r = 0; r < 13; ++r) {
        auto *caption = new QTableWidgetItem(ClientLists::custodianParameters().at(r));
        caption->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, caption);
        m_grid->setItem(r, 1, new QTableWidgetItem);
    }
    grids[O]->addWidget(m_grid, grids[O]->rowCount(), 0, 1, 6);
}

void PartymstNew::run(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

QString PartymstNew::value(const QString &name) const
{
    QWidget *w = control(name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QString();
}

void PartymstNew::setValue(const QString &name, const QString &value)
{
    QWidget *w = control(name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(line->maxLength() > 0 ? value.left(line->maxLength()) : value);
    else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (combo->isEditable())
            combo->setEditText(value);
        else if (const int i = combo->findText(value); i >= 0)
            combo->setCurrentIndex(i);
    } else if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(value == QLatin1String("Y"));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(value);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(value);
}

void PartymstNew::apply(const ClientView &view)
{
    using namespace partymstnew;
    for (auto it = view.party.begin(); it != view.party.end(); ++it) {
        if (it.key() == QLatin1String("ACTIVEFLAG")) {
            for (int i = 0; i < 4; ++i)
                static_cast<QCheckBox *>(control(kActiveBoxes[i]))->setChecked(it.value().mid(i, 1) == QLatin1String("1"));
        } else if (const int row = kCustodianColumns.indexOf(it.key()); row >= 0) {
            m_grid->item(row, 1)->setText(it.value());
        } else if (m_partyControl.contains(it.key())) {
            setValue(m_partyControl.value(it.key()), it.value());
        }
    }
    for (auto it = view.fixes.begin(); it != view.fixes.end(); ++it)
        if (m_settingControl.contains(it.key()))
            setValue(m_settingControl.value(it.key()), it.value());
}

ClientForm PartymstNew::collect() const
{
    using namespace partymstnew;
    ClientForm form;
    form.code = value(QStringLiteral("Text1"));
    form.isNew = static_cast<QCheckBox *>(control(QStringLiteral("Check1")))->isChecked();
    form.exchange = value(QStringLiteral("Combo6"));
    auto *exchanges = static_cast<QComboBox *>(control(QStringLiteral("Combo6")));
    for (int i = 0; i < exchanges->count(); ++i)
        form.exchanges << exchanges->itemText(i);
    for (auto it = m_partyControl.begin(); it != m_partyControl.end(); ++it)
        form.party.insert(it.key(), value(it.value()));
    for (auto it = m_settingControl.begin(); it != m_settingControl.end(); ++it)
        form.fixes.insert(it.key(), value(it.value()));
    QString active;
    for (const QString &box : kActiveBoxes)
        active += static_cast<QCheckBox *>(control(box))->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    form.party.insert(QStringLiteral("ACTIVEFLAG"), active);
    for (int r = 0; r < kCustodianColumns.size(); ++r)
        form.party.insert(kCustodianColumns[r], m_grid->item(r, 1)->text());
    form.branchAsLoaded = m_branchAsLoaded;
    form.gstStateAsLoaded = m_gstStateAsLoaded;
    return form;
}

void PartymstNew::applyRights(bool existingClient)
{
    using namespace partymstnew;
    // A protected field stays protected whatever it holds, for a new client as well.
    const ClientFieldRights rights = ClientRights::fieldRights(m_session.db(), m_session.LoginUser, m_session.CompPrefix,
                                                               value(QStringLiteral("Text15")));
    for (const QString &name : kRightsFields) {
        control(name)->setEnabled(!rights.disabled.contains(name));
        if (rights.hidden.contains(name))
            control(name)->setVisible(false);
    }
    static_cast<QLineEdit *>(control(QStringLiteral("Text9")))->setReadOnly(existingClient && !rights.openingBalanceEditable);
}

void PartymstNew::ref()
{
    m_tabs->setCurrentIndex(0);
    apply(ClientRecord::cleared(m_session.db(), value(QStringLiteral("Text1"))));
    static_cast<QCheckBox *>(control(QStringLiteral("Check1")))->setChecked(true);
    setValue(QStringLiteral("Label67"), QString());
    m_enableAsLoaded = value(QStringLiteral("Combo8"));
    applyRights(false);
}

void PartymstNew::ShowClientDetail(const QString &code)
{
    const ClientView view = ClientRecord::show(m_session.db(), code, value(QStringLiteral("Combo6")));
    if (!view.found) {
        ref();
        m_branchAsLoaded.clear();
        m_gstStateAsLoaded.clear();
        return;
    }
    ClientRecord::recordView(m_session.db(), code, m_session.LoginUser, m_session.MachineIp, m_session.CompPrefix);
    static_cast<QCheckBox *>(control(QStringLiteral("Check1")))->setChecked(false);
    apply(view);
    m_branchAsLoaded = value(QStringLiteral("Text12"));
    m_gstStateAsLoaded = value(QStringLiteral("Text68"));
    if (view.hasSettings)
        m_enableAsLoaded = value(QStringLiteral("Combo8"));
    applyRights(true);
}

void PartymstNew::Command2_Click()
{
    const ClientForm form = collect();
    const ClientSaveContext context{m_session.LoginUser, m_session.MachineIp, m_session.FinYrFrom};
    ClientSaveResult result;
    try {
        result = ClientSave::save(m_session.db(), form, context);
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    if (result.outcome == ClientSaveResult::Outcome::Saved)
        Command5_Click();
    else if (!result.focus.isEmpty())
        control(result.focus)->setFocus();
}

void PartymstNew::Command4_Click()
{
    run([this] {
        if (!ClientDelete::remove(m_session.db(), value(QStringLiteral("Text1")), value(QStringLiteral("Text21")),
                                  value(QStringLiteral("Text22"))))
            return;
        ref();
        setValue(QStringLiteral("Combo6"), m_session.exchange);
        setValue(QStringLiteral("Text1"), QString());
    });
}

void PartymstNew::Command5_Click()
{
    run([this] {
        ref();
        setValue(QStringLiteral("Text1"), QString());
        setValue(QStringLiteral("Combo6"), m_session.exchange);
        control(QStringLiteral("Text1"))->setFocus();
    });
}

void PartymstNew::Command3_Click()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void PartymstNew::Command1_Click()
{
    if (!static_cast<QCheckBox *>(control(QStringLiteral("Check1")))->isChecked())
        return;
    run([this] {
        const auto branch = ClientRecord::branchDefaults(m_session.db(), value(QStringLiteral("Text12")));
        if (!branch.found)
            return;
        setValue(QStringLiteral("Text24"), branch.introducer);
        setValue(QStringLiteral("Text26"), branch.share);
        if (value(QStringLiteral("Text29")).isEmpty())
            setValue(QStringLiteral("Text44"), QString());
        if (value(QStringLiteral("Text44")).isEmpty())
            setValue(QStringLiteral("Text44"), branch.rm);
    });
}

void PartymstNew::Command17_Click()
{
    run([this] {
        const auto bank = ClientRecord::bankMaster(m_session.db(), value(QStringLiteral("Bankname1")));
        if (!bank.found)
            return;
        setValue(QStringLiteral("Bankname1"), bank.name);
        setValue(QStringLiteral("Bankadd11"), bank.address1);
        setValue(QStringLiteral("bankadd12"), bank.address2);
        setValue(QStringLiteral("MICRNO"), bank.micr);
        setValue(QStringLiteral("Text45"), bank.ifsc);
    });
}

void PartymstNew::Command19_Click()
{
    const QStringList from = {QStringLiteral("Text3"), QStringLiteral("Text4"), QStringLiteral("Text5"), QStringLiteral("Text6")};
    const QStringList to = {QStringLiteral("par_add11"), QStringLiteral("par_add21"), QStringLiteral("par_add31"),
                            QStringLiteral("par_add41")};
    const bool filled = std::any_of(to.begin(), to.end(), [this](const QString &n) { return !value(n).isEmpty(); });
    if (filled && !Messages::current().ask(QStringLiteral("Do You Want to OverWrite Existing Address"), QStringLiteral("Confirm")))
        return;
    for (int i = 0; i < 4; ++i)
        setValue(to[i], value(from[i]));
}

void PartymstNew::leaving(QWidget *box)
{
    using namespace partymstnew;
    const QString name = box->objectName();
    auto *line = qobject_cast<QLineEdit *>(box);
    if (name == QLatin1String("Text1")) {
        const QString code = value(name).trimmed();
        setValue(name, code);
        ShowClientDetail(code);
        setValue(QStringLiteral("Label67"), ClientRecord::statusLine(m_session.db(), code));
    } else if (name == QLatin1String("Stcode")) {
        if (value(name).isEmpty())
            return;
        bool found = false;
        const QString gstState = ClientRecord::gstStateOf(m_session.db(), value(name), found);
        if (found) {
            setValue(QStringLiteral("Text68"), gstState);
            return;
        }
        Messages::current().show(QStringLiteral("State Code is not Define in State Master"), QStringLiteral("Alert"),
                                 Messages::Icon::Information);
        setValue(name, QString());
        setValue(QStringLiteral("Text68"), QString());
        box->setFocus();
    } else if (name == QLatin1String("Text25")) {
        const QString category = ClientRecord::categoryFromPan(value(name));
        if (!category.isEmpty())
            setValue(QStringLiteral("UCICATG"), category);
    } else if (name == QLatin1String("Text29")) {
        if (!static_cast<QCheckBox *>(control(QStringLiteral("Check1")))->isChecked())
            return;
        const QString rm = ClientRecord::subBranchRm(m_session.db(), value(name));
        if (!rm.isEmpty())
            setValue(QStringLiteral("Text44"), rm);
    } else if (name == QLatin1String("Combo6")) {
        ShowClientDetail(value(QStringLiteral("Text1")));
    } else if (name == QLatin1String("Combo8")) {
        if (value(name) != m_enableAsLoaded && !Settings::flag(QStringLiteral("KeepClientStatusDate"), m_session.CompPrefix))
            setValue(QStringLiteral("ACSTATUSDATE"), DateText::format(m_session.db().serverDate()));
    } else if (line) {
        const FieldDecl *decl = nullptr;
        for (const FieldDecl &f : fields())
            if (name == QLatin1String(f.name))
                decl = &f;
        if (decl && decl->kind == Kind::FormattedDate) {
            ui::FormatDateBox(line);
        } else if (decl && decl->kind == Kind::ValidatedDate && !line->text().isEmpty()) {
            QString text = line->text();
            if (IsValidDate(text)) {
                line->setText(CheckedDate());
            } else {
                Messages::current().validation(QStringLiteral("Invalid Date!"));
                line->setFocus();
            }
        }
    }
}

bool PartymstNew::eventFilter(QObject *watched, QEvent *event)
{
    using namespace partymstnew;
    auto *box = qobject_cast<QWidget *>(watched);
    if (box && qobject_cast<QLineEdit *>(box) && qobject_cast<QComboBox *>(box->parentWidget()))
        box = box->parentWidget(); // the text part of a combo box
    // Switching to another window or opening a list's popup does not leave the box.
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent *>(event)->reason() : Qt::OtherFocusReason;
    if (event->type() == QEvent::FocusOut && box && box == watched && reason != Qt::ActiveWindowFocusReason
        && reason != Qt::PopupFocusReason) {
        run([this, box] { leaving(box); });
    } else if (event->type() == QEvent::KeyPress && box) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && box->objectName() != QLatin1String("Text70")) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && box && !kNoSelectOnEntry.contains(box->objectName())) {
        if (auto *line = qobject_cast<QLineEdit *>(watched))
            QMetaObject::invokeMethod(line, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

KOVRA_REGISTER_FORM("master_sm4", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new PartymstNew(s, parent); });
