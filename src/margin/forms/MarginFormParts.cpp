#include "margin/forms/MarginFormParts.h"

#include "margin/MarginStatements.h"
#include "mail/forms/frmsendmail.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/Refusal.h"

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
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    h->addWidget(label);
    h->addWidget(box, 1);
    h->addWidget(b);
    box->installEventFilter(&kit);
    kit.widget(row);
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
    QObject::connect(item, &QAction::triggered, menu, [&session, factory, opening] {
        if (!factory)
            return;
        QWidget *w = factory(session, nullptr);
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
    if (rebuilt != box->text())
        box->setText(rebuilt);
    const auto d = DateText::parse(rebuilt);
    return d ? *d : QDate();
}

void fillExchanges(QComboBox *list, const Session &session)
{
    list->clear();
    list->addItems(session.exchanges);
    list->setCurrentIndex(list->findText(session.exchange));
}

void printMarginReport(Session &session, const StatementRequest &r, const QString &dateBox)
{
    if (r.kind != MarginReportKind::DailyMargin) {
        writeMarginListReport(session.db(), r);
    } else {
        // Every client's statement in one file, named without a client.
        if (r.exportFolder.trimmed().isEmpty())
            throw Refusal(QStringLiteral("Enter the folder the statements are written to."), dateBox);
        const QString path = documentPath(makeStatementDayFolder(r), {},
                                          statementFileName(QString(), r.scope.date, checkedPathPart(r.scope.exchange, QStringLiteral("exchange"))));
        report::Report::run(session.db(), statementLayout(r, QString()))->exportPdf(path);
    }
    report::runPrintBatch(QStringLiteral("print"));
}

void exportMarginReport(Session &session, const StatementRequest &r)
{
    if (r.kind == MarginReportKind::DailyMargin) {
        Messages::current().information(exportStatements(session.db(), r).message());
        return;
    }
    const QString path = writeMarginListReport(session.db(), r);
    Messages::current().information(QStringLiteral("Margin Report Exported Successfully\n%1").arg(QDir::toNativeSeparators(path)));
}

void mailMarginStatements(Session &session, const StatementRequest &r, QWidget *parent)
{
    if (r.kind == MarginReportKind::DailyMargin)
        exportStatements(session.db(), r);
    const QString day = statementDayFolder(r);
    if (!QFileInfo(day).isDir())
        throw Refusal(QStringLiteral("No margin statements of %1 have been exported: the folder %2 is not there.")
                          .arg(DateText::format(r.scope.date), QDir::toNativeSeparators(day)),
                      QStringLiteral("Option1"));
    auto *mailing = new mail::frmsendmail(session, parent);
    mailing->setAttribute(Qt::WA_DeleteOnClose);
    mailing->preset(DateText::format(r.scope.date), QDir::toNativeSeparators(day), r.scope.exchange, QStringLiteral("MARGIN_FILE"));
    mailing->collectMailData();
    ui::showWindow(mailing);
}

} // namespace kovra::margin
