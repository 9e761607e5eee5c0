#include "TestMain.h"

#include "app/MenuTree.h"
#include "app/forms/Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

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

// The items of the README's "Not in this version" list, "Menu > Item" each;
// none when the README has no such section.
std::optional<QStringList> readmeList()
{
    QFile f(QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(QStringLiteral("../../README.md")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList items;
    bool in = false, found = false;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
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
};

} // namespace readmetest

using readmetest::ReadmeTest;
KOVRA_TEST(ReadmeTest)

#include "ReadmeTest.moc"
