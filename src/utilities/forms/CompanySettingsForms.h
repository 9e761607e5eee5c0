#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QLabel;

namespace kovra {
struct Session;
}

namespace kovra::utilities {

// "Code": the firm's codes with the KYC registration agency.
class FRMCODE : public QWidget {
    Q_OBJECT
public:
    explicit FRMCODE(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void saveCodes(); // "Save"

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "Information": the database, this machine's address and the program folder.
class Information : public QWidget {
    Q_OBJECT
public:
    explicit Information(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

private:
    ui::FormKit m_kit;
};

// "Logo": the company's logo from a picture file.
class FrmLogo : public QWidget {
    Q_OBJECT
public:
    explicit FrmLogo(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void chooseFile();    // the file button: a picture file, previewed
    void previewFile();   // the picture of the path typed
    void importPicture(); // "&Import"

private:
    Session &m_session;
    ui::FormKit m_kit;
    QLabel *m_preview = nullptr;
};

} // namespace kovra::utilities
