#pragma once

#include "accounts/VoucherPrint.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::accounts {

// "Journal Vouchers": the journal voucher book, viewed, exported as text and printed.
class JBookFrm : public QWidget {
    Q_OBJECT
public:
    JBookFrm(Session &session, QWidget *parent = nullptr);

    // Builds the book for the criteria and shows it on the form.
    std::shared_ptr<report::Report> ShowJBook();
    // ShowJBook, then report.txt in the program folder (60 lines a page).
    std::shared_ptr<report::Report> JBookExport();
    void dosPrint();
    void exportText();
    ui::FormKit &kit() { return m_kit; }
    JournalBookArgs args() const;

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_byCode, *m_byDate, *m_old, *m_new;
    QPointer<ui::FrmMG13> m_viewer;
    QWidget *m_viewerHost;
};

} // namespace kovra::accounts
