/*
 * Shows and changes one Y/N flag, whether a charge of an exchange attracts GST; the stored flag is
 * kept in the database, not in the form. The exchange and charge boxes together pick the flag:
 * showFlag reads it into the GST box, and saveFlag writes back what that box holds. The
 * constructor, a user's choice in either box and clearEntry all end in showFlag, so the GST box
 * follows the pair on screen.
 */
#include "charges/forms/Tax_Detail.h"

#include "charges/RateMasters.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::charges {

Tax_Detail::Tax_Detail(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Tax Detail"))
{
    setObjectName(QStringLiteral("Tax_Detail"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraFlag"));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Tax Type"), gstChargeTypes()).onNewRow());
    k.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("GST"), {QStringLiteral("Y"), QStringLiteral("N")}).onNewRow());
    k.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveFlag(); }, QStringLiteral("SAVE(F9)")));
    k.button(ui::Button::refresh(QStringLiteral("Command3"), [this] { clearEntry(); }));
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("EXIT(ESC)")));
    k.build();
    // A change of exchange or charge shows that pair's flag at once: a flag
    // left from the pair before would be saved for the new one.
    for (const char *box : {"Combo2", "Combo1"})
        connect(k.as<QComboBox>(QString::fromLatin1(box)), &QComboBox::activated, this,
                [this] { m_kit.guarded([this] { showFlag(); }); });
    // The exchange list is filled before the session's exchange is chosen from it, and the flag is
    // read last because it depends on both boxes.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo2")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("STAMP"));
        showFlag();
    });
    k.markClean();
    resize(360, 180);
}

void Tax_Detail::showFlag()
{
    m_kit.setText(QStringLiteral("Combo5"),
                   gstFlag(m_session.db(), m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo1"))));
    m_kit.markClean();
}

void Tax_Detail::saveFlag()
{
    // The pair is read from the boxes at the moment of saving. If the save throws, the lines below
    // are skipped, so the entry is not marked clean and no message appears.
    const QString said = saveGstFlag(m_session.db(), m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo1")),
                                     m_kit.text(QStringLiteral("Combo5")));
    m_kit.markClean();
    Messages::current().information(said);
}

void Tax_Detail::clearEntry()
{
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("NSE"));
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("STAMP"));
    // Setting a box from code does not emit QComboBox::activated, so the flag of the new pair has
    // to be read here.
    showFlag();
}

} // namespace kovra::charges
