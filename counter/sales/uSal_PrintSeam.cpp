/*
 * Holds one order printer for the whole program, created empty on first use.
 */
#include "counter/sales/uSal_PrintSeam.h"

namespace {
TOrderPrinter& printer()
{
    static TOrderPrinter p;
    return p;
}
} // namespace

void SetOrderPrinter(TOrderPrinter p) { printer() = std::move(p); }
const TOrderPrinter& OrderPrinter() { return printer(); }
