// The data module's centre connection in both modes: connecting (with the
// shop number checked by the centre), and the centre transaction around
// exchange statements.

#include "exchange/uSystSal_TicketSale1.h"
#include "tests/counter/exchange/centre_fixture.h"

namespace {

using centretest::CentreFolderTest;
using exchange::TtSal_TicketSale;
using exchange::TtSal_TicketSaleRec;

// Sends one sale by either route and looks at the result from outside. CenterConnectType is a
// global that picks the route: 0 through the server, otherwise directly.
class CentreModes : public CentreFolderTest {
protected:
    TtSal_TicketSaleRec sale(const QString& docNo)
    {
        TtSal_TicketSaleRec r;
        r.sDocNo = docNo;
        r.dtYmd = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
        r.nTicketType = 1;
        r.cCost = Currency::fromInt(100);
        r.sEmployeeNo = QStringLiteral("001");
        r.cIncome = Currency::fromInt(90);
        r.nPosNo = 1;
        r.sShopNo = env.shops[0].shopNo;
        return r;
    }
    // The sale sent on the connection of the mode in CenterConnectType.
    bool send(TdmDatabase& dm, const TtSal_TicketSaleRec& r)
    {
        TtSal_TicketSale sales(dm.adoCnn);
        if (CenterConnectType == 0)
            return sales.InsertRecordRemote(r, dm.SocketConnection1);
        // The object was made on the shop's connection. Without this line the direct mode would
        // insert the sale into the shop's own database.
        sales.Connection = &dm.adoCenter;
        return sales.InsertRecord(r);
    }
    int centreRows(const QString& docNo)
    {
        // Asked on the admin connection, a session of its own, so a row counts only once its
        // transaction is committed.
        return db::Connection::readInt(centre->admin().scalar(
            QStringLiteral("select count(*) from tSal_TicketSale where sDocNo=:d"), {{"d", docNo}}));
    }
    // The global outlives the fixture, and a 1 left behind would change the route in later tests.
    void TearDown() override { CenterConnectType = 0; }
};

TEST_F(CentreModes, RollbackLeavesNothingAndCommitKeepsTheRow)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "through the server" : "direct");
        setMode(mode);
        auto dm = dataModule();
        ASSERT_TRUE(dm->ConnectCenterDatabase())
            << (dialogs().messages.empty() ? "" : dialogs().texts().back().toStdString());
        // setMode wrote only the file, while send goes by this variable.
        CenterConnectType = mode;
        // Each mode has its own numbers, R0 and K0 or R1 and K1, so the second pass cannot count
        // rows of the first.
        const QString rolledBack = QStringLiteral("R%1").arg(mode), kept = QStringLiteral("K%1").arg(mode);

        dm->CenterBeginTrans();
        ASSERT_TRUE(send(*dm, sale(rolledBack)));
        EXPECT_EQ(centreRows(rolledBack), 0); // not visible outside the transaction
        dm->CenterRollbackTrans();
        EXPECT_EQ(centreRows(rolledBack), 0);

        dm->CenterBeginTrans();
        ASSERT_TRUE(send(*dm, sale(kept)));
        dm->CenterCommitTrans();
        EXPECT_EQ(centreRows(kept), 1);
    }
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(CentreModes, ServerChecksTheAnnouncedShop)
{
    setMode(0);
    auto dm = dataModule();
    ASSERT_TRUE(dm->ConnectCenterDatabase());
    EXPECT_TRUE(dm->SocketConnection1.isOpen());

    // The connection is still open from the first call. The refused second one must also close it,
    // so nothing can be sent under the wrong shop number.
    dm->ShopNo = env.shops[1].shopNo; // another shop's number on this shop's role
    EXPECT_FALSE(dm->ConnectCenterDatabase());
    EXPECT_FALSE(dm->SocketConnection1.isOpen());
    EXPECT_TRUE(dialogs().messages.empty()); // the server mode fails without a message
}

TEST_F(CentreModes, WrongServerPasswordFailsWithoutMessage)
{
    setMode(0);
    writeInstall(QStringLiteral("not-the-password"));
    auto dm = dataModule();
    EXPECT_FALSE(dm->ConnectCenterDatabase());
    EXPECT_TRUE(dialogs().messages.empty());
    CenterConnectType = 0;
    // Without a connection, starting a transaction throws, so an exchange cannot go on outside
    // one.
    EXPECT_THROW(dm->CenterBeginTrans(), db::Error);
}

} // namespace
