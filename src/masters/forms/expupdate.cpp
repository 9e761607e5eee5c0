#include "masters/forms/expupdate.h"

#include "masters/ExpiryChange.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

expupdate::expupdate(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("expupdate"));
    setWindowTitle(QStringLiteral("Expiry Update"));
    auto *outer = new QVBoxLayout(this);
    auto *warning = new QLabel(QStringLiteral("Take Backup Before this Option & Logout other Logins"), this);
    warning->setObjectName(QStringLiteral("Label1"));
    outer->addWidget(warning);
    auto *backup = new QPushButton(QStringLiteral("Click here for Backup"), this);
    backup->setObjectName(QStringLiteral("Command3"));
    backup->setAutoDefault(false);
    outer->addWidget(backup);
    auto *form = new QFormLayout;
    m_exchange = new QComboBox(this);
    m_exchange->setObjectName(QStringLiteral("Combo1"));
    m_index = new QComboBox(this);
    m_index->setObjectName(QStringLiteral("Combo2"));
    m_old = new QLineEdit(this);
    m_old->setObjectName(QStringLiteral("Text1"));
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("Text2"));
    form->addRow(QStringLiteral("Exchange"), m_exchange);
    form->addRow(QStringLiteral("Index"), m_index);
    form->addRow(QStringLiteral("Old Expiry Date"), m_old);
    form->addRow(QStringLiteral("New Expiry Date"), m_new);
    outer->addLayout(form);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("Label5"));
    m_progress->hide();
    outer->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    auto *update = new QPushButton(QStringLiteral("&Update"), this);
    update->setObjectName(QStringLiteral("Command1"));
    update->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("&Exit"), this);
    exit->setObjectName(QStringLiteral("Command2"));
    exit->setAutoDefault(false);
    buttons->addWidget(update);
    buttons->addWidget(exit);
    outer->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(backup, &QPushButton::clicked, this, [this] { Command3_Click(); });
    update->installEventFilter(this);
    for (QLineEdit *box : {m_old, m_new}) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
            const int cursor = box->cursorPosition();
            box->setText(text.toUpper());
            box->setCursorPosition(cursor);
        });
    }

    ui::FillExchangeCombo(m_exchange, m_session.exchanges);
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
    try {
        m_index->addItems(expiryInstrumentTypes(m_session.db()));
    } catch (const std::exception &e) {
        ShowError(e);
    }
    m_index->setCurrentIndex(m_index->findText(QStringLiteral("FUTCUR")));
}

bool expupdate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_old || watched == m_new)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_old) {
        if (!oldDateLeft())
            QTimer::singleShot(0, m_old, [this] { m_old->setFocus(); });
    } else if (event->type() == QEvent::FocusOut && watched == m_new) {
        ui::FormatDateBox(m_new);
    } else if (event->type() == QEvent::FocusIn && watched->objectName() == u"Command1") {
        ui::FormatDateBox(m_new);
    }
    return QDialog::eventFilter(watched, event);
}

bool expupdate::oldDateLeft()
{
    if (m_old->text().isEmpty())
        return true;
    ui::FormatDateBox(m_old);
    const auto date = DateText::parse(m_old->text());
    if (!date)
        return false;
    try {
        if (!expiryExists(m_session.db(), m_exchange->currentText(), *date)) {
            Messages::current().validation(QStringLiteral("Given Expiry Date Does not Exist!"));
            return false;
        }
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return true;
}

void expupdate::Command1_Click()
{
    if (m_old->text().isEmpty()) {
        Messages::current().validation(QStringLiteral("Current Expiry Date is Missing!"));
        m_old->setFocus();
        return;
    }
    if (m_new->text().isEmpty()) {
        Messages::current().validation(QStringLiteral("New Expiry Date is Missing"));
        m_new->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const ExpiryChange change{m_exchange->currentText(), m_index->currentText(), m_session.db().toDbDate(m_old->text()),
                                  m_session.db().toDbDate(m_new->text())};
        if (const auto refusal = checkExpiryChange(m_session.db(), change)) {
            QApplication::restoreOverrideCursor();
            refusal->show();
            return;
        }
        if (!Messages::current().ask(QStringLiteral("Are You Sure to Change Expiry"), QStringLiteral("Confirm"))) {
            QApplication::restoreOverrideCursor();
            return;
        }
        m_progress->show();
        changeExpiry(m_session.db(), change, [this](const QString &step) {
            m_progress->setText(step);
            m_progress->repaint();
        });
        m_progress->hide();
        QApplication::restoreOverrideCursor();
        Messages::current().information(QStringLiteral("Expiry Date Changes Successfully"));
    } catch (const std::exception &e) {
        m_progress->hide();
        QApplication::restoreOverrideCursor();
        ShowError(e);
    }
}

void expupdate::Command2_Click() { reject(); }

void expupdate::Command3_Click()
{
    if (const auto factory = ui::formFor(QStringLiteral("m_backup"))) {
        if (QWidget *w = factory(m_session, this)) {
            if (auto *dialog = qobject_cast<QDialog *>(w)) {
                ui::runModal(*dialog);
                delete dialog;
            } else {
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->show();
            }
        }
    }
}

KOVRA_REGISTER_FORM("m_expupdate", [](Session &s, QWidget *parent) -> QWidget * { return new expupdate(s, parent); });
