/*
 * Shows the entries of one code list as pictures with names and returns the name of the chosen
 * one. The constructor builds the window and loads the entries at once, so the picker kind must be
 * complete when it is passed in. A click, a key in the list and a typed number all lead to Choose,
 * which sets the result and closes the window. List rows follow the order of the loaded records.
 */
#include "counter/sales/uSal_IconSelect.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_Dataset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Pictures are fitted into a square of this many pixels. The grid cells derive from it, 88 by 84,
// which leaves room for the name below.
constexpr int kIconSize = 48;

// The picture of an entry that has none of its own.
QPixmap defaultPicture()
{
    QPixmap p(kIconSize, kIconSize);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x90, 0x98, 0xA8), 2));
    g.setBrush(QColor(0xEE, 0xF0, 0xF4));
    g.drawRoundedRect(QRectF(3, 3, kIconSize - 6, kIconSize - 6), 6, 6);
    g.setPen(QPen(QColor(0xB8, 0xBE, 0xC8), 2));
    g.drawLine(QPointF(12, kIconSize - 12), QPointF(kIconSize - 12, 12));
    return p;
}

} // namespace

TfrmSal_IconSelect::TfrmSal_IconSelect(const TPickerKind& kind, QWidget* owner) : TfrmSal_Picker(kind, owner)
{
    lblNo = new QLabel(Kind().numberLabel, this);
    edtNo = new QLineEdit(this);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    lblNo->setBuddy(edtNo);
    connect(edtNo, &QLineEdit::returnPressed, this, &TfrmSal_IconSelect::edtNoKeyEnter);

    lvItems = new QListWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setViewMode(QListView::IconMode);
    lvItems->setIconSize(QSize(kIconSize, kIconSize));
    lvItems->setGridSize(QSize(kIconSize + 40, kIconSize + 36));
    lvItems->setResizeMode(QListView::Adjust);
    lvItems->setMovement(QListView::Static);
    lvItems->setWordWrap(true);
    connect(lvItems, &QListWidget::itemClicked, this, &TfrmSal_IconSelect::lvItemsClick);
    ui::ChooseByKeys(lvItems, [this](const QModelIndex& at) { Choose(at.row()); });

    QHBoxLayout* bottom = CreateAutoRow();

    auto* top = new QHBoxLayout;
    top->addWidget(lblNo);
    top->addWidget(edtNo, 1);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvItems, 1);
    layout->addLayout(bottom);
    resize(460, 340);

    // Without a list the window opens empty.
    if (List())
        LoadItems();
    edtNo->setFocus();
}

void TfrmSal_IconSelect::LoadItems()
{
    counter::TtBas_Dataset& items = Items();
    const db::Params list{{"list", Kind().list}};
    std::vector<QByteArray> icons;
    // Both queries use the same filter and order, so the nth icon belongs to the nth record.
    // Changing one means changing the other.
    const bool read = TfrmBase::RunShowingDbError(this, [&] {
        items.LoadRecords({QStringLiteral(" where sType=:list order by nID"), list});
        dmDatabase->adoCnn.select(QStringLiteral("Select bIcon from tBas_DataSet where sType=:list order by nID"), list,
                                  [&](const QSqlQuery& q) { icons.push_back(q.value(0).toByteArray()); });
    });
    if (!read) {
        // Keeps the records in step with the list, which has no rows in this case.
        items.ClearRecords();
        return;
    }
    // Picture 0 is the default; then one per row, the row's own when it has a
    // readable one.
    std::vector<QPixmap> pictures{defaultPicture()};
    for (const QByteArray& bytes : icons) {
        QImage img;
        if (!bytes.isEmpty())
            img.loadFromData(bytes);
        // A missing or unreadable picture still takes a place, or all later ones would shift to
        // the wrong entry. Scaling keeps the proportions: 96 by 48 becomes 48 by 24.
        pictures.push_back(img.isNull() ? pictures.front()
                                        : QPixmap::fromImage(img.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation)));
    }
    for (int i = 0; i < items.Count(); ++i) {
        const counter::TtBas_DatasetRec& r = items.Record(i);
        // The 1 skips the default picture: record 0 uses picture 1, and an index of -1 would fall
        // back to picture 0.
        const size_t image = size_t(items.IndexOfItem(r.sType, r.nID) + 1);
        auto* item = new QListWidgetItem(r.sName, lvItems);
        // Fewer icons than records may have been read, as the two queries run one after the other;
        // an entry beyond the end gets the default.
        item->setIcon(image < pictures.size() ? pictures[image] : pictures.front());
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
}

// The index must be an existing row, because item() returns null for any other.
void TfrmSal_IconSelect::Choose(int index)
{
    sResult = lvItems->item(index)->text();
    nOKFlag = 1;
    accept();
}

void TfrmSal_IconSelect::lvItemsClick(QListWidgetItem* item)
{
    if (item)
        Choose(lvItems->row(item));
}

void TfrmSal_IconSelect::edtNoKeyEnter()
{
    const int row = TypedEntryRow(edtNo->text());
    // A negative row means that the text matches no entry; the window then stays open for another
    // try.
    if (row >= 0)
        Choose(row);
}
