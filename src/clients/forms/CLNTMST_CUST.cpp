/*
 * Shows and saves the custodial settings of one client. Leaving the code box or pressing Save with
 * a code not yet loaded calls loadClient, which fills the controls and records the code in
 * m_loaded. Saving goes through only while the typed code equals m_loaded, so the values on screen
 * belong to the row being written. Control names tie the parts together: the constructor, loading,
 * saving and the column-to-control map must all use the same ones.
 */
#include "clients/forms/CLNTMST_CUST.h"

#include "clients/ClientDetails.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"

namespace kovra::clients {

namespace {

// Gives "1" to "9" as text. Zero is not offered, so a stored 0 has no entry to show.
QStringList decimalChoices()
{
    QStringList out;
    for (int i = 1; i <= 9; ++i)
        out << QString::number(i);
    return out;
}

const QStringList kYesNo = {QStringLiteral("Y"), QStringLiteral("N")};

// The controls, by the column each edits.
const QMap<QString, QString> kControls = {
    {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_CODE")},
    {QStringLiteral("STPDECIMAL_FO"), QStringLiteral("STPDECIMAL_FO")},
    {QStringLiteral("MRATEDEC_FO"), QStringLiteral("MRATEDEC_FO")},
    {QStringLiteral("STP_BROKROUND_FO"), QStringLiteral("STP_BROKROUND_FO")},
    {QStringLiteral("INCLUDE_STAX"), QStringLiteral("Combo2")},
    {QStringLiteral("CUST_TRXN_CHRG"), QStringLiteral("Cust_Trxn")},
    {QStringLiteral("CUST_STAMP_DUTY"), QStringLiteral("Cust_Stamp")},
    {QStringLiteral("CUST_SEBI_CHRG"), QStringLiteral("Cust_Sebi")},
};

} // namespace

CLNTMST_CUST::CLNTMST_CUST(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("CLNTMST_CUST"));
    using ui::Field;
    // Looks up a CUPARTYMST column by name, so the text fields take their definition from the
    // schema rather than repeating it here.
    auto column = [](const char *name) { return schema::column(QStringLiteral("CUPARTYMST"), QString::fromLatin1(name)); };
    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("PAR_CODE"), QStringLiteral("Client Code")).column(column("PAR_CODE")).upper());
    m_kit.field(Field::text(QStringLiteral("SEBI_REGNO"), QStringLiteral("SEBI Reg No")).column(column("SEBI_REGNO")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("CPCODE"), QStringLiteral("CP Code")).column(column("CPCODE")).upper());
    m_kit.field(Field::list(QStringLiteral("STPDECIMAL_FO"), QStringLiteral("Brokerage Up to Decimal"), decimalChoices()).onNewRow());
    m_kit.field(Field::list(QStringLiteral("Cust_Trxn"), QStringLiteral("Transaction Charges"), kYesNo));
    m_kit.field(Field::list(QStringLiteral("MRATEDEC_FO"), QStringLiteral("Market Rate Decimal"), decimalChoices()).onNewRow());
    m_kit.field(Field::list(QStringLiteral("Cust_Stamp"), QStringLiteral("Stamp Duty"), kYesNo));
    m_kit.field(Field::list(QStringLiteral("STP_BROKROUND_FO"), QStringLiteral("Brokerage Round"), kYesNo).onNewRow());
    m_kit.field(Field::list(QStringLiteral("Cust_Sebi"), QStringLiteral("SEBI Charges"), kYesNo));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Stax Include in Brok Charge"), kYesNo).onNewRow());
    m_kit.field(Field::text(QStringLiteral("UCC_CODE"), QStringLiteral("UCC Code")).column(column("UCC_CODE")).upper());
    m_kit.button(ui::Button::save(QStringLiteral("Command1"), [this] { save(); }));
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.onLeave(QStringLiteral("PAR_CODE"), [this] { loadClient(); });
    m_kit.build();
    m_kit.clear();
    // Iterating a QMap yields its values, here the control names. Each list is blanked so that no
    // choice stands there that the operator did not make or load; PAR_CODE is skipped because it
    // is a text box.
    for (const QString &list : kControls)
        if (list != QLatin1String("PAR_CODE"))
            m_kit.setText(list, QString());
    // Comes last so that the setup above does not count as an edit by the operator.
    m_kit.markClean();
}

void CLNTMST_CUST::loadClient()
{
    const QString code = m_kit.text(QStringLiteral("PAR_CODE"));
    // An empty code is no error here, so the operator can leave the box without a message.
    if (code.isEmpty())
        return;
    const auto s = custodialSettingsOf(m_session.db(), code);
    // Thrown before any control is changed. The previous client's settings stay on screen and
    // m_loaded keeps the previous code, so Save does not accept them for the unknown one.
    if (!s)
        throw Refusal(QStringLiteral("Client Code does not exist"), QStringLiteral("PAR_CODE"), QStringLiteral("Error"), Messages::Icon::Critical);
    m_kit.setText(QStringLiteral("SEBI_REGNO"), s->sebiRegNo);
    m_kit.setText(QStringLiteral("CPCODE"), s->cpCode);
    // A value outside a list's entries leaves the list blank: Save then asks for one.
    m_kit.setText(QStringLiteral("STPDECIMAL_FO"), QString::number(s->brokerageDecimals));
    m_kit.setText(QStringLiteral("MRATEDEC_FO"), QString::number(s->rateDecimals));
    m_kit.setText(QStringLiteral("STP_BROKROUND_FO"), s->round);
    m_kit.setText(QStringLiteral("UCC_CODE"), s->uccCode);
    m_kit.setText(QStringLiteral("Combo2"), s->includeTax);
    m_kit.setText(QStringLiteral("Cust_Trxn"), s->transactionCharge);
    m_kit.setText(QStringLiteral("Cust_Stamp"), s->stampDuty);
    m_kit.setText(QStringLiteral("Cust_Sebi"), s->sebiCharge);
    // Set only after all controls are filled, because save() takes it as proof that the screen
    // shows this client.
    m_loaded = code;
    m_kit.markClean();
}

void CLNTMST_CUST::save()
{
    const QString code = m_kit.text(QStringLiteral("PAR_CODE"));
    // With A100 loaded and B200 typed, the first Save loads B200 and stops with the message; a
    // second Save then passes. An unknown code is refused inside loadClient, so the message below
    // is not reached. For an empty code loadClient returns at once and the operator is asked for
    // one.
    if (code.isEmpty() || code != m_loaded) {
        // Settings shown for one client are never written into another's row.
        loadClient();
        throw Refusal(code.isEmpty() ? QStringLiteral("Enter the Client Code.")
                                     : QStringLiteral("The settings of %1 are shown now: check them and save again.").arg(code),
                      QStringLiteral("PAR_CODE"), QStringLiteral("Message"));
    }
    CustodialSettings s;
    s.sebiRegNo = m_kit.text(QStringLiteral("SEBI_REGNO"));
    s.cpCode = m_kit.text(QStringLiteral("CPCODE"));
    s.uccCode = m_kit.text(QStringLiteral("UCC_CODE"));
    // A blank list converts to 0, which lies outside the choices of 1 to 9, so an unchosen value
    // stays distinguishable from a chosen one.
    s.brokerageDecimals = m_kit.text(QStringLiteral("STPDECIMAL_FO")).toInt();
    s.rateDecimals = m_kit.text(QStringLiteral("MRATEDEC_FO")).toInt();
    s.round = m_kit.text(QStringLiteral("STP_BROKROUND_FO"));
    s.includeTax = m_kit.text(QStringLiteral("Combo2"));
    s.transactionCharge = m_kit.text(QStringLiteral("Cust_Trxn"));
    s.stampDuty = m_kit.text(QStringLiteral("Cust_Stamp"));
    s.sebiCharge = m_kit.text(QStringLiteral("Cust_Sebi"));
    // The map goes along because some controls are not named after their column, for example
    // INCLUDE_STAX, which is edited in Combo2.
    saveCustodialSettings(m_session.db(), code, s, kControls);
    // Runs only if saving did not throw; after a refusal the edits still count as unsaved.
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Custodial Detail Saved Successfully"));
}

// The new form is handed its parent widget, and under Qt's ownership rules a parent deletes its
// children, so nothing here deletes it.
KOVRA_REGISTER_FORM("prdef", [](Session &s, QWidget *parent) -> QWidget * { return new CLNTMST_CUST(s, parent); });

} // namespace kovra::clients
