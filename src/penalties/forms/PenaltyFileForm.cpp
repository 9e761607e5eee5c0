/*
 * Builds the window that posts a penalty file, reverses provisional penalties on their own, and
 * corrects the client codes of penalties. Posting, Show and Save read the boxes into plain values
 * first and hand copies to runOffThread, whose work uses the database handle it is given and no
 * widgets. Leaving the exchange or trade date box works the dates out again from m_penaltyDays,
 * which exchangePicked loads. Show fills the grid and Save reads it back by column position, so
 * both must keep to the same column order.
 */
#include "penalties/forms/PenaltyFileForm.h"
#include "db/Database.h"

#include "common/ProposedDate.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "penalties/PenaltyFile.h"
#include "penalties/ProvisionalReversal.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>

namespace kovra::penalties {

namespace {
const QStringList kHeadings{QStringLiteral("Code"), QStringLiteral("Narr"), QStringLiteral("Bill No"), QStringLiteral("Debit"),
                            QStringLiteral("Credit"), QString(), QString()};
}

ShortPenal::ShortPenal(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("ShortFall Penality"))
{
    setObjectName(QStringLiteral("ShortPenal"));
    setWindowTitle(QStringLiteral("ShortFall Penality"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("File Type"), {QStringLiteral("1"), QStringLiteral("2"),
                                                                                        QStringLiteral("3")}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("Prov Posting Date")).onNewRow());
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("File Name")).onNewRow().spanning(2));
    m_kit.field(ui::Field::action(QStringLiteral("Command3"), QStringLiteral("Browse the file"), [this] { browseFile(); }));
    auto *basis = new QGroupBox(QStringLiteral("Basis"));
    basis->setObjectName(QStringLiteral("Frame2"));
    auto *basisRow = new QHBoxLayout(basis);
    // Both buttons end up with the group box as parent, so Qt lets only one of them be on. That is
    // why postPenalties reads Option2 alone.
    m_actual = new QRadioButton(QStringLiteral("Actual"));
    m_actual->setObjectName(QStringLiteral("Option1"));
    m_short = new QRadioButton(QStringLiteral("Short"));
    m_short->setObjectName(QStringLiteral("Option2"));
    basisRow->addWidget(m_actual);
    basisRow->addWidget(m_short);
    m_actual->setChecked(true);
    m_kit.widget(basis, 2);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Include GST")).onNewRow());
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Only Prov. Posting")));
    m_kit.field(ui::Field::check(QStringLiteral("Check11"), QStringLiteral("Delete Postng")).onNewRow());

    m_kit.section(QStringLiteral("Edit"), 2, QStringLiteral("Frame1"));
    // Ticked: "EX" is put in front of the codes shown (and saved as shown).
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("ADD EX Prefix")));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(8);
    // Column 0 gets no heading, so heading c - 1 belongs to column c. Only column 1, the code, can
    // be edited; the two columns with empty headings carry the control number and the stored code
    // that saveReview needs.
    for (int c = 1; c <= 7; ++c) {
        m_grid->setCellText(0, c, kHeadings[c - 1]);
        m_grid->setColumnLocked(c, c != 1);
    }
    for (int c : {4, 5}) {
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
    }
    m_grid->setEditable(true);
    m_grid->setMinimumHeight(220);
    // Row 0 holds the headings, which leaves 14 lines; showPenalties pads a short list to the same
    // 15 rows.
    m_grid->setRows(15);
    // The code, narration, bill number, debit and credit are seen without scrolling.
    int shown = m_grid->verticalHeader()->sizeHint().width() + m_grid->verticalScrollBar()->sizeHint().width() + 2 * m_grid->frameWidth();
    for (int c = 0; c <= 5; ++c)
        shown += m_grid->isColumnHidden(c) ? 0 : m_grid->columnWidth(c);
    m_grid->setMinimumWidth(shown);
    connect(m_grid, &ui::Grid::cellEdited, this, [this] { m_kit.markDirty(); });
    m_kit.widget(m_grid, 4);

    m_kit.button({QStringLiteral("Command13"), QStringLiteral("Posting"), {}, [this] { postPenalties(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Show"), {}, [this] { showPenalties(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Save"), {}, [this] { saveReview(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    m_kit.build();

    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("1"));
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.setChecked(QStringLiteral("Check1"), true);
    m_kit.onLeave(QStringLiteral("Combo1"), [this] { exchangePicked(); });
    m_kit.onLeave(QStringLiteral("Text1"), [this] { tradeDateLeft(); });
    // Called directly because the handlers above wait for a box to be left. It must come before
    // the next statement, which needs the trade date and m_penaltyDays it sets.
    exchangePicked();
    m_kit.setDate(QStringLiteral("Text4"), PenaltyDatesOf(session.db(), m_kit.text(QStringLiteral("Combo1")),
                                                           m_kit.date(QStringLiteral("Text1")), m_penaltyDays)
                                                .provisional);
    // Comes after the opening values are filled in, so that they do not count as the operator's
    // changes.
    m_kit.markClean();
    resize(820, 620);
}

// Starts the dates afresh for the chosen exchange: the trade date goes back to the proposed one,
// replacing what was typed, and the posting date follows from it.
void ShortPenal::exchangePicked()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    // Kept in the member because tradeDateLeft uses it later without reading it again; it has to
    // be loaded before the dates below are worked out.
    m_penaltyDays = PenaltyDaysOf(m_session.db(), exchange);
    const QDate today = proposedDate(m_session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text3"), PenaltyDatesOf(m_session.db(), exchange, today, m_penaltyDays).posting);
}

// Recomputes both ledger dates from the trade date, overwriting any the operator typed. An empty
// or invalid trade date leaves them as they stand.
void ShortPenal::tradeDateLeft()
{
    const QDate trade = m_kit.date(QStringLiteral("Text1"));
    if (!trade.isValid())
        return;
    const PenaltyDates d = PenaltyDatesOf(m_session.db(), m_kit.text(QStringLiteral("Combo1")), trade, m_penaltyDays);
    m_kit.setDate(QStringLiteral("Text3"), d.posting);
    m_kit.setDate(QStringLiteral("Text4"), d.provisional);
}

// Reads the boxes as they are at the moment of the call, on the window's thread, so that the
// result can be copied into off-thread work.
PenaltyScope ShortPenal::scope() const
{
    PenaltyScope s;
    s.exchange = m_kit.text(QStringLiteral("Combo1"));
    s.fileType = m_kit.text(QStringLiteral("Combo2")).toInt();
    s.tradeDate = m_kit.date(QStringLiteral("Text1"));
    return s;
}

void ShortPenal::browseFile()
{
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_kit.text(QStringLiteral("Text2")),
                                            QStringLiteral("Comma Separated Files (*.Csv *.csv);;All Files (*)"));
    // An empty path means nothing was picked; the name already in the box then stays.
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("Text2"), path);
}

// Runs one of three jobs by the check boxes. "Only Prov. Posting" reverses the provisional
// penalties and touches no file; "Delete Postng" calls PostPenaltyFile without a reversal; with
// neither ticked, the file is posted and the provisional penalties of its trade date are reversed
// with it.
void ShortPenal::postPenalties()
{
    PenaltyFileRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.fileType = m_kit.text(QStringLiteral("Combo2")).toInt();
    r.tradeDate = m_kit.date(QStringLiteral("Text1"));
    r.postingDate = m_kit.date(QStringLiteral("Text3"));
    r.fileName = m_kit.text(QStringLiteral("Text2"));
    r.shortCodes = m_short->isChecked();
    r.includeGst = m_kit.checked(QStringLiteral("Check1"));
    r.deleteOnly = m_kit.checked(QStringLiteral("Check11"));
    r.matchCpCodes = Settings::flag(QStringLiteral("MatchPenaltyCpCodes"), m_session.CompPrefix);
    r.user = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    // Filled for each of the jobs, with the same exchange, trade date and operator as the file
    // request, so that both always speak of the same day. Only its ledger date differs: it comes
    // from Text4, while the file's comes from Text3.
    ProvisionalReversalRequest reversal;
    reversal.exchange = r.exchange;
    reversal.tradeDate = r.tradeDate;
    reversal.reversalDate = m_kit.date(QStringLiteral("Text4"));
    reversal.user = r.user;
    reversal.machineIp = r.machine;
    // Tested before the delete box has any effect: with both ticked, only the reversal runs. The
    // early return also skips markClean, so unsaved changes on the window stay marked.
    if (m_kit.checked(QStringLiteral("Check2"))) {
        if (!r.tradeDate.isValid())
            throw Refusal(QStringLiteral("Enter the Margin Date"), QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
        const ProvisionalReversalResult done = m_kit.runOffThread<ProvisionalReversalResult>(
            m_session.db(), QStringLiteral("The reversal was stopped: nothing was reversed."), [reversal](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reversing the provisional penalties"));
                return runProvisionalReversal(db, reversal);
            });
        Messages::current().information(provisionalReversalText(reversal, done), QStringLiteral("Message"));
        return;
    }
    // A posting always takes back the provisional penalties of its trade
    // date: without the date to post that on, the client would carry both.
    if (!r.deleteOnly)
        r.reverseProvisional = [reversal](db::Database &db) { return qint64(reverseProvisionalPenalties(db, reversal).reversed); };
    // The callback set above makes no checks of its own, so checkProvisionalReversal has to pass
    // before PostPenaltyFile starts. The callback works on the handle it is called with, not the
    // session's, which lets the reversal join a transaction open on that handle.
    const PenaltyFileOutcome out = m_kit.runOffThread<PenaltyFileOutcome>(
        m_session.db(), QStringLiteral("The penalty posting was stopped: nothing was posted."), [r, reversal](db::Database &db, const ui::RunSteps &steps) {
            // A deletion sets no callback, so it must not be refused for a missing reversal date
            // or control account.
            if (!r.deleteOnly)
                checkProvisionalReversal(db, reversal);
            steps.say(QStringLiteral("posting the penalty file"));
            return PostPenaltyFile(db, r);
        });
    m_kit.markClean();
    Messages::current().information(out.message, QStringLiteral("Message"));
}

// Replaces the grid's content with the penalties read for the boxes' exchange, file type and trade
// date; code edits not yet saved are lost.
void ShortPenal::showPenalties()
{
    const PenaltyScope s = scope();
    if (!s.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Margin Date"), QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
    // The "EX" tick is read here, while the capture list is built on the window's thread, and not
    // inside the work.
    m_shown = m_kit.runOffThread<QList<ReviewLine>>(m_session.db(), QStringLiteral("The penalties' read was stopped: nothing was shown."),
                                                    [s, addExPrefix = m_kit.checked(QStringLiteral("Check3"))](db::Database &db, const ui::RunSteps &steps) {
                                                        steps.say(QStringLiteral("reading the penalties"));
                                                        return ShowPenaltyLines(db, s, addExPrefix);
                                                    });
    // Keeps the heading row only. The seven values of each line then follow the order of the
    // headings, with the control number sixth and the stored code seventh, where saveReview looks
    // for them.
    m_grid->setRows(1);
    for (const ReviewLine &l : m_shown)
        m_grid->AddItem(QStringList{l.code, l.narr, l.billNo, l.debit.toFixed(2), l.credit.toFixed(2), QString::number(l.controlNo),
                                    l.storedCode}
                            .join(QLatin1Char('\t')),
                        false);
    // Three penalties give 4 rows with the heading, so 11 blank ones are added; 14 or more
    // penalties need none. saveReview passes over the blank rows.
    while (m_grid->rows() < 15)
        m_grid->AddItem(QString(), false);
    m_grid->redraw();
    for (int c = 1; c <= 5; ++c)
        m_grid->autoFit(c);
    m_kit.markClean();
}

// Sends back the lines on show, edited or not, each with its control number and stored code beside
// the code now in the grid. Narration and amounts are not read from the grid and stay at their
// defaults.
void ShortPenal::saveReview()
{
    QList<ReviewLine> lines;
    for (int row = 1; row < m_grid->rows(); ++row) {
        ReviewLine l;
        l.code = m_grid->cellText(row, 1).trimmed();
        l.billNo = m_grid->cellText(row, 3).trimmed();
        l.controlNo = m_grid->cellText(row, 6).trimmed().toLongLong();
        l.storedCode = m_grid->cellText(row, 7).trimmed();
        // Blank padding rows drop out here, since an empty cell converts to control number 0. A
        // line whose code was cleared drops out as well, so clearing a code does not send an empty
        // one.
        if (!l.code.isEmpty() && l.controlNo)
            lines.append(l);
    }
    const ReviewOutcome out = m_kit.runOffThread<ReviewOutcome>(
        m_session.db(), QStringLiteral("The save was stopped: the penalties' codes are as they were."),
        [s = scope(), lines, user = m_session.LoginUser](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("saving the penalties' codes"));
            return SavePenaltyCodes(db, s, lines, user);
        });
    m_kit.markClean();
    Messages::current().information(out.message, QStringLiteral("Message"));
    // When bills were affected, the grid is read again so that it shows what is now stored;
    // otherwise it stays as the operator left it.
    if (out.bills)
        showPenalties();
}

} // namespace kovra::penalties

// Makes the window available under this form name. The parent widget, when there is one, owns and
// deletes it; the session is held by the form and must outlive it.
KOVRA_REGISTER_FORM("m_shortpenal", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::penalties::ShortPenal(s, parent);
});
