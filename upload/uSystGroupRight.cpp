/*
 * Carries group rights between database rows and TtGroupRightRec: LoadRecords reads tGroupRight1,
 * while InsertRecord and DeleteRecords work on tGroupRight. kFlags, kFlagNames and kColumns list
 * the same thirteen flags in the same order, and both reading and writing depend on that. A failed
 * write shows its message and gives false through RunWrite, whereas a failed load throws.
 */
#include "upload/uSystGroupRight.h"

#include "platform/db/Connection.h"
#include "upload/uOstrineTables.h"

#include <QSqlQuery>

namespace ostrine {

namespace {
// The thirteen flags in column order.
bool TtGroupRightRec::*const kFlags[] = {
    &TtGroupRightRec::fRun,    &TtGroupRightRec::fInsert,  &TtGroupRightRec::fEdit,   &TtGroupRightRec::fDelete,
    &TtGroupRightRec::fPrint,  &TtGroupRightRec::fConfirm, &TtGroupRightRec::fCancel, &TtGroupRightRec::fFinish,
    &TtGroupRightRec::fStart,  &TtGroupRightRec::fOther2,  &TtGroupRightRec::fOther3, &TtGroupRightRec::fOther4,
    &TtGroupRightRec::fOther5,
};
// Entry i must name the member at kFlags[i]; index 3, for example, is fDelete in both. A mismatch
// would store one right under another's name.
const char* const kFlagNames[] = {"fRun",    "fInsert", "fEdit",   "fDelete", "fPrint",  "fConfirm", "fCancel",
                                  "fFinish", "fStart",  "fOther2", "fOther3", "fOther4", "fOther5"};
const QString kColumns = QStringLiteral(
    "fGroupID,fFunctionID,fRun,fInsert,fEdit,fDelete,fPrint,fConfirm,fCancel,fFinish,fStart,fOther2,fOther3,"
    "fOther4,fOther5");
} // namespace

bool TtGroupRight::InsertRecord(const TtGroupRightRec& r)
{
    return RunWrite([&] {
        db::Params p{{"fGroupID", r.fGroupID}, {"fFunctionID", r.fFunctionID}};
        // SQL pairs the values with kColumns by position, so the placeholders are built in that
        // order: the two ids, then the flags.
        QStringList names{QStringLiteral(":fGroupID"), QStringLiteral(":fFunctionID")};
        for (int i = 0; i < 13; ++i) {
            p.push_back({QString::fromLatin1(kFlagNames[i]), r.*kFlags[i] ? 1 : 0}); // integer columns
            names << QStringLiteral(":") + QString::fromLatin1(kFlagNames[i]);
        }
        Connection->exec(QStringLiteral("Insert into tGroupRight(") + kColumns + QStringLiteral(")Values(") +
                             names.join(u',') + u')',
                         p);
    });
}

// where.text is appended as it stands; when it is empty the statement has no condition and removes
// every row.
bool TtGroupRight::DeleteRecords(const db::Where& where)
{
    return RunWrite([&] { Connection->exec(QStringLiteral("delete from tGroupRight") + where.text, where.params); });
}

void TtGroupRight::LoadRecords(const db::Where& where)
{
    ClearRecords();
    try {
        Connection->select(QStringLiteral("Select ") + kColumns + QStringLiteral(" from tGroupRight1") + where.text,
                           where.params, [&](const QSqlQuery& q) {
                               auto r = std::make_unique<TtGroupRightRec>();
                               r->fGroupID = db::Connection::readInt(q.value(0));
                               r->fFunctionID = db::Connection::readInt(q.value(1));
                               // The two ids take columns 0 and 1, so flag i is in column 2 + i: i
                               // = 3 reads column 5, fDelete.
                               for (int i = 0; i < 13; ++i)
                                   r.get()->*kFlags[i] = db::Connection::readInt(q.value(2 + i)) != 0; // NULL is false
                               Records.push_back(std::move(r));
                           });
    } catch (...) {
        // Rows read before the error are dropped, so a caller that catches it cannot take part of
        // the rights for the whole set.
        ClearRecords();
        throw;
    }
}

} // namespace ostrine
