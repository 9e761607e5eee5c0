#include "db/TableDecl.h"

namespace kovra::db {

const Column *TableDecl::column(const QString &n) const
{
    for (const auto &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

Catalogue &Catalogue::merge(const Catalogue &other)
{
    for (const auto &t : other.tables) {
        // A later declaration of the same table adds its columns and indexes.
        auto it = std::find_if(tables.begin(), tables.end(), [&](const TableDecl &x) { return x.name == t.name; });
        if (it == tables.end()) {
            tables.append(t);
            continue;
        }
        for (const auto &c : t.columns)
            if (!it->column(c.name))
                it->columns.append(c);
        for (const auto &i : t.indexes)
            if (std::none_of(it->indexes.begin(), it->indexes.end(), [&](const Index &x) { return x.name == i.name; }))
                it->indexes.append(i);
        if (it->primaryKey.isEmpty())
            it->primaryKey = t.primaryKey;
    }
    views += other.views;
    triggers += other.triggers;
    sequences += other.sequences;
    return *this;
}

const TableDecl *Catalogue::table(const QString &name) const
{
    for (const auto &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace kovra::db
