/*
 * Runs the dialog that imports or deletes opening positions. The boxes are gathered by request(),
 * turned into a plan, confirmed by the user and only then applied to the database. Text2 shows the
 * progress and afterwards the number of records.
 */
#include "positions/forms/PS03_OpnPos.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QPushButton>

namespace kovra::positions {

using ui::Button;
using ui::Field;

PS03_OpnPos::PS03_OpnPos(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Generate Open Position"))
{
    setObjectName(QStringLiteral("PS03_OpnPos"));
    // Both code boxes are tied to this one schema column, so they follow the definition of the
    // party code.
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    m_kit.section(QString(), 2);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date")));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("File")).spanning(2));
    auto *browseButton = new QPushButton(QStringLiteral("File..."));
    browseButton->setObjectName(QStringLiteral("Command1"));
    // In a QDialog push buttons are auto-default, so Enter in a box could otherwise open the file
    // picker.
    browseButton->setAutoDefault(false);
    browseButton->setToolTip(QStringLiteral("File To Import"));
    m_kit.widget(browseButton, 1);
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("PRO Code")).column(code).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Exch. Code")).column(code).upper());
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Generate Client Open Position")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QString()).readonly().spanning(2));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("&Import"), QKeySequence(Qt::ALT | Qt::Key_I), [this] { importPositions(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    // This button is a plain widget and not one of the kit's, so its click is wrapped in guarded()
    // by hand.
    connect(browseButton, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { browse(); }); });
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    // Set as edit text, so that a session exchange missing from the list still appears in an
    // editable box.
    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo1")))
        c->setEditText(session.exchange);
    resize(640, 360);
}

void PS03_OpnPos::browse()
{
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), QString(),
                                            QStringLiteral("CSV Files (*.csv);;All Files (*.*)"));
    // A cancelled picker gives an empty path, and the file named before stays.
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), path);
}

// Only collects the values and checks none of them; the login user comes from the session, not
// from a box.
OpeningRequest PS03_OpnPos::request() const
{
    OpeningRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.date = m_kit.date(QStringLiteral("DTP1"));
    r.path = m_kit.text(QStringLiteral("Text1"));
    r.proCode = m_kit.text(QStringLiteral("Text3"));
    r.exchangeCode = m_kit.text(QStringLiteral("Text4"));
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.generate = m_kit.checked(QStringLiteral("Check2"));
    r.loginUser = m_session.LoginUser;
    return r;
}

// The plan is made first because the question is worded from it. Answering no returns before
// applyOpeningPositions(), so nothing is applied. The same plan object that was confirmed is
// applied, without being built again.
void PS03_OpnPos::importPositions()
{
    const OpeningPlan plan = planOpeningPositions(m_session.db(), request());
    if (!Messages::current().ask(openingQuestion(plan), QStringLiteral("Confirm")))
        return;
    m_kit.setText(QStringLiteral("Text2"), request().generate ? QStringLiteral("Generating Client Open Position") : QString());
    const OpeningResult result = applyOpeningPositions(m_session.db(), plan);
    // The count replaces the progress text: 25 rows give "25 Records".
    m_kit.setText(QStringLiteral("Text2"), QStringLiteral("%1 Records").arg(result.rows));
    m_done = openingDone(plan, result);
    Messages::current().information(m_done, plan.request.deleteOnly ? QStringLiteral("Message") : QString());
}

} // namespace kovra::positions

// Stands outside the namespace, hence the full names.
KOVRA_REGISTER_FORM("PS03_OpnPos", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::PS03_OpnPos(s, parent);
});
