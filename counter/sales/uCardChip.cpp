/*
 * Routes card operations to the routine for the configured reader, and runs database work that may
 * also write a chip. dm.M1Machine picks the Mifare routine, with every value but 0 and 1 going to
 * the Kestrum one. RunTransaction turns exceptions from its steps into an error text and, when the
 * database did not commit after the chip was written, tries to put the chip back.
 */
#include "counter/sales/uCardChip.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/db/Connection.h"

using counter::TtCst_Card;
using counter::TtCst_CardRec;

namespace cardchip {

int ReadMifare(TdmDatabase& dm, TtCst_Card& cards, TtCst_CardRec& r)
{
    switch (dm.M1Machine) {
    case 0: return cards.ReadM1CardWd1012(dm.M1Port, r);
    case 1: return cards.ReadM1CardUsbrf(dm.M1Port, r);
    default: return cards.ReadM1CardKestrum(dm.M1Port, r);
    }
}

bool WriteMifare(TdmDatabase& dm, TtCst_Card& cards, const TtCst_CardRec& image)
{
    // The write routines work on a copy, so the caller's image stays as it was and can serve
    // again.
    TtCst_CardRec r = image;
    switch (dm.M1Machine) {
    case 0: return cards.WriteM1CardWd1012(dm.M1Port, r) == 1;
    case 1: return cards.WriteM1CardUsbrf(dm.M1Port, r) == 1;
    default: return cards.WriteM1CardKestrum(dm.M1Port, r) == 1;
    }
}

bool IsBlankMifare(TdmDatabase& dm, TtCst_Card& cards)
{
    switch (dm.M1Machine) {
    case 0: return cards.IsBlankM1CardWd1012(dm.M1Port);
    case 1: return cards.IsBlankM1CardUsbrf(dm.M1Port);
    default: return cards.IsBlankM1CardKestrum(dm.M1Port);
    }
}

bool ClearMifare(TdmDatabase& dm, TtCst_Card& cards)
{
    switch (dm.M1Machine) {
    case 0: return cards.ClearM1CardWd1012(dm.M1Port);
    case 1: return cards.ClearM1CardUsbrf(dm.M1Port);
    default: return cards.ClearM1CardKestrum(dm.M1Port);
    }
}

bool Write(TdmDatabase& dm, TtCst_Card& cards, int medium, const TtCst_CardRec& r)
{
    switch (medium) {
    case 1: return cards.WriteCard(dm.nICCom, dm.nICRate, r) == 1;
    case 2: return WriteMifare(dm, cards, r);
    // Any medium but 1 and 2 counts as written without a reader being touched.
    default: return true;
    }
}

} // namespace cardchip

namespace cardchip {

void Fail(const QString& text) { throw Failure{text}; }

TTransactionResult RunTransaction(db::Connection& c, bool& chipWritten, const std::function<void()>& steps,
                                  const std::function<bool()>& restore)
{
    TTransactionResult r;
    // The steps must set this flag themselves once the chip is written; without it a failed commit
    // leaves the chip unrestored.
    chipWritten = false;
    try {
        // The transaction lives inside the try block, so it is already destroyed when a handler or
        // the restore below runs.
        db::Transaction tx(c);
        steps();
        r.committed = tx.commit();
        if (!r.committed)
            r.error = QStringLiteral("数据提交失败");
    } catch (const Failure& f) {
        r.error = f.text;
    } catch (const counter::ECardError& e) {
        r.error = e.text();
    } catch (const db::Error& e) {
        r.error = e.text();
    } catch (const std::exception& e) {
        r.error = QString::fromLocal8Bit(e.what());
    }
    if (!r.committed && chipWritten) {
        // The chip already holds what the database never got.
        r.restore = restore && restore() ? 1 : -1;
    }
    return r;
}

} // namespace cardchip
