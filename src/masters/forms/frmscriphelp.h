#pragma once

#include "ui/PickerDialog.h"

namespace kovra::db {
class Database;
}

namespace kovra::masters {


// "scrip help1": the scrip master, browsed by name. Its fields keep the last
// choice; a mouse choice also gives the code again and the ISIN.
class frmscriphelp : public kovra::ui::PickerDialog {
    Q_OBJECT
public:
    explicit frmscriphelp(kovra::db::Database &db, QWidget *parent = nullptr);

    QString Scrip, V_symbol, v_series, s_code, V_ShName, v_ISIN;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;
    void showEvent(QShowEvent *event) override;

private:
    kovra::db::Database &m_db;
};

} // namespace kovra::masters
