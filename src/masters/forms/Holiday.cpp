#include "masters/forms/Holiday.h"

#include "masters/HolidayCalendar.h"
#include "masters/forms/HolidayHelp.h"

#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

Holiday::Holiday(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Holiday"));
    setWindowTitle(QStringLiteral("Holiday Calender"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_exchange = new QComboBox(this);
    m_exchange->setObjectName(QStringLiteral("Combo1"));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(QStringLiteral("Text2"));
    form->addRow(QStringLiteral("Exchange"), m_exchange);
    form->addRow(QStringLiteral("Date"), m_date);
    form->addRow(QStringLiteral("Holiday For"), m_reason);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name, *caption;
        void (Holiday::*slot)();
    } defs[] = {{"Command1", "Save(F9)", &Holiday::Command1_Click},   {"Command2", "Delete(Ctr-D)", &Holiday::Command2_Click},
                {"Command3", "Refresh(F2)", &Holiday::Command3_Click}, {"Command4", "Exit(Esc)", &Holiday::Command4_Click},
                {"Command5", "F11", &Holiday::Command5_Click}};
    for (const auto &d : defs) {
        auto *b = new QPushButton(QLatin1String(d.caption), this);
        b->setObjectName(QLatin1String(d.name));
        connect(b, &QPushButton::clicked, this, d.slot);
        buttons->addWidget(b);
        if (d.slot == &Holiday::Command4_Click)
            b->setShortcut(QKeySequence(Qt::Key_Escape));
    }
    outer->addLayout(buttons);
    auto *menu = new QMenuBar(this);
    auto *options = menu->addMenu(QStringLiteral("&Options"));
    options->addAction(QStringLiteral("Help"), QKeySequence(Qt::Key_F11), this, [this] { Command5_Click(); });
    options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, [this] { Command1_Click(); });
    options->addAction(QStringLiteral("Refresh"), QKeySequence(Qt::Key_F2), this, [this] { Command3_Click(); });
    options->addAction(QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), this, [this] { Command2_Click(); });
    options->addAction(QStringLiteral("Exit"), this, [this] { Command4_Click(); });
    outer->setMenuBar(menu);

    m_date->installEventFilter(this);
    try {
        m_date->setText(DateText::format(m_session.db().serverDate()));
    } catch (const std::exception &e) {
        ShowError(e);
    }
    ui::FillExchangeCombo(m_exchange, m_session.exchanges);
    m_exchange->addItem(kAllExchanges);
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
}

void Holiday::ref() { m_reason->clear(); }

bool Holiday::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_date && event->type() == QEvent::FocusIn)
        ui::SelectAllText(m_date);
    else if (watched == m_date && event->type() == QEvent::FocusOut)
        dateLeft();
    return QWidget::eventFilter(watched, event);
}

void Holiday::dateLeft()
{
    ui::FormatDateBox(m_date);
    const auto date = DateText::parse(m_date->text());
    if (!date)
        return;
    try {
        const auto reason = holidayReason(m_session.db(), *date, m_exchange->currentText());
        if (reason)
            m_reason->setPlainText(*reason);
        else
            ref();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Holiday::reset()
{
    ref();
    QString def;
    try {
        def = GetDefaultExchange(m_session.db());
        m_date->setText(DateText::format(m_session.db().serverDate()));
    } catch (const std::exception &) {
        // no parameter row: no default exchange
    }
    m_exchange->setCurrentIndex(m_exchange->findText(def.isEmpty() ? QStringLiteral("NCDEX") : def));
}

void Holiday::Command1_Click()
{
    try {
        const QDate date = m_session.db().toDbDate(m_date->text());
        const auto refusal = saveHoliday(m_session.db(), date, m_reason->toPlainText(), m_exchange->currentText(),
                                         m_session.exchanges);
        if (refusal) {
            refusal->show();
            return;
        }
        Messages::current().information(QStringLiteral("Holiday Added Successfully!"));
        reset();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Holiday::Command2_Click()
{
    try {
        const QDate date = m_session.db().toDbDate(m_date->text());
        deleteHoliday(m_session.db(), date, m_reason->toPlainText(), m_exchange->currentText());
        Messages::current().information(QStringLiteral("Holiday Deleted Successfully!"));
        reset();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Holiday::Command3_Click() { ref(); }

void Holiday::Command4_Click() { close(); }

void Holiday::Command5_Click()
{
    const auto choice = HolidayHelp::pick(m_session.db(), m_exchange->currentText(), this);
    if (choice && !choice->v_hdate.isEmpty()) {
        m_date->setText(choice->v_hdate);
        m_reason->setPlainText(choice->v_reason);
    }
}

KOVRA_REGISTER_FORM("m_holiday", [](Session &s, QWidget *parent) -> QWidget * { return new Holiday(s, parent); });
