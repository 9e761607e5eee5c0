/*
 * Keeps dated remarks on clients and the numbered series of standard remarks they refer to.
 * Leaving the client box lists that client's remarks through ShowRemarkData(), which also fills
 * m_shown; a click on the grid copies a record of m_shown back into the boxes. The series half
 * works by the number in Text6, with ShowRemarkDetail() listing what the search box asks for.
 * Failed checks are thrown as a Refusal naming a box, so no later step of the operation runs.
 * After a successful save or delete the list is read again and the boxes are cleared.
 */
#include "clients/forms/Remark.h"
#include "common/ProposedDate.h"

#include "masters/forms/clienthelp.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace kovra::clients {

namespace {

// Where the rules' column names stand on the form.
const QMap<QString, QString> kRemarkBoxes = {
    {QStringLiteral("CODE"), QStringLiteral("Text1")},
    {QStringLiteral("REC_DATE"), QStringLiteral("Text3")},
    {QStringLiteral("REMARK_NO"), QStringLiteral("Text4")},
};

// Runs a database call and, when it refuses, throws the refusal again with the column name
// replaced by the box that shows it. REMARK_NO becomes Text4; a field that kRemarkBoxes does not
// list passes unchanged, as value() falls back to its second argument. Text, title and icon are
// carried over.
template <class F>
void naming(F &&run)
{
    try {
        run();
    } catch (const Refusal &r) {
        throw Refusal(r.text(), kRemarkBoxes.value(r.field(), r.field()), r.title(), r.icon());
    }
}

} // namespace

Remark::Remark(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Remark"));
    using ui::Field;
    auto column = [](const char *table, const char *name) { return schema::column(QString::fromLatin1(table), QString::fromLatin1(name)); };

    m_kit.section(QStringLiteral("Remark Maintenance"), 3);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code")).column(column("CUREMARK_DETAIL", "CODE")).upper());
    m_kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(); }, Qt::Key_F3).tip(QStringLiteral("Client List")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client Name")).column(column("CUREMARK_DETAIL", "CL_NAME")).upper());
    m_kit.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Rec. Date")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Remark")).column(column("CUREMARK_DETAIL", "REMARK_NO")));
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Remark Narr")).readonly());
    m_kit.field(Field::memo(QStringLiteral("RTBox"), QStringLiteral("Note"), schema::column(QStringLiteral("CUREMARK_DETAIL"), QStringLiteral("NOTE")).length)
                    .onNewRow()
                    .spanning(3));
    m_kit.field(Field::action(QStringLiteral("Command2"), QStringLiteral("Save"), [this] { saveRemark(); }, Qt::Key_F9).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Delete"), [this] { deleteRemark(); }));
    m_kit.field(Field::action(QStringLiteral("Command4"), QStringLiteral("Refresh"), [this] { refreshRemark(); }));
    m_remarks = new ui::Grid(this);
    m_remarks->setObjectName(QStringLiteral("Grid2"));
    m_remarks->setCols(5);
    const QStringList remarkHeads{QStringLiteral("Date"), QStringLiteral("Remark No."), QStringLiteral("Note"), QStringLiteral("Code")};
    // Row 0 holds the headings and column 0 gets none: the four heads go to columns 1 to 4, which
    // is why the grid has five columns.
    for (int c = 0; c < remarkHeads.size(); ++c)
        m_remarks->setCellText(0, c + 1, remarkHeads[c]);
    m_kit.widget(m_remarks, 3);

    m_kit.section(QStringLiteral("Remark Master"), 3);
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Remark No.")).column(column("CUREMARKMST", "SRNO")));
    m_kit.field(Field::memo(QStringLiteral("Text7"), QStringLiteral("Narr."), schema::column(QStringLiteral("CUREMARKMST"), QStringLiteral("NARR")).length)
                    .spanning(2));
    m_kit.field(Field::action(QStringLiteral("Command9"), QStringLiteral("Save"), [this] { saveSeries(); }).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command11"), QStringLiteral("Delete"), [this] { deleteSeries(); }));
    m_kit.field(Field::action(QStringLiteral("Command10"), QStringLiteral("Refresh"), [this] { refreshSeries(); }));

    m_kit.section(QStringLiteral("Remark Search"), 2);
    m_kit.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Search Sr.")).column(column("CUREMARKMST", "SRNO")));
    m_series = new ui::Grid(this);
    m_series->setObjectName(QStringLiteral("Grid1"));
    m_series->setCols(3);
    m_series->setCellText(0, 1, QStringLiteral("Sr. No."));
    m_series->setCellText(0, 2, QStringLiteral("Remark"));
    m_kit.widget(m_series, 2);

    m_kit.button(ui::Button::exit(QStringLiteral("Command8")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { clientLeft(); });
    m_kit.onLeave(QStringLiteral("Text4"), [this] { remarkLeft(); });
    m_kit.onLeave(QStringLiteral("Text6"), [this] { seriesLeft(); }, ui::FormKit::Leave::Always);
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);

    // The search runs on each change of the text, not on leaving the box. It goes through
    // guarded() because Qt does not support an exception passing out of a slot.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text10")), &QLineEdit::textChanged, this, [this] { m_kit.guarded([this] { ShowRemarkDetail(); }); });
    // pickRemark() counts rows from 1, the model index from 0.
    connect(m_remarks, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) { m_kit.guarded([this, at] { pickRemark(at.row() + 1); }); });
    m_kit.guarded([this] {
        m_kit.setDate(QStringLiteral("Text3"), proposedDate(m_session));
        ShowRemarkDetail();
    });
    // Comes last, so that the proposed date filled in above does not count as something the user
    // typed.
    m_kit.markClean();
}

void Remark::ShowRemarkDetail()
{
    // A search that is not a series number lists nothing.
    const QString search = m_kit.text(QStringLiteral("Text10"));
    // The empty search has to be tested before ok, because toLongLong() also fails on an empty
    // string. An empty box asks for the series without a number, 7 asks for number 7, and 7a
    // leaves rows empty.
    bool ok = true;
    const qint64 number = search.toLongLong(&ok);
    QList<RemarkSeries> rows;
    if (search.isEmpty())
        rows = remarkSeries(m_session.db());
    else if (ok)
        rows = remarkSeries(m_session.db(), number);
    m_series->setRows(1);
    QList<QVariantList> shown;
    for (const RemarkSeries &s : rows)
        shown.append({s.number, s.narration});
    m_series->cells()->appendRows(shown);
}

void Remark::ShowRemarkData(const QString &code)
{
    // m_shown keeps the records in the order of the grid's rows, and pickRemark() relies on that
    // to turn a row into a record. Sorting or filtering the grid alone would make a click fill in
    // the wrong remark.
    m_shown = datedRemarks(m_session.db(), code);
    m_remarks->setRows(1);
    QList<QVariantList> shown;
    for (const DatedRemark &r : std::as_const(m_shown))
        shown.append({DateText::format(r.date), r.number, r.note, r.code});
    m_remarks->cells()->appendRows(shown);
}

DatedRemark Remark::typed() const
{
    // The remark number is left out, since it has to be parsed and may be missing; saveRemark()
    // fills it in.
    DatedRemark r;
    r.code = m_kit.text(QStringLiteral("Text1"));
    r.name = m_kit.text(QStringLiteral("Text2"));
    r.date = m_kit.date(QStringLiteral("Text3"));
    r.narration = m_kit.text(QStringLiteral("Text5"));
    r.note = m_kit.text(QStringLiteral("RTBox"));
    return r;
}

void Remark::saveRemark()
{
    DatedRemark r = typed();
    if (r.code.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"), QStringLiteral("Message"));
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text4")), QStringLiteral("Text4"));
    if (!number)
        throw Refusal(QStringLiteral("Remark No. is Missing!"), QStringLiteral("Text4"));
    r.number = *number;
    // Wrapped so that a refusal about a column such as CODE points to Text1 on this form.
    naming([&] { clients::saveRemark(m_session.db(), r); });
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Remark Details Successfully Saved"));
    // r.code still holds the client when refreshRemark() empties Text1. The grid goes on showing
    // that client's remarks while the boxes are blank for the next entry.
    ShowRemarkData(r.code);
    refreshRemark();
}

void Remark::deleteRemark()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"), QStringLiteral("Message"));
    const QDate date = m_kit.date(QStringLiteral("Text3"));
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text4")), QStringLiteral("Text4"));
    if (!number)
        throw Refusal(QStringLiteral("Remark No. is Missing!"), QStringLiteral("Text4"));
    // A count of 0 means that client, date and number match no stored remark. The throw skips the
    // clearing below, so the boxes keep what was typed and the key can be corrected.
    if (clients::deleteRemark(m_session.db(), code, date, *number) == 0)
        throw Refusal(QStringLiteral("%1 has no remark %2 on %3: nothing was deleted.").arg(code).arg(*number).arg(DateText::format(date)),
                      QStringLiteral("Text4"), QStringLiteral("Message"));
    Messages::current().information(QStringLiteral("Successfully Deleted"));
    ShowRemarkData(code);
    refreshRemark();
}

void Remark::refreshRemark()
{
    // The grid and m_shown are left alone, so a listed remark can still be clicked after the boxes
    // are cleared.
    for (const char *name : {"Text1", "Text2", "Text4", "RTBox", "Text5"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.setDate(QStringLiteral("Text3"), proposedDate(m_session));
    m_kit.markClean();
}

void Remark::saveSeries()
{
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text6")), QStringLiteral("Text6"));
    if (!number)
        throw Refusal(QStringLiteral("Remark Series Cannot be Blank!"), QStringLiteral("Text6"), QStringLiteral("Message"));
    clients::saveSeries(m_session.db(), {*number, m_kit.text(QStringLiteral("Text7"))}, QStringLiteral("Text6"), QStringLiteral("Text7"));
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Remark Details Successfully Saved"));
    // The list is read again under the search still in Text10, so a series saved under another
    // number than the one searched for does not appear in it.
    ShowRemarkDetail();
    refreshSeries();
}

void Remark::deleteSeries()
{
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text6")), QStringLiteral("Text6"));
    if (!number)
        throw Refusal(QStringLiteral("Remark Series Cannot be Blank!"), QStringLiteral("Text6"), QStringLiteral("Message"));
    if (clients::deleteSeries(m_session.db(), *number) == 0)
        throw Refusal(QStringLiteral("There is no remark series %1: nothing was deleted.").arg(*number), QStringLiteral("Text6"),
                      QStringLiteral("Message"));
    Messages::current().information(QStringLiteral("Successfully Deleted"));
    ShowRemarkDetail();
    refreshSeries();
}

void Remark::refreshSeries()
{
    m_kit.setText(QStringLiteral("Text6"), QString());
    m_kit.setText(QStringLiteral("Text7"), QString());
}

void Remark::clientLeft()
{
    // An empty box is no error here; the grid keeps its last list. Otherwise the upper-case code
    // is written back, so a later save uses the same form that was looked up. Text2 is filled
    // before the existence check and has therefore already changed when an unknown code is
    // refused.
    const QString code = m_kit.text(QStringLiteral("Text1")).toUpper();
    if (code.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text1"), code);
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    ShowRemarkData(code);
}

void Remark::remarkLeft()
{
    // Cleared first, so that a refused number does not leave the previous number's narration
    // beside it. A missing number and an unknown one both end with series unset and get the same
    // refusal.
    m_kit.setText(QStringLiteral("Text5"), QString());
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text4")), QStringLiteral("Text4"));
    const auto series = number ? seriesOf(m_session.db(), *number) : std::nullopt;
    if (!series)
        throw Refusal(QStringLiteral("Remark Record Not Exist!"), QStringLiteral("Text4"));
    m_kit.setText(QStringLiteral("Text5"), series->narration);
}

void Remark::seriesLeft()
{
    const auto number = seriesNumber(m_kit.text(QStringLiteral("Text6")), QStringLiteral("Text6"));
    const auto series = number ? seriesOf(m_session.db(), *number) : std::nullopt;
    // An unknown number is accepted here, unlike in remarkLeft(), because a new series is also
    // numbered in this box; its narration starts out blank.
    if (!series) {
        m_kit.setText(QStringLiteral("Text7"), QString());
        return;
    }
    m_kit.setText(QStringLiteral("Text6"), QString::number(series->number));
    m_kit.setText(QStringLiteral("Text7"), series->narration);
}

void Remark::pickClient()
{
    const auto picked = masters::pickClient(m_session, this);
    if (!picked)
        return; // no choice: the boxes keep what they hold
    m_kit.setText(QStringLiteral("Text1"), picked->code);
    m_kit.setText(QStringLiteral("Text2"), picked->name);
}

void Remark::pickRemark(int row)
{
    // The first row is 1, so row 3 reads m_shown.at(2). The check is needed because QList::at()
    // requires a valid index; with an empty list every row is turned away.
    if (row < 1 || row > m_shown.size())
        return;
    const DatedRemark &r = m_shown.at(row - 1);
    m_kit.setText(QStringLiteral("Text1"), r.code);
    m_kit.setText(QStringLiteral("Text2"), r.name);
    m_kit.setDate(QStringLiteral("Text3"), r.date);
    m_kit.setText(QStringLiteral("Text4"), QString::number(r.number));
    m_kit.setText(QStringLiteral("Text5"), r.narration);
    m_kit.setText(QStringLiteral("RTBox"), r.note);
    // The boxes now equal a stored remark, so nothing in them is unsaved.
    m_kit.markClean();
}

KOVRA_REGISTER_FORM("m_rmk", [](Session &s, QWidget *parent) -> QWidget * { return new Remark(s, parent); });

} // namespace kovra::clients
