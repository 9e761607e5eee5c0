/*
 * Builds two dialogs for the posting of bills: one asks whether a posting stands, the other shows
 * a message with an icon. Both leave the answer in a public member that the caller reads after the
 * dialog closes. Each showing resets that member, so a value set before the box is shown is lost.
 */
#include "app/forms/ConfirmBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "ui/Controls.h"

namespace kovra::app {

// Named, not anonymous: the folder may be built as one unity source.
namespace confirm_boxes {
using ui::named;
} // namespace confirm_boxes
using namespace confirm_boxes;

MessageFrm::MessageFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageFrm"));
    setWindowTitle(QStringLiteral("Message"));
    setStyleSheet(QStringLiteral("QDialog { background: #E0E0E0; }"));
    Label1 = named(new QLabel(QStringLiteral("TRIAL DIFFERENCE"), this), "Label1");
    Text1 = named(new QLineEdit(this), "Text1");
    Label2 = named(new QLabel(QStringLiteral("BILL POSTED"), this), "Label2");
    Command1 = named(new QPushButton(QStringLiteral("OK"), this), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("CANCEL"), this), "Command2");
    auto *g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0);
    g->addWidget(Text1, 0, 1);
    g->addWidget(Label2, 1, 0, 1, 2);
    g->addWidget(Command1, 2, 0);
    g->addWidget(Command2, 2, 1);
    connect(Command1, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the dialog; code that runs on its closing already finds
        // the answer.
        BILL_OK = true;
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        BILL_OK = false;
        reject();
    });
}

void MessageFrm::showEvent(QShowEvent *e)
{
    // Escape or the window's close button runs neither button handler, so the false set here is
    // what the caller reads then.
    BILL_OK = false;
    QDialog::showEvent(e);
}

FrmMsgBox::FrmMsgBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMsgBox"));
    setWindowTitle(QStringLiteral("Opeartion Status"));
    setStyleSheet(QStringLiteral("QDialog { background: #E0E0E0; }"));
    // Each icon starts hidden, and the three share one grid cell, so the user of the box makes
    // just one visible before showing it.
    auto icon = [this](const char *name, QStyle::StandardPixmap p) {
        auto *l = named(new QLabel(this), name);
        l->setPixmap(style()->standardIcon(p).pixmap(32, 32));
        l->setVisible(false);
        return l;
    };
    Pic_OK = icon("Pic_OK", QStyle::SP_DialogApplyButton);
    Pic_Err = icon("Pic_Err", QStyle::SP_MessageBoxCritical);
    Pic_Warn = icon("Pic_Warn", QStyle::SP_MessageBoxWarning);
    Label1 = named(new QLabel(QStringLiteral("SUCCESSFUL"), this), "Label1");
    Label2 = named(new QLabel(this), "Label2");
    Label2->setWordWrap(true);
    Command1 = named(new QPushButton(QStringLiteral("OK"), this), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("CANCEL"), this), "Command2");
    auto *g = new QGridLayout(this);
    g->addWidget(Pic_OK, 0, 0);
    g->addWidget(Pic_Err, 0, 0);
    g->addWidget(Pic_Warn, 0, 0);
    g->addWidget(Label1, 0, 1);
    g->addWidget(Label2, 1, 0, 1, 2);
    g->addWidget(Command1, 2, 0);
    g->addWidget(Command2, 2, 1);
    connect(Command1, &QPushButton::clicked, this, [this] { finish(QStringLiteral("OK"), Accepted); });
    connect(Command2, &QPushButton::clicked, this, [this] { finish(QStringLiteral("Cancel"), Rejected); });
    // Escape and the close button arrive here without passing finish, with v_status still empty,
    // and count as "Cancel". After the CANCEL button the status is already set and stays.
    connect(this, &QDialog::rejected, this, [this] {
        if (v_status.isEmpty())
            v_status = QStringLiteral("Cancel");
        Pic_OK->setVisible(false);
        Pic_Err->setVisible(false);
        Pic_Warn->setVisible(false);
    });
}

void FrmMsgBox::showEvent(QShowEvent *e)
{
    // Only the status is reset; hiding the icons here would remove the one chosen for this
    // showing.
    v_status.clear();
    QDialog::showEvent(e);
}

// Hides the icons itself because OK ends with Accepted, which emits no rejected signal. A reused
// box thus starts its next showing without the old icon.
void FrmMsgBox::finish(const QString &status, int result)
{
    v_status = status;
    Pic_OK->setVisible(false);
    Pic_Err->setVisible(false);
    Pic_Warn->setVisible(false);
    // Comes last, since done() emits the closing signals and the rejected handler looks at
    // v_status.
    done(result);
}

} // namespace kovra::app
