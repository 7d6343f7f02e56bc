/*
 * Finds a customer's wash orders in the shop file and shows the garments, flaws and photos of the
 * chosen one. Command1Click fills List1 with orders, while List1Click or Command2Click fills List2
 * through ListTags, which also records the order in ticket_. List2Click then reads the garment by
 * ticket_ and its tag, and Readimg writes the photos to files and shows them. Database work goes
 * through guarded, which opens the connection on first use and reports errors. Whether a box holds
 * a photo is decided by its file being there, so ClearPhotos must run before a new garment is
 * read.
 */
#include "viewer/uYwdr.h"

#include "counter/core/uShopCheck.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"
#include "viewer/uYwdrData.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace viewer {

namespace {

// The window's size at 15 twips to a pixel.
constexpr int kWidth = 15225 / 15;
// The divisions come out even: 1015 pixels wide and 688 high.
constexpr int kHeight = 10320 / 15;

const QString kNoPhoto = QStringLiteral("无照片");

} // namespace

// photoFolder_ begins as the program folder and can be switched by Readimg later; folder_ keeps
// naming the place of data.db. The result of opener_ tells ImageClick whether the desktop took the
// file.
Tywdr::Tywdr(const QString& folder, QWidget* parent)
    : QWidget(parent), folder_(folder), photoFolder_(folder),
      opener_([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("ywdr"));
    setWindowTitle(QStringLiteral("Quillora瑕疵查看器"));
    resize(kWidth, kHeight);
    buildWidgets();
}

Tywdr::~Tywdr() = default;

void Tywdr::buildWidgets()
{
    auto* root = new QVBoxLayout(this);

    auto* search = new QGroupBox(QStringLiteral("查询区"), this);
    auto* searchLayout = new QVBoxLayout(search);
    auto* first = new QHBoxLayout;
    Tname = new QLineEdit(search);
    Tphone = new QLineEdit(search);
    Tcard = new QLineEdit(search);
    Command1 = new QPushButton(QStringLiteral("查询"), search);
    first->addWidget(new QLabel(QStringLiteral("客户姓名"), search));
    first->addWidget(Tname);
    first->addWidget(new QLabel(QStringLiteral("电话"), search));
    first->addWidget(Tphone);
    first->addWidget(new QLabel(QStringLiteral("卡号"), search));
    first->addWidget(Tcard);
    first->addWidget(Command1);
    auto* rule = new QFrame(search);
    rule->setFrameShape(QFrame::HLine);
    auto* second = new QHBoxLayout;
    Tdh = new QLineEdit(search);
    Command2 = new QPushButton(QStringLiteral("查询"), search);
    second->addWidget(new QLabel(QStringLiteral("洗衣单号"), search));
    second->addWidget(Tdh);
    second->addWidget(Command2);
    second->addStretch();
    searchLayout->addLayout(first);
    searchLayout->addWidget(rule);
    searchLayout->addLayout(second);
    root->addWidget(search);

    auto* body = new QHBoxLayout;
    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSize(12);
    auto* lists = new QGridLayout;
    List1 = new QListWidget(this);
    List2 = new QListWidget(this);
    List1->setFont(listFont);
    List2->setFont(listFont);
    lists->addWidget(new QLabel(QStringLiteral("所有单号"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("衣物详细"), this), 0, 1);
    lists->addWidget(List1, 1, 0);
    lists->addWidget(List2, 1, 1);
    body->addLayout(lists, 1);

    auto* right = new QVBoxLayout;
    auto* info = new QGroupBox(QStringLiteral("衣物信息"), this);
    auto* infoLayout = new QHBoxLayout(info);
    Lyw = new QLabel(info);
    Lxc = new QLabel(info);
    for (QLabel* l : {Lyw, Lxc})
        l->setStyleSheet(QStringLiteral("color: red"));
    infoLayout->addWidget(new QLabel(QStringLiteral("衣物名称"), info));
    infoLayout->addWidget(Lyw, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("瑕疵"), info));
    infoLayout->addWidget(Lxc, 2);
    right->addWidget(info);

    auto* photos = new QGroupBox(QStringLiteral("瑕疵照片"), this);
    auto* grid = new QGridLayout(photos);
    for (int n = 0; n < 4; ++n) {
        Image1[n] = new QLabel(photos);
        Image1[n]->setObjectName(QStringLiteral("Image1_%1").arg(n));
        Image1[n]->setFrameShape(QFrame::Box);
        Image1[n]->setMinimumSize(200, 150);
        // With the size hint ignored, a large photo cannot push the layout apart; the box keeps
        // the share the grid gives it.
        Image1[n]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        Image1[n]->setScaledContents(true); // the picture stretches to its box
        Image1[n]->setAlignment(Qt::AlignCenter);
        // A box holding a photo is a Tab stop (after the garments): Enter or
        // Space opens it, as a click does.
        Image1[n]->setFocusPolicy(Qt::NoFocus);
        Image1[n]->setStyleSheet(QStringLiteral("QLabel:focus { border: 3px solid palette(highlight); }"));
        // A QLabel has no clicked signal, so eventFilter watches the boxes for clicks and keys.
        Image1[n]->installEventFilter(this);
        // Boxes fill row by row: 0 and 1 on top, 2 and 3 below, as 2 / 2 is row 1 and 2 % 2 is
        // column 0.
        grid->addWidget(Image1[n], n / 2, n % 2);
    }
    right->addWidget(photos, 1);
    body->addLayout(right, 2);
    root->addLayout(body, 1);

    connect(Command1, &QPushButton::clicked, this, &Tywdr::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &Tywdr::Command2Click);
    for (QLineEdit* e : {Tname, Tphone, Tcard})
        connect(e, &QLineEdit::returnPressed, this, &Tywdr::Command1Click);
    connect(Tdh, &QLineEdit::returnPressed, this, &Tywdr::Command2Click);
    connect(List1, &QListWidget::itemClicked, this, &Tywdr::List1Click);
    connect(List2, &QListWidget::itemClicked, this, &Tywdr::List2Click);
    // Both lists by keys too: the arrows move, Enter opens the order or the garment.
    ui::ChooseByKeys(List1, [this](const QModelIndex&) { List1Click(); });
    ui::ChooseByKeys(List2, [this](const QModelIndex&) { List2Click(); });
}

void Tywdr::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again when the window is shown later; centring once leaves it where the
    // user has moved it.
    if (!centred_) {
        centred_ = true;
        CenterForm();
    }
}

void Tywdr::CenterForm()
{
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The offset of the area is added because a screen or its free part need not start at 0. On a
    // free area of 1920 by 1040 at 0,0 the window of 1015 by 688 goes to 452,176.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

bool Tywdr::eventFilter(QObject* watched, QEvent* event)
{
    // The event is treated as a key event after its type is checked; for other types the pointer
    // stays null and the key test is skipped.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool opens = event->type() == QEvent::MouseButtonRelease ||
                       (key && key->modifiers() == Qt::NoModifier &&
                        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space));
    if (opens) {
        for (int n = 0; n < 4; ++n)
            if (watched == Image1[n]) {
                ImageClick(n);
                // The event is used up for each of the four boxes, even an empty one, where
                // ImageClick does nothing.
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

QString Tywdr::PhotoFile(int box) const
{
    // Worked out anew at each call, so the names follow photoFolder_ when Readimg switches it. Box
    // 2 is xc2.bmp.
    return QDir(photoFolder_).filePath(QStringLiteral("xc%1.bmp").arg(box));
}

// Runs work on the shared connection and turns a refusal, a failed open or a db::Error into a
// message and false. A caller that gets false should not add a message of its own.
bool Tywdr::guarded(const std::function<void(db::Connection&)>& work)
{
    try {
        if (!conn_) {
            auto conn = std::make_unique<db::Connection>();
            db::ConnectionSettings s;
            s.engine = db::Engine::SQLite;
            s.file = QDir(folder_).filePath(QStringLiteral("data.db"));
            s.readOnly = true; // the viewer only reads: the shop file stays as the counter keeps it
            if (const QString refusal = shopcheck::ShopFileRefusal(s); !refusal.isEmpty()) {
                ui::showMessage(refusal, this);
                return false;
            }
            if (!conn->open(s)) {
                ui::showMessage(db::failureMessage(QStringLiteral("打开数据库失败,请检查数据文件"), conn->lastError()),
                                this);
                return false;
            }
            // Kept only once it is open: after a failed attempt conn_ is still null, and the next
            // click tries again.
            conn_ = std::move(conn);
        }
        work(*conn_);
        return true;
    } catch (const db::Error& e) {
        ui::showMessage(db::failureMessage(QStringLiteral("读取数据失败,请稍后重试"), e), this);
        return false;
    }
}

void Tywdr::Command1Click()
{
    const QString name = Tname->text();
    const QString tel = Tphone->text();
    const QString card = Tcard->text();
    // The old results go before the search, so a failed or empty one does not leave another
    // customer's orders on screen.
    List1->clear();
    List2->clear();
    ticket_.clear();
    if (name.isEmpty() && tel.isEmpty() && card.isEmpty()) {
        ui::showMessage(QStringLiteral("前面至少选择一个条件查询"), this);
        return;
    }
    // False means guarded has already told the reason; going on would add a misleading notice that
    // nothing was found.
    if (!guarded([&](db::Connection& c) { List1->addItems(TYwdrData(c).FindTickets(card, tel, name)); }))
        return;
    if (List1->count() == 0) {
        ui::showMessage(QStringLiteral("没有找到该客户的洗衣单"), this);
        return;
    }
    offerList(List1);
}

void Tywdr::offerList(QListWidget* list)
{
    // The first row is current and the list has the keyboard: Enter opens it.
    list->setCurrentRow(0);
    // Callers check that the list has rows before they come here, since row 0 has to exist.
    list->setFocus();
}

void Tywdr::Command2Click()
{
    // An empty box searches nothing: the lists found before stay.
    if (Tdh->text().isEmpty()) {
        ui::showMessage(QStringLiteral("交易单号不能为空。"), this);
        return;
    }
    List1->clear();
    List2->clear();
    ticket_.clear();
    // The notice needs a read that worked and found nothing; after a failed read guarded has
    // already spoken.
    if (ListTags(Tdh->text()) && List2->count() == 0)
        ui::showMessage(QStringLiteral("没有找到该洗衣单的衣物"), this);
}

void Tywdr::List1Click()
{
    List2->clear();
    // The current row is used and not the clicked one, because Enter on the list comes here as
    // well.
    if (const QListWidgetItem* item = List1->currentItem())
        ListTags(item->text());
}

bool Tywdr::ListTags(const QString& docNo)
{
    // List2 shows tags without their order, so the order number is kept here for List2Click to ask
    // with.
    ticket_ = docNo;
    const bool ok = guarded([&](db::Connection& c) { List2->addItems(TYwdrData(c).TicketTags(docNo)); });
    if (List2->count() > 0)
        offerList(List2);
    return ok;
}

void Tywdr::List2Click()
{
    const QListWidgetItem* item = List2->currentItem();
    if (!item)
        return;
    // Copied before the reads, so the tag stays the same for the garment and for its photos.
    const QString seqNo = item->text();
    guarded([&](db::Connection& c) {
        TGarmentInfo info;
        if (TYwdrData(c).Garment(ticket_, seqNo, info)) {
            Lyw->setText(info.sClothesName);
            Lxc->setText(info.sFlawName);
        }
    });
    Readimg(ticket_, seqNo);
}

void Tywdr::ClearPhotos()
{
    for (int n = 0; n < 4; ++n) {
        // The file has to go along with the picture: Readimg, saveimg and ImageClick take an
        // existing file as a photo, and a leftover would open the previous garment's.
        if (QFile::exists(PhotoFile(n)))
            QFile::remove(PhotoFile(n));
        Image1[n]->clear();
        Image1[n]->setFocusPolicy(Qt::NoFocus);
    }
}

void Tywdr::Readimg(const QString& docNo, const QString& seqNo)
{
    ClearPhotos();
    guarded([&](db::Connection& c) {
        const std::vector<QByteArray> photos = TYwdrData(c).Photos(docNo, seqNo);
        for (int n = 0; n < static_cast<int>(photos.size()); ++n) {
            // An empty entry leaves its box free and the others keep their places: with photos at
            // 0 and 2 and nothing at 1, boxes 0 and 2 are filled.
            if (photos[n].isEmpty())
                continue;
            QFile f(PhotoFile(n));
            // The switch is made once: when ownPhotoFolder_ is set, a further failure to open goes
            // straight to the message below.
            if (!f.open(QIODevice::WriteOnly) && f.error() == QFileDevice::OpenError && !ownPhotoFolder_) {
                // The program's folder takes no file: the photos go to a folder of the viewer's own.
                ownPhotoFolder_ = std::make_unique<QTemporaryDir>();
                if (ownPhotoFolder_->isValid())
                    photoFolder_ = ownPhotoFolder_->path();
                // The file object still holds the path in the old folder, so it takes its name
                // again before the second try. If the temporary folder could not be made, that is
                // the same path as before.
                f.setFileName(PhotoFile(n));
                f.open(QIODevice::WriteOnly);
            }
            // A short write counts as a failure as well as a file that did not open. The remains
            // are removed, as a partial file would pass for a photo in the checks below.
            if (!f.isOpen() || f.write(photos[n]) != photos[n].size()) {
                ui::showMessage(QStringLiteral("照片无法保存到 %1,请检查文件夹权限\n(%2)")
                                    .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()),
                                this);
                f.remove();
                continue;
            }
            // Closing writes out the buffered bytes; saveimg reads the file by its name and could
            // otherwise get an incomplete picture.
            f.close();
            saveimg(n);
        }
    });
    // An empty frame says it has no photo rather than showing nothing.
    for (int n = 0; n < 4; ++n)
        if (!QFile::exists(PhotoFile(n)))
            Image1[n]->setText(kNoPhoto);
}

// Shows the file that Readimg has written in its box and lets the box take the focus; nothing is
// written here.
void Tywdr::saveimg(int box)
{
    if (!QFile::exists(PhotoFile(box)))
        return;
    QPixmap picture(PhotoFile(box));
    Image1[box]->setPixmap(picture);
    Image1[box]->setFocusPolicy(Qt::StrongFocus);
}

void Tywdr::ImageClick(int box)
{
    // Clicks on boxes without a photo arrive here too and are dropped, so the desktop is not asked
    // to open a file that does not exist.
    if (box < 0 || box >= 4 || !QFile::exists(PhotoFile(box)))
        return;
    // A desktop without a picture viewer opens nothing: say so, not silence.
    if (!opener_(PhotoFile(box)))
        ui::showMessage(QStringLiteral("无法打开照片：") + QDir::toNativeSeparators(PhotoFile(box)), this);
}

} // namespace viewer
