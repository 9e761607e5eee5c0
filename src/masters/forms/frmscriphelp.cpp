/*
 * Browses the scrip master and leaves the chosen row in public fields for the opener to read. The
 * dialog can be shown repeatedly: each showing clears the name and code and lists afresh, which is
 * why the constructor does not call refresh().
 */
#include "masters/forms/frmscriphelp.h"

#include "masters/ContractPickers.h"

#include <QPushButton>

namespace kovra::masters {

frmscriphelp::frmscriphelp(kovra::db::Database &db, QWidget *parent)
    : PickerDialog(QStringLiteral("scrip help1"), QStringLiteral("SCRIP NAME"), parent), m_db(db)
{
    setObjectName(QStringLiteral("frmscriphelp"));
    setEscapeCloses(false);
    auto *exit = new QPushButton(QStringLiteral("&Exit"), this);
    exit->setObjectName(QStringLiteral("Command1"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    layout()->addWidget(exit);
    setColumns(kovra::masters::scripColumns(), {});
}

void frmscriphelp::showEvent(QShowEvent *event)
{
    Scrip.clear();
    s_code.clear();
    refresh();
    PickerDialog::showEvent(event);
}

QList<QStringList> frmscriphelp::rows(const QString &prefix) { return kovra::masters::scripChoices(m_db, prefix); }

void frmscriphelp::chosen(const QStringList &row, bool byMouse)
{
    // The columns are name, code, symbol, series and ISIN, in that order; value() gives an empty
    // string where a row is shorter.
    Scrip = row.value(0);
    s_code = row.value(1);
    V_symbol = row.value(2);
    v_series = row.value(3);
    if (byMouse) {
        V_ShName = row.value(1);
        v_ISIN = row.value(4);
    }
}

} // namespace kovra::masters
