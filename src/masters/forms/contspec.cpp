#include "masters/forms/contspec.h"

#include "masters/ContractSpec.h"
#include "masters/forms/conthelp.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "masters/forms/UpperCaseTyping.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;


contspec::contspec(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contspec"));
    setWindowTitle(QStringLiteral("Contract Specification"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("Combo1"));
    m_type->addItem(QStringLiteral("FUTCUR"));
    m_exchange = new QComboBox(this);
    m_exchange->setObjectName(QStringLiteral("Combo2"));
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("Text1"));
    m_expiry = new QLineEdit(this);
    m_expiry->setObjectName(QStringLiteral("Text2"));
    m_lot = new QLineEdit(this);
    m_lot->setObjectName(QStringLiteral("Text3"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("Label6"));
    auto *help = new QPushButton(QStringLiteral("F4"), this);
    help->setObjectName(QStringLiteral("Command5"));
    help->setToolTip(QStringLiteral("Instrument Help"));
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(m_symbol);
    symbolRow->addWidget(help);
    auto *expiryRow = new QHBoxLayout;
    expiryRow->addWidget(m_expiry);
    expiryRow->addWidget(m_name);
    form->addRow(QStringLiteral("Instrument Type"), m_type);
    form->addRow(QStringLiteral("Exchange"), m_exchange);
    form->addRow(QStringLiteral("Underlying Symbol"), symbolRow);
    form->addRow(QStringLiteral("Expiry Date"), expiryRow);
    form->addRow(QStringLiteral("Lot Size"), m_lot);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name, *caption;
        void (contspec::*slot)();
    } defs[] = {{"Command1", "Save(F9)", &contspec::Command1_Click},
                {"Command2", "Refresh(F2)", &contspec::Command2_Click},
                {"Command3", "Delete(Ctrl+D)", &contspec::Command3_Click},
                {"Command4", "Exit(Esc)", &contspec::Command4_Click}};
    for (const auto &d : defs) {
        auto *b = new QPushButton(QLatin1String(d.caption), this);
        b->setObjectName(QLatin1String(d.name));
        connect(b, &QPushButton::clicked, this, d.slot);
        buttons->addWidget(b);
        if (d.slot == &contspec::Command4_Click)
            b->setShortcut(QKeySequence(Qt::Key_Escape));
    }
    outer->addLayout(buttons);
    connect(help, &QPushButton::clicked, this, [this] { Command5_Click(); });
    auto *menu = new QMenuBar(this);
    auto *options = menu->addMenu(QStringLiteral("&Options"));
    options->addAction(QStringLiteral("Contract Help"), QKeySequence(Qt::Key_F4), this, [this] { Command5_Click(); });
    options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, [this] { Command1_Click(); });
    options->addAction(QStringLiteral("Refresh"), QKeySequence(Qt::Key_F2), this, [this] { Command2_Click(); });
    options->addAction(QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), this, [this] { Command3_Click(); });
    options->addAction(QStringLiteral("Exit"), this, [this] { Command4_Click(); });
    outer->setMenuBar(menu);

    for (QLineEdit *box : {m_symbol, m_expiry, m_lot}) {
        upperCaseTyping(box);
        box->installEventFilter(this);
    }
    m_type->installEventFilter(this);
    m_exchange->installEventFilter(this);
    ui::FillExchangeCombo(m_exchange, m_session.exchanges);
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
}

bool contspec::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_expiry) {
        ui::FormatDateBox(m_expiry);
    }
    return QWidget::eventFilter(watched, event);
}

void contspec::focus(const QString &name)
{
    if (auto *w = findChild<QWidget *>(name))
        w->setFocus();
}

void contspec::getcontdata(const QString &exchange, const QString &contractName)
{
    try {
        const auto c = findContract(m_session.db(), exchange, contractName);
        if (!c)
            return;
        m_symbol->setText(c->symbol);
        m_expiry->setText(c->expiry);
        if (m_type->findText(c->instrumentType) < 0)
            m_type->addItem(c->instrumentType);
        m_type->setCurrentText(c->instrumentType);
        m_name->setText(c->name);
        if (!c->lot.isEmpty())
            m_lot->setText(c->lot);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void contspec::Command1_Click()
{
    const ContractEntry e{m_exchange->currentText(), m_type->currentText(), m_symbol->text(), m_expiry->text(), m_lot->text()};
    try {
        if (const auto refusal = saveContract(m_session.db(), e)) {
            refusal->show();
            focus(refusal->field);
            return;
        }
        Messages::current().information(QStringLiteral("Contract Master Successfully Saved"), QStringLiteral("Validate"));
        Command2_Click();
    } catch (const std::exception &ex) {
        ShowError(ex);
    }
}

void contspec::Command2_Click()
{
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
    m_symbol->clear();
    m_expiry->clear();
    m_lot->clear();
    m_name->clear();
}

void contspec::Command3_Click()
{
    const ContractEntry e{m_exchange->currentText(), m_type->currentText(), m_symbol->text(), m_expiry->text(), m_lot->text()};
    if (const auto refusal = checkContractDelete(e)) {
        refusal->show();
        focus(refusal->field);
        return;
    }
    try {
        deleteContracts(m_session.db(), e);
        Messages::current().information(QStringLiteral("Contract Master Detail Removed Successfully"));
        Command2_Click();
    } catch (const std::exception &ex) {
        ShowError(ex);
    }
}

void contspec::Command4_Click() { close(); }

void contspec::Command5_Click()
{
    // This caller narrows by its exchange only; no expiry filter of another
    // caller applies.
    const auto choice = conthelp::pick(m_session.db(), {m_exchange->currentText(), {}, {}}, this);
    if (choice)
        getcontdata(m_exchange->currentText(), choice->v_cont);
}

KOVRA_REGISTER_FORM("m_contspec", [](Session &s, QWidget *parent) -> QWidget * { return new contspec(s, parent); });
