/*
 * Keeps a report's cells by field: the field's format picks the typed vector they go to, and texts
 * are packed into one byte buffer per field. append() adds a single row through put(), or joins on
 * the vectors of a page with the same fields. Both keep those vectors in step with rows_, so a row
 * number is an index into them. value() turns a cell back into a QVariant, and rowMap() and
 * toMaps() are built on it.
 */
#include "counter/backoffice/uReportTable.h"

#include "platform/db/Connection.h"
#include "platform/db/DayAndTime.h"

#include <QDateTime>

#include <cmath>

namespace {

// Texts up to this length are looked up among those already stored, and at
// most this many of them are remembered per field: names and codes repeat,
// numbers and addresses seldom do.
constexpr size_t kSharedTextLength = 40;
constexpr size_t kSharedTexts = 4096;
// A stored text is one number: the low 24 bits are its byte length, the 40 above them its offset.
// Offset 100 with length 5 packs as 100 * 16777216 + 5 = 1677721605. A text's length must
// therefore stay below 16 MiB.
constexpr int kLengthBits = 24;

} // namespace

TReportTable::TReportTable(const TReportColumns& columns, const QStringList& extra)
{
    for (const TReportColumn& c : columns) {
        Field f;
        f.name = c.field;
        f.fmt = c.fmt;
        fields_.push_back(std::move(f));
    }
    // These keep Field's default format, Text.
    for (const QString& e : extra) {
        Field f;
        f.name = e;
        fields_.push_back(std::move(f));
    }
}

int TReportTable::indexOf(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TReportTable::holdsDate(int field) const
{
    const TReportColumn::Fmt fmt = fields_[static_cast<size_t>(field)].fmt;
    return fmt == TReportColumn::Fmt::Date || fmt == TReportColumn::Fmt::DateTime;
}

// Pushes exactly one entry whatever the cell holds; a skipped one would shift every later row of
// the field.
void TReportTable::put(Field& f, const QVariant& v)
{
    switch (f.fmt) {
    case TReportColumn::Fmt::Int: f.ints.push_back(db::Connection::readInt(v)); return;
    case TReportColumn::Fmt::Money:
    case TReportColumn::Fmt::Percent: f.reals.push_back(db::Connection::readDouble(v)); return;
    case TReportColumn::Fmt::DateTime:
    case TReportColumn::Fmt::Date: {
        QDate day;
        QTime time;
        // Midnight of 1 January 2000, Julian day 2451545, is kept as 2451545 * 86400000 =
        // 211813488000000. value() divides by the same factor for the day and takes the remainder
        // for the time.
        f.stamps.push_back(db::readDayAndTime(v, day, time)
                               ? day.toJulianDay() * kMsPerDay + time.msecsSinceStartOfDay()
                               : kNoDate);
        return;
    }
    case TReportColumn::Fmt::Text: break;
    }
    std::string text = db::Connection::readText(v).toStdString();
    if (text.size() <= kSharedTextLength) {
        const auto it = f.seen.find(text);
        if (it != f.seen.end()) {
            f.texts.push_back(it->second);
            return;
        }
    }
    // The offset is the buffer's size before the text is added, so this must come first.
    const uint64_t packed = (static_cast<uint64_t>(f.buffer.size()) << kLengthBits) | text.size();
    f.buffer += text;
    f.texts.push_back(packed);
    if (text.size() <= kSharedTextLength && f.seen.size() < kSharedTexts)
        f.seen.emplace(std::move(text), packed);
}

void TReportTable::append(const QVariantList& cells)
{
    for (size_t i = 0; i < fields_.size(); ++i)
        put(fields_[i], i < static_cast<size_t>(cells.size()) ? cells[static_cast<qsizetype>(i)] : QVariant());
    ++rows_;
}

void TReportTable::append(TReportTable&& page)
{
    if (fields_.empty()) {
        *this = std::move(page);
        return;
    }
    // Fields are paired by position, not by name.
    for (size_t i = 0; i < fields_.size() && i < page.fields_.size(); ++i) {
        Field& to = fields_[i];
        Field& from = page.fields_[i];
        to.ints.insert(to.ints.end(), from.ints.begin(), from.ints.end());
        to.reals.insert(to.reals.end(), from.reals.begin(), from.reals.end());
        to.stamps.insert(to.stamps.end(), from.stamps.begin(), from.stamps.end());
        // The page's texts are found in its own buffer, which goes after ours.
        // No reserve of the exact size: that would copy every row already
        // held at each page, and a year's list would spend most of its
        // reading time copying.
        const uint64_t shift = static_cast<uint64_t>(to.buffer.size()) << kLengthBits;
        const size_t at = to.texts.size();
        to.texts.insert(to.texts.end(), from.texts.begin(), from.texts.end());
        // Only the entries just added are moved. With 1000 bytes already here, a page text at
        // offset 20 goes to 1020; its length is untouched because the low 24 bits of shift are
        // zero.
        for (size_t t = at; t < to.texts.size(); ++t)
            to.texts[t] += shift;
        to.buffer += from.buffer;
    }
    rows_ += page.rows_;
    page.clear();
}

void TReportTable::clear()
{
    // seen has to be emptied with the buffer, as its entries point into it. Names and formats
    // stay, so the table can be filled again.
    for (Field& f : fields_) {
        f.ints = {};
        f.reals = {};
        f.stamps = {};
        f.texts = {};
        f.buffer = {};
        f.seen = {};
    }
    rows_ = 0;
}

QVariant TReportTable::value(size_t row, int field) const
{
    // An unknown name arrives here as -1 from indexOf() and gives an empty QVariant.
    if (field < 0 || field >= fieldCount() || row >= rows_)
        return {};
    const Field& f = fields_[static_cast<size_t>(field)];
    switch (f.fmt) {
    case TReportColumn::Fmt::Int: return f.ints[row];
    case TReportColumn::Fmt::Money:
    case TReportColumn::Fmt::Percent: return f.reals[row];
    case TReportColumn::Fmt::DateTime:
    case TReportColumn::Fmt::Date:
        if (f.stamps[row] == kNoDate)
            return QDateTime();
        return QDateTime(QDate::fromJulianDay(f.stamps[row] / kMsPerDay),
                         QTime::fromMSecsSinceStartOfDay(static_cast<int>(f.stamps[row] % kMsPerDay)));
    case TReportColumn::Fmt::Text: break;
    }
    const uint64_t t = f.texts[row];
    const uint64_t length = t & ((uint64_t{1} << kLengthBits) - 1);
    return QString::fromUtf8(f.buffer.data() + (t >> kLengthBits), static_cast<qsizetype>(length));
}

QVariant TReportTable::value(size_t row, const QString& name) const { return value(row, indexOf(name)); }

// At most one of ints and reals is filled, so both loops can run. Texts are parsed, one that is
// not a number adding 0; a date field sums to 0.
double TReportTable::sum(int field) const
{
    if (field < 0 || field >= fieldCount())
        return 0;
    const Field& f = fields_[static_cast<size_t>(field)];
    double s = 0;
    for (int32_t i : f.ints)
        s += i;
    for (double d : f.reals)
        s += d;
    if (f.fmt == TReportColumn::Fmt::Text)
        for (size_t r = 0; r < rows_; ++r)
            s += value(r, field).toDouble();
    return s;
}

QVariantMap TReportTable::rowMap(size_t row) const
{
    QVariantMap m;
    for (int i = 0; i < fieldCount(); ++i)
        m.insert(fieldName(i), value(row, i));
    return m;
}

TReportRows TReportTable::toMaps() const
{
    TReportRows rows;
    rows.reserve(rows_);
    for (size_t r = 0; r < rows_; ++r)
        rows.push_back(rowMap(r));
    return rows;
}
