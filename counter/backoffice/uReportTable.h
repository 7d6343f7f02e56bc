#pragma once
// The rows of a list report kept compactly: the fields once, then each field's
// cells in one typed array (texts as UTF-8 in one buffer, repeated texts
// stored once), so a list of a whole year stays small in memory.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "counter/backoffice/uReportColumns.h"

class TReportTable {
public:
    TReportTable() = default;
    // The fields of columns, in order, then the extra fields (kept as text).
    TReportTable(const TReportColumns& columns, const QStringList& extra);

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const QString& fieldName(int field) const { return fields_[static_cast<size_t>(field)].name; }
    // The field of that name, whatever its letter case; -1 when there is none.
    int indexOf(const QString& name) const;
    // Whether the field holds a day, or a day and time.
    bool holdsDate(int field) const;
    size_t rowCount() const { return rows_; }
    bool empty() const { return rows_ == 0; }

    // One row, its cells in field order (missing ones count as empty).
    void append(const QVariantList& cells);
    // Moves the rows of a page with the same fields to the end of this one.
    void append(TReportTable&& page);
    void clear();

    // A cell as its field's format reads it: text as QString, numbers as int
    // or double, dates as QDateTime (invalid when not set).
    QVariant value(size_t row, int field) const;
    QVariant value(size_t row, const QString& name) const;
    double sum(int field) const;
    QVariantMap rowMap(size_t row) const;
    TReportRows toMaps() const;

private:
    struct Field {
        QString name;
        TReportColumn::Fmt fmt = TReportColumn::Fmt::Text;
        std::vector<int32_t> ints;
        std::vector<double> reals;
        // The day and time as read, in ms from the start of the Julian days
        // (no time zone: placing each value in the local zone costs more
        // than reading it); kNoDate when not set.
        std::vector<int64_t> stamps;
        std::vector<uint64_t> texts; // offset << 24 | byte length in the field's buffer
        std::string buffer;
        // Recent short texts, so a name repeated on every row is stored once.
        std::unordered_map<std::string, uint64_t> seen;
    };
    static constexpr int64_t kNoDate = INT64_MIN;
    static constexpr int64_t kMsPerDay = 86400000;
    void put(Field& f, const QVariant& v);

    std::vector<Field> fields_;
    size_t rows_ = 0;
};
