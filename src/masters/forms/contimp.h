#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

namespace kovra {
struct Session;
}

// "Contract Master Import": loads an exchange's contract master file.
class contimp : public QWidget {
    Q_OBJECT
public:
    explicit contimp(kovra::Session &session, QWidget *parent = nullptr);

    void Command2_Click(); // "Import(F9)"
    void Command3_Click(); // "Exit(Esc)"
    // The default file of the exchange (NCDEX, MCX) for the business date,
    // or for today when the form becomes the active window.
    void setDefaultFile(bool today = false);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kovra::Session &m_session;
    QComboBox *m_exchange;
    QLineEdit *m_date;
    QLineEdit *m_file;
    QLineEdit *m_records;
    QCheckBox *m_newBse;
    QProgressBar *m_progress;
};
