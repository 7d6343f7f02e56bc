// Operator cards: the two blocks a card carries (no password among them),
// the role dialog, and the write on this POS's Mifare reader.

#include "counter/backoffice/uSys_Employee.h"
#include "counter/core/uDatabase.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/FakeCardDevice.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

using rightstest::RightsDbTest;

namespace {

// Checks the operator card from its bytes up to the write. The first test calls OperatorCardBlocks
// directly and compares both 16-byte blocks; the second drives the employee window's write action
// through the role dialog to a fake reader, which keeps the blocks, machine and port it was given.
TEST(OperatorCardBlocks, CarryTheRolesAndTheFirstSixCharactersOfTheNumberOnly)
{
    struct Case {
        const char* name;
        bool admin, manager, op;
        const char* id;
        // After two fixed bytes come one byte per role (admin, manager, op), then up to six bytes
        // of the number, zero-filled to 16: "7" with every role gives 01 01 01 37. 王五 takes four
        // bytes, cdf5 and cee5.
        const char* block1Hex;
    };
    const Case cases[] = {
        {"a long number is cut to six", true, false, false, "12345678", "10070100003132333435360000000000"},
        {"every role, a short number", true, true, true, "7", "10070101013700000000000000000000"},
        {"a GBK number", false, true, false, "王五", "1007000100cdf5cee500000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b1, b2;
        OperatorCardBlocks(c.admin, c.manager, c.op, QString::fromUtf8(c.id), b1, b2);
        EXPECT_EQ(b1.toHex(), QByteArray(c.block1Hex));
        EXPECT_EQ(b2, QByteArray(16, '\0'));
    }
}

class OperatorCardTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call, so it is tested
        // again before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        // Machine and port differ, so the checks on the reader would notice the two being swapped.
        dm->M1Machine = 1;
        dm->M1Port = 3;
        if (!dm->Card)
            dm->Card = std::make_unique<counter::TtCst_Card>(db());
        // The test's first window relies on there being no operator to pick.
        db().exec(QStringLiteral("delete from tSys_Operator"));
    }
    testsupport::FakeCardDevice reader;
};

TEST_P(OperatorCardTest, TheCardIsWrittenAfterARoleIsTicked)
{
    reader.card = counter::TtCst_CardRec{};
    {
        TfrmSys_Employee frm(nullptr, 5006, QStringLiteral("操作员设置"));
        frm.acWriteCard->trigger();
        EXPECT_TRUE(dialogs.shown(QStringLiteral("请选择要发卡的员工")));
        EXPECT_TRUE(dialogs.modalForms.empty());
    }
    db().exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName,sPsw) values('00712345','王','x')"));
    TfrmSys_Employee frm(nullptr, 5006, QStringLiteral("操作员设置"));
    bool refusedEmpty = false;
    // Runs while the trigger below is still inside the dialog. The refusal is recorded here
    // because the second OK changes the result.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& roles = dynamic_cast<TfrmEmpType&>(d);
        roles.btnOK->click();
        refusedEmpty = dialogs.shown(QStringLiteral("请选择操作权限")) && d.result() != QDialog::Accepted;
        roles.chkManager->setChecked(true);
        roles.btnOK->click();
        return d.result();
    });
    frm.acWriteCard->trigger();
    EXPECT_TRUE(refusedEmpty);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡成功")));
    ASSERT_EQ(reader.operatorBlocks.size(), 2u);
    // Only the manager byte is set, and 00712345 is cut to 007123 (30 30 37 31 32 33).
    EXPECT_EQ(reader.operatorBlocks[0].toHex(), QByteArray("10070001003030373132330000000000"));
    EXPECT_EQ(reader.operatorBlocks[1], QByteArray(16, '\0'));
    EXPECT_EQ(reader.operatorMachine, 1);
    EXPECT_EQ(reader.operatorPort, 3);

    // Cancelling the roles writes nothing; a failed write says so.
    const int writes = reader.writes;
    dialogs.modalHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    frm.acWriteCard->trigger();
    EXPECT_EQ(reader.writes, writes);
    // With no card on the reader, the direct call must fail.
    reader.card.reset();
    dialogs.messages.clear();
    EXPECT_FALSE(frm.WriteOperatorCard(1, 0, 0));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡失败")));
}

} // namespace

RUN_ON_BOTH_ENGINES(OperatorCardTest);
