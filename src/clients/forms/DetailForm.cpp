/*
 * Runs the shared life of a client detail window from a list of box descriptions. A derived
 * constructor calls declareBoxes(), builds the kit and then calls finishBoxes(); after that
 * setClient() puts the code in Text3 and showdata() fills the boxes from the client's row. save()
 * reads every box back into a map keyed by column, lets the virtual saveRow() store it and empties
 * the window through refresh(). Text3 is the shared state: while it is empty, showdata() and
 * save() return without doing anything.
 */
#include "clients/forms/DetailForm.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QEvent>
#include <QLineEdit>

namespace kovra::clients {

namespace detail_form {

// Rewrites a date box's two-digit year before the box tidies its text.
class PivotYears : public QObject {
public:
    // The box is the filter's parent, so both go together and m_box cannot outlive what it points
    // to.
    PivotYears(QLineEdit *box, Session &session) : QObject(box), m_box(box), m_session(session) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            pivot();
        // False lets the event go on to the box, which still needs its own focus handling.
        return false;
    }
    void pivot()
    {
        const QString rebuilt = pivotDateText(m_box->text(), db::Clock::today(m_session.db()));
        // Writing only on a difference matters because setText() clears the undo history and moves
        // the cursor.
        if (rebuilt != m_box->text())
            m_box->setText(rebuilt);
    }

private:
    QLineEdit *m_box;
    Session &m_session;
};

} // namespace detail_form
using detail_form::PivotYears;

DetailForm::DetailForm(Session &session, const DetailTable &table, const QString &name, const QString &caption,
                       const QList<DetailBox> &boxes, QWidget *parent)
    : QWidget(parent), m_session(session), m_table(table), m_boxes(boxes), m_kit(this, caption)
{
    setObjectName(name);
    setWindowTitle(caption);
}

void DetailForm::declareBoxes(const QStringList &pageStarts, const QStringList &pageTitles)
{
    QString frame;
    for (const DetailBox &b : std::as_const(m_boxes)) {
        const QString f = QString::fromLatin1(b.frame);
        if (f != frame) {
            // The position of the frame among the page starts picks the title; value() gives an
            // empty title if the title list is shorter.
            if (const int p = int(pageStarts.indexOf(f)); p >= 0)
                m_kit.page(pageTitles.value(p));
            m_kit.section(f, 3);
            frame = f;
        }
        const QString control = QString::fromLatin1(b.control);
        const QString label = QString::fromLatin1(b.label);
        const db::Column &column = schema::column(m_table.name, QString::fromLatin1(b.column));
        // Date is tested first, so a date box ignores any items. A combo's items are split at the
        // bar: "Saving|Current" gives two entries. The entry values are bit flags, so Upper and
        // Pan together make 5 and pass both tests below.
        ui::Field field = (b.entry & DetailBox::Date) ? ui::Field::date(control, label)
                          : b.items ? ui::Field::combo(control, label, QString::fromLatin1(b.items).split(QLatin1Char('|'))).column(column)
                                    : ui::Field::text(control, label).column(column);
        if (b.entry & DetailBox::Upper)
            field.upper();
        field.bind(QString::fromLatin1(b.column));
        m_kit.field(field);
        // The control name is captured by value, as the handler runs long after this loop has
        // ended.
        if (b.entry & DetailBox::Pan)
            m_kit.onLeave(control, [this, control] { checkPan(control); });
    }
}

void DetailForm::finishBoxes()
{
    for (const DetailBox &b : std::as_const(m_boxes))
        if (b.entry & DetailBox::Date)
            if (auto *box = m_kit.as<QLineEdit>(QString::fromLatin1(b.control)))
                box->installEventFilter(new PivotYears(box, m_session));
}

// An empty PAN passes, so the number stays optional. The refusal carries the control name, not the
// column.
void DetailForm::checkPan(const QString &control)
{
    const QString pan = m_kit.text(control);
    if (!pan.isEmpty() && !IsValidPan(pan))
        throw Refusal(QStringLiteral("Invalid PAN No!"), control);
}

void DetailForm::setClient(const QString &code, const QString &)
{
    // Trimming turns a blank code into an empty one, for which showdata() loads nothing.
    m_kit.setText(QStringLiteral("Text3"), code.trimmed());
    m_kit.guarded([this] { showdata(); });
}

void DetailForm::showdata()
{
    const QString code = m_kit.text(QStringLiteral("Text3"));
    if (code.isEmpty())
        return;
    // Comes before the row is looked up, so values kept outside the row are shown even when there
    // is no row.
    loadExtra(code);
    const auto row = detailsOf(m_session.db(), m_table, code);
    if (!row) {
        m_kit.markClean();
        return;
    }
    for (const DetailBox &b : std::as_const(m_boxes)) {
        const QVariant v = row->value(QString::fromLatin1(b.column));
        const QString control = QString::fromLatin1(b.control);
        if (b.entry & DetailBox::Date)
            m_kit.setDate(control, v.toDate());
        else
            m_kit.setText(control, v.toString());
    }
    m_kit.markClean();
}

void DetailForm::saveRow(const QString &code, const QVariantMap &values) { saveDetails(m_session.db(), m_table, code, values); }

void DetailForm::save()
{
    const QString code = m_kit.text(QStringLiteral("Text3"));
    if (code.isEmpty())
        return;
    QVariantMap values;
    for (const DetailBox &b : std::as_const(m_boxes)) {
        const QString control = QString::fromLatin1(b.control);
        if (b.entry & DetailBox::Date) {
            // A save by key can come while the cursor is still in a date box, before the focus
            // filter has run, so the year is worked out again here.
            if (auto *box = m_kit.as<QLineEdit>(control))
                box->setText(pivotDateText(box->text(), db::Clock::today(m_session.db())));
            const QDate d = m_kit.date(control); // a date it cannot read is refused, naming the box
            // An empty date stays in the map as a null that still has the date type, so the column
            // is present in what saveRow() gets.
            values.insert(QString::fromLatin1(b.column), d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)));
        } else {
            if (b.entry & DetailBox::Pan)
                checkPan(control);
            values.insert(QString::fromLatin1(b.column), m_kit.text(control));
        }
    }
    try {
        saveRow(code, values);
    } catch (const Refusal &r) {
        // the rules name the column; the form focuses its box
        throw Refusal(r.text(), m_kit.nameOf(r.field()).isEmpty() ? r.field() : m_kit.nameOf(r.field()), r.title(), r.icon());
    }
    // Reached only when saveRow() did not throw; after a refusal the boxes keep what was typed.
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Details Successfully Saved"));
    refresh();
}

void DetailForm::refresh()
{
    for (const DetailBox &b : std::as_const(m_boxes))
        m_kit.setText(QString::fromLatin1(b.control), QString());
    // With the code gone, another save does nothing until setClient() is called again.
    m_kit.setText(QStringLiteral("Text3"), QString());
    clearExtra();
    m_kit.markClean();
}

QString clientMasterCode(QWidget *opener)
{
    // The name check comes first because Text1 is a common control name and other windows have a
    // box called that too.
    if (!opener || opener->objectName() != QLatin1String("PartymstNew"))
        return QString();
    auto *box = opener->findChild<QLineEdit *>(QStringLiteral("Text1"));
    return box ? box->text().trimmed() : QString();
}

} // namespace kovra::clients
