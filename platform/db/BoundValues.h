#pragma once
// The values of one statement run as the engines' own client libraries take
// them, written once, with no QVariant or SQL literal in between: text as
// UTF-8 (money and dates as their exact text), numbers as numbers, pictures
// as bytes. For a server every value is text (numbers in decimal, pictures
// in the server's hex form), since the server reads each in its column's type.

#include <QtGlobal>

#include <string>
#include <vector>

class Currency;
class QByteArray;
class QDateTime;
class QString;
class QStringView;

namespace db {

class BoundValues {
public:
    enum class Kind : unsigned char { Null, Int, Real, Text, Blob };
    struct Value {
        Kind kind = Kind::Null;
        unsigned size = 0; // Text: its bytes, without the '\0' that ends them
        union {
            qint64 integer = 0;
            double real;
            size_t offset;          // Text: where it starts in the text buffer
            const QByteArray* blob; // Blob: the caller's bytes, alive while the statement runs
        };
    };

    // allText: every value as text, as a server takes it.
    explicit BoundValues(bool allText) : allText_(allText) {}
    // Room for count values, made once.
    void reserve(size_t count);
    // No values, the room kept for the next statement's.
    void clear()
    {
        values_.clear();
        text_.clear();
    }

    void addNull();
    void addInt(qint64 v);
    void addReal(double v);
    void addText(QStringView v);
    void addMoney(const Currency& v);
    // The stored form "yyyy-MM-dd HH:mm:ss.zzz"; the caller has checked dt is valid.
    void addDateTime(const QDateTime& dt);
    void addBlob(const QByteArray& v);

    const std::vector<Value>& values() const { return values_; }
    // A text value's characters, '\0'-terminated; valid until the next add.
    const char* textOf(const Value& v) const { return text_.data() + v.offset; }

private:
    void addAscii(const char* s, size_t n);
    template <class Number>
    void addNumber(Number v);
    bool allText_;
    std::vector<Value> values_;
    std::string text_;
};

// Values a caller writes straight into their bound form, asked for by the
// statement's parameter names: a record's fields, without a QVariant made
// for each.
class ValueSource {
public:
    // Writes the value of the parameter named name (without ':'), the one at
    // position in the statement's text, into out; false when there is none.
    virtual bool write(qsizetype position, const QString& name, BoundValues& out) const = 0;

protected:
    ~ValueSource() = default;
};

// The stored form of a date-time, "yyyy-MM-dd HH:mm:ss.zzz", written digit
// by digit into out (23 characters): the general formatter reads its pattern
// anew for every value. False (nothing written) for a year outside 1..9999.
bool writeStoredForm(const QDateTime& dt, char* out);

} // namespace db
