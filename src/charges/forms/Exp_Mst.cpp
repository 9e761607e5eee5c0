/*
 * Keeps the expense heads: a list of the stored ones above which a single head is edited in boxes.
 * The expense type in Combo1 is the key for loading and deleting, and it goes along when a head is
 * saved. Saving and deleting hand the work to the expense functions, show the text they return and
 * then read the list again, so the list follows the database rather than the boxes. The schedule
 * and posting windows are opened from the menu.
 */
#include "charges/forms/Exp_Mst.h"

#include "charges/Expenses.h"
#include "charges/forms/Exp_Posting.h"
#include "charges/forms/Exp_Sch.h"
#include "charges/forms/Pickers.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QComboBox>
#include <QMenuBar>

namespace kovra::charges {

namespace expmst_detail {

// Ties an entry box to its EXPMST column in the schema, so the column's definition is looked up by
// name and not repeated in the form.
ui::Field headField(ui::Field f, const char *column)
{
    return f.column(schema::column(QStringLiteral("EXPMST"), QString::fromLatin1(column)));
}

} // namespace expmst_detail

using namespace expmst_detail;

// Builds the boxes, the list and the buttons, hooks up the loading of a head and fills the list
// last, when the grid has its columns.
Exp_Mst::Exp_Mst(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Expense Master"))
{
    setObjectName(QStringLiteral("Exp_Mst"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("fraHead"));
    // The empty entry in front lets the list stand on no type at all; the charge type and service
    // tax lists have one for the same reason.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Expense Type"), QStringList{QString()} + expenseHeadCodes()));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Charge Type"), QStringList{QString()} + expenseDurations()));
    k.field(headField(Field::text(QStringLiteral("Text1"), QStringLiteral("Expense Name")), "EXPNAME").upper().onNewRow().spanning(3));
    k.field(headField(Field::text(QStringLiteral("Text2"), QStringLiteral("Control A/C")), "EXPCONTROLNO").upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
                pickInto(m_kit, QStringLiteral("Text2"), m_session, this, QStringLiteral("clienthelp"), "v_client");
            }).tip(QStringLiteral("Account Help")));
    k.field(headField(Field::text(QStringLiteral("Text3"), QStringLiteral("Financial Narr")), "EXPNARRATION").upper().onNewRow().spanning(3));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Service Tax"), {QString(), QStringLiteral("Y"), QStringLiteral("N")}).onNewRow());
    k.field(headField(Field::number(QStringLiteral("Text4"), QStringLiteral("Expense(Rs)")), "EXPAMT"));
    k.section(QString(), 1, QStringLiteral("fraList"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Seven data columns plus the unused column 0. The headings follow the order in which
    // showdata() puts the values of a head, so a new column has to be added in both places, along
    // with the formatting of column 7.
    m_grid->setCols(8);
    const QStringList heads{QStringLiteral("Expense Type"), QStringLiteral("Expense Duration"), QStringLiteral("Exp Name"),
                            QStringLiteral("Exp Control A/c"), QStringLiteral("Exp Narr"), QStringLiteral("Exp S.Tax"),
                            QStringLiteral("Exp Amount")};
    for (int c = 0; c < heads.size(); ++c)
        m_grid->setCellText(0, c + 1, heads[c]);
    m_grid->setColumnFormat(7, QStringLiteral("0.00"));
    m_grid->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setMinimumHeight(260);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command2"), QStringLiteral("Save/Update"), Qt::Key_F9, [this] { saveHead(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Delete"), {}, [this] { deleteHead(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Refresh"), Qt::Key_F2, [this] { clearEntry(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("Exit")));
    k.build();
    // The menu entries are added only if the kit hands back a menu bar; without one the form still
    // works, but offers no way to the two other windows.
    if (QMenuBar *bar = k.menuBar()) {
        QAction *sch = bar->addAction(QStringLiteral("Expense Schedule"));
        sch->setObjectName(QStringLiteral("expsch"));
        connect(sch, &QAction::triggered, this, [this] { openBeside(new Exp_Sch(m_session, this)); });
        QAction *post = bar->addAction(QStringLiteral("Expense Posting"));
        post->setObjectName(QStringLiteral("exppo"));
        connect(post, &QAction::triggered, this, [this] { openBeside(new Exp_Posting(m_session, this)); });
    }
    // A head is loaded both on leaving the list and on choosing an entry in it, so the boxes fill
    // without waiting for the focus to move. Running twice for one choice does no harm to the
    // result, as showdata_1() just reads the same head again.
    k.onLeave(QStringLiteral("Combo1"), [this] { showdata_1(); }, ui::FormKit::Leave::Always);
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { showdata_1(); }); });
    k.guarded([this] { showdata(); });
    k.markClean();
    resize(900, 560);
}

// Cuts the list back to its heading row before reading, so heads deleted meanwhile disappear and
// the others are not listed twice.
void Exp_Mst::showdata()
{
    m_grid->setRows(1);
    // A head without an amount gets an empty value, so its cell stays blank. A stored amount is
    // passed as a number, not as text, for the column's "0.00" format to work on.
    for (const ExpenseHead &h : expenseHeads(m_session.db()))
        m_grid->cells()->appendRows({{h.code, h.duration, h.name, h.controlAccount, h.narration, h.taxable,
                                      h.amount.isEmpty() ? QVariant() : QVariant::fromValue(Decimal::fromString(h.amount))}});
    for (int c = 1; c <= 7; ++c)
        m_grid->autoFit(c);
}

// Looks the head up by the code in Combo1. The boxes are all overwritten when it is found.
void Exp_Mst::showdata_1()
{
    const std::optional<ExpenseHead> h = expenseHead(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    if (!h) {
        // A head not saved yet starts from the values last shown.
        m_kit.setText(QStringLiteral("Text4"), QString());
        return;
    }
    m_kit.setText(QStringLiteral("Combo2"), h->duration);
    m_kit.setText(QStringLiteral("Text1"), h->name);
    m_kit.setText(QStringLiteral("Text2"), h->controlAccount);
    m_kit.setText(QStringLiteral("Text3"), h->narration);
    m_kit.setText(QStringLiteral("Text4"), h->amount);
    m_kit.setText(QStringLiteral("Combo3"), h->taxable);
}

// Gathers the boxes as text, the amount included, and leaves any checking to saveExpenseHead().
void Exp_Mst::saveHead()
{
    ExpenseHead h;
    h.code = m_kit.text(QStringLiteral("Combo1"));
    h.duration = m_kit.text(QStringLiteral("Combo2"));
    h.name = m_kit.text(QStringLiteral("Text1"));
    h.controlAccount = m_kit.text(QStringLiteral("Text2"));
    h.narration = m_kit.text(QStringLiteral("Text3"));
    h.taxable = m_kit.text(QStringLiteral("Combo3"));
    h.amount = m_kit.text(QStringLiteral("Text4"));
    const QString said = saveExpenseHead(m_session.db(), h);
    // Reached only when the save did not throw, so after a refused save the entry still counts as
    // changed.
    m_kit.markClean();
    Messages::current().information(said);
    showdata();
}

// Deletes by the code in Combo1 alone. The boxes keep their values afterwards; only the list is
// read again.
void Exp_Mst::deleteHead()
{
    const QString said = deleteExpenseHead(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    Messages::current().information(said);
    showdata();
}

// Empties the text boxes and sets the service tax to "Y". The expense type and charge type stay as
// chosen, and neither the list nor the database is touched.
void Exp_Mst::clearEntry()
{
    m_kit.setText(QStringLiteral("Combo3"), QStringLiteral("Y"));
    for (const char *box : {"Text1", "Text2", "Text3", "Text4"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.markClean();
}

// The callers create the window with this form as parent, so Qt deletes it together with the form
// at the latest.
void Exp_Mst::openBeside(QWidget *w)
{
    ui::showWindow(w);
}

KOVRA_REGISTER_FORM("exp12", [](Session &s, QWidget *parent) -> QWidget * { return new Exp_Mst(s, parent); });

} // namespace kovra::charges
