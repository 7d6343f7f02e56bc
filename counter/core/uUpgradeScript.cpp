#include "counter/core/uUpgradeScript.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace {

// Where a script's text stands: in code, inside a quoted text or name, or
// inside a dollar-quoted body ($$ ... $$ or $tag$ ... $tag$). Kept across
// lines, since texts and bodies may span them.
struct SqlLexer {
    enum class Mode { Code, Quote, Dollar };
    Mode mode = Mode::Code;
    QChar quote;
    QString tag; // the whole opening tag, "$$" or "$name$"

    // The dollar-quote tag that starts at i, or an empty text.
    static QString dollarTagAt(const QString& text, qsizetype i)
    {
        if (text.at(i) != u'$')
            return {};
        qsizetype j = i + 1;
        while (j < text.size() && (text.at(j).isLetter() || text.at(j) == u'_' || (j > i + 1 && text.at(j).isDigit())))
            ++j;
        if (j < text.size() && text.at(j) == u'$')
            return text.mid(i, j - i + 1);
        return {};
    }

    // Scans text from i; calls onSemicolon(i) for a statement end in code
    // and returns the index where a -- comment begins (text.size() if none).
    template <class F>
    qsizetype scan(const QString& text, F&& onSemicolon)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            switch (mode) {
            case Mode::Quote:
                if (ch == quote)
                    mode = Mode::Code; // a doubled quote closes and reopens: same result
                break;
            case Mode::Dollar:
                if (ch == u'$' && text.mid(i, tag.size()) == tag) {
                    i += tag.size() - 1;
                    mode = Mode::Code;
                }
                break;
            case Mode::Code:
                if (ch == u'\'' || ch == u'"') {
                    mode = Mode::Quote;
                    quote = ch;
                } else if (ch == u'-' && i + 1 < text.size() && text.at(i + 1) == u'-') {
                    return i;
                } else if (ch == u';') {
                    onSemicolon(i);
                } else if (const QString t = dollarTagAt(text, i); !t.isEmpty()) {
                    tag = t;
                    mode = Mode::Dollar;
                    i += t.size() - 1;
                }
                break;
            }
        }
        return text.size();
    }
};

} // namespace

QStringList SplitUpgradeBatches(const QString& script)
{
    QStringList batches;
    QString batch;
    SqlLexer lexer;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        if (line.left(2).toUpper() == QStringLiteral("GO")) {
            if (!batch.trimmed().isEmpty())
                batches << batch;
            batch.clear();
            lexer = SqlLexer();
            continue;
        }
        // Lines are joined with a blank, so a -- comment must end here or it
        // would swallow the rest of the batch. A $$ body keeps its own lines:
        // its language decides what a comment is.
        const QChar joint = lexer.mode == SqlLexer::Mode::Dollar ? u'\n' : u' ';
        batch += joint + line.left(lexer.scan(line, [](qsizetype) {}));
    }
    if (!batch.trimmed().isEmpty())
        batches << batch;
    return batches;
}

QStringList SplitStatements(const QString& batch)
{
    QStringList out;
    SqlLexer lexer;
    QString code; // the batch without its comments
    const QStringList lines = batch.split(u'\n');
    for (const QString& line : lines) {
        if (!code.isEmpty())
            code += u'\n';
        code += line.left(lexer.scan(line, [](qsizetype) {}));
    }
    lexer = SqlLexer();
    qsizetype from = 0;
    auto take = [&](qsizetype to) {
        const QString statement = code.mid(from, to - from).trimmed();
        if (!statement.isEmpty())
            out << statement;
        from = to + 1;
    };
    lexer.scan(code, take);
    take(code.size());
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
