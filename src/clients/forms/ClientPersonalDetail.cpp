/*
 * Describes the personal detail window as a table of boxes and leaves the loading, saving and
 * clearing of those boxes to DetailForm. The constructor adds the code box and the risk category
 * around the table, then declares, builds and finishes the boxes in that order. The risk category
 * is not part of the detail row, so three overrides carry it along when the base class loads,
 * saves or empties the window. When the window is opened from the client master, the registration
 * at the end loads that client at once.
 */
#include "clients/forms/ClientPersonalDetail.h"

#include "common/Session.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::clients {

namespace {

using E = DetailBox;
// Each row gives the column, frame, label, control name, way of typing and offered items; a row
// without the last two is taken as typed and offers no list. Rows of one frame must stand
// together, because declareBoxes() opens a new section whenever the frame text changes. Control
// names must be unique and must not be Text3 or Combo2, which the constructor uses for the code
// and the risk category. The column name is also the key under which the value is loaded and
// saved.
const QList<DetailBox> kPersonalBoxes = {
    {"PASSPORT_NO", "Passport Detail", "Passport No.", "Text2", E::Upper},
    {"PASSPORT_PLACE", "Passport Detail", "Place", "Text8", E::Upper},
    {"PASSPORT_DATE_FROM", "Passport Detail", "Date From", "Text1", E::Date},
    {"PASSPORT_DATE_TO", "Passport Detail", "Date To", "Text4", E::Date},
    {"DL_NO", "Driving Licence Details", "Licence No.", "Text9"},
    {"DL_PLACE", "Driving Licence Details", "Place", "Text7", E::Upper},
    {"DL_DATE_FROM", "Driving Licence Details", "Date From", "Text6", E::Date},
    {"DL_DATE_TO", "Driving Licence Details", "Date To", "Text5", E::Date},
    {"VOTER_ID_NO", "Voter ID Detail", "Voter ID No.", "Text13"},
    {"VOTER_ID_PLACE", "Voter ID Detail", "Place", "Text12"},
    {"VOTER_ID_DATE", "Voter ID Detail", "Date", "Text11", E::Date},
    {"RATION_CARD_NO", "Ration Card Detail", "Ration Card No.", "Text17"},
    {"RATION_CARD_PLACE", "Ration Card Detail", "Place", "Text16"},
    {"RATION_CARD_DATE", "Ration Card Detail", "Date", "Text15", E::Date},
    {"LEASE_REG_NO", "Registered Lease", "Lease Reg. No.", "Text10", E::Upper},
    {"LEASE_REG_PLACE", "Registered Lease", "Place", "Text14", E::Upper},
    {"LEASE_REG_DATE", "Registered Lease", "Date", "Text18", E::Date},
    {"SALE_AGR_REG_NO", "Sale Agreement of Residence", "Sale Ag. Reg. No.", "Text21"},
    {"SALE_AGR_REG_PLACE", "Sale Agreement of Residence", "Place", "Text20", E::Upper},
    {"SALE_AGR_REG_DATE", "Sale Agreement of Residence", "Date", "Text19", E::Date},
    {"MAIN_BILL_NO", "Flat Maintenance Bill", "Maintenance Bill No", "Text22"},
    {"SOCIETY_NAME", "Flat Maintenance Bill", "Society Name", "Text23", E::Upper},
    {"MAIN_BILL_DATE", "Flat Maintenance Bill", "Bill Date", "Text24", E::Date},
    {"INS_COMP_NAME", "Insurance Copy", "Ins.Company Name", "Text27"},
    {"INS_POLICY_NO", "Insurance Copy", "Ins. Policy No.", "Text26", E::Upper},
    {"INS_PREM_DATE", "Insurance Copy", "Premium Date", "Text25", E::Date},
    {"TEL_PROVIDER", "Telephone Bill", "Service Provider", "Text28", E::Upper},
    {"CONSUMER_NO", "Telephone Bill", "Consumer No.", "Text29"},
    {"TEL_BILL_DATE", "Telephone Bill", "Tel. Bill Date", "Text30", E::Date},
    {"ELE_PROVIDER", "Electricity Bill", "Service Provider", "Text33", E::Upper},
    {"ELE_CONSUMER_NO", "Electricity Bill", "Consumer No.", "Text32"},
    {"ELE_BILL_DATE", "Electricity Bill", "Ele. Bill Date", "Text31", E::Date},
    {"GAS_PROVIDER", "Gas Bill", "Gas Provider", "Text34", E::Upper},
    {"GAS_CONSUMER_NO", "Gas Bill", "Gas Consumer No.", "Text35"},
    {"GAS_BILL_DATE", "Gas Bill", "Gas Bill Date", "Text36", E::Date},
    {"BANK_NAME", "Bank Account Statement", "Bank Name", "Text39", E::Upper},
    {"BANK_ADD", "Bank Account Statement", "Bank Address", "Text38", E::Upper},
    {"BANK_AC_NO", "Bank Account Statement", "A/C No.", "Text37", E::Upper},
    {"BANK_AC_TYPE", "Bank Account Statement", "A/C Type", "Combo1", E::AsTyped, "Saving|Current"},
    {"BANK_ST_DATE", "Bank Account Statement", "Statement Date", "Text40", E::Date},
    {"NSDL_DP_ID", "Depository Details", "NSDL DP ID", "Text43", E::Upper},
    {"NSDL_BEN_AC_NO", "Depository Details", "NSDL Ben A/C No.", "Text41", E::Upper},
    {"CDSL_DP_ID", "Depository Details", "CDSL DP ID", "Text42", E::Upper},
    {"CDSL_BEN_AC_NO", "Depository Details", "CDSL Ben A/C No.", "Text44", E::Upper},
    {"OTHER_PROOF", "Others", "Other Proof", "Text47", E::Upper},
    {"ISSUE_AUTH", "Others", "Issuing Authority", "Text45", E::Upper},
    {"ISSUE_DATE", "Others", "Issuing date", "Text48", E::Date},
    {"AADHARNO", "Aadhaar", "Aadhar No.", "txtaadhar"},
};

// Shown when a client has no stored category. It is also one of the combo's offered entries, so
// the list and the default cannot drift apart.
const QString kLowRisk = QStringLiteral("Low Risk");

} // namespace

// DetailForm copies the box list but keeps only a reference to the table that personalDetails()
// returns, so that table must live longer than the window.
ClientPersonalDetail::ClientPersonalDetail(Session &session, QWidget *parent)
    : DetailForm(session, personalDetails(), QStringLiteral("ClientPersonalDetail"), QStringLiteral("Personal Detail"), kPersonalBoxes, parent)
{
    m_kit.section(QString(), 2);
    // DetailForm finds the client code under the name Text3. The box is read-only because the code
    // comes in through setClient() and decides which row a save writes.
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Code")).column(schema::column(QStringLiteral("PERSONAL_DETAIL"), QStringLiteral("CODE"))).readonly());
    // This combo is not in kPersonalBoxes, so the base class loops pass it by. The binding to
    // RISK_CATG lets save() turn a refusal that names the column into one that names this box.
    m_kit.field(ui::Field::combo(QStringLiteral("Combo2"), QStringLiteral("Risk Catagory"),
                                 {QStringLiteral("Hight Risk"), QStringLiteral("Medium Risk"), kLowRisk})
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("RISK_CATG")))
                    .bind(QStringLiteral("RISK_CATG")));
    // Starts and titles are paired by position: the first page runs from Passport Detail to Flat
    // Maintenance Bill, the second from Insurance Copy to Aadhaar. The start texts must equal
    // frame names in the table, or no page begins there.
    declareBoxes({QStringLiteral("Passport Detail"), QStringLiteral("Insurance Copy")},
                 {QStringLiteral("Identity and residence"), QStringLiteral("Bills, bank and depository")});
    m_kit.button(ui::Button::save(QStringLiteral("Command2"), [this] { save(); }));
    m_kit.button(ui::Button::refresh(QStringLiteral("Command4"), [this] { refresh(); }));
    m_kit.button(ui::Button::exit(QStringLiteral("Command3")));
    m_kit.build();
    finishBoxes();
    // The default is set before markClean(), so a window just opened does not count as changed.
    m_kit.setText(QStringLiteral("Combo2"), kLowRisk);
    m_kit.markClean();
}

// showdata() calls this before it looks for the detail row, so the category appears even for a
// client without one. The default shown for an empty category is handed over on save just like a
// chosen one.
void ClientPersonalDetail::loadExtra(const QString &code)
{
    const QString risk = riskCategoryOf(m_session.db(), code);
    m_kit.setText(QStringLiteral("Combo2"), risk.isEmpty() ? kLowRisk : risk);
}

// Replaces the base version instead of calling it, so the row and the risk category go out in one
// call. A Refusal thrown from here is caught in save(), which points it at the right box.
void ClientPersonalDetail::saveRow(const QString &code, const QVariantMap &values)
{
    savePersonalDetails(m_session.db(), code, values, m_kit.text(QStringLiteral("Combo2")));
}

// Leaves the box empty rather than on the default, since no client is shown after a refresh; the
// next loadExtra() fills it again.
void ClientPersonalDetail::clearExtra() { m_kit.setText(QStringLiteral("Combo2"), QString()); }

// Opened from the client master on the client it shows; without one the
// window stays empty and Save does nothing.
KOVRA_REGISTER_FORM("mnu_personal_detail", [](Session &s, QWidget *parent) -> QWidget * {
    auto *form = new ClientPersonalDetail(s, parent);
    // setClient() writes into boxes, so it can run only once the constructor has built them.
    if (const QString code = clientMasterCode(parent); !code.isEmpty())
        form->setClient(code);
    return form;
});

} // namespace kovra::clients
