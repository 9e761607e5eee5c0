#include "masters/forms/FrmUpdateBranch.h"

#include "masters/BranchUpdate.h"

#include "common/Session.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;

FrmUpdateBranch::FrmUpdateBranch(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmUpdateBranch"));
    setWindowTitle(QStringLiteral("Update Data"));
    auto *grid = new QGridLayout(this);
    auto box = [&](const char *name, const char *caption, int row) {
        auto *line = new QLineEdit(this);
        line->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(line, row, 1);
        return line;
    };
    m_file = box("Text1", "File Name", 0);
    m_count = box("Text2", "Total Record", 1);
    QLineEdit *layout = box("Text3", "", 2);
    layout->setText(masters::BranchUpdate::lineLayout());
    layout->setReadOnly(true);
    auto button = [&](const char *name, const char *caption, int row, int column, void (FrmUpdateBranch::*handler)()) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        grid->addWidget(b, row, column);
    };
    button("Command2", "<>", 0, 2, &FrmUpdateBranch::Command2_Click);
    button("Command1", "Import", 3, 1, &FrmUpdateBranch::Command1_Click);
    button("Command3", "Exit", 3, 2, &FrmUpdateBranch::Command3_Click);
}

void FrmUpdateBranch::Command1_Click()
{
    // The run keeps the window painting; a second press while it runs does nothing.
    if (m_running)
        return;
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    masters::BranchUpdate::run(m_session.db(), m_file->text(), Messages::current(), [this](int lines) {
        m_count->setText(QString::number(lines));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    m_running = false;
}

void FrmUpdateBranch::Command2_Click()
{
    const QString file = QFileDialog::getOpenFileName(this);
    if (!file.isEmpty())
        m_file->setText(file);
}

void FrmUpdateBranch::Command3_Click() { reject(); }

// Opened from the branch master's "Bulk Update".
KOVRA_REGISTER_FORM("mnu_bulkupdate", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new FrmUpdateBranch(s, parent); });
