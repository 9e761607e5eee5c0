#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kovra {
struct Session;
}

// "Expiry Update": moves one expiry date of an instrument type of an exchange
// in every table that carries it.
class expupdate : public QDialog {
    Q_OBJECT
public:
    explicit expupdate(kovra::Session &session, QWidget *parent = nullptr);

    void Command1_Click(); // "&Update"
    void Command2_Click(); // "&Exit"
    void Command3_Click(); // "Click here for Backup"
    // Leaving "Old Expiry Date": false when no contract of the exchange has it.
    bool oldDateLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kovra::Session &m_session;
    QComboBox *m_exchange;
    QComboBox *m_index;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLabel *m_progress;
};
