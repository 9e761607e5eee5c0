#pragma once

#include "ui/PickerDialog.h"

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// "Instrument Help": the commodity contracts of one exchange, narrowed by the
// symbol typed; a click on the blank column in front of a row chooses its
// symbol and expiry date.
class inshelp : public kovra::ui::PickerDialog {
    Q_OBJECT
public:
    inshelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent = nullptr);

    struct Choice {
        QString V_symbol;
        QString v_expdate; // "dd-mm-yyyy"
    };
    // Shows the picker for the exchange; none when closed without a choice.
    static std::optional<Choice> pick(kovra::db::Database &db, const QString &v_exch, QWidget *parent = nullptr);

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    kovra::db::Database &m_db;
    QString m_exchange;
    std::optional<Choice> m_choice;
};

} // namespace kovra::masters
