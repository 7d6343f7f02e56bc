#pragma once
// What the uploader and the centre's own rules must agree on: the form of a
// member number that names its shop, how an uploader asks the centre to
// refuse a row quietly (the statement succeeds, the row is not taken and the
// reason is kept), and how it reads the reasons of its transaction.

#include <QString>

namespace exchange {

// A member number in a shop's own form: the shop's number (1 to 10 letters
// or digits), the registration day as yymmdd and three digits. The first
// group is the shop. The same pattern serves QRegularExpression and
// PostgreSQL's regular expressions.
inline constexpr const char* kMemberNumberForm =
    "^([0-9A-Za-z]{1,10})[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])[0-9]{3}$";

// The shop a member number's form names; empty when it is not in that form.
QString MemberNumberShop(const QString& sNo);

// The session setting an uploader sets (for its transaction) to have rows
// refused quietly. Without it a row that may be taken later (its card not at
// the centre yet, a movement that does not follow the centre's record yet)
// fails its statement, so that an uploader that reads no reasons keeps it
// unsent.
inline constexpr const char* kRefusalSetting = "centre.refusal";
inline constexpr const char* kQuietRefusals = "quiet";
// The statement that sets it for the transaction in hand.
QString QuietRefusalsStatement();

// The rows the centre refused in the transaction in hand, with their reasons
// (columns: table, row key, reason).
inline constexpr const char* kRefusedNow = "select sTable, sRowKey, sReason from CentreRefusedNow()";

} // namespace exchange
