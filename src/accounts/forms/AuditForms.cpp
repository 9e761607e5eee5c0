/*
 * Two dialogs that list audit records of vouchers in a grid: ledger lines by cheque number, and
 * logged voucher changes by date. Each constructor builds its boxes, buttons and grid through the
 * form kit and writes the headings in row 0. Show, or F8, then reads the boxes, runs the query and
 * replaces the rows below the headings. The values of a row are listed in the order of the
 * headings, so a column added to one must be added to the other.
 */
#include "accounts/forms/AuditForms.h"

#include "accounts/forms/Vou_Entry.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "ui/BusyRun.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace kovra::accounts {

using ui::Field;

namespace {

// Headings start at column 1, and the one extra column is column 0, which gets no name: six names
// make seven columns. Column numbers given to the alignment and format calls follow this
// numbering, so 5 is the fifth name.
void auditHeadings(ui::Grid *g, const QStringList &names)
{
    g->setCols(int(names.size()) + 1);
    for (int c = 1; c <= names.size(); ++c)
        g->setCellText(0, c, names[c - 1]);
}

} // namespace

// --- missing cheques ---------------------------------------------------------------

misscheque::misscheque(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Missing Cheque"))
{
    setObjectName(QStringLiteral("misscheque"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Cheque No. From"), 20));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Cheque No To"), 20));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(320);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("&Show (F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit (Esc)")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // The pattern admits digits alone, and also an empty box, so show_ can be reached with either
    // number missing.
    for (const char *box : {"Text1", "Text2"})
        k.as<QLineEdit>(QString::fromLatin1(box))
            ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // A single number needs typing once.
    k.onLeave(QStringLiteral("Text1"), [this] { m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1"))); },
              ui::FormKit::Leave::Always);
    auditHeadings(m_grid, {QStringLiteral("Date"), QStringLiteral("Client Cd"), QStringLiteral("Narration"), QStringLiteral("Chq No."),
                      QStringLiteral("Debit"), QStringLiteral("Credit")});
    for (int c : {4, 5, 6})
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnFormat(5, QStringLiteral("0.00"));
    m_grid->setColumnFormat(6, QStringLiteral("0.00"));
    m_grid->setColumnWidth(2, 300);
    // Taken once, from the voucher entry form if there is one; a later change of Combo6 there does
    // not reach this dialog. Without that form v_exch stays empty until a caller sets it, which
    // has to happen before show_ reads it.
    if (Vou_Entry *entry = Vou_Entry::existing())
        v_exch = entry->kit().text(QStringLiteral("Combo6"));
    resize(900, 520);
}

void misscheque::show_()
{
    // The query runs before the grid is touched, so if it throws, the earlier list stays in place.
    const QList<ChequeLine> lines =
        chequeLines(m_session.db(), v_exch, m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")));
    QList<QVariantList> rows;
    for (const ChequeLine &l : lines)
        rows << QVariantList{DateText::format(l.date), l.party, l.narr, l.cheque, QVariant::fromValue(l.debit),
                             QVariant::fromValue(l.credit)};
    // Keeps row 0 with the headings and drops the previous result; without it each Show would add
    // to the last one.
    m_grid->setRows(1);
    m_grid->cells()->appendRows(rows);
}

// --- the change log ------------------------------------------------------------------

Voucher_Log::Voucher_Log(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Voucher Log Details"))
{
    setObjectName(QStringLiteral("Voucher_Log"));
    auto &k = m_kit;
    k.section(QString(), 4);
    auto *frame = new QGroupBox(QStringLiteral("Select"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *lay = new QHBoxLayout(frame);
    m_byVoucherDate = new QRadioButton(QStringLiteral("Vou Date"));
    m_byVoucherDate->setObjectName(QStringLiteral("Option1"));
    m_byChangeDate = new QRadioButton(QStringLiteral("Change Date"));
    m_byChangeDate->setObjectName(QStringLiteral("Option2"));
    lay->addWidget(m_byVoucherDate);
    lay->addWidget(m_byChangeDate);
    // Set before the toggled connection is made, so relabel does not run here. The boxes are
    // created with the voucher date captions that fit this choice.
    m_byVoucherDate->setChecked(true);
    k.widget(frame, 4);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Vou Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Vou Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Vou No"), 30).upper());
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(360);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    // One connection is enough: the two buttons share a parent and exclude each other, so a change
    // of choice always toggles this one. Qt has updated both by the time the signal arrives, so
    // relabel can ask the other button.
    connect(m_byVoucherDate, &QRadioButton::toggled, this, [this] { relabel(); });
    auditHeadings(m_grid, {QStringLiteral("Exchange"), QStringLiteral("Vou. Date"), QStringLiteral("Bill No"),
                      QStringLiteral("Change Field"), QStringLiteral("Change Item"), QStringLiteral("Change To"),
                      QStringLiteral("Change Date"), QStringLiteral("Change Time"), QStringLiteral("Userid"),
                      QStringLiteral("(Code : Debit : Credit)")});
    // The list holds heading numbers, and setColumnWidth is given one less: 4, 5, 6 and 10 become
    // 3, 4, 5 and 9.
    for (int c : {4, 5, 6, 10})
        m_grid->setColumnWidth(c - 1, 160);
    k.guarded([this] {
        const QDate first = earliestLoggedVoucherDate(m_session.db());
        // With no valid earliest date the box is left empty rather than given a formatted invalid
        // date.
        m_kit.setText(QStringLiteral("Text1"), first.isValid() ? DateText::format(first) : QString());
    });
    m_kit.setDate(QStringLiteral("Text2"), m_session.FinYrTo);
    resize(1200, 600);
}

void Voucher_Log::relabel()
{
    const bool byChange = m_byChangeDate->isChecked();
    // Finds the captions by object name, "lbl" and the name of the box. Both labels must exist
    // under these names, as the result is used directly; renaming Text1 or Text2 means changing
    // them here too.
    findChild<QLabel *>(QStringLiteral("lblText1"))->setText(byChange ? QStringLiteral("Chng Date From") : QStringLiteral("Vou Date From"));
    findChild<QLabel *>(QStringLiteral("lblText2"))->setText(byChange ? QStringLiteral("Chng Date To") : QStringLiteral("Vou Date To"));
}

void Voucher_Log::show_()
{
    // m_running carries the state from one call to the next, and busy holds it until this method
    // returns by whatever path. A Show that arrives while another is running leaves here, before
    // the boxes are read or the grid changed.
    ui::BusyRun busy(m_running, findChild<QPushButton *>(QStringLiteral("Command1")));
    if (!busy.entered())
        return;
    ChangeLogFilter f;
    // The same two boxes serve both choices; this flag goes with them to tell which date they
    // mean.
    f.byChangeDate = m_byChangeDate->isChecked();
    f.fromText = m_kit.text(QStringLiteral("Text1"));
    f.toText = m_kit.text(QStringLiteral("Text2"));
    f.voucherNo = m_kit.text(QStringLiteral("Text3"));
    const QList<ChangeLogRow> log = changeLog(m_session.db(), f);
    QList<QVariantList> rows;
    for (const ChangeLogRow &r : log)
        rows << QVariantList{r.exchange, DateText::format(r.voucherDate), r.voucherNo, r.fields, r.before, r.after,
                             r.changeDate.isValid() ? DateText::format(r.changeDate) : QString(), r.changeTime, r.user,
                             r.original};
    m_grid->setRows(1);
    m_grid->cells()->appendRows(rows);
}

} // namespace kovra::accounts
