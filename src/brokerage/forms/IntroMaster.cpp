/*
 * Keeps a client's percentages on an exchange as a grid of date ranges that is loaded, saved and
 * deleted as a whole. Cells hold text and rows and columns count from 1; showdata() formats the
 * stored ranges into them and saveRanges() parses them back. A last row ending on kOpenEnd is the
 * open range, and closing it, by typing an end date or with "Add Row", appends the range that
 * follows. Edits stay in the grid until saveRanges(), while deleteRanges() acts on the database at
 * once and reloads.
 */
#include "brokerage/forms/IntroMaster.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::brokerage {

namespace intromasterform {
// Compared as text with the cells, so it has to be spelled exactly as DateText::format() writes
// that day; otherwise a loaded open range would not be recognised as open.
const QString kOpenEnd = QStringLiteral("31-12-2050");
// Typed digits ("310321") as "dd-mm-yyyy"; false for text that is no date.
bool normaliseDate(QString &text)
{
    // A temporary DateBox does the parsing, so a cell follows the same rules as a date box. The
    // text is replaced even on failure, which is why the leave rule writes it to the grid only
    // after true.
    ui::DateBox box;
    box.setText(text);
    const bool ok = box.normalise();
    text = box.text();
    return ok;
}
} // namespace intromasterform
using namespace intromasterform;

IntroMaster::IntroMaster(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Intro Brok Master"))
{
    setObjectName(QStringLiteral("IntroMaster"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client"), 10).upper());
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.section(QString(), 1);
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QStringLiteral("Date From"), QStringLiteral("Date To"), QStringLiteral("Intro %")});
    // Leaving a date cell: typed digits become a date, or the cursor stays;
    // closing the open range opens the next one on the following day.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) -> ui::EditGrid::Move {
        // The percentage column is not checked here but in saveRanges(). The rule receives column
        // before row, while the Move it returns takes row before column.
        if (col != 1 && col != 2)
            return {newRow, newCol};
        QString text = m_grid->text(row, col).trimmed();
        if (!normaliseDate(text)) {
            Messages::current().show(QStringLiteral("Invalid Date!"), QStringLiteral("Validate"), Messages::Icon::Information);
            return {row, col};
        }
        m_grid->setText(row, col, text);
        // Only the last row opens a successor: ending it on 31-03-2021 appends 01-04-2021 to
        // 31-12-2050 with no percentage. The closed row is then no longer last, so leaving its
        // cell again adds nothing.
        if (col == 2 && row == m_grid->rowCount() && !text.isEmpty() && text != kOpenEnd)
            if (const auto to = DateText::parse(text))
                addRow(DateText::format(to->addDays(1)), kOpenEnd, QString());
        return {newRow, newCol};
    });
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command4"), QStringLiteral("Add Row"), {}, [this] { closeOpenRange(); }});
    k.button(ui::Button::save(QStringLiteral("Command1"), [this] { saveRanges(); }));
    k.button(ui::Button::refresh(QStringLiteral("Command2"), [this] { clearRanges(); }));
    k.button({QStringLiteral("Command5"), QStringLiteral("Delete"), {}, [this] { deleteRanges(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3")));
    k.build();
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { showdata(); }); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        showdata();
    });
    k.markClean();
    resize(520, 360);
}

void IntroMaster::addRow(const QString &from, const QString &to, const QString &percent)
{
    m_grid->appendRow();
    // Rows count from 1, so the count after appending is also the number of the new row.
    const int r = m_grid->rowCount();
    m_grid->setText(r, 1, from);
    m_grid->setText(r, 2, to);
    m_grid->setText(r, 3, percent);
}

void IntroMaster::showdata()
{
    m_grid->setRowCount(0);
    const QList<IntroRange> ranges = loadIntro(m_session.db(), m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo1")));
    // With nothing stored, one open range without a percentage is offered; it exists only in the
    // grid until it is saved.
    if (ranges.isEmpty())
        addRow(QStringLiteral("01-01-2000"), kOpenEnd, QString());
    // A missing percentage stays an empty cell, distinct from zero; 1.5 is shown as 1.50.
    for (const IntroRange &r : ranges)
        addRow(DateText::format(r.from), DateText::format(r.to), r.percent ? r.percent->toFixed(2) : QString());
    m_kit.markClean();
}

void IntroMaster::showClient(const QString &code, const QString &exchange)
{
    // Both boxes are set before showdata(), which takes its key from them.
    m_kit.setText(QStringLiteral("Text1"), code);
    m_kit.setText(QStringLiteral("Combo1"), exchange);
    m_kit.guarded([this] { showdata(); });
}

void IntroMaster::closeOpenRange()
{
    const int last = m_grid->rowCount();
    // An empty grid, or a last row that already has its own end, leaves nothing to close.
    if (last == 0 || m_grid->text(last, 2) != kOpenEnd)
        return;
    const QDate today = db::Clock::today(m_session.db());
    // On 15-06-2021 the open row ends on 14-06-2021 and the new one starts on 15-06-2021, so the
    // two ranges meet without gap or overlap.
    m_grid->setText(last, 2, DateText::format(today.addDays(-1)));
    addRow(DateText::format(today), kOpenEnd, QString());
    m_kit.markDirty();
}

void IntroMaster::saveRanges()
{
    QList<IntroRange> ranges;
    for (int r = 1; r <= m_grid->rowCount(); ++r) {
        const QString percent = m_grid->text(r, 3).trimmed();
        const auto value = Decimal::parse(percent);
        // An empty percentage is allowed and saved as no value; other text that does not parse is
        // refused. All rows are read before saveIntro() is called, so a refusal in a later row
        // leaves the stored list untouched.
        if (!percent.isEmpty() && !value)
            throw Refusal(QStringLiteral("Intro % in row %1 is not a number").arg(r), QStringLiteral("Grid1"));
        // A date cell that does not parse is passed on as a null QDate. Blank rows are not skipped
        // here, so they reach saveIntro() with null dates and no percentage.
        ranges.append({DateText::parse(m_grid->text(r, 1)).value_or(QDate()), DateText::parse(m_grid->text(r, 2)).value_or(QDate()),
                       percent.isEmpty() ? std::nullopt : value});
    }
    saveIntro(m_session.db(), m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo1")), ranges);
    m_kit.markClean();
    Messages::current().show(QStringLiteral("Intro Tax Master Saved Successfully"), QStringLiteral("Message"), Messages::Icon::Information);
}

// Clears the grid only: client and exchange stay, and the stored ranges are not touched.
void IntroMaster::clearRanges()
{
    m_grid->setRowCount(0);
    for (int i = 0; i < 4; ++i)
        addRow(QString(), QString(), QString());
}

void IntroMaster::deleteRanges()
{
    const int deleted = deleteIntro(m_session.db(), m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo1")));
    // Reloading after the deletion brings up the default open range when no stored range is left.
    showdata();
    Messages::current().show(deleted ? QStringLiteral("Intro Tax Master Delete Successfully") : QStringLiteral("No Record Deleted."),
                             QStringLiteral("Message"), Messages::Icon::Information);
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("IntroMaster", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::IntroMaster(s, parent); });
