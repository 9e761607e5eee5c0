/*
 * Keeps the mappings of client codes or user ids to reverse codes, by exchange. The radio buttons
 * choose which kind the entry boxes mean, and the grid lists the stored mappings of the chosen
 * exchange. Save and Delete take their values from the boxes, not from the grid. While the code
 * itself writes to the grid it raises m_filling, which makes the change handler and the leave rule
 * stand aside; new code that fills cells must do the same.
 */
#include "trades/forms/reverse_code.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "trades/ReverseCodes.h"
#include "trades/forms/TradePickers.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace kovra::trades {

using ui::Button;
using ui::Field;

namespace {
// Columns as the grid's text() and setText() count them, from 1. setColumnWidth counts from 0,
// hence the c - 1 in the constructor.
enum { ColCode = 1, ColUser, ColReverse, ColExchange };
}

reverse_code::reverse_code(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Reverse Code Utility"))
{
    setObjectName(QStringLiteral("reverse_code"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    auto *kinds = new QWidget;
    auto *kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    auto *code = new QRadioButton(QStringLiteral("CODE"), kinds);
    code->setObjectName(QStringLiteral("Option1"));
    auto *user = new QRadioButton(QStringLiteral("USERID"), kinds);
    user->setObjectName(QStringLiteral("Option2"));
    kindsLayout->addWidget(code);
    kindsLayout->addWidget(user);
    kindsLayout->addStretch();
    k.widget(kinds, 2);
    m_label = new QLabel(QStringLiteral("Client Code "));
    m_label->setObjectName(QStringLiteral("Label1"));
    k.widget(m_label, 2);
    const db::Column &codeColumn = schema::column(QStringLiteral("CUREVERSE_CODE"), QStringLiteral("CODE"));
    k.field(Field::text(QStringLiteral("Text1"), QString()).column(codeColumn).upper());
    // Both picker buttons fill a code box and its read-only name box together, so the name shown
    // belongs to the picked code.
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] {
        if (const auto c = pickClient(m_session, this)) {
            m_kit.setText(QStringLiteral("Text1"), c->first);
            m_kit.setText(QStringLiteral("Text3"), c->second);
        }
    }).tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text3"), QString()).readonly());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Rervse Code"))
                .column(schema::column(QStringLiteral("CUREVERSE_CODE"), QStringLiteral("REVERSE")))
                .upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] {
        if (const auto c = pickClient(m_session, this)) {
            m_kit.setText(QStringLiteral("Text2"), c->first);
            m_kit.setText(QStringLiteral("Text4"), c->second);
        }
    }).tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text4"), QString()).readonly());
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("va1"));
    m_grid->setMinimumHeight(200);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Save"), QKeySequence(Qt::Key_F9), [this] { saveMapping(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Delete"), {}, [this] { deleteMapping(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    k.build();

    m_grid->setHeadings({QStringLiteral("Code"), QStringLiteral("User ID"), QStringLiteral("Reverse Code"), QStringLiteral("Exchange")});
    m_grid->setLockNewRows(false);
    for (int c = 1; c <= 4; ++c)
        m_grid->setColumnWidth(c - 1, 110);
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) { return leaveCell(col, row, newCol, newRow); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int row, int col) {
        if (m_filling)
            return;
        const QString t = m_grid->text(row, col);
        // Typed text is turned to upper case in place: "ab1" becomes "AB1". The flag is raised
        // around the write so that a change signal from it returns at once instead of running this
        // handler again.
        if (t != t.toUpper()) {
            m_filling = true;
            m_grid->setText(row, col, t.toUpper());
            m_filling = false;
        }
        m_gridChanged = true;
    });
    connect(code, &QRadioButton::clicked, this, [this] { kindChosen(); });
    connect(user, &QRadioButton::clicked, this, [this] { kindChosen(); });
    // setChecked does not emit clicked, so kindChosen does not run here; the label was already
    // created with the text for codes.
    code->setChecked(true);
    k.setItems(QStringLiteral("Combo1"), m_session.exchanges);
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    auto *exchange = k.as<QComboBox>(QStringLiteral("Combo1"));
    // Connected only after the exchange has been set, so the setup does not trigger a listing; the
    // call to listMappings below makes the first one.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { listMappings(); }); });
    k.onLeave(QStringLiteral("Combo1"), [this] { listMappings(); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Text1"), [this] { valueLeft(); }, ui::FormKit::Leave::Always);
    listMappings();
    m_gridChanged = false;
    k.markClean();
    resize(560, 480);
}

// The two buttons share a parent and therefore exclude each other, so false means that USERID is
// chosen.
bool reverse_code::byCode() const { return findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked(); }

// The boxes are emptied because a value entered as a client code has no meaning as a user id, and
// the other way round.
void reverse_code::kindChosen()
{
    m_label->setText(byCode() ? QStringLiteral("Client Code ") : QStringLiteral("User Id"));
    clearBoxes();
}

// The exchange is left as it is, so a listing made afterwards still shows the one the user was
// working on. Marking the kit clean keeps the emptied boxes from counting as an edit.
void reverse_code::clearBoxes()
{
    for (const char *b : {"Text1", "Text2", "Text3", "Text4"})
        m_kit.setText(QString::fromLatin1(b), QString());
    m_kit.markClean();
}

void reverse_code::listMappings()
{
    m_filling = true;
    const auto mappings = reverseMappings(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    // Going through zero rows discards the old list. The new count leaves one blank row for
    // typing: three mappings give four rows, with mapping 0 in row 1 and row 4 empty.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(mappings.size()) + 1);
    for (int i = 0; i < mappings.size(); ++i) {
        m_grid->setText(i + 1, ColCode, mappings[i].code);
        m_grid->setText(i + 1, ColUser, mappings[i].userId);
        m_grid->setText(i + 1, ColReverse, mappings[i].reverse);
        m_grid->setText(i + 1, ColExchange, mappings[i].exchange);
    }
    m_filling = false;
}

// Completes the entry from what is stored. Each box is written only when its lookup finds
// something, so a reverse code already typed survives when no mapping exists yet.
void reverse_code::valueLeft()
{
    const QString value = m_kit.text(QStringLiteral("Text1"));
    if (value.isEmpty())
        return;
    db::Database &db = m_session.db();
    if (const auto reverse = reverseOf(db, byCode() ? MappingKind::Code : MappingKind::UserId, value,
                                       m_kit.text(QStringLiteral("Combo1"))))
        m_kit.setText(QStringLiteral("Text2"), *reverse);
    if (ClientExists(db, value))
        m_kit.setText(QStringLiteral("Text3"), GetPartyName(db, value));
    // Read only now, because the lookup above may just have filled Text2; the name then belongs to
    // the stored reverse code.
    const QString reverseCode = m_kit.text(QStringLiteral("Text2"));
    if (!reverseCode.isEmpty() && ClientExists(db, reverseCode))
        m_kit.setText(QStringLiteral("Text4"), GetPartyName(db, reverseCode));
}

void reverse_code::saveMapping()
{
    const MappingSaved saved = saveReverseCode(m_session.db(), byCode() ? MappingKind::Code : MappingKind::UserId,
                                               m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")),
                                               m_kit.text(QStringLiteral("Combo1")));
    // Reached only when the save did not throw, so after a failure the entry is still there to
    // correct.
    clearBoxes();
    if (saved == MappingSaved::Updated) {
        Messages::current().information(QStringLiteral("Successfully Updated "), QStringLiteral("Information"));
    } else {
        Messages::current().information(QStringLiteral("Successfully Save"), QStringLiteral("Information"));
        listMappings();
    }
}

void reverse_code::deleteMapping()
{
    const QString value = m_kit.text(QStringLiteral("Text1"));
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const int n = deleteReverseCode(m_session.db(), byCode() ? MappingKind::Code : MappingKind::UserId, value, exchange);
    // With nothing deleted the boxes keep their text, so the value or the exchange can be
    // corrected and tried again.
    if (n == 0) {
        Messages::current().information(QStringLiteral("No Reverse Code of %1 on %2 to delete.").arg(value, exchange));
        return;
    }
    clearBoxes();
    Messages::current().show(QStringLiteral(" Code  Deleted"), QString(), Messages::Icon::None);
    listMappings();
}

// Decides where the cursor goes when a cell is left: the proposed target goes in and the returned
// cell is the one to move to. Besides steering, it grows the grid and rejects a code that is
// already mapped.
ui::EditGrid::Move reverse_code::leaveCell(int col, int row, int newCol, int newRow)
{
    // Move takes the row first, while the parameters of this method come column first.
    ui::EditGrid::Move move{newRow, newCol};
    if (m_filling)
        return move;
    // A last row with both code and user id filled gets a blank one after it: leaving row 4 of 4
    // makes 5 rows. This has to precede the ColUser case below, which needs a next row to go to.
    if (!m_grid->text(row, ColCode).isEmpty() && !m_grid->text(row, ColUser).isEmpty() && row == m_grid->rowCount()) {
        m_filling = true;
        m_grid->appendRow();
        m_filling = false;
    }
    if (col == ColCode && m_gridChanged) {
        const QString code = m_grid->text(row, ColCode);
        // The same code on the exchange shown; another exchange's mapping is its own.
        if (!code.isEmpty() && reverseCodeExists(m_session.db(), code, m_kit.text(QStringLiteral("Combo1")))) {
            // The rejected code is blanked under the flag, so the clearing does not pass for a
            // user's edit. Returning the same cell keeps the cursor there for another code.
            m_filling = true;
            m_grid->setText(row, ColCode, QString());
            m_filling = false;
            Messages::current().information(QStringLiteral("Code Alrady Exist!"));
            return {row, col};
        }
        // Once the grid has been edited, leaving a code leads to the user id of the same row,
        // whatever cell was aimed at.
        return {row, ColUser};
    }
    // Typing goes on with the next line: from the user id in row 2 to the code in row 3. In the
    // last row there is nowhere further to go and the proposed move stands.
    if (col == ColUser && row < m_grid->rowCount())
        return {row + 1, ColCode};
    return move;
}

// Opened from the terminal user-id master's menu item "REVERSE CODE".
KOVRA_REGISTER_FORM("M_REVERSE", [](Session &s, QWidget *parent) -> QWidget * { return new reverse_code(s, parent); });

} // namespace kovra::trades
