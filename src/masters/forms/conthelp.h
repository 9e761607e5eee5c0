#pragma once

#include "masters/ContractPickers.h"
#include "ui/PickerDialog.h"

namespace kovra::db {
class Database;
}

namespace kovra::masters {


// "Contract Help": contract names by the caller's exchange and expiry filters.
class conthelp : public kovra::ui::PickerDialog {
    Q_OBJECT
public:
    conthelp(kovra::db::Database &db, const kovra::masters::ContractFilter &filter, QWidget *parent = nullptr);

    struct Choice {
        QString v_cont;
        // The contract's multiplier on the filter's exchange; none without such a row.
        std::optional<kovra::Decimal> v_multiplier;
    };
    // Shows the picker with this caller's filters alone (nothing is carried
    // over from an earlier caller); none when closed without a choice.
    static std::optional<Choice> pick(kovra::db::Database &db, const kovra::masters::ContractFilter &filter,
                                      QWidget *parent = nullptr);

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    kovra::db::Database &m_db;
    kovra::masters::ContractFilter m_filterValues;
    std::optional<Choice> m_choice;
};

} // namespace kovra::masters
