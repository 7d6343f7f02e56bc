/*
 * Turns what is typed or ticked in a picker into a list row, a result text or a checked price,
 * without touching a window or the database itself. The number lookup receives the list as a
 * callback and answers with a status, which a separate function words for the user. Only the flaw
 * text keeps state between calls: whether an area was the last thing added.
 */
#include "counter/sales/uSal_PickerTexts.h"

#include "counter/core/uMoneyBox.h"

#include "counter/tables/uSystBas_Clothes.h"

namespace pickers {

QString ColorList() { return QStringLiteral("颜色"); }
QString BrandList() { return QStringLiteral("品牌"); }
QString FlawList() { return QStringLiteral("瑕疵"); }
QString EffectList() { return QStringLiteral("洗后效果"); }
QString AdjunctList() { return QStringLiteral("附件"); }
QString RequestList() { return QStringLiteral("客户要求"); }

EntryNumberResult LookupEntryNumber(const QString& text, bool emptyIsError, const std::function<int(int id)>& indexOf)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {emptyIsError ? EntryNumberStatus::NotInteger : EntryNumberStatus::Empty, -1};
    bool ok = false;
    // " 12 " looks up 12, while "12a", "1.5" and a number beyond the int range fail here.
    const int id = t.toInt(&ok);
    if (!ok)
        return {EntryNumberStatus::NotInteger, -1};
    const int index = indexOf(id);
    // Row 0 is a valid hit; only a negative index means the number is absent.
    if (index < 0)
        return {EntryNumberStatus::NotFound, -1};
    return {EntryNumberStatus::Found, index};
}

QString EntryNumberMessage(EntryNumberStatus status)
{
    switch (status) {
    case EntryNumberStatus::NotInteger: return QStringLiteral("编号输入错误");
    case EntryNumberStatus::NotFound: return QStringLiteral("编号不存在");
    // Found and Empty give no text, which the caller takes as nothing to show.
    default: return QString();
    }
}

QString CheckListCaption(int id, const QString& name) { return QString::number(id) + u'-' + name; }

QString CheckedNamesText(const QStringList& names, const std::vector<bool>& checked)
{
    QString out;
    // Stops at the shorter of the two, so a name without a flag counts as unticked. Names A, B, C
    // with only B unticked give "A C ", with a blank after the last name too.
    for (qsizetype i = 0; i < names.size() && size_t(i) < checked.size(); ++i)
        if (checked[size_t(i)])
            out += names[i] + u' ';
    return out;
}

QString TFlawText::AddArea(const QString& text, const QString& area)
{
    // A second area in a row is dropped until a flaw follows: area F1, area F2, then flaw X give
    // "F1 X;".
    if (areaLast_)
        return text;
    areaLast_ = true;
    return text + area + u' ';
}

QString TFlawText::AddFlaw(const QString& text, const QString& flaw)
{
    areaLast_ = false;
    return text + flaw + u';';
}

TAreaCaptions AreaCaptions(const counter::TtBas_ClothesRec* kind)
{
    // Read in place of a null kind; it has to live as long as the pointer that may be set to it.
    const counter::TtBas_ClothesRec unnamed;
    if (!kind)
        kind = &unnamed;
    TAreaCaptions c;
    c.front = {kind->Area1f, kind->Area2f, kind->Area3f,  kind->Area4f,  kind->Area5f,  kind->Area6f, kind->Area7f,
               kind->Area8f, kind->Area9f, kind->Area10f, kind->Area11f, kind->Area12f, kind->Area13f};
    c.back = {kind->Area1b, kind->Area2b, kind->Area3b,  kind->Area4b,  kind->Area5b,  kind->Area6b, kind->Area7b,
              kind->Area8b, kind->Area9b, kind->Area10b, kind->Area11b, kind->Area12b, kind->Area13b};
    // An area the kind leaves unnamed keeps its number: a blank button would
    // put a lone blank into the text and lose the place of the flaw.
    for (int i = 0; i < AreaCount; ++i) {
        // Captions count from 1 and the index from 0, so a blank third front area becomes "F3".
        if (c.front[size_t(i)].trimmed().isEmpty())
            c.front[size_t(i)] = QStringLiteral("F%1").arg(i + 1);
        if (c.back[size_t(i)].trimmed().isEmpty())
            c.back[size_t(i)] = QStringLiteral("B%1").arg(i + 1);
    }
    return c;
}

PriceEntry CheckEnteredPrice(const QString& text, Currency bottom, Currency top)
{
    const std::optional<Currency> p = money::ParseTyped(text, money::Sign::Signed);
    if (!p)
        return {false, Currency(), QStringLiteral("价格输入错误")};
    // Both limits are themselves allowed. The first failing check decides the message: with a
    // range of 5 to 20 a typed 0 is reported as below the lowest price, and the zero text appears
    // only when the range includes 0. The fixed maximum matters only when the top price lies above
    // it.
    if (*p < bottom)
        return {false, Currency(), QStringLiteral("不能低于最低价格")};
    if (*p > top)
        return {false, Currency(), QStringLiteral("不能高于最高价格")};
    if (p->isZero())
        return {false, Currency(), QStringLiteral("价格不能为0")};
    if (*p > Currency::fromInt(MaxTypedPrice))
        return {false, Currency(), QStringLiteral("价格不能大于%1").arg(MaxTypedPrice)};
    return {true, *p, QString()};
}

QString PriceRangeText(Currency bottom, Currency top)
{
    return bottom.toString(2) + QStringLiteral("至") + top.toString(2);
}

} // namespace pickers
