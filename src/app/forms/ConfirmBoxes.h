#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovra::app {

// Asks whether a posting stands; BILL_OK is true only after "OK". The answer
// starts false at every showing, so a box closed without a button never
// passes on the answer of an earlier use.
class MessageFrm : public QDialog {
    Q_OBJECT
public:
    explicit MessageFrm(QWidget *parent = nullptr);
    QLabel *Label1, *Label2;
    QLineEdit *Text1;
    QPushButton *Command1, *Command2;
    bool BILL_OK = false;

protected:
    void showEvent(QShowEvent *e) override;
};

// A message with an icon during posting; v_status is "OK" after OK and
// "Cancel" after CANCEL or when the box is closed otherwise.
class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgBox(QWidget *parent = nullptr);
    QLabel *Pic_OK, *Pic_Err, *Pic_Warn, *Label1, *Label2;
    QPushButton *Command1, *Command2;
    QString v_status;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void finish(const QString &status, int result);
};

} // namespace kovra::app
