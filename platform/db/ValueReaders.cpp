// Reading the values of a row into the program's own types, one way for
// every reader and both engines.

#include "platform/db/Connection.h"
#include "platform/db/ConnectionParts.h"
#include "platform/db/DayAndTime.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace db {

QString Connection::readText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

int Connection::readInt(const QVariant& v)
{
    if (v.isNull())
        return 0;
    const auto tooLarge = [&] { return Error(QStringLiteral("数据库中的数值超出整数范围: %1").arg(v.toString())); };
    const int type = v.metaType().id();
    const bool floating = type == QMetaType::Double || type == QMetaType::Float;
    bool ok = false;
    const qlonglong i = floating ? 0 : v.toLongLong(&ok);
    if (ok) {
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            throw tooLarge();
        return int(i);
    }
    const double d = v.toDouble(&ok);
    if (!ok)
        return 0; // text that is no number reads as nothing, as before
    // Whole part only, as before; a value beyond int (or not a number) is
    // reported rather than converted, which would be undefined.
    if (!(d > double(std::numeric_limits<int>::min()) - 1.0 && d < double(std::numeric_limits<int>::max()) + 1.0))
        throw tooLarge();
    return static_cast<int>(d);
}

double Connection::readDouble(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

Currency Connection::readCurrency(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Currency();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return Currency::fromDouble(v.toDouble()); // the one place a double becomes money
    case QMetaType::Int:
    case QMetaType::LongLong: return Currency::fromInt(v.toLongLong());
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (const auto c = Currency::parse(v.toString()))
        return *c;
    return Currency(); // text that is no number reads as nothing, as readDouble does
}

namespace {
// The stored form "yyyy-MM-dd HH:mm:ss.zzz", also as the server writes it
// (without the fraction, or with one to six of its digits; a day alone),
// read digit by digit: the general parser costs tens of microseconds a value,
// which long lists of dates feel. Digits below the millisecond are dropped.
bool readStoredForm(const QString& s, QDate& day, QTime& time)
{
    const qsizetype n = s.size();
    if (n != 10 && n != 19 && (n < 21 || n > 26))
        return false;
    auto number = [&](int pos, int len) {
        int v = 0;
        for (int i = pos; i < pos + len; ++i) {
            const char16_t ch = s.at(i).unicode();
            if (ch < u'0' || ch > u'9')
                return -1;
            v = v * 10 + (ch - u'0');
        }
        return v;
    };
    if (s.at(4) != u'-' || s.at(7) != u'-')
        return false;
    day = QDate(number(0, 4), number(5, 2), number(8, 2));
    if (n == 10) {
        time = QTime(0, 0);
        return day.isValid();
    }
    if ((s.at(10) != u' ' && s.at(10) != u'T') || s.at(13) != u':' || s.at(16) != u':' || (n > 19 && s.at(19) != u'.'))
        return false;
    int ms = 0;
    if (n > 19) {
        const int digits = static_cast<int>(std::min<qsizetype>(n - 20, 3));
        ms = number(20, digits);
        for (int i = digits; i < 3; ++i)
            ms *= 10;
        if (ms < 0 || number(20, static_cast<int>(n - 20)) < 0)
            return false;
    }
    time = QTime(number(11, 2), number(14, 2), number(17, 2), ms);
    return day.isValid() && time.isValid();
}

bool readStoredForm(const QString& s, QDateTime& out)
{
    QDate d;
    QTime t;
    if (!readStoredForm(s, d, t))
        return false;
    out = QDateTime(d, t);
    return out.isValid();
}
} // namespace

QDateTime Connection::readDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    QDateTime dt;
    if (readStoredForm(s, dt))
        return dt;
    dt = QDateTime::fromString(s, QString::fromLatin1(kDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

bool readDayAndTime(const QVariant& v, QDate& day, QTime& time)
{
    const int type = v.metaType().id();
    if (!v.isNull() && v.isValid() && type != QMetaType::QDateTime && type != QMetaType::QDate &&
        readStoredForm(v.toString().trimmed(), day, time))
        return true;
    const QDateTime dt = Connection::readDateTime(v);
    day = dt.date();
    time = dt.time();
    return dt.isValid();
}

} // namespace db
