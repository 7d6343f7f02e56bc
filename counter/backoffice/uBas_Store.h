#pragma once
// Storage places (rails or garment conveyors) with their numbered hooks. A
// place's hooks follow its hook range; a hook that still holds garments is
// never dropped by a save, and "修正" counts every hook's garments again.

#include "counter/core/uTableForm.h"

#include <QList>

class QLineEdit;

namespace db {
class Connection;
}

// The garments hanging on one hook: not taken, of orders still open. docNo
// gets the order of the last group (empty when there are none).
int CountHookGarments(db::Connection& c, const QString& stkNo, int hookNo, QString& docNo);

// Makes the place's hook rows match the range start..end (none when end <
// start): hooks outside it are deleted, missing ones inserted empty and
// usable; hooks inside it keep their garments. Refused (false, nothing
// written) when a hook to be dropped holds garments: occupied lists them.
// False also after a failed write (its box has been shown); runs on the
// caller's transaction.
bool GenerateHooks(db::Connection& c, const QString& stkNo, int start, int end, QList<int>* occupied = nullptr);

// Gives the hooks of place from, and the garment kinds that name it, to
// place to (its new number). Refused (false,
// nothing written) while a hook holds garments: occupied lists them. False
// also after a failed write (its box has been shown); runs on the caller's
// transaction.
bool MoveHooks(db::Connection& c, const QString& from, const QString& to, QList<int>* occupied = nullptr);

// Sets every hook's count, order and usable flag from the garments really on
// it, in one transaction. progress(done, total) follows each hook. False
// after a failure, everything rolled back; error holds its text.
bool RepairHooks(db::Connection& c, const std::function<void(int, int)>& progress, QString& error);

class TfrmBas_Store : public TfrmTableForm {
    Q_OBJECT
public:
    TfrmBas_Store(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

    QAction* acRepair = nullptr; // "修正"
    QLineEdit* edtPointQty = nullptr;
    void ToolButton1Click();

protected:
    bool QBaseInfoBeforePost() override;
    bool QBaseInfoValidate(const QString& field, const QVariant& value) override;
    void dsBaseInfoStateChange() override;
};
