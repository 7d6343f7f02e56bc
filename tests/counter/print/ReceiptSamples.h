/*
 * Supplies the receipt tests with shop settings and an order that fit together. Both functions
 * build a new object at each call, so a test can change its copy without touching another's.
 * Details, Clothes and Extras are parallel lists with one entry for each garment, in the same
 * order. Expected texts, sums and golden bytes in the tests rest on these values, so changing one
 * here means going through those tests as well.
 */
#pragma once
// A small order with Chinese text, two garments, extras and a member card,
// and the shop settings the receipts read, at a fixed print time.

#include "counter/print/uReceiptInputs.h"

#include <QDir>

namespace receiptsamples {

inline TReceiptSettings settings()
{
    TReceiptSettings s;
    s.nBarcode = 1;
    s.nTakeDate = 1;
    s.nCstAndTel = 1;
    s.nHangNo = 1;
    s.sTitle = QStringLiteral("欢迎光临");
    s.sHello = QStringLiteral("谢谢惠顾");
    s.sTakeDis = QStringLiteral("凭单取衣");
    s.sAd1 = QStringLiteral("广告一");
    s.sAd2 = QStringLiteral("广告二");
    s.sAd3 = QStringLiteral("广告三");
    s.sLogo1 = QStringLiteral("顾客联");
    s.sLogo2 = QStringLiteral("店铺联");
    s.CompanyShortName = QStringLiteral("洁净洗衣");
    s.sAddress = QStringLiteral("中山路8号");
    s.sTel = QStringLiteral("0571-8888");
    s.ShopNo = QStringLiteral("01");
    s.OperatorID = QStringLiteral("001");
    s.OperatorName = QStringLiteral("店长");
    // Taking the time from the settings instead of the clock keeps the golden bytes equal from run
    // to run.
    s.Now = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
    return s;
}

inline TReceiptInputs order()
{
    TReceiptInputs in;
    auto& m = in.Mast;
    m.sDocNo = QStringLiteral("A0001");
    m.sHangNo = QStringLiteral("88");
    m.sCstName = QStringLiteral("张三");
    m.sTel = QStringLiteral("13800000000");
    m.sCardNo = QStringLiteral("C100");
    m.nClothesQty = 2;
    m.dtPlanDate = QDateTime(QDate(2026, 3, 8), QTime(17, 0));
    m.nPayFlag = 1;
    m.cKeepCost = Currency();
    m.cPlusCost = Currency::fromInt(7);
    m.cTotalAmt = Currency::fromInt(52);
    // 30 in cash and 22 by card make the 52. The receipt printer shows the cash as handed over: 30
    // + 8 change = 38.00.
    m.cCash = Currency::fromInt(30);
    m.cCardPay = Currency::fromInt(22);
    m.cTotalCost = Currency::fromInt(52);
    m.cChange = Currency::fromInt(8);
    in.Card.sCardNo = m.sCardNo;
    in.Card.cInputCash = Currency::fromInt(100);
    in.Card.cFreeCost = Currency::fromInt(20);

    counter::TtSal_RecDetlRec d1;
    d1.sDocNo = m.sDocNo;
    d1.sSeqNo = QStringLiteral("A0001-1");
    d1.sClothesName = QStringLiteral("羊毛大衣");
    d1.nClothesQty = 1;
    d1.sUnitName = QStringLiteral("件");
    d1.sServiceName = QStringLiteral("干洗");
    d1.sGradeName = QStringLiteral("普通");
    d1.cServicePrice = Currency::fromInt(30);
    d1.sSpeedName = QStringLiteral("一般");
    d1.sPlusService = QStringLiteral("保值洗");
    d1.cValue = Currency::fromInt(200);
    // The 4 charged here differs from the 2 in the garment's Extras entry, so a test can tell
    // which one a receipt used.
    d1.cValuePrice = Currency::fromInt(4);
    // Fields not set again below, such as unit and grade, keep the first garment's values; the
    // insured value and its fee therefore have to be cleared.
    counter::TtSal_RecDetlRec d2 = d1;
    d2.sSeqNo = QStringLiteral("A0001-2");
    // One single-byte letter and five double-byte characters: the fifth takes bytes 10 and 11, so
    // a ten-byte column has to cut after byte 9.
    d2.sClothesName = QStringLiteral("A衬衫长袖款");
    d2.nClothesQty = 2;
    d2.sServiceName = QStringLiteral("水洗");
    d2.cServicePrice = Currency::fromInt(10);
    // Printed together with the service price: 10 + 1 = 11.00.
    d2.cHurryPrice = Currency::fromInt(1);
    d2.sSpeedName = QStringLiteral("加急");
    d2.sPlusService.clear();
    d2.cValue = {};
    d2.cValuePrice = Currency();
    in.Details = {d1, d2};

    counter::TtSal_ClothesRec g1;
    g1.sSeqNo = d1.sSeqNo;
    g1.sClothesName = d1.sClothesName;
    g1.sColorName = QStringLiteral("黑色");
    g1.sBrandName = QStringLiteral("雅戈尔");
    g1.sFlawName = QStringLiteral("袖口磨损");
    g1.sStkName = QStringLiteral("A架");
    g1.nHookNo = 12;
    g1.nHangFlag = 1;
    counter::TtSal_ClothesRec g2;
    g2.sSeqNo = d2.sSeqNo;
    g2.sClothesName = d2.sClothesName;
    g2.sColorName = QStringLiteral("白");
    g2.nHookNo = -1;
    in.Clothes = {g1, g2};

    in.Extras = {
        {{QStringLiteral("保值洗"), Currency::fromInt(2), 1}},
        {{QStringLiteral("去渍"), Currency::fromInt(3), 1}, {QStringLiteral("熨烫"), Currency::fromInt(2), 0}}};
    return in;
}

} // namespace receiptsamples
