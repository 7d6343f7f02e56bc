/*
 * Turns one column list into the select, insert, update and delete texts of a table and the DDL
 * that creates it, and tests values against a column's limits. The text builders walk the columns
 * in their stored order and let the flags decide which take part. createStatements joins the
 * pieces made by columnDdl and indexStatements. Nothing is cached, so a changed schema shows in
 * the next text built.
 */
#include "counter/tables/TableSchema.h"

#include <algorithm>
#include <cmath>

namespace tables {

QString TableSchema::selectText() const
{
    QStringList items;
    for (const Column& c : columns)
        if (c.isSelected())
            items << c.selected();
    return QStringLiteral("Select ") + items.join(u',') + QStringLiteral(" from ") + (from.isEmpty() ? table : from);
}

QString TableSchema::insertText(const QStringList& alsoWritten) const
{
    // The two lists grow together, so each placeholder stands at the position of its column.
    QStringList names, params;
    for (const Column& c : columns) {
        if (!c.isWritten() || (c.flags & NotInsertedByDefault))
            continue;
        names << c.name;
        params << QStringLiteral(":") + c.name;
    }
    // These must be columns the loop above left out: one already listed would be named twice in
    // the insert.
    for (const QString& name : alsoWritten) {
        names << name;
        params << QStringLiteral(":") + name;
    }
    return QStringLiteral("Insert into %1(%2) values(%3)").arg(table, names.join(u','), params.join(u','));
}

QString TableSchema::updateText() const
{
    QStringList sets;
    for (const Column& c : columns) {
        if (!c.isWritten())
            continue;
        if (c.flags & UploadZeroOnUpdate)
            sets << c.name + QStringLiteral("=0");
        else
            sets << c.name + QStringLiteral("=:") + c.name;
    }
    // There is no where clause, so run as it stands this changes every row; a caller that means
    // one row has to append its condition.
    return QStringLiteral("Update %1 Set %2").arg(table, sets.join(u','));
}

QString TableSchema::deleteText() const { return QStringLiteral("delete from ") + table; }

// The pointer refers into columns and is dangling once that vector is reallocated or destroyed.
const Column* TableSchema::find(const QString& name) const
{
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

static QString ddlType(const Column& c, const db::Dialect& d)
{
    switch (c.type) {
    case ColType::Text: return d.textType(c.length);
    case ColType::Integer: return d.integerType();
    case ColType::Boolean: return d.integerType();
    case ColType::Float: return d.floatType();
    case ColType::Money: return d.moneyType();
    case ColType::DateTime: return d.dateTimeType();
    case ColType::Blob: return d.blobType();
    case ColType::AutoNumber: return d.autoNumberType();
    }
    return d.textType(0);
}

QString TableSchema::columnDdl(const Column& c, const db::Dialect& d) const
{
    QString def = c.name + u' ' + ddlType(c, d);
    // The default goes in verbatim, so a text default must carry its own SQL quotes.
    if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" default ") + c.defaultValue;
    return def;
}

QStringList TableSchema::createStatements(const db::Dialect& d) const
{
    QStringList defs;
    for (const Column& c : columns) {
        if (!c.isTableColumn())
            continue;
        QString def = columnDdl(c, d);
        // Unlike find, contains is case-sensitive here, so the key must be spelled exactly as the
        // column.
        if (primaryKey.contains(c.name) && c.type != ColType::AutoNumber)
            def += QStringLiteral(" not null");
        defs << def;
    }
    // A lone auto-number key gets no key clause below, leaving only autoNumberType's text to
    // declare it. A key name that find does not know counts as not auto-numbered.
    const bool keyIsAutoNumber =
        primaryKey.size() == 1 && find(primaryKey.first()) && find(primaryKey.first())->type == ColType::AutoNumber;
    if (!primaryKey.isEmpty() && !keyIsAutoNumber)
        defs << QStringLiteral("primary key (%1)").arg(primaryKey.join(u','));
    QStringList out;
    out << QStringLiteral("create table %1 (%2)").arg(table, defs.join(QStringLiteral(", ")));
    for (const auto& ix : indexStatements())
        out << ix.second;
    return out;
}

std::vector<std::pair<QString, QString>> TableSchema::indexStatements() const
{
    std::vector<std::pair<QString, QString>> out;
    int n = 0;
    for (const QString& idx : indexes) {
        // Names follow the position: the first index of tSal_RecDetl is ix_tSal_RecDetl_1. An
        // entry inserted in the middle shifts the later names, and EnsureIndexes then rebuilds
        // those whose columns differ.
        const QString name = QStringLiteral("ix_%1_%2").arg(table).arg(++n);
        out.emplace_back(name, QStringLiteral("create index %1 on %2 (%3)").arg(name, table, idx));
    }
    return out;
}

ColType typeFromPrefix(const QString& column)
{
    // Tested before the single letters, since a name with a lone "d" falls through to Text.
    if (column.startsWith(QStringLiteral("dt")))
        return ColType::DateTime;
    // The space stands in for an empty name, on which at(0) would be out of range, and leads to
    // Text.
    switch (column.isEmpty() ? u' ' : column.at(0).unicode()) {
    case u'n': return ColType::Integer;
    case u'c': return ColType::Money;
    case u'f': return ColType::Float;
    case u'b': return ColType::Blob;
    default: return ColType::Text;
    }
}

QString Column::misfit(const QVariant& value) const
{
    if (value.isNull())
        return {};
    // Only QString and double are checked; a value of another type, such as an int, passes as
    // fitting.
    if (value.metaType().id() == QMetaType::QString)
        return misfitText(*static_cast<const QString*>(value.constData()));
    if (value.metaType().id() == QMetaType::Double)
        return misfitReal(value.toDouble());
    return {};
}

QString Column::misfitText(const QString& text) const
{
    // No text has more characters than UTF-16 units: only a longer one is counted.
    if (type != ColType::Text || length <= 0 || text.size() <= length)
        return {};
    // Characters as the server counts them, not UTF-16 units.
    const qsizetype chars =
        text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar ch) { return ch.isLowSurrogate(); });
    // With length 3, two emoji and a letter are 5 units less 2 low surrogates, so 3 characters,
    // which fit.
    if (chars > length)
        return QStringLiteral("“%1”的内容过长(%2个字,最多%3个字),请缩短后重试").arg(name).arg(chars).arg(length);
    return {};
}

QString Column::misfitReal(double value) const
{
    if (type != ColType::Float && type != ColType::Money)
        return {};
    // NaN has to be caught here, because its comparison with the money limit below is false.
    if (!std::isfinite(value))
        return QStringLiteral("“%1”的数值无效,请检查后重试").arg(name);
    // Money columns keep 15 digits before the point.
    if (type == ColType::Money && std::fabs(value) >= 1e15)
        return QStringLiteral("“%1”的数值超出范围,请检查后重试").arg(name);
    return {};
}

} // namespace tables
