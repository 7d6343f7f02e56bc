#pragma once
// Tests of the counter on a shop database with the data module open on it.
// Header-only: only the counter's tests use it, and they link the counter
// libraries themselves.

#include "counter/core/uDatabase.h"
#include "tests/support/ShopDb.h"

#include <memory>

namespace testsupport {

// Makes a data module the program's (dmDatabase) for a scope, so that no
// test leaves the global pointing at a data module that is gone.
class CurrentDataModule {
public:
    explicit CurrentDataModule(TdmDatabase& dm) { dmDatabase = &dm; }
    ~CurrentDataModule() { dmDatabase = nullptr; }
    CurrentDataModule(const CurrentDataModule&) = delete;
    CurrentDataModule& operator=(const CurrentDataModule&) = delete;
};

// The data module of the test's program folder, connected to its shop database.
class ShopDataModuleTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prepareFolder();
        dm = std::make_unique<TdmDatabase>(shop().folder());
        ASSERT_TRUE(dm->adoCnn.open(shop().settings())) << dm->adoCnn.lastError().toStdString();
    }
    // Files the data module reads when it is made (install.ini and the like).
    virtual void prepareFolder() {}
    void TearDown() override
    {
        dm.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<TdmDatabase> dm;
};

// ... and that data module is the program's (dmDatabase), with role 1 logged
// in and no super-user. Role 1 holds the rights the test grants it.
class LoggedInShopTest : public ShopDataModuleTest {
protected:
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->OperatorRoleID = 1;
        dmDatabase = dm.get();
        IsSuperUser = false;
    }
    void TearDown() override
    {
        IsSuperUser = false;
        dmDatabase = nullptr;
        ShopDataModuleTest::TearDown();
    }
};

} // namespace testsupport
