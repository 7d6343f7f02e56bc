// A card model with its contents, from a small text file, so the simulator
// program can hold a card (readersim --card FILE). One statement a line;
// '#' starts a comment:
//
//   card KIND             sle4442, sle4428, at24c64, mifare1k or mifare4k (first)
//   code HEX              contact: the security code (3 bytes SLE4442, 2 SLE4428)
//   serial HEX            Mifare: the four serial bytes, as sent on the wire
//   keys SECTOR HEX HEX   Mifare: key A and key B of a sector (6 bytes each)
//   at ADDRESS ITEM...    contents from ADDRESS on; an item is a byte in two
//                         hex digits or a "quoted text" (its bytes as in the
//                         file). Contact cards: the memory address; Mifare:
//                         block x 16 + offset.
//
// Numbers are decimal unless they start with 0x.
#pragma once

#include <memory>
#include <string>

#include "tests/support/readersim/reader_model.h"

namespace readersim {

// The model the text describes, or null with `error` naming the line.
std::shared_ptr<CardModel> parseCardText(const std::string& text, std::string& error);
std::shared_ptr<CardModel> loadCardFile(const std::string& path, std::string& error);

} // namespace readersim
