#pragma once

#include "mail/Documents.h"
#include "mail/MailRun.h"

#include "ui/FormKit.h"

#include <QDialog>

class QComboBox;
class QProgressBar;
class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::mail {

// "Sending Mails": lists a day's documents of one type by client ("Get
// Data"), then signs, mails and logs each ("Proceed").
class frmsendmail : public QDialog {
    Q_OBJECT
public:
    explicit frmsendmail(Session &session, QWidget *parent = nullptr);

    // What another form sets before it runs "Get Data" (the margin editors):
    // the date, the date folder, the exchange and the document type.
    void preset(const QString &dateText, const QString &dataFolder, const QString &exchange, const QString &documentType);

    void Get_Digital();            // fills "Digital Id" from the certificate store
    void showCertificateAddress(); // the chosen certificate's address
    void showTypeSettings();       // the chosen type's folder, pattern and mail text
    void collectMailData();        // "Get Data"
    void sendMails();              // "Proceed"

    const QString &uploadPath() const { return m_uploadPath; }
    const QString &mailBody() const { return m_mailBody; }

private:
    void fillDefaults();
    void openForm(const QStringList &names);
    void chooseDataFolder();
    void showCollection(const Collection &c);
    MailPath mailPath() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QProgressBar *m_progress = nullptr;
    QComboBox *m_files = nullptr;
    QRadioButton *m_outlook = nullptr, *m_smtp = nullptr, *m_express = nullptr;
    QString m_uploadPath;
    QString m_mailBody = DefaultMailBodyText;

    static inline const QString DefaultMailBodyText = QStringLiteral("Your A/c Statements");
};

} // namespace kovra::mail
