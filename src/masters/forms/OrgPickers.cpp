/*
 * Fills in ui::pick for each list: a dialog name, title, search label, headings, column widths and
 * a function that turns the typed text into rows. The filtering sits in those row functions, and
 * nothing is kept here between calls.
 */
#include "masters/forms/OrgPickers.h"

#include "masters/Organisation.h"

#include "ui/PickerDialog.h"

namespace kovra::masters {

std::optional<QStringList> pickBranch(QWidget *parent, db::Database &db)
{
    return ui::pick(parent, {QStringLiteral("BRHELP"), QStringLiteral("Branch List"), QStringLiteral("Search"),
                             {QStringLiteral("CODE"), QStringLiteral("NAME")}, {1500, 3500},
                             [&db](const QString &text) { return branchPickRows(db, text); }});
}

std::optional<QStringList> pickSubBranch(QWidget *parent, db::Database &db, const QString &branch)
{
    // The branch goes along with each search text, so typing narrows the list within that branch.
    return ui::pick(parent, {QStringLiteral("subbranchhelp"), QStringLiteral("Sub Branch Help "), QStringLiteral("Sub Branch Name"),
                             {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Branch")}, {1000, 3000, 1000},
                             [&db, branch](const QString &text) { return subBranchPickRows(db, branch, text); }});
}

std::optional<QStringList> pickRegion(QWidget *parent, db::Database &db)
{
    // Headings and widths pair up by position: REGIONCODE gets 1000, REGIONDESC 3500 and ZONE
    // 1000.
    return ui::pick(parent, {QStringLiteral("Rhelp"), QStringLiteral("Region Help"), QStringLiteral("Search"),
                             {QStringLiteral("REGIONCODE"), QStringLiteral("REGIONDESC"), QStringLiteral("ZONE")}, {1000, 3500, 1000},
                             [&db](const QString &text) { return regionPickRows(db, text); }});
}

std::optional<QStringList> pickRm(QWidget *parent, db::Database &db)
{
    // The dialogs in OrganisationForms.cpp read only value(0) of this row, so the RM code must
    // stay first.
    return ui::pick(parent, {QStringLiteral("RMTLhelp"), QStringLiteral("RM/TL Help"), QStringLiteral("Search"),
                             {QStringLiteral("RMCODE"), QStringLiteral("RMDESC"), QStringLiteral("MOBILENO")}, {1000, 3500, 1000},
                             [&db](const QString &text) { return rmPickRows(db, text); }});
}

} // namespace kovra::masters
