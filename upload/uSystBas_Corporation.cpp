/*
 * Loads rows of tBas_Corporation into Records, one record of nine texts per row. A load replaces
 * the former rows; a failed one leaves Records empty and passes the exception on.
 */
#include "upload/uSystBas_Corporation.h"

#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace ostrine {

void TtBas_Corporation::LoadRecords(const db::Where& where)
{
    ClearRecords();
    try {
        Connection->select(QStringLiteral("Select sComName,sShortName,sShopNo,sPrincipal,sPostCode,sAddress,sTel,"
                                          "sFax,sEmail from tBas_Corporation") +
                               where.text,
                           where.params, [&](const QSqlQuery& q) {
                               auto r = std::make_unique<TtBas_CorporationRec>();
                               // The pointers follow the column order of the select, so q.value(2)
                               // lands in sShopNo. A new column needs the same place in both lists
                               // and a higher loop count.
                               QString* fields[] = {&r->sComName,   &r->sShortName, &r->sShopNo,
                                                    &r->sPrincipal, &r->sPostCode,  &r->sAddress,
                                                    &r->sTel,       &r->sFax,       &r->sEmail};
                               for (int i = 0; i < 9; ++i)
                                   *fields[i] = db::Connection::readText(q.value(i));
                               Records.push_back(std::move(r));
                           });
    } catch (...) {
        ClearRecords();
        throw;
    }
}

} // namespace ostrine
