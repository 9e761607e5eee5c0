#include "ShellFixture.h"
#include "TestMain.h"

#include "app/CommandLine.h"
#include "app/MenuTree.h"
#include "app/Users.h"
#include "app/forms/Main.h"
#include "core/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

using namespace kovra;

namespace readmetest {

// A caption as the menu shows it: without its access-key marks.
QString shown(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption.trimmed();
}

// A file of the checkout, by its path from the top.
QString checkoutFile(const QString &path)
{
    return QDir::cleanPath(QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(QStringLiteral("../../") + path));
}

QString textOf(const QString &path)
{
    QFile f(checkoutFile(path));
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

QString readme() { return textOf(QStringLiteral("README.md")); }

// A row of the README's demo day: the menu items it opens ("Top > Item",
// several parted by ", ") and what it says to fill in, where every caption of
// a window is quoted and a caption followed by ":" is pressed to open the
// window whose captions follow; a quoted question or message ("Yes to",
// "OK to", "the question") is no caption.
struct DayStep {
    QString step;
    QStringList items;
    QString fill;
};

QList<DayStep> readmeDay()
{
    QList<DayStep> steps;
    bool in = false;
    for (const QString &line : readme().split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("| Step | Menu |"))) {
            in = true;
            continue;
        }
        if (!in || line.startsWith(QLatin1String("| ---")))
            continue;
        if (!line.startsWith(QLatin1String("| ")))
            break;
        const QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
        if (cells.size() == 4)
            steps.append({cells[0].trimmed(), cells[1].trimmed().split(QStringLiteral(", ")), cells[2].trimmed()});
        else
            steps.append({line, {}, {}});
    }
    return steps;
}

// Every caption a window shows: its title, labels, buttons, frames, list
// items, tabs, grid headings and menu items.
void addCaptions(QWidget *w, QSet<QString> &to)
{
    to << w->windowTitle();
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLabel *>(c))
            to << shown(l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(c))
            to << shown(b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(c))
            to << shown(g->title());
        else if (auto *cb = qobject_cast<QComboBox *>(c))
            for (int i = 0; i < cb->count(); ++i)
                to << cb->itemText(i).trimmed();
        else if (auto *t = qobject_cast<QTabWidget *>(c))
            for (int i = 0; i < t->count(); ++i)
                to << shown(t->tabText(i));
        else if (auto *v = qobject_cast<QAbstractItemView *>(c); v && v->model())
            for (int i = 0; i < v->model()->columnCount(); ++i)
                to << v->model()->headerData(i, Qt::Horizontal).toString().trimmed();
    }
    for (QAction *a : w->findChildren<QAction *>())
        to << shown(a->text());
}

// The items of the README's "Not in this version" list, "Menu > Item" each;
// none when the README has no such section.
std::optional<QStringList> readmeList()
{
    const QString text = readme();
    if (text.isEmpty())
        return std::nullopt;
    QStringList items;
    bool in = false, found = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Not in this version")))
            in = found = true;
        else if (in && line.startsWith(QLatin1String("- ")))
            items << line.mid(2).trimmed();
        else if (in && line.startsWith(QLatin1String("#")))
            break;
    }
    if (!found)
        return std::nullopt;
    return items;
}

class ReadmeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The README's list of what this version lacks named a utility that runs
    // (Start Updation) and left out seven items the menus show disabled: it
    // names exactly the items the main window disables as not available.
    void notInThisVersionListsTheDisabledMenuItems()
    {
        app::Main main;
        QStringList disabled;
        QString top;
        for (const app::MenuEntry &e : app::menuEntries()) {
            if (e.kind == app::MenuEntry::Kind::TopMenu)
                top = shown(e.caption);
            QAction *a = main.menuAction(e.name);
            if (e.kind == app::MenuEntry::Kind::Item && !e.hidden && a && !a->isEnabled()
                && a->toolTip() == QLatin1String("Not available in this version"))
                disabled << top + QStringLiteral(" > ") + shown(e.caption);
        }
        // Every window of the menus opens now: the list may be empty, but it is kept.
        const std::optional<QStringList> listed = readmeList();
        QVERIFY2(listed, "README.md has no \"Not in this version\" section");
        QCOMPARE(*listed, disabled);
    }

    // The server's guide had root install the project's print batches in
    // the program folder, and the project shipped none. Every file of the
    // checkout its commands name (/opt/kovra/..., but what the build makes)
    // is one the project has.
    void theServerGuideNamesFilesTheProjectShips()
    {
        const QString guide = textOf(QStringLiteral("docs/SERVER.md"));
        QVERIFY2(!guide.isEmpty(), "docs/SERVER.md is missing");
        QVERIFY(readme().contains(QStringLiteral("(docs/SERVER.md)")));
        static const QRegularExpression named(QStringLiteral("/opt/kovra/([A-Za-z0-9_./*-]+)"));
        QStringList paths, missing;
        for (auto it = named.globalMatch(guide); it.hasNext();) {
            const QString path = it.next().captured(1);
            if (path.startsWith(QLatin1String("build")))
                continue;
            paths << path;
            const QFileInfo file(checkoutFile(path));
            if (QDir(file.path()).entryList({file.fileName()}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
                missing << path;
        }
        QVERIFY2(paths.contains(QStringLiteral("scripts/print/*.sh")), qPrintable(paths.join(u' ')));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    // The server's guide had the administrator's password made without the
    // rule the owner's command holds it to, which then refused it, and the
    // README named neither that rule nor the demo company's own command.
    // Both say the rule in the program's words, and the README names every
    // command the usage names.
    void theGuideAndTheReadmeSayWhatTheCommandsTake()
    {
        QVERIFY2(textOf(QStringLiteral("docs/SERVER.md")).contains(app::passwordRuleHint()), "docs/SERVER.md does not say the password's rule");
        QVERIFY2(readme().contains(app::passwordRuleHint()), "README.md does not say the password's rule");
        QStringList unnamed;
        for (const QString &line : app::usageText().split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("  --"))) {
                const QString command = line.trimmed().section(QLatin1Char(' '), 0, 0);
                if (!readme().contains(command))
                    unnamed << command;
            }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    }

    // The README's day named boxes the windows do not have ("Exchange" for
    // SPAN, "As On Date" for the ledger), left out a window's Proceed(F9)
    // and said OK where the buttons are Yes and No. Each step's menu items
    // are in the menus, and every caption the step quotes is one of the
    // windows they open, or of the window a quoted caption before ":" opens.
    void theDemoDayNamesTheWindowsCaptions()
    {
        const QList<DayStep> steps = readmeDay();
        QVERIFY2(steps.size() >= 20, "README.md has no demo day table");
        test::ShellFixture f;
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        QSet<QString> captions;
        QStringList opens, wrong;
        std::function<void(QWidget *)> explore;
        test::Driver d;
        d.other = [&](QDialog &dialog) {
            explore(&dialog);
            return int(QDialog::Rejected);
        };
        auto runner = d.install();
        auto m = std::make_unique<app::Main>();
        m->setMachine(test::testMachine());
        m->startUp();
        auto *area = m->findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        QVERIFY(area);
        // Runs `open` and explores the frames it added, then closes them.
        const auto framesOf = [&](const std::function<void()> &open) {
            const QList<QMdiSubWindow *> before = area->subWindowList();
            open();
            QCoreApplication::processEvents();
            for (QMdiSubWindow *w : area->subWindowList())
                if (!before.contains(w)) {
                    QWidget *window = w->widget();
                    if (auto *scroll = qobject_cast<QScrollArea *>(window); scroll && scroll->widget())
                        window = scroll->widget();
                    explore(window);
                    w->close();
                }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        explore = [&](QWidget *window) {
            addCaptions(window, captions);
            for (const QString &c : QStringList(opens)) {
                QAction *action = nullptr;
                for (QAction *a : window->findChildren<QAction *>())
                    if (shown(a->text()) == c && a->isEnabled() && !a->menu())
                        action = a;
                QAbstractButton *button = nullptr;
                for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                    if (shown(b->text()) == c && b->isEnabled())
                        button = b;
                if (!action && !button)
                    continue;
                opens.removeAll(c);
                framesOf([&] { action ? action->trigger() : button->click(); });
            }
        };
        static const QRegularExpression quoted(QStringLiteral("(Yes to |OK to |question )?\"([^\"]+)\"(:?)"));
        for (const DayStep &s : steps) {
            captions.clear();
            opens.clear();
            for (auto it = quoted.globalMatch(s.fill); it.hasNext();) {
                const QRegularExpressionMatch q = it.next();
                if (q.captured(1).isEmpty() && !q.captured(3).isEmpty())
                    opens << q.captured(2);
            }
            if (s.items.isEmpty())
                wrong << s.step + QStringLiteral(": not a row of four cells");
            for (const QString &item : s.items) {
                const QStringList path = item.split(QStringLiteral(" > "));
                QString top, name;
                for (const app::MenuEntry &e : app::menuEntries()) {
                    if (e.kind == app::MenuEntry::Kind::TopMenu)
                        top = shown(e.caption);
                    else if (e.kind == app::MenuEntry::Kind::Item && path.size() == 2 && top == path[0]
                             && shown(e.caption) == path[1])
                        name = e.name;
                }
                QAction *a = name.isEmpty() ? nullptr : m->menuAction(name);
                if (!a || !a->isEnabled()) {
                    wrong << s.step + QStringLiteral(": no menu item ") + item;
                    continue;
                }
                framesOf([a] { a->trigger(); });
            }
            for (auto it = quoted.globalMatch(s.fill); it.hasNext();) {
                const QRegularExpressionMatch q = it.next();
                const QString c = q.captured(2);
                if (q.captured(1).isEmpty() && !captions.contains(c))
                    wrong << s.step + QStringLiteral(": no \"") + c + QStringLiteral("\"");
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

} // namespace readmetest

using readmetest::ReadmeTest;
KOVRA_TEST(ReadmeTest)

#include "ReadmeTest.moc"
