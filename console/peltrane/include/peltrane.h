/* Language-string library of the fiscal receipt printer's programs (libpeltrane.so): their
 * English texts by numeric identifier, among them the texts of the driver libraries' result
 * codes (tovarin.h). It keeps no state: any thread may call it at any time.
 */
#ifndef PELTRANE_H
#define PELTRANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the text `id` into `buffer`, cut to `size` - 1 bytes, with a terminating zero, and
 * returns the number of bytes copied; an unknown identifier gives "" and 0, a null buffer or a
 * size below 1 gives 0 and touches nothing. The texts of a driver command's result: 12701 for
 * -1 and -2, 12702 for -3, 12100 + ErrorNumber for -4 ("E0nn"), 12500 + ErrorNumber for -5
 * ("P0nn") and 12600 + ErrorNumber for -6 ("M0nn"). */
int32_t FPrnLoadString(int32_t id, char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
