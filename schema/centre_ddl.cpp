// Prints the statements that make a new centre database, for psql:
//   centre-ddl | psql -v ON_ERROR_STOP=1 -d centre
#include "schema/CentreSchema.h"

#include <cstdio>

int main()
{
    for (const QString& sql : schema::centreStatements())
        std::printf("%s;\n", sql.toUtf8().constData());
    return 0;
}
