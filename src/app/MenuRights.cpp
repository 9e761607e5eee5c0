#include "app/MenuRights.h"

#include "db/Database.h"

#include <QHash>

namespace kovra::app {

QString defaultRights(const QString &userRecordId)
{
    return userRecordId == QLatin1String("00") ? QStringLiteral("01111") : QStringLiteral("10000");
}

namespace {

QHash<QString, QString> rightsOf(db::Database &db, const QString &loginUser)
{
    QHash<QString, QString> rows;
    auto q = db.query(QStringLiteral("SELECT MNUNAME, SECTYPE FROM {CUMNUFILE} WHERE USERID = ?"), {loginUser});
    while (q.next())
        rows.insert(q.text(0), q.text(1));
    return rows;
}

} // namespace

void SyncMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser,
                    const QString &userRecordId)
{
    const QString rights = defaultRights(userRecordId);
    const QHash<QString, QString> existing = rightsOf(db, loginUser);
    QSet<QString> made;
    QString letter;
    int counter = 1;
    for (const auto &e : entries) {
        const QString main = mainMenuLetter(e.caption);
        QString id;
        QString type;
        if (!main.isEmpty()) {
            letter = main;
            counter = 1;
            id = main;
            type = QStringLiteral("1");
        } else {
            id = letter + QString::number(counter).rightJustified(2, QLatin1Char('0'));
            type = QStringLiteral("0");
            ++counter;
        }
        if (existing.contains(e.caption) || made.contains(e.caption))
            continue;
        db.exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES (?, ?, ?, ?, ?)"),
                {id, e.caption, loginUser, rights, type});
        made.insert(e.caption);
    }
}

bool rightsAllowView(const QString &sectype)
{
    return sectype.mid(0, 1) != QLatin1String("1") && sectype.mid(1, 1) == QLatin1String("1");
}

AppliedRights ApplyMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser)
{
    AppliedRights out;
    const QHash<QString, QString> rows = rightsOf(db, loginUser);
    const auto &buttons = toolbarButtons();
    for (const auto &e : entries) {
        if (rightsAllowView(rows.value(e.caption)))
            continue;
        out.disabledEntries.insert(e.name);
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons[i].caption == e.caption || buttons[i].toolTip == e.caption) {
                out.disabledButtons.insert(i + 1);
                break;
            }
        }
    }
    return out;
}

bool LoadMenuRights(db::Database &db, const QString &caption, const QString &loginUser, bool &locked)
{
    auto q = db.query(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE MNUNAME = ? AND USERID = ?"), {caption, loginUser});
    if (!q.next())
        return false;
    const QString first = q.text(0).left(1);
    if (first == QLatin1String("1"))
        locked = true;
    else if (first == QLatin1String("0"))
        locked = false;
    return true;
}

} // namespace kovra::app
