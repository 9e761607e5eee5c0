#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace kovra {
struct Session;
}

// "Holiday Calender": declares and removes the holidays of the exchanges.
class Holiday : public QWidget {
    Q_OBJECT
public:
    explicit Holiday(kovra::Session &session, QWidget *parent = nullptr);

    void ref(); // empties "Holiday For"
    void Command1_Click(); // "Save(F9)"
    void Command2_Click(); // "Delete(Ctr-D)"
    void Command3_Click(); // "Refresh(F2)"
    void Command4_Click(); // "Exit(Esc)"
    void Command5_Click(); // "F11": the holiday picker
    void dateLeft();       // the date box lost the focus

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();

    kovra::Session &m_session;
    QComboBox *m_exchange;
    QLineEdit *m_date;
    QPlainTextEdit *m_reason;
};
