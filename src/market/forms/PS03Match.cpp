/*
 * Compares our positions with the exchange's for one exchange and day, and moves positions from
 * one exchange to another in a frame that stays locked until the administrator's password matches.
 * Both operations follow one path: the boxes are read into plain values, a step handed to
 * runOffThread works on copies of them, and the result goes back into the window. The merger takes
 * two such steps, a check that yields a plan and a run of that plan, with a question in between.
 * Edits to the password box drive the lock; the match works without a password.
 */
#include "market/forms/PS03Match.h"
#include "common/ProposedDate.h"

#include "market/RateEntry.h"
#include "market/forms/MarketFormParts.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

namespace kovra::market {

namespace {
// The merger controls that lockFrame switches together, by object name. The password box Text10 is
// not among them, because it has to accept typing while the rest is locked. A control added to the
// merger must be listed here under the name the constructor gives it, or the lock passes it by.
const QStringList kFrameControls = {QStringLiteral("AsOnDate"), QStringLiteral("CmbFromExch"), QStringLiteral("CmbToExch"),
                                    QStringLiteral("TxtFromExchContra"), QStringLiteral("TxtToExchContra"),
                                    QStringLiteral("Command5"), QStringLiteral("Command6")};
} // namespace

// The verifier is kept and handed on to each password check, so the window holds no rule of its
// own for comparing passwords. The frame is locked near the end, when the widgets named in
// kFrameControls exist and can be found.
PS03Match::PS03Match(Session &session, PasswordVerifier verifier, QWidget *parent)
    : QWidget(parent), m_session(session), m_verifier(std::move(verifier)),
      m_kit(this, QStringLiteral("Position Matching(Pelmark Vs PS03)"))
{
    setObjectName(QStringLiteral("PS03Match"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text6"), QStringLiteral("Date")));
    QPushButton *pickSymbol = nullptr, *pickClient = nullptr;
    m_symbol = boxWithButton(m_kit, QStringLiteral("Symbol"), QStringLiteral("Text1"), QStringLiteral("Command3"), &pickSymbol);
    m_client = boxWithButton(m_kit, QStringLiteral("Client"), QStringLiteral("Text2"), QStringLiteral("Command4"), &pickClient);
    auto *basis = new QWidget;
    auto *bh = new QHBoxLayout(basis);
    bh->setContentsMargins(0, 0, 0, 0);
    auto *mtm = new QRadioButton(QStringLiteral("MTM Summary"), basis);
    mtm->setObjectName(QStringLiteral("Option1"));
    // The two radio buttons exclude each other because they share the parent widget. MTM starts
    // checked, and showMatch asks only about Option2, so whatever is not Position is matched as
    // MTM.
    mtm->setChecked(true);
    auto *pos = new QRadioButton(QStringLiteral("Position"), basis);
    pos->setObjectName(QStringLiteral("Option2"));
    bh->addWidget(mtm);
    bh->addWidget(pos);
    bh->addStretch();
    m_kit.widget(basis);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_model = new QStandardItemModel(this);
    m_grid->setModel(m_model);
    m_grid->setMinimumHeight(180);
    m_kit.widget(m_grid);
    m_kit.section(QString(), 3);
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("OUR")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Exchange")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Difference")).readonly());

    m_kit.section(QStringLiteral("---------------------Position Merger--------------------"), 2, QStringLiteral("Frame2"));
    auto *notes = new QLabel(QStringLiteral("Take Backup Before Use this Option\n"
                                            "Please Ensure that All Exchange Posting should be done on Till Date!"));
    m_kit.widget(notes);
    m_kit.field(ui::Field::text(QStringLiteral("Text10"), QStringLiteral("Admin Password")));
    m_kit.as<QLineEdit>(QStringLiteral("Text10"))->setEchoMode(QLineEdit::Password);
    m_kit.field(ui::Field::date(QStringLiteral("AsOnDate"), QStringLiteral("Max CF Position Date")));
    m_kit.field(ui::Field::list(QStringLiteral("CmbFromExch"), QStringLiteral("From Exchange"), session.exchanges));
    m_kit.field(ui::Field::list(QStringLiteral("CmbToExch"), QStringLiteral("To Exchange"), session.exchanges));
    m_kit.field(ui::Field::text(QStringLiteral("TxtFromExchContra"), QStringLiteral("From Exch Contra"), 10).upper());
    m_kit.field(ui::Field::text(QStringLiteral("TxtToExchContra"), QStringLiteral("To Exch Contra"), 10).upper());
    auto *mergeButtons = new QWidget;
    auto *mh = new QHBoxLayout(mergeButtons);
    mh->setContentsMargins(0, 0, 0, 0);
    auto *check = new QPushButton(QStringLiteral("Check Max CF Date"), mergeButtons);
    check->setObjectName(QStringLiteral("Command5"));
    auto *start = new QPushButton(QStringLiteral("Start"), mergeButtons);
    start->setObjectName(QStringLiteral("Command6"));
    mh->addWidget(check);
    mh->addWidget(start);
    mh->addStretch();
    m_kit.widget(mergeButtons);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setMaximumHeight(80);
    m_kit.widget(m_list);

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showMatch(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();

    connect(check, &QPushButton::clicked, this, [this] { listCarryForwardDates(); });
    connect(start, &QPushButton::clicked, this, [this] { mergeExchanges(); });
    // textChanged fires on each edit, so the frame locks again as soon as a further character
    // makes the password wrong.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text10")), &QLineEdit::textChanged, this, [this] { checkPassword(); });
    // The list is built at the click from the exchange then chosen in Combo1, so it follows a
    // change of exchange. A pick that returns nothing leaves the box as it was.
    connect(pickSymbol, &QPushButton::clicked, this, [this] {
        m_kit.guarded([this] {
            if (const auto s = ListPicker::pick(QStringLiteral("Symbol Help"),
                                                contractSymbols(m_session.db(), m_kit.text(QStringLiteral("Combo1"))), this))
                m_symbol->setText(*s);
        });
    });
    connect(pickClient, &QPushButton::clicked, this, [this] {
        m_kit.guarded([this] {
            if (const auto c = ListPicker::pick(QStringLiteral("Client Help"), clientCodes(m_session.db()), this))
                m_client->setText(*c);
        });
    });
    m_kit.onLeave(QStringLiteral("TxtFromExchContra"),
                  [this] { checkContra(QStringLiteral("TxtFromExchContra"), QStringLiteral("Invalid FromExch Contra Client Code!")); });
    m_kit.onLeave(QStringLiteral("TxtToExchContra"),
                  [this] { checkContra(QStringLiteral("TxtToExchContra"), QStringLiteral("Invalid ToExch Contra Client Code!")); });

    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text6"), today);
    m_kit.setDate(QStringLiteral("AsOnDate"), today);
    // findText gives -1 when the session's exchange is not in the list, and a combo box set to -1
    // has no selection. Both merger boxes start on the same exchange, so at least one has to be
    // changed to name two different ones.
    for (const char *name : {"Combo1", "CmbFromExch", "CmbToExch"}) {
        auto *c = m_kit.as<QComboBox>(QString::fromLatin1(name));
        c->setCurrentIndex(c->findText(session.exchange));
    }
    // Nothing has been typed yet, so textChanged has not fired and checkPassword has not run; the
    // starting lock has to be set here.
    lockFrame(true);
    resize(680, 760);
}

// Labels are found as "lbl" plus the control's name, for example lblAsOnDate for AsOnDate. A
// control without such a label is switched alone.
void PS03Match::lockFrame(bool locked)
{
    for (const QString &name : kFrameControls) {
        m_kit.setEnabled(name, !locked);
        if (QWidget *label = findChild<QWidget *>(QStringLiteral("lbl") + name))
            label->setEnabled(!locked);
    }
}

// Both conditions must hold: the logged-in user may merge, and the typed text matches. The &&
// stops at the first, so for a user without the right the password is not compared and the frame
// stays locked whatever is typed.
void PS03Match::checkPassword()
{
    m_kit.guarded([this] {
        const bool ok = mayMergePositions(m_session.db(), m_session.LoginUser)
                        && adminPasswordMatches(m_session.db(), m_kit.as<QLineEdit>(QStringLiteral("Text10"))->text(), m_verifier);
        lockFrame(!ok);
    });
}

// Only warns: the code stays in the box and nothing here stops a later Start. An empty box passes
// without a lookup, so moving through the frame with blank boxes raises no message.
void PS03Match::checkContra(const QString &box, const QString &message)
{
    const QString code = m_kit.text(box);
    if (!code.isEmpty() && !ClientExists(m_session.db(), code))
        Messages::current().validation(message);
}

void PS03Match::showMatch()
{
    m_kit.guarded([this] {
        // The request is filled from the widgets before the step starts, and the step captures it
        // by value. Keep widget access out of the step's lambda, which should work only on r and
        // the database it is given.
        MatchRequest r;
        r.exchange = m_kit.text(QStringLiteral("Combo1"));
        r.date = m_kit.date(QStringLiteral("Text6"));
        r.basis = findChild<QRadioButton *>(QStringLiteral("Option2"))->isChecked() ? MatchBasis::Position : MatchBasis::Mtm;
        r.symbol = m_symbol->text().trimmed();
        r.client = m_client->text().trimmed();
        const auto rows = m_kit.runOffThread<QList<MatchRow>>(m_session.db(), QStringLiteral("The position match was stopped: nothing was shown."),
                                                              [r](db::Database &db, const ui::RunSteps &steps) {
                                                                  steps.say(QStringLiteral("matching the positions"));
                                                                  return matchPositions(db, r);
                                                              });
        const bool mtm = r.basis == MatchBasis::Mtm;
        // MTM figures are shown with two decimals, so 12.5 reads 12.50; position figures keep the
        // decimal's own form. The rows and the three totals share this rule.
        const auto shown = [mtm](const Decimal &d) { return mtm ? d.toFixed(2) : d.toString(); };
        // clear() drops the headings along with the rows, so the headings must be set again for
        // each match, and the column widths are set again below.
        m_model->clear();
        m_model->setHorizontalHeaderLabels({QString(), QStringLiteral("Symbol"), QStringLiteral("Expiry Date"),
                                            QStringLiteral("OUR"), QStringLiteral("EXCH"), QStringLiteral("Diff.")});
        // The totals are summed from the very rows shown. With rows of 100 against 80 and 50
        // against 60 the boxes read 150, 140 and 10. Without rows they show zero, which replaces
        // the totals of an earlier match.
        Decimal ours, exch;
        for (const MatchRow &m : rows) {
            QList<QStandardItem *> items{new QStandardItem, new QStandardItem(m.symbol),
                                         new QStandardItem(DateText::format(m.expiry)), new QStandardItem(shown(m.ours)),
                                         new QStandardItem(shown(m.exchange)), new QStandardItem(shown(m.diff()))};
            // Columns 3 to 5 are the figures; column 0 is an empty narrow one, so the symbol sits
            // in column 1. A column inserted before them shifts these indexes and the one coloured
            // below.
            for (int c = 3; c <= 5; ++c)
                items[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items[5]->setBackground(QColor(164, 197, 247));
            m_model->appendRow(items);
            ours += m.ours;
            exch += m.exchange;
        }
        m_grid->setColumnWidth(0, 20);
        m_grid->setColumnWidth(1, 120);
        m_grid->setColumnWidth(2, 90);
        m_kit.setText(QStringLiteral("Text3"), shown(ours));
        m_kit.setText(QStringLiteral("Text4"), shown(exch));
        m_kit.setText(QStringLiteral("Text5"), shown(ours - exch));
    });
}

void PS03Match::listCarryForwardDates()
{
    m_kit.guarded([this] {
        // Emptied before the read, so a read that is stopped or fails leaves no dates of an
        // earlier run that could be taken for current ones.
        m_list->clear();
        m_list->addItems(m_kit.runOffThread<QStringList>(
            m_session.db(), QStringLiteral("The carried-forward dates' read was stopped: nothing was shown."),
            [asOn = m_kit.date(QStringLiteral("AsOnDate"))](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading the carried-forward dates"));
                return maxCarryForwardDates(db, asOn);
            }));
    });
}

// Runs in a fixed order: checkMerge turns the boxes into a plan or the operation ends there, the
// operator confirms, and only then does mergePositions run.
void PS03Match::mergeExchanges()
{
    m_kit.guarded([this] {
        MergeRequest r;
        r.date = m_kit.date(QStringLiteral("AsOnDate"));
        r.from = m_kit.text(QStringLiteral("CmbFromExch"));
        r.to = m_kit.text(QStringLiteral("CmbToExch"));
        r.fromContra = m_kit.text(QStringLiteral("TxtFromExchContra"));
        r.toContra = m_kit.text(QStringLiteral("TxtToExchContra"));
        r.userId = m_session.LoginUser;
        r.password = m_kit.as<QLineEdit>(QStringLiteral("Text10"))->text();
        const QString stopped = QStringLiteral("The position merging was stopped: nothing was merged.");
        // The user and the typed password travel in the request, and checkMerge gets the verifier
        // with them, so the check has what it needs without asking the window about its lock.
        const MergePlan plan = m_kit.runOffThread<MergePlan>(m_session.db(), stopped, [r, verifier = m_verifier](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("checking the merger"));
            return checkMerge(db, r, verifier);
        });
        // Any answer but yes returns here, before mergePositions is reached. The two names come
        // from r, the same request the plan was made from.
        if (!Messages::current().ask(QStringLiteral("Are You Sure to do Position Merging! From %1 To %2").arg(r.from, r.to),
                                     QStringLiteral("Confirm")))
            return;
        // Works from the plan alone. The boxes are not read again, so what is merged is what was
        // checked and confirmed.
        m_kit.runOffThread(m_session.db(), stopped, [plan, verifier = m_verifier](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("merging the positions"));
            mergePositions(db, plan, verifier);
        });
        Messages::current().validation(QStringLiteral("Position Convertion Done!"));
    });
}

KOVRA_REGISTER_FORM("m_ps03match", [](Session &s, QWidget *parent) -> QWidget * {
    return new PS03Match(s, passwordVerifier(), parent);
});

} // namespace kovra::market
