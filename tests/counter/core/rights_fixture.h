#pragma once
// A shop database with the data module on it, logged in as a role of the
// rights tables, for the rights and the maintenance form tests.

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <memory>

namespace rightstest {

class RightsDbTest : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm = std::make_unique<TdmDatabase>(shop().folder());
        ASSERT_TRUE(dm->adoCnn.open(shop().settings())) << dm->adoCnn.lastError().toStdString();
        dm->OperatorRoleID = 1;
        dmDatabase = dm.get();
        IsSuperUser = false;
    }
    void TearDown() override
    {
        IsSuperUser = false;
        dmDatabase = nullptr;
        dm.reset();
        EngineTest::TearDown();
    }

    void addGroup(int id)
    {
        counter::TtGroup groups(db());
        counter::TtGroupRec g;
        g.fID = id;
        g.fCode = QString::number(id);
        g.fName = QStringLiteral("组%1").arg(id);
        ASSERT_TRUE(groups.InsertRecord(g));
    }
    void addFunction(int id)
    {
        counter::TtModule modules(db());
        if (!modules.RecordExists(id / 1000)) {
            counter::TtModuleRec m;
            m.fID = id / 1000;
            m.fName = QStringLiteral("模块");
            ASSERT_TRUE(modules.InsertRecord(m));
        }
        counter::TtFunction functions(db());
        counter::TtFunctionRec f;
        f.fID = id;
        f.fModuleID = id / 1000;
        f.fActionName = f.fName = QStringLiteral("功能%1").arg(id);
        f.fRun = f.fInsert = f.fEdit = f.fDelete = f.fPrint = true;
        ASSERT_TRUE(functions.InsertRecord(f));
    }
    // The flags in order run, insert, edit, delete, print.
    void grant(int group, int function, bool run, bool ins = false, bool edit = false, bool del = false,
               bool print = false)
    {
        counter::TtGroupRight rights(db());
        counter::TtGroupRightRec r;
        r.fGroupID = group;
        r.fFunctionID = function;
        r.fRun = run;
        r.fInsert = ins;
        r.fEdit = edit;
        r.fDelete = del;
        r.fPrint = print;
        ASSERT_TRUE(rights.InsertRecord(r));
    }

    std::unique_ptr<TdmDatabase> dm;
    testsupport::ScriptedDialogs dialogs;
};

} // namespace rightstest
