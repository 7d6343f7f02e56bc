#pragma once
// Stock-take without widgets: which garments the shop should hold, by where
// they should be, and the comparison with a file of scanned tag numbers.

#include "platform/db/Values.h"
#include "platform/reports/Report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace counter {

class TtSal_Clothes;

// Where the listed garments should be.
enum class TCheckKind { All = 0, Counter = 1, Workshop = 2, Hooks = 3 };

struct TCheckRow {
    QString sDocNo;
    QString sSeqNo;
    QString sClothesName;
    QString sColor;
    QString sBrand;
    QString sStkName;
    int nHookNo = -1;
    QString fSts;     // place in the flow: "上挂", "送洗" or "未送洗"
    QString sIsExist; // "√" found in the scanned file, "X" missing, empty before a comparison
};

// The condition on the garment load: untaken garments of orders that are not
// void, narrowed by kind; place is the washing place (Workshop) or storage
// place (Hooks) number, empty for all of them.
db::Where CheckCondition(TCheckKind kind, const QString& place);

// One stock-take row per loaded garment, in load order.
std::vector<TCheckRow> CheckRowsOf(TtSal_Clothes& garments);

// The tag numbers of a scanned file in the shop's code page, one per line.
// Only the line ends are taken off: a line with a blank does not match.
QStringList ScannedTags(const QByteArray& fileBytes);

// Marks each row found ("√") or missing ("X").
void MarkScanned(std::vector<TCheckRow>& rows, const QStringList& tags);

// The stock-take list as a page report: Letter paper, boxed columns, the
// number of garments at the end; the result column is not on it.
reports::Template CheckListReport(int rows);
reports::DataSet CheckListData(const std::vector<TCheckRow>& rows);

} // namespace counter
