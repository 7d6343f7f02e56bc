#pragma once
// The names a shop sees in the template designer: band kinds, element types,
// data sources and their fields in Chinese, while the template file keeps the
// code names the renderer reads.

#include <QString>
#include <QStringList>

namespace reportnames {

enum class Kind { BandKind, ElementType, Pipeline, Field };

// The caption of a code name; an unknown code shows as it is.
QString Caption(Kind kind, const QString& code);
// The code name of a caption; any other text (a code typed as it is, a name
// without a caption) as it stands.
QString Code(Kind kind, const QString& text);
// Every code of a kind that has a caption, in the order the designer offers
// them (band kinds and element types).
QStringList Codes(Kind kind);

} // namespace reportnames
