#pragma once

#include <QHBoxLayout>
#include <QRadioButton>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::contractnotes {

// A frame of option buttons in a row, as the note forms group them.
inline QWidget *optionFrame(const char *name, QHBoxLayout **row)
{
    auto *f = new QWidget;
    f->setObjectName(QString::fromLatin1(name));
    *row = new QHBoxLayout(f);
    (*row)->setContentsMargins(0, 0, 0, 0);
    return f;
}

inline QRadioButton *optionButton(QWidget *frame, QHBoxLayout *row, const char *name, const char *caption)
{
    auto *r = new QRadioButton(QString::fromLatin1(caption), frame);
    r->setObjectName(QString::fromLatin1(name));
    row->addWidget(r);
    return r;
}

} // namespace kovra::contractnotes

#include "common/Lookups.h"
#include "contractnotes/ContractNoteRun.h"
#include "db/Database.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <memory>

namespace kovra::contractnotes {

// The client picker ("clienthelp") when one is linked in: the code picked,
// empty when none was.
inline QString pickClient(Session &session, QWidget *parent) { return ui::pickRegisteredClient(session, parent).code; }

// The criteria every note run starts with, in a section of its own: the
// dates, all or selective clients, the client range, the branch and the
// folder the notes go to.
struct NoteCriteria {
    QRadioButton *all, *selective;
};

inline NoteCriteria noteCriteria(ui::FormKit &kit, QWidget *owner, db::Database &db, const QString &title)
{
    kit.section(title, 2);
    kit.field(ui::Field::date(QStringLiteral("DTPDate"), QStringLiteral("Date")));
    kit.field(ui::Field::date(QStringLiteral("DTPto"), QStringLiteral("  To")));
    QHBoxLayout *row;
    QWidget *clients = optionFrame("Frame3", &row);
    NoteCriteria c{optionButton(clients, row, "Option2", "All"), optionButton(clients, row, "Option1", "Selective Client ")};
    row->addStretch();
    c.all->setChecked(true);
    kit.widget(clients);
    kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("ClientID  From"), 10).upper());
    kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("  To"), 10).upper().readonly());
    QStringList branches{QString()};
    branches += BranchCodes(db);
    kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Branch"), branches));
    kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("File Path")));
    kit.field(ui::Field::action(QStringLiteral("Dir1"), QStringLiteral("..."), [&kit, owner] {
        const QString dir = ui::pickFolder(owner, QStringLiteral("File Path"), kit.text(QStringLiteral("Text4")));
        if (!dir.isEmpty())
            kit.setText(QStringLiteral("Text4"), dir);
    }));
    return c;
}

// What a note run has done so far: counted on the run's thread, shown on the
// window's (NoteRunShown::show).
struct NoteRunCount {
    std::atomic<int> done{0}, total{0}, generated{0}, rejected{0};
};

// The progress of a note run off the window's thread: the counts kept for
// the window and the step said; once the operator has stopped the run (say
// throws), it ends as a cancel does, the notes written so far kept and counted.
inline NoteRunProgress noteRunProgress(std::shared_ptr<NoteRunCount> count, const ui::RunSteps &steps)
{
    return [count = std::move(count), &steps](const QDate &date, int done, int total, int generated, int rejected) {
        count->total = total;
        count->done = done;
        count->generated = generated;
        count->rejected = rejected;
        try {
            steps.say(QStringLiteral("writing the notes of %1: %2 of %3").arg(date.toString(QStringLiteral("dd-MM-yyyy"))).arg(done).arg(total));
        } catch (const db::RunStopped &) {
            return false;
        }
        return true;
    };
}

// The look of a note form while its run lasts: the start button off and Cancel
// on, the bar, the percentage and the generated and rejected counts. The
// buttons and the bar are restored when the run ends, however it ends; the
// counts stay on show until the next run.
class NoteRunShown {
public:
    NoteRunShown(ui::FormKit &kit, QProgressBar *bar, QLabel *percent, QLabel *generated, QLabel *rejected, bool &running,
                    const bool &cancel)
        : m_kit(kit), m_bar(bar), m_percent(percent), m_generated(generated), m_rejected(rejected), m_running(running),
          m_cancel(cancel)
    {
        m_running = true;
        m_kit.setEnabled(QStringLiteral("Command1"), false);
        m_kit.setEnabled(QStringLiteral("Command4"), true);
        m_percent->clear();
        m_generated->clear();
        m_rejected->clear();
    }
    ~NoteRunShown()
    {
        m_running = false;
        m_bar->setVisible(false);
        m_kit.setEnabled(QStringLiteral("Command1"), true);
        m_kit.setEnabled(QStringLiteral("Command4"), false);
    }
    NoteRunShown(const NoteRunShown &) = delete;
    NoteRunShown &operator=(const NoteRunShown &) = delete;

    // What the run has done so far, shown (on the window's thread).
    void show(const NoteRunCount &count)
    {
        const int total = count.total.load();
        if (total <= 0)
            return;
        const int done = count.done.load();
        m_bar->setVisible(true);
        m_bar->setMaximum(total);
        m_bar->setValue(done);
        m_percent->setText(QString::number(std::nearbyint(double(done) * 100.0 / total)) + QStringLiteral(" %"));
        m_generated->setText(QString::number(count.generated.load()));
        m_rejected->setText(QString::number(count.rejected.load()));
    }

private:
    ui::FormKit &m_kit;
    QProgressBar *m_bar;
    QLabel *m_percent, *m_generated, *m_rejected;
    bool &m_running;
    const bool &m_cancel;
};

} // namespace kovra::contractnotes
