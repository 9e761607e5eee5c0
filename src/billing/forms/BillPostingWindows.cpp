/*
 * Runs the billing of one exchange, for a single date or a range, from a window that serves both
 * futures and option bills. A PostingKind carries the differences between the two. Proceed enters
 * postBills, which gathers the boxes into a request and hands it to runOne for one date at a time.
 * runOne checks the day off the window's thread, puts the questions that come back to the
 * operator, and then has the day posted; a single date is worked out first and kept after a yes.
 * The goOn flag decides whether a range moves to its next date, and m_outcomes collects what
 * happened.
 */
#include "billing/forms/BillPostingWindows.h"

#include "common/ProposedDate.h"
#include "billing/BillChecks.h"
#include "billing/forms/BillLists.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "masters/ClientPickers.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"
#include "masters/forms/clienthelp.h"
#include "ui/WorkArea.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace kovra::billing {

// The values are matched to the members of PostingKind by position, so swapping two strings would
// still compile and could put the expiry type under the daily button. The daily type kDlyMtm also
// serves as the mark of the futures form when the constructor adds its menu entries.
PostingKind PostingKind::futures()
{
    return {QStringLiteral("posting"),       QStringLiteral("Bill Posting ( MTM+Expiry )"),
            QStringLiteral("Daily MTM"),     QStringLiteral("Expiry"),
            charges::kDlyMtm,                charges::kDlyExp,
            &CompanySettings::ExpiryBrokerageOff, false};
}

// Names its own company setting for expiry brokerage, and asks for the client picker, which puts
// the F3 button on this form alone.
PostingKind PostingKind::options()
{
    return {QStringLiteral("Option_Posting"), QStringLiteral("Bill Posting ( Option+Expiry )"),
            QStringLiteral("Option MTM"),     QStringLiteral("Expiry"),
            charges::kOptDly,                 charges::kOptExp,
            &CompanySettings::OptionExpiryBrokerageOff, true};
}

posting::posting(Session &session, QWidget *parent) : posting(session, PostingKind::futures(), parent) {}

Option_Posting::Option_Posting(Session &session, QWidget *parent) : posting(session, PostingKind::options(), parent) {}

// Both forms are built here. m_billType starts as the daily type to agree with the radio button
// checked below: that check comes before the toggled signals are connected, so it does not reach
// setBillType. The handlers are connected last, after the proposed values are in.
posting::posting(Session &session, const PostingKind &kind, QWidget *parent)
    : QWidget(parent), m_session(session), m_kind(kind), m_billType(kind.dailyType), m_kit(this, kind.title)
{
    setObjectName(kind.objectName);
    setWindowTitle(kind.title);
    const CompanySettings company = CompanySettings::load(session.CompPrefix);
    m_kit.section(QStringLiteral("Bill Posting"), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    auto *kinds = new QWidget(this);
    kinds->setObjectName(QStringLiteral("Frame2"));
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    // The two buttons share one parent widget, which is what makes them exclusive in Qt; under
    // separate parents both could be on.
    m_daily = new QRadioButton(kind.dailyCaption, kinds);
    m_daily->setObjectName(QStringLiteral("Option1"));
    m_expiry = new QRadioButton(kind.expiryCaption, kinds);
    m_expiry->setObjectName(QStringLiteral("Option2"));
    kindRow->addWidget(m_daily);
    kindRow->addWidget(m_expiry);
    kindRow->addStretch();
    m_daily->setChecked(true);
    m_kit.widget(kinds);
    m_kit.field(ui::Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("DTP2"), QStringLiteral("Date To")));
    m_kit.field(ui::Field::date(QStringLiteral("DTP3"), QStringLiteral("Posting Date")));
    m_kit.field(ui::Field::date(QStringLiteral("DTP9"), QStringLiteral("Previous Day")));
    // Under the posting date: why the expiry bills post a day later than the daily ones.
    // It runs under the four boxes on one line, the window opened as wide as
    // the sentence needs: a wrapped second line (its date) was hidden behind
    // the next box.
    m_postingMove = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("lblPostingMove")).onNewRow().spanning(3)));
    // Measured in the label's own font, with zeros holding the place of the date.
    m_postingMove->setMinimumWidth(
        m_postingMove->fontMetrics().horizontalAdvance(QStringLiteral("Expiry bills post one working day after the daily bills (00-00-0000)")));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Selective Client"))
                     .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                     .upper());
    if (kind.clientHelp)
        m_kit.field(ui::Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { pickClient(); }, Qt::Key_F3)
                         .tip(QStringLiteral("Client Help (F3)")));
    m_kit.section(QString(), 3);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Brokerage on Expiry")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Ignore Brokerage Check")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("New System1")));
    m_kit.field(ui::Field::check(QStringLiteral("Check5"), QStringLiteral("Stamp Master Wise")));
    m_kit.section(QString(), 1);
    m_status = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label3"), QStringLiteral("Status"))));
    // postBills finds this button again by the name Command4 to disable it during a run, so the
    // two names must stay the same.
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { postBills(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    auto *menu = m_kit.optionsMenu();
    if (menu && kind.dailyType == charges::kDlyMtm) {
        // The option bills of the same day, from the futures bills' form.
        auto *options = menu->addAction(QStringLiteral("Option Bill Posting"));
        options->setObjectName(QStringLiteral("m_optbilpost"));
        connect(options, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                // Looked up by the name registered at the end of the file, and opened without a
                // parent as a window of its own on the same session. If no form has that name,
                // nothing happens.
                if (const auto factory = ui::formFor(QStringLiteral("mnuoptbillpost"))) {
                    QWidget *w = factory(m_session, nullptr);
                    ui::showWindow(w);
                }
            });
        });
    }
    if (menu && kind.dailyType == charges::kDlyMtm) {
        auto *missing = menu->addAction(QStringLiteral("Missing Posting"));
        missing->setObjectName(QStringLiteral("m_misspos"));
        connect(missing, &QAction::triggered, this, [this] {
            m_kit.guarded([this] {
                const QDate today = proposedDate(m_session);
                // Lives on the stack, which is enough because runModal returns after the window is
                // done. It opens on the whole financial year, with the proposed date as its As on
                // date.
                Postingcheck check(m_session.db(), m_session.FinYrFrom, m_session.FinYrTo, today, this);
                ui::runModal(check);
            });
        });
    }
    // The date captions carry the names the run's messages refer to.
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblDTP1")))
        l->setObjectName(QStringLiteral("Label1"));
    // setBillType looks for the captions under Label1 and Label2, so the renaming has to come
    // after build() and before the first change of bill type.
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblDTP2")))
        l->setObjectName(QStringLiteral("Label2"));

    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("DTP1"), today);
    m_kit.setDate(QStringLiteral("DTP2"), today);
    // The setting is reached through a member pointer, so each kind reads its own. It says "off"
    // while the box says "on", hence the negation: a true setting leaves the box unticked.
    m_kit.setChecked(QStringLiteral("Check2"), !(company.*kind.expiryBrokerageOff));
    m_kit.setChecked(QStringLiteral("Check4"), session.NewBillSys == QLatin1String("Y"));
    // Needs the exchange and the trade date set above; with either missing it would return and
    // leave the posting dates unset.
    m_kit.guarded([this] { placeDates(); });

    // Changing the choice toggles both buttons, one off and one on. Acting on the one that goes on
    // runs setBillType once per change.
    connect(m_daily, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_kit.guarded([this] { setBillType(m_kind.dailyType); });
    });
    connect(m_expiry, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_kit.guarded([this] { setBillType(m_kind.expiryType); });
    });
    // Leaving the trade date pulls Date To back to it, so a range is entered from the first date
    // on. With 1 to 5 entered, passing through the first box again makes it 1 to 1, a single date.
    m_kit.onLeave(QStringLiteral("DTP1"), [this] {
        m_kit.setDate(QStringLiteral("DTP2"), m_kit.date(QStringLiteral("DTP1")));
        placeDates();
    });
    m_kit.onLeave(QStringLiteral("Combo1"), [this] { placeDates(); });
    resize(560, 420);
}

// The type is stored before placeDates runs, because the posting date is worked out from
// m_billType.
void posting::setBillType(const QString &type)
{
    m_billType = type;
    const bool daily = type == m_kind.dailyType;
    if (auto *l = findChild<QLabel *>(QStringLiteral("Label1")))
        l->setText(daily ? QStringLiteral("Trade Date From") : QStringLiteral("Expiry Date"));
    // An expiry run covers one date. Its Date To box is hidden below, and a different date left in
    // it would make postBills take the run for a range.
    m_kit.setDate(QStringLiteral("DTP2"), m_kit.date(QStringLiteral("DTP1")));
    m_kit.control(QStringLiteral("DTP2"))->setVisible(daily);
    if (auto *l = findChild<QLabel *>(QStringLiteral("Label2")))
        l->setVisible(daily);
    placeDates();
}

// Overwrites the posting date and previous day with computed ones, including any the operator
// typed. It runs when the exchange, the trade date or the bill type changes.
void posting::placeDates()
{
    const QDate trade = m_kit.date(QStringLiteral("DTP1"));
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    // With no date or no exchange there is nothing to compute from, and the boxes keep what they
    // had.
    if (!trade.isValid() || exchange.isEmpty())
        return;
    const DayDates d = DatesOf(m_session.db(), exchange, trade, m_billType, CompanySettings::load(m_session.CompPrefix), false);
    m_kit.setDate(QStringLiteral("DTP3"), d.postingDate);
    m_kit.setDate(QStringLiteral("DTP9"), d.previousDay);
    m_postingMove->setText(postingMoveText(m_session.db(), exchange, trade, m_billType, d));
}

// Takes the boxes as they stand at this moment. The posting date and previous day are therefore
// the operator's own if they were changed after placeDates proposed them. The stages in runOne
// work on copies of this request and do not read the window.
BillRunRequest posting::request() const
{
    BillRunRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.tradeDate = m_kit.date(QStringLiteral("DTP1"));
    r.postingDate = m_kit.date(QStringLiteral("DTP3"));
    r.previousDay = m_kit.date(QStringLiteral("DTP9"));
    r.client = m_kit.text(QStringLiteral("Text1"));
    r.billType = m_billType;
    r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
    r.brokerageOnExpiry = m_kit.checked(QStringLiteral("Check2"));
    r.ignoreBrokerageCheck = m_kit.checked(QStringLiteral("Check3"));
    r.newSystem = m_kit.checked(QStringLiteral("Check4"));
    r.stampMasterWise = m_kit.checked(QStringLiteral("Check5"));
    r.user = m_session.LoginUser;
    r.loginId = m_session.LoginId;
    r.machine = m_session.MachineIp;
    r.appVersion = m_session.AppVersion;
    r.company = m_session.CompPrefix;
    return r;
}

// Carries one date through three steps: checks, questions, posting. goOn is set false first, so
// each early return below ends a range, except for a locked date. With range set, refusals are
// kept in the outcome and not shown.
DayOutcome posting::runOne(const BillRunRequest &r, bool range, bool *goOn)
{
    Messages &messages = Messages::current();
    DayOutcome out;
    out.date = r.tradeDate;
    out.status = DayOutcome::Status::Stopped;
    *goOn = false;
    DayQuestions q;
    try {
        q = m_kit.runOffThread<DayQuestions>(m_session.db(), stoppedText(), [r](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("checking %1 %2").arg(r.exchange, DateText::format(r.tradeDate)));
            return CheckDay(db, r);
        }, showStep());
    } catch (const DayRefusal &refusal) {
        out.status = DayOutcome::Status::Refused;
        out.message = refusal.text();
        out.notices = refusal.codes();
        // A locked date lets the range go on.
        *goOn = refusal.lockedDate();
        // A single date is told its refusal here, with the codes in a list and the cursor put in
        // the box concerned. postBills therefore does not show a refused outcome again.
        if (!range) {
            refusal.show(messages);
            if (!refusal.codes().isEmpty()) {
                QList<QStringList> rows;
                // A code with a blank in it becomes two cells, such as "A1 27" into A1 and 27,
                // which gives GSTStatecode its State column.
                for (const QString &code : refusal.codes())
                    rows.append(code.split(QLatin1Char(' ')));
                GSTStatecode list(refusal.text(), rows, this);
                ui::runModal(list);
            }
            if (!refusal.field().isEmpty())
                m_kit.focus(refusal.field());
        }
        return out;
    }
    // The questions are asked for the dates of a range as well, and a no here ends the whole
    // range, not just this date.
    if (q.refRateMissing && !messages.ask(kRefRateQuestion, QStringLiteral("Confirm"))) {
        out.message = QStringLiteral("Stopped: no reference rate");
        return out;
    }
    if (!q.clientsWithoutBrokerage.isEmpty()) {
        QList<QStringList> rows;
        for (const auto &c : q.clientsWithoutBrokerage)
            rows.append({c.first, c.second});
        brokcheck check(rows, this);
        ui::runModal(check);
        if (!check.ContFlag) {
            out.message = QStringLiteral("Stopped at the brokerage check");
            return out;
        }
    }
    // A warning without a choice: the run goes on once it is shown.
    if (q.expiryTradesToo)
        messages.show(kExpiryTradesWarning, QStringLiteral("Opeartion Status"), Messages::Icon::Warning);
    // The window gets the request's own date, exchange and client, so it lists the day about to be
    // posted even when a range has moved on from the first date.
    if (q.showTaxesDetail) {
        DETAIL detail(m_session.db(), r.tradeDate, r.exchange, r.client, this);
        ui::runModal(detail);
        if (!detail.cont) {
            out.message = QStringLiteral("Stopped at the client taxes detail");
            return out;
        }
    }
    // The answers above were given with the day as the checks found it. A
    // single date is kept only once the operator has seen its trial
    // difference, asked between the day worked out and the day kept; a range
    // commits each date as it goes.
    const DayCount runsSoFar = q.runsSoFar;
    // Turns the worker's step reporter into the callback the posting functions take. Empty texts
    // are dropped, or they would blank the status line. It holds steps by reference, so the result
    // must not outlive the worker function it is made in.
    const auto progress = [](const ui::RunSteps &steps) {
        return [&steps](const QString &status) {
            if (!status.isEmpty())
                steps.say(status);
        };
    };
    // Deleting takes this path for a single date too: there is no trial difference to approve, so
    // no question follows.
    if (range || r.deleteOnly) {
        out = m_kit.runOffThread<DayOutcome>(m_session.db(), stoppedText(), [r, runsSoFar, progress](db::Database &db, const ui::RunSteps &steps) {
            return PostDay(db, r, progress(steps), {}, runsSoFar);
        }, showStep());
    } else {
        // Worked out in one stage and kept in another, with the question between them on the
        // window's side. The same worked value goes to KeepDay, so what is kept is what the
        // operator was shown.
        const DayWorked worked = m_kit.runOffThread<DayWorked>(m_session.db(), stoppedText(),
                                                               [r, runsSoFar, progress](db::Database &db, const ui::RunSteps &steps) {
            return WorkOutDay(db, r, progress(steps), runsSoFar);
        }, showStep());
        out = worked.wouldPost;
        // Any other status skips the question and falls through to the reporting below.
        if (out.status == DayOutcome::Status::Posted) {
            // (answered by its buttons only: an Esc meant for the wait
            // that has just ended undid the run unread)
            const QString question = postedText(out, r.exchange, r.billType)
                                     + (out.bills == 0 ? QStringLiteral("\nRecord the day as billed? No undoes the whole run.")
                                                       : QStringLiteral("\nKeep the day's bills? No undoes the whole run."));
            if (!messages.ask(question, QStringLiteral("Message"), Messages::Answers::KeepOrUndo))
                out = UndoneDay(r, out);
            else
                out = m_kit.runOffThread<DayOutcome>(m_session.db(), stoppedText(), [r, worked, progress](db::Database &db, const ui::RunSteps &steps) {
                    return KeepDay(db, r, worked, progress(steps));
                }, showStep());
        }
    }
    *goOn = out.continues();
    // A day refused as it was worked out (held by another operator past the
    // wait, changed since the question) is told at once; a range tells it
    // in its summary.
    if (!range && out.status == DayOutcome::Status::Refused)
        showOutcome(out);
    // The yes to its question is told what it kept, once it is committed.
    if (!range && out.status == DayOutcome::Status::Posted)
        messages.information(KeptText(out, r), QStringLiteral("Message"));
    // Deleted, failed and stopped outcomes are not told here. postBills shows them for a single
    // date and puts them in the summary for a range.
    return out;
}

QString posting::stoppedText()
{
    return QStringLiteral("The run was stopped: nothing was posted.");
}

// The function holds a guarded pointer to the label and not the window itself. If the label is
// destroyed while steps still arrive, the pointer turns null and the step is dropped.
std::function<void(const QString &)> posting::showStep()
{
    return [status = QPointer<QLabel>(m_status)](const QString &step) {
        if (status)
            status->setText(step);
    };
}

QString posting::postedText(const DayOutcome &o, const QString &exchange, const QString &billType)
{
    const QString day = DateText::format(o.date);
    QString text;
    // Both must be zero: a day without bills but with a trial difference gets the second text, so
    // that the difference is not hidden.
    if (o.bills == 0 && o.trialDifference.isZero()) {
        if (billType == charges::kDlyExp)
            text = QStringLiteral("NOTHING BILLED\nNo futures contract of %1 expires on %2: there is no expiry bill.").arg(exchange, day);
        else if (billType == charges::kOptExp)
            text = QStringLiteral("NOTHING BILLED\nNo option of %1 is exercised or assigned on %2: there is no expiry bill.")
                       .arg(exchange, day);
        else
            text = QStringLiteral("NOTHING BILLED\nNo client of %1 has a position to bill on %2.").arg(exchange, day);
    } else {
        // Three bills with a net amount of 1250.5 and no difference read "TRIAL DIFFERENCE : 0.00"
        // and "3 bills, net amount 1250.50".
        text = QStringLiteral("BILL POSTED\nTRIAL DIFFERENCE : %1\n%2 bills, net amount %3")
                   .arg(o.trialDifference.toFixed(2))
                   .arg(o.bills)
                   .arg(o.netAmount.toFixed(2));
    }
    if (!o.notices.isEmpty())
        text += QLatin1Char('\n') + o.notices.join(QLatin1Char('\n'));
    return text;
}

// Reached from runOne for a day refused while it was worked out, and from postBills for the other
// outcomes of a single date. The dates of a range do not come here.
void posting::showOutcome(const DayOutcome &o)
{
    Messages &messages = Messages::current();
    switch (o.status) {
    case DayOutcome::Status::Posted:
        // Told by runOne once committed.
        break;
    case DayOutcome::Status::Deleted:
        messages.information(o.message, QStringLiteral("Information"));
        break;
    case DayOutcome::Status::Refused:
        // Notices follow on a second line, parted by commas: a message with notices A and B ends
        // in "A, B".
        messages.validation(o.message + (o.notices.isEmpty() ? QString() : QLatin1Char('\n') + o.notices.join(QStringLiteral(", "))));
        break;
    case DayOutcome::Status::Failed:
        messages.show(o.message, QString(), Messages::Icon::Critical);
        break;
    case DayOutcome::Status::Stopped:
        // A day its operator undid says so until read; the other stops were
        // the operator's no before anything was worked out.
        if (o.undone)
            messages.showUntilRead(o.message, QStringLiteral("Message"));
        break;
    }
}

void posting::pickClient()
{
    const auto picked = masters::pickClient(m_session, this);
    // Leaving the picker without a choice empties the box, so a client entered before is removed
    // as well.
    m_kit.setText(QStringLiteral("Text1"), picked ? picked->code : QString());
}

// Drives a whole run: one call of runOne for a single date, or one for each date of a range until
// goOn comes back false. m_outcomes is cleared once the input has been accepted, so a refused
// input leaves the previous run's outcomes readable.
void posting::postBills()
{
    // One run at a time: the window keeps painting its progress meanwhile.
    auto *proceed = findChild<QPushButton *>(QStringLiteral("Command4"));
    // The shortcut or a click can arrive again while a stage is waiting; the disabled button marks
    // the run in progress and turns the second call away.
    if (proceed && !proceed->isEnabled())
        return;
    if (proceed)
        proceed->setEnabled(false);
    // Runs on every way out, including the Refusal exceptions thrown below, which would otherwise
    // leave Proceed disabled.
    const auto enableAgain = qScopeGuard([proceed] {
        if (proceed)
            proceed->setEnabled(true);
    });
    const BillRunRequest base = request();
    if (base.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select Exchange"), QStringLiteral("Combo1"));
    const QDate from = base.tradeDate, to = m_kit.date(QStringLiteral("DTP2"));
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    m_outcomes.clear();
    // The same date in both boxes, or an invalid Date To, means a single date. From 3 to 3 asks
    // about the trial difference, while 3 to 4 commits date by date without that question.
    Post_Range = to.isValid() && from != to;
    if (!Post_Range) {
        bool goOn = false;
        const DayOutcome o = runOne(base, false, &goOn);
        m_outcomes.append(o);
        // runOne has already told a refusal; showing it here would tell it twice.
        if (o.status != DayOutcome::Status::Refused)
            showOutcome(o);
        m_status->clear();
        return;
    }
    const CompanySettings company = CompanySettings::load(m_session.CompPrefix);
    for (const QDate &date : RangeDates(m_session.db(), base.exchange, from, to)) {
        // Each date starts from the unchanged base, so the client, the ticks and the user stay the
        // same and just the three dates differ.
        BillRunRequest r = base;
        r.tradeDate = date;
        // Worked out afresh for each date, so a posting date typed into the box applies to a
        // single date and not to a range.
        const DayDates d = DatesOf(m_session.db(), r.exchange, date, r.billType, company, true);
        r.postingDate = d.postingDate;
        r.previousDay = d.previousDay;
        // The boxes follow the run, so the window shows the date in hand. Afterwards the trade
        // date box holds the last date tried.
        m_kit.setDate(QStringLiteral("DTP1"), date);
        m_kit.setDate(QStringLiteral("DTP3"), d.postingDate);
        m_kit.setDate(QStringLiteral("DTP9"), d.previousDay);
        // Still false if runOne throws RunStopped, because goOn turns true at its end or for a
        // locked date. The stop is recorded below and then ends the loop.
        bool goOn = false;
        try {
            m_outcomes.append(runOne(r, true, &goOn));
        } catch (const db::RunStopped &stopped) {
            // (stopped as a date's stage ended: the dates before it stand)
            DayOutcome o;
            o.date = date;
            o.status = DayOutcome::Status::Stopped;
            o.message = stopped.text();
            m_outcomes.append(o);
        }
        // Over dates 1, 2 and 3, a locked 2 is recorded and 3 is still run. A no to a question on
        // 2 ends the range there: 1 stands, and 3 is neither tried nor listed.
        if (!goOn)
            break;
    }
    m_status->clear();
    // Shown after an early end too, covering the dates reached so far.
    Messages::current().information(RangeSummary(m_outcomes, base.deleteOnly));
}

} // namespace kovra::billing

// Stands outside the namespace, hence the full names. The key is what a form is looked up by, so
// renaming it cuts off whoever opens the form under that name.
KOVRA_REGISTER_FORM("poscar", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::billing::posting(s, parent); });
// The futures form's Option Bill Posting menu entry asks for exactly this key.
KOVRA_REGISTER_FORM("mnuoptbillpost", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::billing::Option_Posting(s, parent);
});
