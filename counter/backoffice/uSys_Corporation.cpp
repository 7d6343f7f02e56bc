/*
 * Edits the single company row of tBas_Corporation in a dialog. The constructor builds one text
 * box per column name and fills the boxes from the first row read; btnOKClick writes them back in
 * one transaction. Fields() sets the order shared by captions, boxes and SQL, so a position means
 * the same column throughout. Two flags carry state from loading to saving: exists_ chooses
 * between update and insert, and changed_ decides whether anything is written at all.
 */
#include "counter/backoffice/uSys_Corporation.h"

#include "counter/core/uDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

const QStringList& TfrmSys_Corporation::Fields()
{
    static const QStringList f = {QStringLiteral("sShopNo"),  QStringLiteral("sShortName"),
                                  QStringLiteral("sComName"), QStringLiteral("sPrincipal"),
                                  QStringLiteral("sTel"),     QStringLiteral("sFax"),
                                  QStringLiteral("sEmail"),   QStringLiteral("sAddress")};
    return f;
}

TfrmSys_Corporation::TfrmSys_Corporation(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmSys_Corporation"));
    setWindowTitle(titleText);
    // Matched to Fields() by position: a column added there needs its caption at the same place
    // here, since the loop below indexes this list up to Fields().size().
    const QStringList captions = {QStringLiteral("店    号"), QStringLiteral("简    称"), QStringLiteral("公司名称"),
                                  QStringLiteral("负 责 人"), QStringLiteral("服务热线"), QStringLiteral("传    真"),
                                  QStringLiteral("电子邮箱"), QStringLiteral("地    址")};
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (int i = 0; i < Fields().size(); ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(Fields()[i]);
        // A company name or an address is read whole, not in a narrow box.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("洗")) * 24);
        form->addRow(captions[i], e);
        boxes_.push_back(e);
        // textEdited comes from typing and not from setText, so loading the row below leaves
        // changed_ false.
        connect(e, &QLineEdit::textEdited, this, [this] { changed_ = true; });
    }
    boxes_.front()->setReadOnly(true); // the shop number is set by the installation
    dmDatabase->adoCnn.select(QStringLiteral("Select * from tBas_Corporation"), {}, [&](const QSqlQuery& q) {
        // The query may return several rows; the first fills the boxes and the rest are skipped.
        if (exists_)
            return;
        exists_ = true;
        for (int i = 0; i < Fields().size(); ++i)
            boxes_[size_t(i)]->setText(db::Connection::readText(q.value(Fields()[i])));
    });
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmSys_Corporation::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* TfrmSys_Corporation::Box(const QString& field) const
{
    // A name outside Fields() gives -1 and so a null pointer, which the caller has to test for.
    const qsizetype i = Fields().indexOf(field);
    return i < 0 ? nullptr : boxes_[size_t(i)];
}

void TfrmSys_Corporation::btnOKClick()
{
    if (changed_) {
        db::Params p;
        QStringList sets, names, values;
        // Starts at 1 to leave out sShopNo, so neither the update nor the insert carries the shop
        // number.
        for (int i = 1; i < Fields().size(); ++i) {
            const QString& f = Fields()[i];
            p.push_back({f, boxes_[size_t(i)]->text()});
            // arg() replaces both %1, so sTel becomes "sTel=:sTel", and the placeholder matches
            // the name pushed into p.
            sets << QStringLiteral("%1=:%1").arg(f);
            names << f;
            values << QStringLiteral(":") + f;
        }
        try {
            db::Transaction t(dmDatabase->adoCnn);
            dmDatabase->adoCnn.exec(exists_ ? QStringLiteral("update tBas_Corporation set ") + sets.join(u',')
                                            : QStringLiteral("insert into tBas_Corporation(%1) values(%2)")
                                                  .arg(names.join(u','), values.join(u',')),
                                    p);
            // commit() reports failure by its result; throwing here sends it through the same
            // handler as a failed statement, with changed_ still true for another try.
            if (!t.commit())
                throw db::Error(db::failureMessage(QStringLiteral("保存失败"), t.failure()));
        } catch (const db::Error& e) {
            ui::messageBox(QStringLiteral("数据信息"), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
            return;
        }
        exists_ = true;
        changed_ = false;
    }
    accept();
}
