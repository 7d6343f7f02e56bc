#pragma once
// The viewer's one window: find a customer's tickets, pick a garment by its
// tag, see its name, its defects and up to four photos; a click on a photo
// (or Enter on it, a Tab stop after the garments) hands it to the desktop's
// picture viewer.

#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace db {
class Connection;
}

namespace viewer {

class Tywdr : public QWidget {
    Q_OBJECT
public:
    // How a photo file is shown full size; the desktop's viewer by default.
    // False when no viewer could be started.
    using PhotoOpener = std::function<bool(const QString& path)>;

    // folder: the program folder, holding the shop file data.db; the photo
    // files xc0.bmp to xc3.bmp are written there.
    explicit Tywdr(const QString& folder, QWidget* parent = nullptr);
    ~Tywdr() override;

    void SetPhotoOpener(PhotoOpener opener) { opener_ = std::move(opener); }
    // Path of the photo file of box n.
    QString PhotoFile(int box) const;

    QLineEdit* Tname = nullptr;
    QLineEdit* Tphone = nullptr;
    QLineEdit* Tcard = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Tdh = nullptr;
    QPushButton* Command2 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QLabel* Lyw = nullptr;
    QLabel* Lxc = nullptr;
    std::array<QLabel*, 4> Image1{};

    void Command1Click();
    void Command2Click();
    void List1Click();
    void List2Click();
    void ImageClick(int box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWidgets();
    void CenterForm();
    // false when the lookup failed (its error was shown)
    bool ListTags(const QString& docNo);
    void Readimg(const QString& docNo, const QString& seqNo);
    void saveimg(int box);
    void ClearPhotos();
    void offerList(QListWidget* list);
    // Runs one lookup; a database error is shown, the window stays usable
    // and false is returned.
    bool guarded(const std::function<void(db::Connection&)>& work);

    QString folder_;
    // Where the photo files go: the program's folder, or a folder of its own
    // when that folder may not be written (a read-only shop folder).
    QString photoFolder_;
    std::unique_ptr<QTemporaryDir> ownPhotoFolder_;
    QString ticket_; // the ticket whose tags List2 shows
    std::unique_ptr<db::Connection> conn_;
    PhotoOpener opener_;
    bool centred_ = false;
};

} // namespace viewer
