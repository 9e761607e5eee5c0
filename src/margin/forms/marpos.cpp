/*
 * Builds the Margin Posting form and carries out its run in two steps: the boxes become a request,
 * the request a plan, and the plan is applied only once the operator confirms it. A change of
 * exchange proposes the control code, and leaving the posting date box proposes the reverse date.
 * Both proposals only fill a box, so the run takes whatever the boxes hold when Start is pressed.
 */
#include "margin/forms/marpos.h"

#include "margin/OlderMarginPosting.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::margin {

marpos::marpos(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Posting"))
{
    setObjectName(QStringLiteral("marpos"));
    using ui::Field;
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Margin Type"), {QStringLiteral("MG13"), QStringLiteral("Additional")}));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Current Margin Posting")).onNewRow());
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Reverse of Margin Date")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Margin Control Code"), 10).upper().onNewRow());
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Include MTM Value")));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Start"), {}, [this] { startPosting(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.build();
    // Combo2 is declared second but reached last, after the check boxes.
    m_kit.tabOrder({QStringLiteral("Combo1"), QStringLiteral("Text1"), QStringLiteral("Text2"), QStringLiteral("Text3"),
                    QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Check1"), QStringLiteral("Check2"),
                    QStringLiteral("Combo2")});
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    ui::FillExchangeCombo(exchange, session.exchanges);
    m_kit.setText(QStringLiteral("Combo2"), session.exchange);
    // Connected after the box is filled and set to the session's exchange, so neither step starts
    // a look-up. The direct call below makes the first proposal instead.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { proposeControlAccount(); });
    proposeControlAccount();
    m_kit.setChecked(QStringLiteral("Check2"), true);
    m_kit.onLeave(QStringLiteral("Text1"), [this] { proposeReverseDate(); });
    resize(520, 260);
}

// An exchange without a control account leaves the box as it is.
void marpos::proposeControlAccount()
{
    if (const auto control = controlAccountOf(m_session.db(), m_kit.text(QStringLiteral("Combo2"))))
        m_kit.setText(QStringLiteral("Text3"), *control);
}

void marpos::proposeReverseDate()
{
    // The date depends on the exchange and the company prefix as well as on the posting date. An
    // invalid result leaves the box as it is.
    const QDate reverse = olderReverseDate(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo2")),
                                           m_session.CompPrefix);
    if (reverse.isValid())
        m_kit.setDate(QStringLiteral("Text2"), reverse);
}

void marpos::startPosting()
{
    m_kit.guarded([this] {
        OlderPostingRequest r;
        // Any text but exactly "Additional" counts as MG13, so this word and the list entry in the
        // constructor must change together.
        r.kind = m_kit.text(QStringLiteral("Combo1")) == QLatin1String("Additional") ? OlderMarginKind::Additional : OlderMarginKind::Mg13;
        r.exchange = m_kit.text(QStringLiteral("Combo2"));
        r.postingDate = m_kit.date(QStringLiteral("Text1"));
        r.reverseDate = m_kit.date(QStringLiteral("Text2"));
        r.controlAccount = m_kit.text(QStringLiteral("Text3"));
        r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
        r.includeMtm = m_kit.checked(QStringLiteral("Check2"));
        r.user = m_session.LoginUser;
        auto &db = m_session.db();
        // The question is worded from the plan and the same plan is applied below, so the operator
        // confirms what is carried out. Cancel leaves before anything is applied.
        const OlderPostingPlan plan = planOlderPosting(db, r);
        if (!Messages::current().ask(olderPostingQuestion(plan), QStringLiteral("Confirm"), Messages::Answers::OkCancel))
            return;
        // Set only after the answer, so the question shows the normal cursor. Qt stacks override
        // cursors: this one needs exactly one restore on either path, and without the one in the
        // catch a failed posting would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            applyOlderPosting(db, plan);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        Messages::current().information(olderPostingDone(plan), r.deleteOnly ? QStringLiteral("Message") : QString());
    });
}

KOVRA_REGISTER_FORM("m_marpos", [](Session &s, QWidget *parent) -> QWidget * { return new marpos(s, parent); });

} // namespace kovra::margin
