/*
 * Holds the stock-take's logic apart from its window. CheckCondition builds the filter for the
 * garment load, CheckRowsOf turns the loaded records into rows, and ScannedTags with MarkScanned
 * compares those rows with a file. CheckListReport and CheckListData make the layout and the
 * contents of the printed list. Both walk kColumns and share the name "Check", which ties the
 * layout's fields to the data.
 */
#include "counter/sales/uSal_CheckMastData.h"

#include "counter/tables/uSystSal_Clothes.h"
#include "platform/text/Gbk.h"

#include <QSet>

namespace counter {

// The three narrower kinds don't overlap: a hung garment belongs to Hooks whatever its send flag,
// one sent but not hung to Workshop, one neither sent nor hung to Counter. A place is bound as a
// parameter, not joined into the text: Workshop with "05" adds "c.sWashShopNo = :sWashShopNo" and
// binds "05". All and Counter ignore place. The aliases m and c must exist in the query this is
// appended to.
db::Where CheckCondition(TCheckKind kind, const QString& place)
{
    db::Where w(QStringLiteral(" where m.nIsClose <> -1 and c.nTakeFlag <> 1"), {});
    switch (kind) {
    case TCheckKind::All: break;
    case TCheckKind::Counter: w.text += QStringLiteral(" and c.nSendFlag <> 1 and c.nHangFlag <> 1"); break;
    case TCheckKind::Workshop:
        w.text += QStringLiteral(" and c.nSendFlag = 1 and c.nHangFlag <> 1");
        if (!place.isEmpty()) {
            w.text += QStringLiteral(" and c.sWashShopNo = :sWashShopNo");
            db::SetParam(w.params, QStringLiteral(":sWashShopNo"), place);
        }
        break;
    case TCheckKind::Hooks:
        w.text += QStringLiteral(" and c.nHangFlag = 1");
        if (!place.isEmpty()) {
            w.text += QStringLiteral(" and c.sStkNo = :sStkNo");
            db::SetParam(w.params, QStringLiteral(":sStkNo"), place);
        }
        break;
    }
    return w;
}

std::vector<TCheckRow> CheckRowsOf(TtSal_Clothes& garments)
{
    std::vector<TCheckRow> rows;
    rows.reserve(static_cast<size_t>(garments.Count()));
    for (int i = 0; i < garments.Count(); ++i) {
        const TtSal_ClothesRec& g = garments.Record(i);
        TCheckRow r;
        r.sDocNo = g.sDocNo;
        r.sSeqNo = g.sSeqNo;
        r.sClothesName = g.sClothesName;
        r.sColor = g.sColorName;
        r.sBrand = g.sBrandName;
        r.sStkName = g.sStkName;
        r.nHookNo = g.nHookNo;
        // The hang flag is tested first, so a garment with both flags set shows as hung, in line
        // with the split in CheckCondition.
        r.fSts = g.nHangFlag == 1   ? QStringLiteral("上挂")
                 : g.nSendFlag == 1 ? QStringLiteral("送洗")
                                    : QStringLiteral("未送洗");
        rows.push_back(std::move(r));
    }
    return rows;
}

QStringList ScannedTags(const QByteArray& fileBytes)
{
    QStringList tags;
    // Splitting the bytes before decoding is sound because the second byte of a GBK character is
    // never a line end. "A1\r\nB2\r\n" gives "A1", "B2" and an empty last entry, which can match
    // only a row without a tag number.
    for (QByteArray line : fileBytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        tags << gbk::toUnicode(line);
    }
    return tags;
}

void MarkScanned(std::vector<TCheckRow>& rows, const QStringList& tags)
{
    // The set makes each lookup quick and folds tags scanned twice. The match is exact, including
    // case. Every row gets a new mark, so an older comparison leaves no trace; tags that belong to
    // no row are ignored.
    const QSet<QString> scanned(tags.begin(), tags.end());
    for (TCheckRow& r : rows)
        r.sIsExist = scanned.contains(r.sSeqNo) ? QStringLiteral("√") : QStringLiteral("X");
}

namespace {

// One printed column, its width in millimetres. field must equal a key used in CheckListData, or
// the column finds no value.
struct Column {
    const char* caption;
    const char* field;
    double width;
};

// The columns of the list, across the page between its margins (203.2 mm).
const Column kColumns[] = {{"交易单号", "sDocNo", 28}, {"衣物编号", "sSeqNo", 30}, {"衣物名称", "sClothesName", 32},
                           {"颜色", "sColor", 20},     {"品牌", "sBrand", 22},     {"存放处", "sStkName", 25},
                           {"挂衣号", "nHookNo", 16},  {"当前流程", "fSts", 30.2}};

// Sets type and place only; text, size, alignment and field are left to the caller.
reports::Element element(const char* type, double x, double y, double w, double h)
{
    reports::Element e;
    e.type = QString::fromLatin1(type);
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    return e;
}

} // namespace

reports::Template CheckListReport(int rows)
{
    reports::Template t; // Letter paper with 6.35 mm margins
    reports::Band header;
    header.kind = QStringLiteral("header");
    header.height = 18;
    reports::Element title = element("label", 0, 0, 203.2, 9);
    title.text = QStringLiteral("衣物盘点清单");
    title.size = 18;
    title.align = QStringLiteral("center");
    header.elements.push_back(title);
    reports::Band detail;
    detail.pipeline = QStringLiteral("Check");
    detail.height = 6;
    // x is the left edge of the current column. The second one starts at 28 with a box 30 wide,
    // and its text starts at 29 and is 28 wide, leaving 1 mm on either side. A changed width moves
    // all later columns, and the sum should stay 203.2.
    double x = 0;
    for (const Column& c : kColumns) {
        // The caption boxes end at 11 + 7 = 18, the height of the header, so they meet the first
        // row's boxes without a gap. The detail boxes are likewise as high as their band.
        header.elements.push_back(element("box", x, 11, c.width, 7));
        reports::Element caption = element("label", x + 1, 12, c.width - 2, 5);
        caption.text = QString::fromUtf8(c.caption);
        caption.size = 10;
        header.elements.push_back(caption);
        detail.elements.push_back(element("box", x, 0, c.width, 6));
        reports::Element value = element("field", x + 1, 0.5, c.width - 2, 5);
        value.pipeline = QStringLiteral("Check");
        value.field = QString::fromLatin1(c.field);
        value.size = 10;
        detail.elements.push_back(value);
        x += c.width;
    }
    reports::Band summary;
    summary.kind = QStringLiteral("summary");
    summary.height = 8;
    reports::Element total = element("label", 0, 2, 80, 5);
    // The count is fixed text in the template, so a template fits only the list it was made for.
    total.text = QStringLiteral("合计:%1件").arg(rows);
    total.size = 10;
    summary.elements.push_back(total);
    t.bands = {header, detail, summary};
    return t;
}

reports::DataSet CheckListData(const std::vector<TCheckRow>& rows)
{
    reports::Pipeline p;
    for (const Column& c : kColumns)
        p.fields << QString::fromLatin1(c.field);
    for (const TCheckRow& r : rows)
        p.Append({{QStringLiteral("sDocNo"), r.sDocNo},
                  {QStringLiteral("sSeqNo"), r.sSeqNo},
                  {QStringLiteral("sClothesName"), r.sClothesName},
                  {QStringLiteral("sColor"), r.sColor},
                  {QStringLiteral("sBrand"), r.sBrand},
                  {QStringLiteral("sStkName"), r.sStkName},
                  {QStringLiteral("nHookNo"), r.nHookNo},
                  {QStringLiteral("fSts"), r.fSts}});
    reports::DataSet d;
    // The key must be the pipeline name used by the detail band and its fields.
    d[QStringLiteral("Check")] = std::move(p);
    return d;
}

} // namespace counter
