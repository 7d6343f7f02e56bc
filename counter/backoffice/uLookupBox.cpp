/*
 * Fills a combo box from a query, finding the result columns by name.
 */
#include "counter/backoffice/uLookupBox.h"

#include "platform/db/Connection.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>

void FillLookupBox(QComboBox& box, db::Connection& c, const QString& sql, const QString& textField,
                   const QString& codeField)
{
    box.clear();
    // Added before the query runs, so the blank choice stays first even when no row comes back.
    box.addItem(QString(), QString());
    c.select(sql, {}, [&](const QSqlQuery& q) {
        const QSqlRecord rec = q.record();
        // Engines give the names in their own letter case.
        auto field = [&](const QString& name) {
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                    return db::Connection::readText(q.value(i));
            // A name missing from the result gives an empty text, not an error.
            return QString();
        };
        const QString text = field(textField);
        if (codeField.isEmpty()) {
            box.addItem(text, text);
            return;
        }
        const QString code = field(codeField);
        box.addItem(text + QStringLiteral("  ") + code, code);
    });
}
