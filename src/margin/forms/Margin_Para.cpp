/*
 * Shows one exchange's stored Y/N flag and writes it back on request. The window fills the
 * exchange list, loads the flag of the exchange shown and reloads it when another is chosen;
 * saving writes the flag under whatever exchange is then chosen. Loading and saving both run
 * inside the kit's guarded call.
 */
#include "margin/forms/Margin_Para.h"

#include "margin/MarginControl.h"
#include "margin/forms/MarginFormParts.h"

#include "common/Session.h"
#include "core/Messages.h"

#include <QComboBox>

namespace kovra::margin {

Margin_Para::Margin_Para(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Posting Parameters"))
{
    setObjectName(QStringLiteral("Margin_Para"));
    m_kit.section(QString(), 1);
    m_kit.field(ui::Field::list(QStringLiteral("Combo5"), QStringLiteral("Exchange")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exclude ELM Variance Apply"),
                                {QStringLiteral("Y"), QStringLiteral("N")}));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Save"), {}, [this] { saveParameters(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo5"));
    fillExchanges(exchange, session);
    // Connected after the list is filled, so filling it doesn't start lookups; the direct call
    // below then loads the flag once for the exchange the window opens with.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    m_kit.guarded([this] { exchangeChosen(); });
    resize(340, 160);
}

void Margin_Para::exchangeChosen()
{
    // With no flag found, Combo2 keeps what it showed.
    if (const auto flag = excludeElmFlag(m_session.db(), m_kit.text(QStringLiteral("Combo5"))))
        m_kit.setText(QStringLiteral("Combo2"), *flag);
}

void Margin_Para::saveParameters()
{
    m_kit.guarded([this] {
        saveExcludeElmFlag(m_session.db(), m_kit.text(QStringLiteral("Combo5")), m_kit.text(QStringLiteral("Combo2")));
        Messages::current().show(QStringLiteral("Parameters Updated Successfully"), QString(), Messages::Icon::Information);
    });
}

} // namespace kovra::margin
