#pragma once

#include "ui/PickerDialog.h"

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::accounts {

// "Bank Detail Help": the bank accounts of one account (Text2), narrowed by
// the account number typed in Text1. A look-up only.
class BankAcHelp : public ui::PickerDialog {
    Q_OBJECT
public:
    BankAcHelp(db::Database &db, const QString &client, QWidget *parent = nullptr);
    void ShowDetail() { refresh(); }

    QString v_BkAcno;
    QString V_BkClient;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    db::Database &m_db;
    QString m_client;
};

// "Interest Cycle Help": the interest cycles, the highest number first.
class FrmBillingHelp : public ui::PickerDialog {
    Q_OBJECT
public:
    explicit FrmBillingHelp(db::Database &db, QWidget *parent = nullptr);

    QString V_Cyclefrom, V_CycleTo, V_CycleNo;
    bool picked = false;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    db::Database &m_db;
};

// "Branch Help": the branch codes that begin with what is typed.
class BRHELP : public ui::PickerDialog {
    Q_OBJECT
public:
    explicit BRHELP(db::Database &db, QWidget *parent = nullptr);
    // The branch chosen, or empty.
    static QString pick(db::Database &db, QWidget *parent = nullptr);

    QString v_brcode;

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    db::Database &m_db;
};

} // namespace kovra::accounts
