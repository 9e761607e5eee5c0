#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kovra::app {

// The about panel: logo, company name and address, the bill-deletion notice,
// a blinking link and, on the batch machine, the batch time and clock.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *Image1, *Label7, *Label9, *Label10, *Label4, *Label12, *Label16, *Label17;
    QLineEdit *Text1, *Text2, *Text3, *Text4;
    QTimer Timer1;
    QString m_company;

    void blinkBanner();
    void showBatchClock(const QString &batchTime);
    // What the main window tells the panel.
    // The company's name and address; its code decides the company settings (a steady banner).
    void showCompany(const QString &name, const QString &address, const QString &companyCode = QString());
    void showNotice(const QString &label);
    void showTime(const QString &hours, const QString &minutes, const QString &seconds);
    QString batchTime() const;
};

// The picture window shown beside the about panel at start-up.
class PictureForm : public QWidget {
    Q_OBJECT
public:
    explicit PictureForm(QWidget *parent = nullptr);
    // The installation's picture was found (without it the window is an empty panel).
    bool hasPicture() const { return m_hasPicture; }

private:
    bool m_hasPicture = false;
};

} // namespace kovra::app
