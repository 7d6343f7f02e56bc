/*
 * Creates a centre database for each test and writes the settings that lead to it, so a data
 * module can connect in either mode. The centre comes first because both files are filled from its
 * host, accounts and name. Tests then choose the mode, may overwrite the password, and build the
 * data module last.
 */
#pragma once
// A counter's program folder aimed at the throwaway centre: poscfg.ini for
// both modes and install.ini with shop 1's role, and the data module on it.

#include "counter/core/uDatabase.h"
#include "platform/ini/IniFile.h"
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace centretest {

class CentreFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (useScriptedDialogs)
            scripted.emplace();
        testsupport::requireCentreEnv(env);
        // On a skip or failure centre stays null, and the lines below would dereference it.
        if (IsSkipped() || HasFatalFailure())
            return;
        centre = std::make_unique<testsupport::CentreDb>(env);
        const db::ConnectionSettings direct = centre->direct(0);
        TIniFile pos(dir.filePath("poscfg.ini"));
        pos.WriteString("CENTER", "Data Source", QStringLiteral("%1,%2").arg(direct.host).arg(direct.port));
        pos.WriteString("CENTER", "User ID", direct.user);
        pos.WriteString("CENTER", "Password", direct.password);
        pos.WriteString("CENTER", "DatabaseName", direct.database);
        pos.WriteString("MSSERVER", "Host", direct.host);
        // Same host as the direct entry but the bouncer's port, so the two modes reach the centre
        // by different ways.
        pos.WriteInteger("MSSERVER", "Port", env.bouncerPort);
        writeInstall(env.shops[0].password);
    }
    void writeInstall(const QString& password)
    {
        TIniFile install(dir.filePath("install.ini"));
        install.WriteString("Install", "CentreUser", env.shops[0].role);
        install.WriteString("Install", "CentrePassword", password);
        install.WriteString("Install", "CentreDatabase", centre->name());
        install.WriteString("Install", "CentreRootCert", env.rootCert);
    }
    void setMode(int connectType)
    {
        TIniFile(dir.filePath("poscfg.ini")).WriteInteger("CENTER", "ConnectType", connectType);
    }
    // The data module of the folder, as shop 1.
    std::unique_ptr<TdmDatabase> dataModule()
    {
        auto dm = std::make_unique<TdmDatabase>(dir.path());
        dm->ShopNo = env.shops[0].shopNo;
        return dm;
    }

    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> centre;
    QTemporaryDir dir;
    testsupport::ScriptedDialogs& dialogs() { return *scripted; }

    // Read in SetUp, so a derived class must change it in its constructor. When it is false,
    // scripted stays empty and dialogs() must not be called.
    bool useScriptedDialogs = true; // false: the program's own message boxes
    std::optional<testsupport::ScriptedDialogs> scripted;
};

} // namespace centretest
