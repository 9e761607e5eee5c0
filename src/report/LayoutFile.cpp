/*
 * Turns a JSON layout file into a ReportLayout, or throws with the file's name when something in
 * it does not fit. loadLayout checks the path and reads the bytes, then layoutFromJson parses them
 * and fills a local layout from top to bottom, so a failed load hands back nothing. Single members
 * are read through text, whole and flag, which share one rule: an absent or null member takes the
 * default, one of the wrong type ends the load through fail.
 */
#include "report/LayoutFile.h"

#include "core/PlainFile.h"
#include "core/SharedFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovra::report {

namespace {

// Never returns, so code after a check can take the value as good. The two-argument arg() fills
// both places in one pass, which leaves a "%1" inside a path or message as it is.
[[noreturn]] void fail(const QString &source, const QString &what)
{
    throw std::runtime_error(QStringLiteral("The report layout %1 is not valid: %2").arg(source, what).toStdString());
}

QString text(const QJsonObject &o, const char *key, const QString &def, const QString &source)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isString())
        fail(source, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
    return v.toString();
}

int whole(const QJsonObject &o, const char *key, int def, const QString &source)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    // toInt() gives 0 for a number with a fraction or outside the range of int, so the comparison
    // refuses it: 2.5 becomes 0 and differs, 12.0 becomes 12 and passes.
    if (!v.isDouble() || v.toDouble() != double(v.toInt()))
        fail(source, QStringLiteral("\"%1\" must be a whole number").arg(QLatin1String(key)));
    return v.toInt();
}

bool flag(const QJsonObject &o, const char *key, bool def, const QString &source)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isBool())
        fail(source, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

} // namespace

ReportLayout layoutFromJson(const QByteArray &json, const QString &source)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(source, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    // An array at the top level parses without error and is refused here.
    if (!doc.isObject())
        fail(source, QStringLiteral("it is not an object"));
    const QJsonObject o = doc.object();

    ReportLayout l;
    l.name = text(o, "name", QString(), source);
    l.title = text(o, "title", QString(), source);
    for (const QJsonValue &t : o.value(QLatin1String("texts")).toArray())
        l.setText(text(t.toObject(), "name", QString(), source), text(t.toObject(), "value", QString(), source));
    const QJsonArray user = o.value(QLatin1String("userPaper")).toArray();
    if (!user.isEmpty()) {
        // toInt() gives 0 for anything but a whole number, so the one test also refuses text and
        // fractions: [3500, 2400] passes, [3500, "2400"] and [3500] do not.
        if (user.size() != 2 || user[0].toInt() <= 0 || user[1].toInt() <= 0)
            fail(source, QStringLiteral("\"userPaper\" must be a width and a height"));
        l.setUserPaper(user[0].toInt(), user[1].toInt());
    }
    const int orientation = whole(o, "orientation", 1, source);
    if (orientation != 1 && orientation != 2)
        fail(source, QStringLiteral("\"orientation\" must be 1 (portrait) or 2 (landscape)"));
    // setPaper answers with std::invalid_argument, which is turned into the same error as the
    // other faults so that it names the file. The std::runtime_error that whole may throw is not
    // caught here and passes through unchanged.
    try {
        l.setPaper(whole(o, "paper", l.paperCode, source), Orientation(orientation));
    } catch (const std::invalid_argument &e) {
        fail(source, QString::fromUtf8(e.what()));
    }
    // The new layout's own value serves as the default, so an absent member leaves it untouched.
    l.linesPerPage = whole(o, "linesPerPage", l.linesPerPage, source);
    if (l.linesPerPage < 1)
        fail(source, QStringLiteral("\"linesPerPage\" must be positive"));
    l.grandTotal = flag(o, "grandTotal", l.grandTotal, source);
    l.grandTotalCaption = text(o, "grandTotalCaption", l.grandTotalCaption, source);

    for (const QJsonValue &v : o.value(QLatin1String("columns")).toArray()) {
        // An entry that is not an object becomes an empty one and is then refused for naming no
        // field.
        const QJsonObject c = v.toObject();
        ReportColumn col;
        col.field = text(c, "field", QString(), source);
        if (col.field.isEmpty())
            fail(source, QStringLiteral("a column names no field"));
        // The field must be read first, as it is the default caption. An empty caption in the file
        // stays empty.
        col.caption = text(c, "caption", col.field, source);
        col.width = whole(c, "width", col.width, source);
        if (col.width < 1)
            fail(source, QStringLiteral("the column %1 has no width").arg(col.field));
        const QString align = text(c, "align", QStringLiteral("left"), source).toLower();
        if (align == QLatin1String("left"))
            col.align = Align::Left;
        else if (align == QLatin1String("right"))
            col.align = Align::Right;
        else if (align == QLatin1String("center") || align == QLatin1String("centre"))
            col.align = Align::Center;
        else
            fail(source, QStringLiteral("the column %1 has the alignment \"%2\"").arg(col.field, align));
        col.pattern = text(c, "pattern", QString(), source);
        col.total = flag(c, "total", false, source);
        l.columns << col;
    }
    // Catches an empty list as well as a "columns" member that is absent or not an array, since
    // toArray() then gives an empty array.
    if (l.columns.isEmpty())
        fail(source, QStringLiteral("it has no columns"));
    for (const QJsonValue &v : o.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = v.toObject();
        ReportGroup group;
        group.field = text(g, "field", QString(), source);
        if (group.field.isEmpty())
            fail(source, QStringLiteral("a group names no field"));
        group.header = text(g, "header", group.header, source);
        group.footer = text(g, "footer", group.footer, source);
        group.pattern = text(g, "pattern", QString(), source);
        l.groups << group;
    }
    return l;
}

ReportLayout loadLayout(const QString &path)
{
    // A layout in place of the program's own shapes what every operator
    // prints for the clients: only the installation's (sharedFileProblem).
    if (const QString problem = sharedFileProblem(path); !problem.isEmpty())
        throw std::runtime_error(QStringLiteral("The report layout is not used: %1").arg(problem).toStdString());
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(notOpenedText(f.refusal(), QStringLiteral("the report layout is not used"),
                                               QStringLiteral("Cannot read the report layout %1: %2").arg(path, f.errorString()))
                                     .toStdString());
    // The path goes along as the source, so the parser's messages name the file.
    return layoutFromJson(f.readAll(), path);
}

} // namespace kovra::report
