#include "masters/forms/contimp.h"

#include "masters/ContractImport.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

contimp::contimp(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("contimp"));
    setWindowTitle(QStringLiteral("Contract Master Import"));
    auto *outer = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    auto *options = menu->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("m_option"));
    options->addAction(QStringLiteral("Import"), QKeySequence(Qt::Key_F9), this, [this] { Command2_Click(); })
        ->setObjectName(QStringLiteral("m_import"));
    options->addAction(QStringLiteral("Exit"), this, [this] { Command3_Click(); })->setObjectName(QStringLiteral("m_exit"));
    outer->setMenuBar(menu);

    auto *form = new QFormLayout;
    m_exchange = new QComboBox(this);
    m_exchange->setObjectName(QStringLiteral("Combo1"));
    form->addRow(QStringLiteral("Exchange"), m_exchange);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    form->addRow(QStringLiteral("Business Date"), m_date);
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("Text2"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("Command1"));
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("File"), fileRow);
    m_records = new QLineEdit(this);
    m_records->setObjectName(QStringLiteral("Text3"));
    m_records->setReadOnly(true);
    form->addRow(QStringLiteral("Records"), m_records);
    m_newBse = new QCheckBox(QStringLiteral("X_CN01_BSE_DDMMYYYY_1.CSV"), this);
    m_newBse->setObjectName(QStringLiteral("Check1"));
    form->addRow(QString(), m_newBse);
    outer->addLayout(form);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setVisible(false);
    outer->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    auto *import = new QPushButton(QStringLiteral("Import(F9)"), this);
    import->setObjectName(QStringLiteral("Command2"));
    auto *exit = new QPushButton(QStringLiteral("Exit(Esc)"), this);
    exit->setObjectName(QStringLiteral("Command3"));
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(import);
    buttons->addWidget(exit);
    outer->addLayout(buttons);

    connect(import, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this);
        if (!path.isEmpty())
            m_file->setText(path);
    });
    for (QWidget *w : {static_cast<QWidget *>(m_exchange), static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_file)})
        w->installEventFilter(this);

    ui::FillExchangeCombo(m_exchange, m_session.exchanges);
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
    m_date->setText(DateText::format(m_session.db().serverDate()));
    setDefaultFile(true);
    connect(m_exchange, &QComboBox::currentTextChanged, this, [this] { setDefaultFile(); });
}

void contimp::setDefaultFile(bool today)
{
    try {
        const auto date = today ? std::optional<QDate>() : DateText::parse(m_date->text());
        const auto name = defaultContractFile(m_exchange->currentText(),
                                              GetImportFolder(m_session.db(), m_exchange->currentText()),
                                              date.value_or(m_session.db().serverDate()));
        if (name)
            m_file->setText(*name);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

bool contimp::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        setDefaultFile(true);
    return QWidget::event(e);
}

bool contimp::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && watched == m_date) {
        ui::FormatDateBox(m_date);
        if (DateText::parse(m_date->text()))
            setDefaultFile();
    }
    return QWidget::eventFilter(watched, e);
}

void contimp::Command2_Click()
{
    if (m_date->text().isEmpty())
        return;
    const auto layout = layoutFor(m_exchange->currentText(), m_newBse->isChecked());
    if (!layout)
        return;
    if (m_file->text().isEmpty()) {
        Messages::current().information(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
        return;
    }
    const auto business = DateText::parse(m_date->text());
    if (!business) {
        Messages::current().validation(QStringLiteral("Invalid Date"));
        return;
    }
    m_records->setText(QStringLiteral("0"));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const auto result = importContracts(m_session.db(), *layout, m_file->text(), *business,
                                            [this](qint64 done, qint64 total, int inserted) {
                                                m_progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
                                                m_records->setText(QString::number(inserted));
                                                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                            });
        QApplication::restoreOverrideCursor();
        m_progress->setVisible(false);
        m_records->setText(QString::number(result.inserted));
        if (*layout == ContractLayout::Nmce)
            Messages::current().information(QStringLiteral("File Successfully Imported"));
        else
            Messages::current().show(QStringLiteral("File Successfully Imported"), QString(), Messages::Icon::None);
    } catch (const ContractImportError &e) {
        QApplication::restoreOverrideCursor();
        m_progress->setVisible(false);
        m_records->setText(QStringLiteral("0"));
        Messages::current().show(e.message(), QString(), Messages::Icon::Critical);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        m_progress->setVisible(false);
        m_records->setText(QStringLiteral("0"));
        ShowError(e);
    }
}

void contimp::Command3_Click() { close(); }

KOVRA_REGISTER_FORM("import_sm3", [](Session &s, QWidget *parent) -> QWidget * { return new contimp(s, parent); });
