#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kovra {
struct Session;
}

// "Contract Specification": adds a contract by hand, looks one up, or removes
// the contracts of a symbol and expiry.
class contspec : public QWidget {
    Q_OBJECT
public:
    explicit contspec(kovra::Session &session, QWidget *parent = nullptr);

    void getcontdata(const QString &exchange, const QString &contractName);
    void Command1_Click(); // "Save(F9)"
    void Command2_Click(); // "Refresh(F2)"
    void Command3_Click(); // "Delete(Ctrl+D)"
    void Command4_Click(); // "Exit(Esc)"
    void Command5_Click(); // "F4": contract help

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focus(const QString &name);

    kovra::Session &m_session;
    QComboBox *m_type;
    QComboBox *m_exchange;
    QLineEdit *m_symbol;
    QLineEdit *m_expiry;
    QLineEdit *m_lot;
    QLabel *m_name;
};
