#include "ui/MessageBoxes.h"
#include "ui/WaitGate.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace kovra::ui {

namespace {
QMessageBox::Icon toIcon(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Icon::Information: return QMessageBox::Information;
    case Messages::Icon::Warning: return QMessageBox::Warning;
    case Messages::Icon::Critical: return QMessageBox::Critical;
    case Messages::Icon::Question: return QMessageBox::Question;
    case Messages::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The window a box is shown over: the active one, but never another box. A
// box that asks meanwhile goes (is deleted) once answered or withdrawn, and
// would take a box shown over it along, unread.
QWidget *boxOwner()
{
    QWidget *w = QApplication::activeWindow();
    while (w && qobject_cast<QMessageBox *>(w))
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}
// Runs a box and gives the focus back to the window and box the operator was
// in: closed with Enter, a message left the form without focus, and the
// form's keys (F9, Esc ...) did nothing until it was clicked.
int runBox(QMessageBox &box)
{
    WaitGate::openedModally(&box);
    const FocusReturn back;
    const BoxesAside aside; // (back after the focus, with it)
    const int answer = box.exec();
    back.giveBack();
    return answer;
}

// Keeps Esc and the frame's close button from a box: only its buttons answer it.
class AnsweredOnPurpose : public QObject {
public:
    explicit AnsweredOnPurpose(QMessageBox &box) : QObject(&box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
                return false;
            event->accept();
            return true;
        case QEvent::Close:
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

// The boxes asked meanwhile that stand (not yet answered nor withdrawn).
QList<QPointer<QMessageBox>> g_standing;

void bringForward(QMessageBox *box)
{
    box->show();
    box->raise();
    box->activateWindow();
}

// A box that stops nothing: shown, let through while a run waits, gone
// (deleted) once closed, the keyboard given back to the window it came from.
void showMeanwhile(QMessageBox *box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    widenForTitle(*box);
    WaitGate::allowWindow(box);
    g_standing.removeAll(nullptr);
    g_standing << box;
    QObject::connect(box, &QDialog::finished, [box] { g_standing.removeAll(box); });
    QObject::connect(box, &QObject::destroyed, [back = FocusReturn()] { back.giveBackLater(); });
    bringForward(box);
}
} // namespace

BoxesAside::BoxesAside()
{
    g_standing.removeAll(nullptr);
    for (const QPointer<QMessageBox> &box : std::as_const(g_standing))
        if (box->isVisible()) {
            box->hide();
            m_aside << box;
        }
}

BoxesAside::~BoxesAside()
{
    for (const QPointer<QMessageBox> &box : std::as_const(m_aside))
        if (box && g_standing.contains(box))
            bringForward(box);
}


void widenForTitle(QMessageBox &box)
{
    // A box narrower than its title cuts the title off: the box is made as wide
    // as the title and the window's buttons need.
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 140;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void MessageBoxes::show(const QString &text, const QString &title, Icon icon)
{
    // A message told while a run waits (a handler the wait lets through)
    // holds nothing: the run goes on under it, and the box takes the click
    // that closes it.
    if (WaitGate::active()) {
        showMeanwhile(new QMessageBox(toIcon(icon), titleOr(title), text, QMessageBox::Ok, boxOwner()));
        return;
    }
    QMessageBox box(toIcon(icon), titleOr(title), text, QMessageBox::Ok, boxOwner());
    widenForTitle(box);
    runBox(box);
}

void MessageBoxes::showUntilRead(const QString &text, const QString &title)
{
    if (WaitGate::active()) {
        show(text, title, Icon::Information);
        return;
    }
    QMessageBox box(QMessageBox::Information, titleOr(title), text, QMessageBox::Ok, boxOwner());
    new AnsweredOnPurpose(box);
    widenForTitle(box);
    runBox(box);
}

bool MessageBoxes::ask(const QString &text, const QString &title, Answers answers)
{
    const bool ok = answers == Answers::OkCancel;
    QMessageBox box(ok ? QMessageBox::NoIcon : QMessageBox::Question, titleOr(title), text,
                    ok ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No, boxOwner());
    if (answers == Answers::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    if (answers == Answers::KeepOrUndo)
        new AnsweredOnPurpose(box);
    widenForTitle(box);
    const int answer = runBox(box);
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

Messages::Withdraw MessageBoxes::askMeanwhile(const QString &text, const QString &title, std::function<void(bool)> answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, titleOr(title), text, QMessageBox::Yes | QMessageBox::No,
                                boxOwner());
    box->setDefaultButton(QMessageBox::No);
    const QPointer<QMessageBox> asked(box);
    QObject::connect(box, &QMessageBox::finished, box, [answered = std::move(answered)](int answer) {
        answered(answer == QMessageBox::Yes);
    });
    showMeanwhile(box);
    return [asked] {
        if (!asked)
            return;
        // withdrawn: closed without an answer
        g_standing.removeAll(asked);
        QObject::disconnect(asked, &QMessageBox::finished, nullptr, nullptr);
        asked->close();
    };
}

} // namespace kovra::ui
