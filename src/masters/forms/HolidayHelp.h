#pragma once

#include "masters/HolidayCalendar.h"
#include "ui/PickerDialog.h"

namespace kovra::masters {


// "Holiday Help": the holidays of an exchange, or all with "All".
class HolidayHelp : public kovra::ui::PickerDialog {
    Q_OBJECT
public:
    HolidayHelp(kovra::db::Database &db, const QString &v_exch, QWidget *parent = nullptr);

    struct Choice {
        QString v_hdate; // dd-mm-yyyy
        QString v_reason;
    };
    // Every opening starts without a choice.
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
