/*
 * Builds two input pieces for forms: a captioned box with a small button, handed to a FormKit as
 * one row, and a modal list narrowed by typing. In the list, each edit of the filter rebuilds the
 * visible items from the full set of values. Enter and activating an item both end in choose,
 * which keeps the value and accepts the dialog; pick then reads it once the modal run is over.
 */
#include "market/forms/MarketFormParts.h"

#include "common/ExchangeParams.h"
#include "core/ProgramFolder.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra::market {

QString exchangeImportFolder(db::Database &db, const QString &exchange) { return DayFilesFolder(db, exchange); }

QLineEdit *boxWithButton(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                         QPushButton **button, const QString &buttonText)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setMinimumWidth(90);
    auto *box = new QLineEdit(row);
    box->setObjectName(boxName);
    label->setBuddy(box);
    auto *b = new QPushButton(buttonText, row);
    b->setObjectName(buttonName);
    // In a dialog an auto-default button can take Enter as its own press; switched off, Enter
    // typed in the box does not open the picker.
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    h->addWidget(label);
    h->addWidget(box, 1);
    h->addWidget(b);
    box->installEventFilter(&kit); // Enter moves on, Esc closes, as in the kit's own boxes
    kit.widget(row);
    if (button)
        *button = b;
    return box;
}

ListPicker::ListPicker(const QString &caption, const QStringList &values, QWidget *parent)
    : QDialog(parent), m_values(values)
{
    setObjectName(QStringLiteral("ListPicker"));
    setWindowTitle(caption);
    auto *v = new QVBoxLayout(this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Text1"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    v->addWidget(m_filter);
    v->addWidget(m_list);
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText does not emit textEdited, so writing the capitals back does not call this again;
        // refill then filters by the corrected text.
        if (t != t.toUpper())
            m_filter->setText(t.toUpper());
        refill();
    });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] {
        // Enter takes the first item listed, whichever is highlighted; with nothing listed the
        // picker stays open.
        if (m_list->count() > 0)
            choose(m_list->item(0)->text());
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *i) { choose(i->text()); });
    refill();
    resize(280, 360);
}

void ListPicker::refill()
{
    m_list->clear();
    // An empty filter is a prefix of every value, so the first fill from the constructor lists
    // them all.
    for (const QString &v : std::as_const(m_values))
        if (v.startsWith(m_filter->text(), Qt::CaseInsensitive))
            m_list->addItem(v);
}

void ListPicker::choose(const QString &value)
{
    m_chosen = value;
    accept();
}

std::optional<QString> ListPicker::pick(const QString &caption, const QStringList &values, QWidget *parent)
{
    ListPicker p(caption, values, parent);
    // An accepted empty value counts as no choice, so callers never get an empty string.
    if (ui::runModal(p) != QDialog::Accepted || p.chosen().isEmpty())
        return std::nullopt;
    return p.chosen();
}

} // namespace kovra::market
