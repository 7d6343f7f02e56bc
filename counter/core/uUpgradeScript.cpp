#include "counter/core/uUpgradeScript.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

QStringList SplitUpgradeBatches(const QString& script)
{
    QStringList batches;
    QString batch;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        if (line.left(2).toUpper() == QStringLiteral("GO")) {
            if (!batch.trimmed().isEmpty())
                batches << batch;
            batch.clear();
            continue;
        }
        batch += u' ' + line;
    }
    if (!batch.trimmed().isEmpty())
        batches << batch;
    return batches;
}

QStringList SplitStatements(const QString& batch)
{
    QStringList out;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const QChar ch = batch.at(i);
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            current += ch;
        } else if (ch == u';') {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

bool RunUpgradeBatches(db::Connection& c, const QStringList& batches)
{
    bool lastOk = true;
    for (const QString& batch : batches) {
        try {
            db::Transaction tx(c);
            for (const QString& statement : SplitStatements(batch))
                c.exec(statement);
            lastOk = tx.commit();
        } catch (const db::Error&) {
            lastOk = false; // a failing batch is dropped; the script goes on
        }
    }
    return lastOk;
}
