#pragma once
// Where the shop database lives: the shop file data.db in the program folder,
// or a database on a PostgreSQL server. Edits poscfg.ini [MSSERVER], tests the
// server connection and can create the shop database on the server.

#include "counter/core/uBase.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TConfig;
namespace db {
class Connection;
}
namespace schema {
struct FirstOperator;
}

class TfrmDatabaseConfig : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmDatabaseConfig(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmDatabaseConfig() override;

    QRadioButton* rb1 = nullptr; // "ACESS数据库": the shop file
    QRadioButton* rb2 = nullptr; // "PostgreSQL数据库": the server
    QStackedWidget* pages = nullptr;
    QLineEdit* edtPath = nullptr;
    QLineEdit* edtServer = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPsw = nullptr;
    QLineEdit* edtDatabaseName = nullptr;
    QPushButton* btnAttach = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;

    // Opens the dialog's own connection to a database of the server; shows
    // "数据库连接失败" and returns false on failure.
    bool OpenServerConnection(const QString& server, const QString& database, const QString& password,
                              const QString& user);
    // True when the server (as last opened) has a database of this name.
    bool DatabaseExists(const QString& name);
    // Creates the database on the server with the shop tables and what a
    // shop needs to work (settings, counters, rights, a manager group and its
    // first operator). Throws db::Error; leaves no database behind then.
    void AttachDatabase(const QString& name, const schema::FirstOperator& first);
    // A database name is letters, digits and underscores only.
    static bool IsValidDatabaseName(const QString& name);
    // The name as the server keeps it (lower case).
    static QString ServerDatabaseName(const QString& typed);

public slots:
    void btnTestClick();
    void btnAttachClick();
    void btnOkClick();

private:
    void showServerPage(bool server);
    QString typedOrStoredPassword() const;

    QString folder_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<db::Connection> connection_;
};
