// libzint, loaded when a report first draws a barcode: its libraries cost
// more to load at every start than the rest of the login. Every function of
// it the layer calls.

#include "platform/ondemand/OnDemand.h"

#include <zint.h>

#define ZINT_FUNCTION(Result, name, params, args) ONDEMAND_FUNCTION("libzint.so.2.11", Result, name, params, args)

extern "C" {
ZINT_FUNCTION(zint_symbol*, ZBarcode_Create, (void), ())
ZINT_FUNCTION(void, ZBarcode_Delete, (zint_symbol * symbol), (symbol))
ZINT_FUNCTION(int, ZBarcode_Encode_and_Buffer_Vector,
              (zint_symbol * symbol, const unsigned char* source, int length, int rotate_angle),
              (symbol, source, length, rotate_angle))
}
