#pragma once
// A shop database with the data module on it, logged in as a role of the
// rights tables, for the rights and the maintenance form tests.

#include "counter/tables/uSystFunction.h"
#include "counter/tables/uSystGroup.h"
#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystModule.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace rightstest {

// The rights tables filled through their table classes.
class RightsShopTest : public testsupport::LoggedInShopTest {
protected:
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
};

// ... with every message and modal form answered by the dialog double.
class RightsDbTest : public RightsShopTest {
protected:
    testsupport::ScriptedDialogs dialogs;
};

} // namespace rightstest
