#pragma once
// The viewer's lookups in the shop database: tickets of a customer, the tags
// of a ticket, a garment's name and defects, and its photos. Reads only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

namespace viewer {

struct TGarmentInfo {
    QString sClothesName;
    QString sFlawName;
};

class TYwdrData {
public:
    explicit TYwdrData(db::Connection& conn) : conn_(conn) {}

    // Ticket numbers of a customer. The card number wins over the telephone,
    // the telephone over the name; each compares exactly. A card number that
    // no card carries lists nothing.
    QStringList FindTickets(const QString& cardNo, const QString& tel, const QString& name) const;
    // Tag numbers of the garments of one ticket.
    QStringList TicketTags(const QString& docNo) const;
    // Name and defects of the garment with this tag on this ticket; false when
    // the ticket has no such garment.
    bool Garment(const QString& docNo, const QString& seqNo, TGarmentInfo& out) const;
    // The first four photos of that garment, in the order they were stored. A
    // photo row without a picture gives an empty entry, so that the photos
    // after it keep their places.
    std::vector<QByteArray> Photos(const QString& docNo, const QString& seqNo) const;

    static constexpr int kPhotoBoxes = 4;

private:
    db::Connection& conn_;
};

} // namespace viewer
