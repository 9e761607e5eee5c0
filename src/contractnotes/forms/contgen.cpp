/*
 * Gives contract numbers to the notes of a date range, for one exchange and either the ordinary or
 * the custodial book. generateNumbers() copies the boxes into a request, has the range checked and
 * then numbered off the form's thread, and reports the outcome. showLatest() keeps the read-only
 * Text5 current: it runs at opening, when the exchange or the custodian box changes, and after a
 * run. chooseClient() is a shortcut for filling both client boxes.
 */
#include "contractnotes/forms/contgen.h"
#include "db/Database.h"

#include "common/ProposedDate.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/forms/FormBits.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"

#include <QCheckBox>
#include <QComboBox>

namespace kovra::contractnotes {

// Sets up the boxes, then their links, then the opening values. Client codes typed here are not
// looked up on leaving the box, as contfo does.
contgen::contgen(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contgen"));
    setWindowTitle(QStringLiteral("Contract Note"));
    auto &db = session.db();
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));
    m_kit.section(QStringLiteral("Contract Note"), 2);
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Branch"), QStringList{QString()} + BranchCodes(db)));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(code).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("To")).column(code).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command1"), QStringLiteral("Client Help"), [this] { chooseClient(); },
                                  Qt::Key_F3));
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Contract Generated Upto"), 10).readonly());
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Include CL Transactions")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Custodian Trades")));
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Generate(F9)"), Qt::Key_F9, [this] { generateNumbers(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command5")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // Asked once, while the form is built: a "clienthelp" form that becomes available later does
    // not enable the button of a form already open.
    m_kit.setEnabled(QStringLiteral("Command1"), ui::hasForm(QStringLiteral("clienthelp")));
    // Set before the change signal is connected below, so choosing the session's exchange does not
    // trigger a read of its own; showLatest at the end does the first one.
    m_kit.setText(QStringLiteral("Combo2"), session.exchange);
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        const QDate d = m_kit.date(QStringLiteral("Text1"));
        if (d.isValid())
            m_kit.setDate(QStringLiteral("Text4"), d);
    });
    if (auto *box = m_kit.as<QComboBox>(QStringLiteral("Combo2")))
        connect(box, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { showLatest(false); }); });
    // Runs on ticking and on unticking: showLatest(true) reads the box again, so the date follows
    // it to the custodial book and back to the ordinary one.
    if (auto *box = m_kit.as<QCheckBox>(QStringLiteral("Check2")))
        connect(box, &QCheckBox::toggled, this, [this] { m_kit.guarded([this] { showLatest(true); }); });
    m_kit.guarded([&] {
        const QDate today = proposedDate(db, m_session.FinYrFrom, m_session.FinYrTo);
        m_kit.setDate(QStringLiteral("Text1"), today);
        m_kit.setDate(QStringLiteral("Text4"), today);
        showLatest(false);
    });
    resize(520, 320);
}

// ownBook says whether Check2 counts. With false the ordinary book is read even while Check2 is
// ticked, as at opening and on a change of exchange; with true a ticked box selects the custodial
// book.
void contgen::showLatest(bool ownBook)
{
    const NoteBook book = ownBook && m_kit.checked(QStringLiteral("Check2")) ? NoteBook::Custodial : NoteBook::Ordinary;
    const QDate latest = LatestNumberedDate(m_session.db(), m_kit.text(QStringLiteral("Combo2")), book);
    // With no numbered day the box is emptied, so the date of the exchange or book shown before
    // does not linger.
    m_kit.setText(QStringLiteral("Text5"), latest.isValid() ? latest.toString(QStringLiteral("dd-MM-yyyy")) : QString());
}

// Fills both ends with the one code, which makes a range of a single client. An empty code means
// nothing was picked, and both boxes keep what they had.
void contgen::chooseClient()
{
    const QString code = pickClient(m_session, this);
    if (code.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text2"), code);
    m_kit.setText(QStringLiteral("Text3"), code);
}

// Everything the work needs is in r before it starts, so later changes to the boxes do not affect
// a run under way.
void contgen::generateNumbers()
{
    NumberingRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo2"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text4"));
    r.branch = m_kit.text(QStringLiteral("Combo1"));
    r.clientFrom = m_kit.text(QStringLiteral("Text2"));
    r.clientTo = m_kit.text(QStringLiteral("Text3"));
    r.includeClosed = m_kit.checked(QStringLiteral("Check1"));
    r.book = m_kit.checked(QStringLiteral("Check2")) ? NoteBook::Custodial : NoteBook::Ordinary;
    // The count says what the run did, worked out with the numbering.
    const QString done = m_kit.runOffThread<QString>(
        m_session.db(), QStringLiteral("The numbering was stopped: no contract note was numbered."), [r](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("checking the dates to number"));
            // Has to precede the numbering: if the check throws, NumberContractNotes is not
            // reached.
            CheckNumbering(db, r);
            steps.say(QStringLiteral("numbering the contract notes"));
            const QList<NumberedDay> days = NumberContractNotes(db, r);
            // Made inside the work because it needs the same database handle and the list of days
            // just numbered.
            return NumberingDoneText(db, r, days);
        });
    // Refreshed before the message, so Text5 already shows the new state of the chosen book while
    // the operator reads the result.
    showLatest(true);
    Messages::current().information(done);
}

KOVRA_REGISTER_FORM("m_Cont", [](Session &s, QWidget *parent) -> QWidget * { return new contgen(s, parent); });

} // namespace kovra::contractnotes
