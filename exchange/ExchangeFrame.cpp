/*
 * Turns a table's column description into the SQL texts of the exchange and into the centre's
 * column definitions. ExchangeDef passes the shop's columns through centreColumn and
 * checkCarriedType while it gathers its fields, then calls buildTexts once on the finished schema.
 * Rows are read back by position, so the column order and the flag tests used here must match
 * those of readRow in the header.
 */
#include "exchange/ExchangeFrame.h"

#include <stdexcept>

namespace exchange {

namespace {
QString keyCondition(const QStringList& key)
{
    QStringList parts;
    for (const QString& k : key)
        parts << k + QStringLiteral("=:") + k;
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}
} // namespace

ExchangeTexts buildTexts(const tables::TableSchema& schema, const QStringList& key, const QStringList& markKey)
{
    QStringList selected, remote, written, params, sets;
    // The flags sort each column into the lists. With a plain, p a Picture blob and s Stamped,
    // select reads a,p, remoteSelect reads a, and insert names a,s with the parameters :a,:s.
    for (const tables::Column& c : schema.columns) {
        const bool centreOnly = (c.flags & Stamped) && (c.flags & Picture);
        if (centreOnly)
            continue;
        if (!(c.flags & Stamped)) {
            selected << c.name;
            // Goes by the column type, not by the Picture flag. The remote read leaves fields out
            // by the same type test; if the two differed, later values would land in the wrong
            // fields.
            if (c.type != tables::ColType::Blob)
                remote << c.name;
        }
        if (!(c.flags & Picture)) {
            written << c.name;
            params << QStringLiteral(":") + c.name;
            sets << c.name + QStringLiteral("=:") + c.name;
        }
    }
    const QString& t = schema.table;
    ExchangeTexts x;
    x.select = QStringLiteral("Select ") + selected.join(u',') + QStringLiteral(" from ") + t;
    x.remoteSelect = QStringLiteral("Select ") + remote.join(u',') + QStringLiteral(" from ") + t;
    x.insert = QStringLiteral("Insert into %1(%2)Values(%3)").arg(t, written.join(u','), params.join(u','));
    x.update = QStringLiteral("Update %1 Set %2").arg(t, sets.join(u','));
    x.exists = QStringLiteral("select 1 from ") + t + keyCondition(key);
    // Without a mark key the four mark texts stay empty, since keyCondition of an empty list would
    // end in a bare "where".
    if (!markKey.isEmpty()) {
        x.mark = QStringLiteral("Update %1 set nUpLoad = 1 ").arg(t) + keyCondition(markKey);
        x.markSending = QStringLiteral("Update %1 set nUpLoad = 2").arg(t);
        x.markSentIfSending = QStringLiteral("Update %1 set nUpLoad = 1").arg(t) + keyCondition(markKey) +
                              QStringLiteral(" and nUpLoad = 2");
        x.unmarkSending = QStringLiteral("Update %1 set nUpLoad = 0").arg(t) + keyCondition(markKey) +
                          QStringLiteral(" and nUpLoad = 2");
    }
    x.remove = QStringLiteral("delete from ") + t;
    return x;
}

tables::Column centreOnly(const char* name, const char* defaultValue)
{
    tables::Column c;
    c.name = QString::fromLatin1(name);
    c.type = tables::typeFromPrefix(c.name);
    if (c.type == tables::ColType::Text)
        c.length = kCentreTextLimit;
    c.flags = Stamped | Picture;
    if (defaultValue)
        c.defaultValue = QString::fromLatin1(defaultValue);
    return c;
}

tables::Column centreColumn(const tables::Column& shop, unsigned exchangeFlags)
{
    tables::Column c;
    c.name = shop.name;
    c.type = shop.type == tables::ColType::AutoNumber ? tables::ColType::Integer : shop.type;
    if (c.type == tables::ColType::Text)
        c.length = shop.length > 0 ? shop.length : kCentreTextLimit;
    c.flags = exchangeFlags;
    return c;
}

void checkCarriedType(const tables::Column& shop, tables::ColType memberType)
{
    // Folds Boolean and AutoNumber into Integer, so an integer member may carry a yes/no column or
    // an auto number, while a text member for either one throws.
    auto kind = [](tables::ColType t) {
        return t == tables::ColType::Boolean || t == tables::ColType::AutoNumber ? tables::ColType::Integer : t;
    };
    if (kind(shop.type) != kind(memberType))
        throw std::logic_error("exchange: the record field of " + shop.name.toStdString() +
                               " does not hold the shop column's type");
}

} // namespace exchange
