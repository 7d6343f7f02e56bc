#pragma once
// Bound values and the caller's where-text. Every value reaches SQL as a bound
// parameter; a where-text travels together with the values it names.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

namespace db {

struct Param {
    QString name;   // with or without the leading ':'
    QVariant value; // QString, int, qlonglong, double, Currency, QDateTime, QByteArray, or null
};
using Params = std::vector<Param>;

// Gives the parameter of that name the value, adding it when missing.
void SetParam(Params& params, const QString& name, const QVariant& value);
// The parameter a statement's ":name" (given without the ':') takes: the one
// named so with or without the ':', else one named so in other letter case;
// hint is the position where the caller most likely listed it. Null when
// there is none.
const Param* findParam(const Params& params, const QString& name, qsizetype hint = -1);

// A condition text (" where x=:a order by y", may be empty) with its values.
struct Where {
    QString text;
    Params params;

    Where() = default;
    Where(const char* t) : text(QString::fromUtf8(t)) {}
    Where(QString t) : text(std::move(t)) {}
    Where(QString t, Params p) : text(std::move(t)), params(std::move(p)) {}
    Where(QString t, std::initializer_list<Param> p) : text(std::move(t)), params(p) {}
};

} // namespace db
