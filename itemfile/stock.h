#pragma once
// The quantity write-back after a sale or a cancellation: the QTY field of one item changes,
// every other byte of the file stays as it is, also what other programs wrote since the
// console loaded the file.
#include "itemlist.h"

#include <cstdint>

namespace fprn::itemfile {

enum class StockSign { Add, Subtract };

// Under the item-file lock, re-reads the file, finds the first line of `barcode` (letters
// compared without regard to case, the barcode used as given) and replaces its QTY by
// QTY + quantity or QTY - quantity, `thousandths` being the quantity in thousandths of a unit.
// The QTY is read with a point or a comma as its decimal separator, whichever locale wrote it,
// to whole thousandths (halves away from zero), and written from them with at most three
// decimals, no trailing zeros, the locale's decimal separator when it is one byte, else '.'.
// An empty QTY counts as 0.
//
// Ok: written; NotFound: no such item, nothing written; Failed: a QTY that is no number, one
// or a result beyond what 64 bits of thousandths hold, a line of fewer than six fields or a
// file error, with a message naming the barcode and the cause, nothing written. When the file has
// vanished, it is written anew from `loaded` (with CR LF line ends). On success `loaded`, when
// given, takes the file's new content. Never throws.
Status
AdjustStock(const std::string& path, BytesView barcode, StockSign sign, std::int64_t thousandths,
            ItemList* loaded,
            const editcontrols::LocaleInfo& locale = editcontrols::LocaleSettings::Current());

} // namespace fprn::itemfile
