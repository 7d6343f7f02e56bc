/*
 * Prepares a fresh folder for each test, with a shop database and settings that lead to a test
 * centre. SetUp() obtains the centre's environment first, since the centre object and the settings
 * are built from it, and then creates the shop and writes the settings. Tests reopen the shop file
 * through openShop() to add rows or look at the result, and may call writeCentreSettings() again
 * to change the password or the period.
 */
#pragma once
// An upload program's folder aimed at the throwaway centre: the demo shop's
// data.db (with the after-sales and shift tables where the shop's schema
// lacks them), config.ini with shop 1's role at the centre, and install.ini
// naming the centre's certificate.

#include "exchange/uSystSal_CancelMast1.h"
#include "platform/ini/IniFile.h"
#include "exchange/uSystSal_Record1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_RefundMast1.h"
#include "exchange/uSystSal_ReWashMast1.h"
#include "exchange/uSystSal_TicketSale1.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "upload/uSysConfig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ostrinetest {

class OstrineFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted.emplace();
        testsupport::requireCentreEnv(env);
        // A skip or fatal failure inside a helper returns from that helper only, so SetUp() has to
        // check for it and leave by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        centre = std::make_unique<testsupport::CentreDb>(env);
        // The trailing slash matters, because file names are appended directly to folder.
        folder = dir.path() + QStringLiteral("/");
        makeShop();
        writeCentreSettings(env.shops[0].password);
    }

    void makeShop()
    {
        db::ConnectionSettings s;
        s.file = folder + QStringLiteral("data.db");
        db::Connection c;
        ASSERT_TRUE(c.create(s)) << c.lastError().toStdString();
        schema::createShopDatabase(c);
        schema::fillDemoShop(c);
        using namespace exchange;
        exchangetest::ensureShopTable(c, TtSal_CancelMast::Definition());
        exchangetest::ensureShopTable(c, TtSal_Record::Definition());
        exchangetest::ensureShopTable(c, TtSal_RefundDetl::Definition());
        exchangetest::ensureShopTable(c, TtSal_RefundMast::Definition());
        exchangetest::ensureShopTable(c, TtSal_ReWashMast::Definition());
        exchangetest::ensureShopTable(c, TtSal_TicketSale::Definition());
    }

    void writeCentreSettings(const QString& password, int minutes = 10)
    {
        const db::ConnectionSettings direct = centre->direct(0);
        ostrine::TConfig config(folder);
        ostrine::TConfigRec rec;
        // The record is read first so that the fields not set below are written back as they were.
        config.ReadConfig(rec);
        rec.CenterDataSource = QStringLiteral("%1,%2").arg(direct.host).arg(direct.port);
        rec.CenterUserID = direct.user;
        rec.CenterPassword = password;
        rec.CenterDatabaseName = direct.database;
        ASSERT_TRUE(config.WriteConfig(rec));
        ASSERT_TRUE(config.WriteInterval(minutes));
        TIniFile(folder + QStringLiteral("install.ini")).WriteString("Install", "CentreRootCert", env.rootCert);
    }

    // Never returns null: a failed open is reported as a test failure and the unopened connection
    // is handed back. ADD_FAILURE is used because the ASSERT macros need a function returning
    // void.
    std::unique_ptr<db::Connection> openShop()
    {
        db::ConnectionSettings s;
        s.file = folder + QStringLiteral("data.db");
        auto c = std::make_unique<db::Connection>();
        if (!c->open(s))
            ADD_FAILURE() << c->lastError().toStdString();
        return c;
    }

    testsupport::ScriptedDialogs& dialogs() { return *scripted; }

    // Members are destroyed in reverse order, so the scripted dialogs go first and the centre
    // outlives the folders.
    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> centre;
    QTemporaryDir dir;
    QTemporaryDir autostartDir;
    QString folder;
    std::optional<testsupport::ScriptedDialogs> scripted;
};

} // namespace ostrinetest
