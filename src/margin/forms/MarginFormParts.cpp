/*
 * Supplies the margin windows with a path row, a menu item that opens another window, date and
 * exchange list handling, and the print, export and mail actions. The three actions branch on the
 * request's kind: DailyMargin produces client statements in the day's folder, any other kind goes
 * to the list report or, for mail, straight to the folder check. Database reads and report writing
 * run through the kit's runOffThread, and the caller carries on only once the run has returned.
 * Printing and mailing then ask the kit whether a stop was answered before they take their last
 * step.
 */
#include "margin/forms/MarginFormParts.h"

#include "margin/MarginStatements.h"
#include "mail/forms/frmsendmail.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::margin {

QLineEdit *pathBox(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                   QWidget *dialogParent)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setObjectName(QStringLiteral("lbl") + boxName);
    label->setMinimumWidth(130);
    auto *box = new QLineEdit(row);
    box->setObjectName(boxName);
    label->setBuddy(box);
    auto *b = new QPushButton(QStringLiteral("..."), row);
    b->setObjectName(buttonName);
    b->setToolTip(QStringLiteral("Open File to Import"));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in the path box
    // could then press it and open the file dialog.
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    h->addWidget(label);
    h->addWidget(box, 1);
    h->addWidget(b);
    // The kit is handed the row, not the box inside it, so its event filter is installed on the
    // box directly.
    box->installEventFilter(&kit);
    kit.widget(row);
    // With the box as context object the connection ends when the box is destroyed, so the
    // captured pointer is not used after that. dialogParent is captured as a plain pointer and has
    // to live as long as the box.
    QObject::connect(b, &QPushButton::clicked, box, [box, dialogParent] {
        const QString path = ui::pickFileToOpen(dialogParent, QString(), box->text());
        if (!path.isEmpty())
            box->setText(path);
    });
    return box;
}

QAction *windowItem(QMenu *menu, Session &session, const QString &name, const QString &caption,
                    const std::function<QWidget *(Session &, QWidget *)> &factory, Opening opening)
{
    auto *item = menu->addAction(caption);
    item->setObjectName(name);
    item->setEnabled(bool(factory));
    // The factory is copied into the handler but the session is held by reference, so the session
    // must outlive the menu.
    QObject::connect(item, &QAction::triggered, menu, [&session, factory, opening] {
        if (!factory)
            return;
        QWidget *w = factory(session, nullptr);
        // Only a QDialog opened as Modal is run and deleted here. A plain widget opened as Modal,
        // or a dialog opened as Beside, goes to the show functions below and is not deleted by
        // this handler.
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && opening == Opening::Modal) {
            ui::runModal(*dialog);
            delete dialog;
            return;
        }
        if (opening == Opening::Modal)
            ui::showModalWindow(w);
        else
            ui::showWindow(w);
    });
    return item;
}

QDate leftDate(ui::FormKit &kit, const QString &name)
{
    auto *box = kit.as<QLineEdit>(name);
    const QString rebuilt = RebuildDateText(box->text());
    // setText moves the cursor and clears the undo history, so a date already in form is left
    // untouched.
    if (rebuilt != box->text())
        box->setText(rebuilt);
    const auto d = DateText::parse(rebuilt);
    return d ? *d : QDate();
}

void fillExchanges(QComboBox *list, const Session &session)
{
    list->clear();
    // A non-editable list selects its first item while an empty one is being filled, so a handler
    // already connected to the index change runs for that item before the session's exchange is
    // selected.
    list->addItems(session.exchanges);
    // An exchange missing from the list gives -1 from findText, which leaves nothing selected.
    list->setCurrentIndex(list->findText(session.exchange));
}

namespace {

// Shared by the export run and the mailing action, so a stop reads the same in both.
const QString kStatementsStopped = QStringLiteral("The export was stopped: the statements written so far stay.");

// Every client's statement, exported off the window's thread.
StatementRun exportedStatements(ui::FormKit &kit, Session &session, const StatementRequest &r)
{
    // The request is captured by value, so the run works on its own copy.
    return kit.runOffThread<StatementRun>(session.db(), kStatementsStopped, [r](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("writing the clients' statements"));
        return exportStatements(db, r);
    });
}

} // namespace

void printMarginReport(ui::FormKit &kit, Session &session, const StatementRequest &r, const QString &dateBox)
{
    const QString stopped = QStringLiteral("The print was stopped: nothing was printed.");
    if (r.kind != MarginReportKind::DailyMargin) {
        kit.runOffThread(session.db(), stopped, [r](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing report.txt"));
            writeMarginListReport(db, r);
        });
    } else {
        // Every client's statement in one file, named without a client.
        if (r.exportFolder.trimmed().isEmpty())
            throw Refusal(QStringLiteral("Enter the folder the statements are written to."), dateBox);
        // The day's folder is made and the exchange checked as a path part before the run starts,
        // so a refusal here comes before any rows are read.
        const QString path = documentPath(makeStatementDayFolder(r), {},
                                          statementFileName(QString(), r.scope.date, checkedPathPart(r.scope.exchange, QStringLiteral("exchange"))));
        kit.runOffThread(session.db(), stopped, [r, path](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the statements' rows"));
            const auto report = report::Report::run(db, statementLayout(r, QString()));
            steps.say(QStringLiteral("writing %1").arg(QFileInfo(path).fileName()));
            report->exportPdf(path);
        });
    }
    // Both branches meet here with their file written or the run stopped. Throwing before the
    // batch starts is what keeps the "nothing was printed" text true.
    if (kit.stopAnswered())
        throw db::RunStopped(stopped);
    report::runPrintBatch(QStringLiteral("print"));
}

void exportMarginReport(ui::FormKit &kit, Session &session, const StatementRequest &r)
{
    if (r.kind == MarginReportKind::DailyMargin) {
        Messages::current().information(exportedStatements(kit, session, r).message());
        return;
    }
    const QString path = kit.runOffThread<QString>(session.db(), QStringLiteral("The export was stopped: no file was written."),
                                                   [r](db::Database &db, const ui::RunSteps &steps) {
                                                       steps.say(QStringLiteral("writing the margin report"));
                                                       return writeMarginListReport(db, r);
                                                   });
    Messages::current().information(QStringLiteral("Margin Report Exported Successfully\n%1").arg(QDir::toNativeSeparators(path)));
}

void mailMarginStatements(ui::FormKit &kit, Session &session, const StatementRequest &r, QWidget *parent)
{
    if (r.kind == MarginReportKind::DailyMargin) {
        exportedStatements(kit, session, r);
        // Without this check a stopped export would still open the mailing window, on a folder
        // holding only part of the clients' statements.
        if (kit.stopAnswered())
            throw db::RunStopped(kStatementsStopped);
    }
    const QString day = statementDayFolder(r);
    // For the list kinds nothing was exported above, so the folder must be there from an earlier
    // statement export.
    if (!QFileInfo(day).isDir())
        throw Refusal(QStringLiteral("No margin statements of %1 have been exported: the folder %2 is not there.")
                          .arg(DateText::format(r.scope.date), QDir::toNativeSeparators(day)),
                      QStringLiteral("Option1"));
    auto *mailing = new mail::frmsendmail(session, parent);
    // No pointer to the window is kept after this function, so it frees itself on closing.
    mailing->setAttribute(Qt::WA_DeleteOnClose);
    // The day, folder and exchange are set first, so that the collecting that follows starts with
    // them in place.
    mailing->preset(DateText::format(r.scope.date), QDir::toNativeSeparators(day), r.scope.exchange, QStringLiteral("MARGIN_FILE"));
    mailing->collectMailData();
    ui::showWindow(mailing);
}

} // namespace kovra::margin
