#pragma once

#include "ui/PickerDialog.h"

namespace kovra::db {
class Database;
}

namespace kovra::masters {


// "Symbol Help": the symbols of the contracts, of one exchange or all.
class symbolhelp : public kovra::ui::PickerDialog {
    Q_OBJECT
public:
    symbolhelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent = nullptr);

    // Shows the picker for this caller's exchange filter alone; the symbol
    // chosen, or none when it was closed without a choice.
    static std::optional<QString> pick(kovra::db::Database &db, const QString &v_exch, QWidget *parent = nullptr);

    QString V_symbol;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    kovra::db::Database &m_db;
    QString m_exchange;
    bool m_chosen = false;
};

} // namespace kovra::masters
