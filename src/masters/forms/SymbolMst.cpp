#include "masters/forms/SymbolMst.h"

#include "masters/SymbolMaster.h"
#include "masters/forms/symbolhelp.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

SymbolMst::SymbolMst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("SymbolMst"));
    setWindowTitle(QStringLiteral("Symbol Master"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_index = new QComboBox(this);
    m_index->setObjectName(QStringLiteral("Combo1"));
    m_index->setEditable(true);
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("Text1"));
    auto *help = new QPushButton(QStringLiteral("..."), this);
    help->setObjectName(QStringLiteral("Command4"));
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(m_symbol);
    symbolRow->addWidget(help);
    m_lot = new QLineEdit(this);
    m_lot->setObjectName(QStringLiteral("Text2"));
    m_mtm = new QLineEdit(this);
    m_mtm->setObjectName(QStringLiteral("Text3"));
    form->addRow(QStringLiteral("Index"), m_index);
    form->addRow(QStringLiteral("Symbol"), symbolRow);
    form->addRow(QStringLiteral("Regular Lot"), m_lot);
    form->addRow(QStringLiteral("MTM %"), m_mtm);
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name, *caption;
        void (SymbolMst::*slot)();
    } defs[] = {{"Command1", "&Save", &SymbolMst::Command1_Click},
                {"Command2", "&Refresh", &SymbolMst::Command2_Click},
                {"Command3", "&Exit", &SymbolMst::Command3_Click}};
    for (const auto &d : defs) {
        auto *b = new QPushButton(QLatin1String(d.caption), this);
        b->setObjectName(QLatin1String(d.name));
        connect(b, &QPushButton::clicked, this, d.slot);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(help, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(m_symbol, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = m_symbol->cursorPosition();
        m_symbol->setText(text.toUpper());
        m_symbol->setCursorPosition(cursor);
    });
    m_symbol->installEventFilter(this);
    m_index->clear();
    try {
        m_index->addItems(symbolIndexList(m_session.db()));
    } catch (const std::exception &e) {
        ShowError(e);
    }
    m_index->setCurrentIndex(-1);
}

bool SymbolMst::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_symbol && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (watched == m_symbol && event->type() == QEvent::FocusOut && !m_symbol->text().isEmpty()) {
        SymbolData(m_index->currentText(), m_symbol->text());
    }
    return QWidget::eventFilter(watched, event);
}

void SymbolMst::SymbolData(const QString &instrumentType, const QString &symbol)
{
    try {
        const auto d = symbolData(m_session.db(), instrumentType, symbol);
        m_lot->setText(d ? d->lot : QString());
        m_mtm->setText(d ? d->mtmPercent : QString());
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void SymbolMst::Command1_Click()
{
    try {
        if (const auto refusal = saveSymbol(m_session.db(), m_index->currentText(), m_symbol->text(), m_lot->text(), m_mtm->text())) {
            refusal->show();
            return;
        }
        Messages::current().information(QStringLiteral("symbol Details Successfully Added/Updated"));
        Command2_Click();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void SymbolMst::Command2_Click()
{
    m_symbol->clear();
    m_lot->clear();
    m_mtm->clear();
}

void SymbolMst::Command3_Click() { close(); }

void SymbolMst::Command4_Click()
{
    // The symbols of every exchange: this form names none.
    if (const auto symbol = symbolhelp::pick(m_session.db(), QString(), this)) {
        m_symbol->setText(*symbol);
        SymbolData(m_index->currentText(), m_symbol->text());
    }
}

KOVRA_REGISTER_FORM("SymbolMst", [](Session &s, QWidget *parent) -> QWidget * { return new SymbolMst(s, parent); });
