/*
 * Builds the part that the centre connection dialogs share and puts the saved login into it. A
 * derived dialog calls addLoginRows before showLogin or password(), because both use the box
 * pointers without a null test. The derived class also supplies the saved password and the
 * handlers of the first two buttons, while the third rejects the dialog here.
 */
#include "counter/core/uCentreLoginDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCentreLoginDialog::TCentreLoginDialog(QWidget* parent) : QDialog(parent) {}

void TCentreLoginDialog::addLoginRows(QFormLayout* form, QLineEdit*& server, QLineEdit*& user, QLineEdit*& password,
                                      QLineEdit*& database)
{
    // Caller and base class point at the same widget. Adding the row gives it to the form's
    // parent, so neither of them deletes it.
    server = server_ = new QLineEdit;
    user = user_ = new QLineEdit;
    password = password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    database = database_ = new QLineEdit;
    form->addRow(QStringLiteral("服务器"), server_);
    form->addRow(QStringLiteral("用户名"), user_);
    form->addRow(QStringLiteral("密码"), password_);
    form->addRow(QStringLiteral("数据库名"), database_);
}

void TCentreLoginDialog::addButtons(QVBoxLayout* outer)
{
    BitBtn1 = new QPushButton(QStringLiteral("测试连接"), this);
    BitBtn2 = new QPushButton(QStringLiteral("保存设置"), this);
    BitBtn3 = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    outer->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TCentreLoginDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TCentreLoginDialog::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TCentreLoginDialog::showLogin(const QString& dataSource, const QString& user, const QString& savedPassword,
                                   const QString& database)
{
    server_->setText(dataSource);
    user_->setText(user);
    // Text left from an earlier showing would win over the saved password in password().
    password_->clear();
    password_->setPlaceholderText(savedPassword.isEmpty() ? QString() : QStringLiteral("(不变)"));
    database_->setText(database);
}

QString TCentreLoginDialog::password() const
{
    // Only a truly empty box falls back to the saved password; a single space counts as typed.
    return password_->text().isEmpty() ? savedPassword() : password_->text();
}
