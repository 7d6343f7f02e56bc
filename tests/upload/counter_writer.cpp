// counter_writer FILE FIRST COUNT: as the counter does, saves orders
// FIRST..FIRST+COUNT-1 into the shop file (header and one garment, unsent),
// and after each save changes the order saved before it again (unsent once
// more), each save in a transaction of its own. Prints "done" at the end.

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    db::ConnectionSettings s;
    s.file = args[1];
    s.busyTimeoutMs = 20000;
    db::Connection c;
    if (!c.open(s)) {
        std::fprintf(stderr, "%s\n", qPrintable(c.lastError()));
        return 1;
    }
    const int first = args[2].toInt(), count = args[3].toInt();
    for (int i = first; i < first + count; ++i) {
        const QString doc = QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0'));
        db::Transaction tx(c);
        c.exec(QStringLiteral("insert into tSal_RecMast(sDocNo,dtYmd,nClothesQty,sMemo,nUpLoad) "
                              "values(:d,:t,1,'v1',0)"),
               {{"d", doc}, {"t", QDateTime::currentDateTime()}});
        c.exec(QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sClothesNo,nUpLoad) values(:d,:s,'0101',0)"),
               {{"d", doc}, {"s", doc + QStringLiteral("-1")}});
        if (i > first)
            c.exec(QStringLiteral("update tSal_RecMast set sMemo = 'v2', nUpLoad = 0 where sDocNo = :d"),
                   {{"d", QStringLiteral("W%1").arg(i - 1, 6, 10, QLatin1Char('0'))}});
        if (!tx.commit())
            return 1;
        QThread::msleep(15);
    }
    std::printf("done\n");
    return 0;
}
