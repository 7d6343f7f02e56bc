#pragma once
// The lookup boxes of the query forms: they show names (with the code beside
// them where there is one) and hand over the code as the item's data; the
// first item is empty and stands for "any".

#include <QString>

class QComboBox;
namespace db {
class Connection;
}

// Fills box from the rows of sql: the text of textField, the data of
// codeField (the text itself when codeField is empty). A database error
// propagates as db::Error.
void FillLookupBox(QComboBox& box, db::Connection& c, const QString& sql, const QString& textField,
                   const QString& codeField = {});
