#pragma once
// What the uploader and the centre's own rules must agree on: the form of a
// member number that names its shop, and how an uploader reads the reasons
// of the rows the centre refused in its transaction (a refused row's
// statement succeeds; the row is not taken and the reason is kept).

#include <QString>

namespace exchange {

// A member number in a shop's own form: the shop's number (four letters or
// digits, as every shop number of the chain), the registration day as
// yymmdd and three digits. The first group is the shop. The same pattern
// serves QRegularExpression and PostgreSQL's regular expressions.
inline constexpr const char* kMemberNumberForm =
    "^([0-9A-Za-z]{4})[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])[0-9]{3}$";

// The shop a member number's form names; empty when it is not in that form.
QString MemberNumberShop(const QString& sNo);

// The rows the centre refused in the transaction in hand, with their reasons
// (columns: table, row key, reason).
inline constexpr const char* kRefusedNow = "select sTable, sRowKey, sReason from CentreRefusedNow()";

} // namespace exchange
