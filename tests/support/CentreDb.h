#pragma once
// The throwaway centre of scripts/test-centre (PostgreSQL and PgBouncer on
// loopback), named by TEST_CENTRE_DSN, and a centre database of its own per
// test, made from the centre schema, with the run's three shop roles listed.

#include "platform/db/Connection.h"

#include <QString>
#include <memory>

namespace testsupport {

struct CentreShop {
    QString role, shopNo, password;
};

struct CentreEnv {
    db::ConnectionSettings admin; // the centre's superuser, straight to PostgreSQL
    int bouncerPort = 0;
    QString rootCert; // the run's certificate
    CentreShop shops[3];
    QString guardRole, guardPassword; // the login of the owner's guard job (a member of schema::kGuardRole)
};

// False when TEST_CENTRE_DSN is unset.
bool centreEnv(CentreEnv& out);
// Without TEST_CENTRE_DSN the test is skipped locally and fails when CI is
// set; the caller stops on IsSkipped() or HasFatalFailure().
void requireCentreEnv(CentreEnv& out);

class CentreDb {
public:
    // Throws db::Error when the centre cannot be reached.
    explicit CentreDb(const CentreEnv& env);
    ~CentreDb();

    const QString& name() const { return name_; }
    db::Connection& admin() { return *admin_; }
    const CentreEnv& env() const { return env_; }
    // Shop i (0, 1 or 2) signed in with its role: straight to PostgreSQL, or
    // through PgBouncer over verified TLS.
    db::ConnectionSettings direct(int shop) const;
    db::ConnectionSettings throughServer(int shop) const;
    // The owner's job run until nothing new is left, as centre-apply runs it
    // after each shop's commit; how many images and rows it decided.
    int applyMoves();

private:
    CentreEnv env_;
    QString name_;
    std::unique_ptr<db::Connection> admin_;
};

} // namespace testsupport
