// The texts the pickers and the price dialog build from the clerk's choices.

#include "counter/sales/uSal_PickerTexts.h"
#include "counter/tables/uSystBas_Clothes.h"

#include <gtest/gtest.h>

using namespace pickers;

namespace {

// The result of parse is dereferenced unchecked, so pass only literals that parse as an amount.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(PickerTexts, EntryNumbersAreLookedUpInTheList)
{
    // The list holds entries 1 and 2 at positions 0 and 1.
    const auto indexOf = [](int id) { return id == 1 ? 0 : id == 2 ? 1 : -1; };
    struct Case {
        const char* text;
        bool emptyIsError;
        EntryNumberStatus status;
        int index;
    };
    // Blanks around the number are ignored, so " 1 " finds id 1 at position 0. An integer the list
    // lacks gives NotFound, while "a" and "1.5" are no integers at all. The same empty text gives
    // Empty or NotInteger depending on emptyIsError. Whatever the reason, a failed lookup has
    // index -1.
    const Case cases[] = {
        {"2", false, EntryNumberStatus::Found, 1},         {" 1 ", false, EntryNumberStatus::Found, 0},
        {"7", false, EntryNumberStatus::NotFound, -1},     {"a", false, EntryNumberStatus::NotInteger, -1},
        {"1.5", false, EntryNumberStatus::NotInteger, -1}, {"", false, EntryNumberStatus::Empty, -1},
        {"", true, EntryNumberStatus::NotInteger, -1}, // the brand picker
    };
    for (const Case& c : cases) {
        const EntryNumberResult r = LookupEntryNumber(QString::fromUtf8(c.text), c.emptyIsError, indexOf);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.index, c.index) << c.text;
    }
    EXPECT_EQ(EntryNumberMessage(EntryNumberStatus::NotInteger), QStringLiteral("编号输入错误"));
    EXPECT_EQ(EntryNumberMessage(EntryNumberStatus::NotFound), QStringLiteral("编号不存在"));
    EXPECT_TRUE(EntryNumberMessage(EntryNumberStatus::Empty).isEmpty());
}

TEST(PickerTexts, CheckListsCaptionByNumberAndReturnTheCheckedNamesInListOrder)
{
    EXPECT_EQ(CheckListCaption(3, QStringLiteral("去污")), QStringLiteral("3-去污"));
    const QStringList names{QStringLiteral("柔顺"), QStringLiteral("去污"), QStringLiteral("定型")};
    // Each checked name is followed by a space, the last one too, so the expected text ends in a
    // blank.
    EXPECT_EQ(CheckedNamesText(names, {false, true, true}), QStringLiteral("去污 定型 "));
    EXPECT_EQ(CheckedNamesText(names, {true, false, true}), QStringLiteral("柔顺 定型 "));
    EXPECT_EQ(CheckedNamesText(names, {false, false, false}), QString());
}

TEST(PickerTexts, FlawTextTakesNoSecondAreaInARow)
{
    // The text is passed in and handed back on each call, but whether an area may be added also
    // depends on the earlier calls, so one object must serve the whole sequence.
    TFlawText f;
    QString t;
    t = f.AddArea(t, QStringLiteral("左袖")); // F3
    t = f.AddArea(t, QStringLiteral("前襟")); // F5: ignored
    t = f.AddFlaw(t, QStringLiteral("破洞"));
    EXPECT_EQ(t, QStringLiteral("左袖 破洞;"));
    // A flaw needs no area before it: 油渍 goes straight after "破洞;". The flaw also ends the wait,
    // so the next AddArea is accepted again.
    t = f.AddFlaw(t, QStringLiteral("油渍"));
    t = f.AddArea(t, QStringLiteral("后背"));
    t = f.AddFlaw(t, QStringLiteral("褪色"));
    EXPECT_EQ(t, QStringLiteral("左袖 破洞;油渍;后背 褪色;"));
    // What the clerk typed in between stays, and is appended to.
    t = f.AddArea(t + QStringLiteral("纽扣少一粒;"), QStringLiteral("领口"));
    EXPECT_EQ(t, QStringLiteral("左袖 破洞;油渍;后背 褪色;纽扣少一粒;领口 "));
}

TEST(PickerTexts, AreaCaptionsComeFromTheGarmentKindOrDefault)
{
    // Without a garment kind the captions are the numbers themselves. Arrays count from 0 and
    // captions from 1, so index 12 holds F13 or B13.
    const TAreaCaptions none = AreaCaptions(nullptr);
    EXPECT_EQ(none.front[0], QStringLiteral("F1"));
    EXPECT_EQ(none.front[12], QStringLiteral("F13"));
    EXPECT_EQ(none.back[0], QStringLiteral("B1"));
    EXPECT_EQ(none.back[12], QStringLiteral("B13"));

    counter::TtBas_ClothesRec kind;
    kind.Area1f = QStringLiteral("领口");
    kind.Area13f = QStringLiteral("下摆");
    kind.Area1b = QStringLiteral("后领");
    kind.Area13b = QStringLiteral("后摆");
    // Only the first and last area of each side are named, which checks that both ends of the 13
    // fields land at indexes 0 and 12 and that front and back are not swapped.
    const TAreaCaptions c = AreaCaptions(&kind);
    EXPECT_EQ(c.front[0], QStringLiteral("领口"));
    EXPECT_EQ(c.front[12], QStringLiteral("下摆"));
    EXPECT_EQ(c.back[0], QStringLiteral("后领"));
    EXPECT_EQ(c.back[12], QStringLiteral("后摆"));
    // Areas the kind leaves unnamed keep their numbers.
    EXPECT_EQ(c.front[2], QStringLiteral("F3"));
    EXPECT_EQ(c.back[4], QStringLiteral("B5"));
}

TEST(PickerTexts, EnteredPriceIsCheckedAgainstTheRangeInOrder)
{
    struct Case {
        const char* text;
        const char* bottom;
        const char* top;
        const char* message; // empty: taken
    };
    // Both ends of the range are allowed: 10 and 50 pass, 9.99 and 50.01 do not. Zero is refused
    // even where the range includes it. The limit of 100000 holds on top of the top price, so
    // 100000.01 fails although the range reaches 999999999.
    const Case cases[] = {
        {"9.99", "10", "50", "不能低于最低价格"},
        {"10", "10", "50", ""},
        {"50", "10", "50", ""},
        {"50.01", "10", "50", "不能高于最高价格"},
        {"abc", "10", "50", "价格输入错误"},
        {"", "10", "50", "价格输入错误"},
        {"0", "0", "50", "价格不能为0"},
        {"-1", "0", "50", "不能低于最低价格"},
        {"0.01", "0", "0", "不能高于最高价格"}, // a top price of 0 refuses every price above 0
        {"0", "0", "0", "价格不能为0"},
        {"100000", "0", "999999999", ""},
        {"100000.01", "0", "999999999", "价格不能大于100000"},
        {"99999999999999", "0", "900000000000000", "价格不能大于100000"},
    };
    for (const Case& c : cases) {
        const PriceEntry p = CheckEnteredPrice(QString::fromLatin1(c.text), money(c.bottom), money(c.top));
        EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.text << " in " << c.bottom << ".." << c.top;
        EXPECT_EQ(p.ok, *c.message == 0) << c.text;
        // The typed text is converted only for accepted entries, because money cannot take texts
        // such as "abc" or "".
        if (p.ok) {
            EXPECT_EQ(p.price, money(c.text));
        }
    }
    EXPECT_EQ(PriceRangeText(money("10"), money("50.5")), QStringLiteral("10.00至50.50"));
}

} // namespace
