#pragma once
// A card device double: one card image that reads and writes as the record
// itself (an erase leaves a blank image, one without a number, that reads as
// a blank card: 4), a write or an erase that can be made to fail, and the
// images written (erases too), in order.
// Installs itself for the program while it lives.

#include "counter/tables/uSystCst_Card.h"

#include <optional>
#include <vector>

namespace testsupport {

class FakeCardDevice final : public counter::TCardDevice {
public:
    FakeCardDevice() { counter::TtCst_Card::SetCardDevice(this); }
    ~FakeCardDevice() override { counter::TtCst_Card::SetCardDevice(nullptr); }

    std::optional<counter::TtCst_CardRec> card; // nothing: no card on the reader
    int failWriteAt = 0;                        // the n-th write fails (1 the first); 0 never
    int failWritesFrom = 0;                     // the n-th write and every later one fail (card pulled); 0 never
    int writes = 0;
    std::vector<counter::TtCst_CardRec> written;

    bool IsIcCardPresent(counter::TtCst_Card&, int, int) override { return card.has_value(); }
    int ReadCard(counter::TtCst_Card&, int, int, counter::TtCst_CardRec& r) override { return read(r); }
    int WriteCard(counter::TtCst_Card&, int, int, const counter::TtCst_CardRec& r) override { return write(r); }
    bool ClearCard(counter::TtCst_Card&, int, int) override { return clear(); }
    int ConvertOldCard(counter::TtCst_Card&, int, int, counter::TtCst_CardRec&) override { return 0; }
    bool IsBlankM1Card(counter::TtCst_Card&, int, int) override { return card && card->sCardNo.isEmpty(); }
    bool ClearM1Card(counter::TtCst_Card&, int, int) override { return clear(); }
    int ReadM1Card(counter::TtCst_Card&, int, int, counter::TtCst_CardRec& r) override { return read(r); }
    int WriteM1Card(counter::TtCst_Card&, int, int, counter::TtCst_CardRec& r) override { return write(r); }
    std::vector<QString> garmentTags; // the tag numbers sent to garment tags
    bool WriteGarmentTag(counter::TtCst_Card&, int, int, const QString& tagNo) override
    {
        garmentTags.push_back(tagNo);
        return false;
    }
    // The tag a garment tag on the reader holds; nothing: no tag there.
    std::optional<QString> garmentTagOnReader;
    int garmentTagReads = 0;
    void ReadGarmentTag(counter::TtCst_Card&, int, int, QString& tagNo) override
    {
        ++garmentTagReads;
        if (garmentTagOnReader)
            tagNo = *garmentTagOnReader;
    }
    // Operator cards: the blocks written, and the reader kind and port used.
    std::vector<QByteArray> operatorBlocks;
    int operatorMachine = -1, operatorPort = -1;
    bool WriteOperatorCard(counter::TtCst_Card&, int machine, int port, const QByteArray& b1,
                           const QByteArray& b2) override
    {
        operatorMachine = machine;
        operatorPort = port;
        ++writes;
        if (!card || writes == failWriteAt)
            return false;
        operatorBlocks = {b1, b2};
        return true;
    }

    // A blank card: no number, nothing on it.
    static counter::TtCst_CardRec blank()
    {
        counter::TtCst_CardRec r;
        r.nValid = 0;
        return r;
    }

private:
    // An erase counts as a write (failWriteAt applies) and leaves a blank card.
    bool clear()
    {
        ++writes;
        if (!card || writes == failWriteAt)
            return false;
        card = blank();
        written.push_back(*card);
        return true;
    }
    int read(counter::TtCst_CardRec& r)
    {
        if (!card)
            return 0;
        if (card->sCardNo.isEmpty())
            return 4;
        r = *card;
        return 5;
    }
    int write(const counter::TtCst_CardRec& r)
    {
        ++writes;
        if (!card || writes == failWriteAt || (failWritesFrom > 0 && writes >= failWritesFrom))
            return 0;
        card = r;
        written.push_back(r);
        return 1;
    }
};

} // namespace testsupport
