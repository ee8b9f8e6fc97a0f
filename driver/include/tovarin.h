/* User driver library of the fiscal receipt printer (libtovarin.so).
 *
 * Calling rules
 * - Call every function from the thread that called OpenFPrn. A command blocks that thread
 *   until it ends (the library serves its own work on it meanwhile), so a host that must keep
 *   an event loop running (a GUI) makes its calls from a thread of its own. AbortFPrn alone may
 *   also come from another thread: it ends the running command's wait at once (-3). A command
 *   from another thread is refused at once with -7 and nothing is sent; CloseFPrn from another
 *   thread returns -7 and leaves the port open (a line on stderr says why). A size query
 *   (length 0) is answered on any thread.
 * - Once the thread that called OpenFPrn has ended (a start-up or pool thread), the library is
 *   free to take: CloseFPrn from any thread closes it and frees the port, OpenFPrn from any
 *   thread frees that port and opens anew. Until then a command is refused at once with -7
 *   ("Call refused: the thread that called OpenFPrn has ended; any thread may call CloseFPrn or
 *   OpenFPrn"), also on a later thread that gets the ended thread's id.
 * - The library belongs to the process that opened it. In a child forked after OpenFPrn every
 *   call is refused at once with -7 and touches nothing of the parent's (port, threads, files),
 *   nor does the child's exit, with or without CloseFPrn: a command gets "Call refused: the
 *   driver belongs to the process that called OpenFPrn, not to a forked child" in its buffer;
 *   OpenFPrn, CloseFPrn, AbortFPrn and isCommandExecuting return -7 with that line on stderr.
 *   Size queries still answer. A child forked while the library is closed may open it for
 *   itself.
 * - A reply frame that carries the sequence number of an earlier command that may still answer
 *   (it was sent and ended without its answer, or it was sent more than once) is that
 *   command's late answer: it stays in the trace log and is not taken for the running command,
 *   until a later command's own answer has come (the printer answers in order) or that number
 *   is used again. An upload takes its data frames whatever their number once the first one
 *   has come; a late answer before it is not captured.
 * - When the printer hangs up the line (switched off, its USB adapter pulled), the running
 *   command ends at once with -3, and the next command opens the port again by its name, so a
 *   printer that is back is reached without CloseFPrn and OpenFPrn; while the port cannot be
 *   opened, each command ends at once with -3. The trace log notes the hang-up and each
 *   attempt to open the port again.
 * - Every command takes the caller's result record first and the return buffer and a pointer
 *   to its length last. A length of 0 sends nothing and sets the length to the buffer size the
 *   command needs (512, -1 or 100). Otherwise the reply payload is copied raw (no terminator)
 *   up to the length, and the length is set to the number of bytes copied.
 * - Texts are zero-terminated 8-bit strings. A null text counts as empty, a null buffer or
 *   length receives nothing, a null result record makes the call do nothing.
 *
 * Result codes (TFPrnResult.Code)
 *    0  success
 *   -1  port not open
 *   -2  another command is executing
 *   -3  no valid reply (three sends timed out, aborted, or the line hung up). This does not
 *       mean "not done": the printer may have carried the command out and its answer come too
 *       late (it is dropped, see above). Before repeating a command that changes something (a
 *       sale, a payment, a cash movement, a report), check the printer's state
 *       (cmSoftwareStatus: receipt open, payment started, subtotal; cmCashInDrawer; the last Z
 *       number of cmHardwareStatus).
 *   -4, -5, -6  the printer answered "E0nn", "P0nn" or "M0nn"; nn is in ErrorNumber (the
 *       texts: FPrnLoadString of libpeltrane.so, declared in peltrane.h, 12100 + nn, 12500 +
 *       nn, 12600 + nn)
 *   -7  FPRN_DRIVER_ERROR: a file of the driver failed (the trace log "FiscPrn.log" or an
 *       upload capture file), e.g. "Stream write error" or "Fail to clear file _Plu.mem";
 *       the command was not completed. Also a call from a thread other than OpenFPrn's
 *       ("Call refused: every driver call but AbortFPrn must come from the thread that called
 *       OpenFPrn"), after that thread has ended or from a forked child (see above); nothing
 *       was sent
 *   -8  FPRN_ARGUMENT_ERROR: an amount or quantity cannot be sent (not a number, infinite,
 *       too large for its field, or negative where its field has a fixed width: quantities
 *       and prices of sales, cancels and packages, invoice amounts, the printed report's
 *       figures), or a whole number does not fit its field (see Commands); nothing was sent
 *   For -7 and -8 the message text is copied into the return buffer (cut to the length, with
 *   a terminating zero when there is room) and the length is set to the message's length
 *   without the zero; ErrorNumber holds the system error number of a file failure (-7),
 *   else 0.
 */
#ifndef TOVARIN_H
#define TOVARIN_H

#include "tovarin_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Library life cycle. */

/* Opens the serial port `port` at `baudRate` bits per second (the printer's line and the
 * console use 9600) and starts the library's serial threads. `port` is a device path (it holds
 * a '/') or "COMn" (the device that the environment variable FPRN_COMn names, else
 * /dev/ttyS(n-1)). Returns 0 when opened; -1 when this library is already open, whatever the
 * port; -7 in a forked child of the process that opened it; -2 when the port cannot be
 * opened, for any reason, with errno telling why (ENOENT no such device, EACCES no
 * permission, EWOULDBLOCK another program or library holds it, ENOTTY not a serial device,
 * EINVAL a rate the line cannot be set to). */
FPRN_API int32_t OpenFPrn(const char* port, int32_t baudRate);
/* Stops the threads and closes the port. Returns -2 while a command executes (called from a
 * message served during its wait; the port stays open), -7 from a thread other than
 * OpenFPrn's while that thread runs and in a forked child (the port stays open), else 0, also
 * when nothing was open. */
FPRN_API int32_t CloseFPrn(void);
/* Asks the running command to stop, from any thread: its wait ends at once, nothing more is
 * sent and the command ends with -3. Does nothing while the library is closed. Returns 0
 * (-7 in a forked child). */
FPRN_API int32_t AbortFPrn(void);
/* Returns 0 while a command executes and 1 while the library is idle (1 means idle); -7 in a
 * forked child. */
FPRN_API int32_t isCommandExecuting(void);
/* Sends `text`, a whole command text (two-digit code and its fields, as the functions below
 * build them), and takes the reply under the rules above; a length of 0 asks only for the
 * buffer size of the text's first two characters. */
FPRN_API void ExecCommand(TFPrnResult* result, const char* text, char* buffer, int32_t* length);
/* The return-buffer size of the two-character command code `code`: 512 for "44", "45", "48"
 * and "89" to "93", -1 for "10" and "20" (no reply data), 100 for any other text. */
FPRN_API int32_t GetReturnBufLength(const char* code);

/* Commands. Boolean arguments are one byte, non-zero is true. A whole number fills a field of
 * the digits named with it ("one digit" 0 to 9, "two digits" 0 to 99, "four digits" 0 to 9999):
 * a negative one or one with more digits is refused with -8 and nothing is sent (a number
 * longer than its field would move every field behind it); what the printer takes within that
 * range is named too, and it refuses the rest with "E0nn". Money is in currency units and
 * goes to the printer in hundredths, quantities in units and go in thousandths (rounded to the
 * nearest, halves to even). A text field "cut" to n characters keeps its first n; one "padded"
 * gets blanks up to n, on the left where it is right-aligned. The printer refuses what it
 * cannot take with "E0nn" (-4). */

/* Prints the programming report (the console's "Message Report"). Outside a receipt. */
FPRN_API void cmPrnProgramReport(TFPrnResult* r, char* buf, int32_t* len);
/* Sets head message line `line` (one digit, 1 to 5) of the receipt header to `message` (at most
 * 32 characters). `second` is one digit that the printer keeps beside the line; the console
 * sends 0. Outside a receipt. */
FPRN_API void cmSetHeadMessage(TFPrnResult* r, int32_t line, int32_t second, const char* message,
                               char* buf, int32_t* len);
/* Names department `number` ("01" to "09", two characters, right-aligned and cut) `name` (at
 * most 20 characters) and gives it the tax letter `taxLetter` ("A" to "I", one character): the
 * rate that the department's sales are taxed at. Outside a receipt. */
FPRN_API void cmSetDepartName(TFPrnResult* r, const char* number, const char* name,
                              const char* taxLetter, char* buf, int32_t* len);
/* Sets the rates of the tax letters A to I (rate1 to rate9) in whole percent (23 is 23 %, sent
 * as four digits, 0 to 9999); 255 leaves a letter without a rate. `taxLetter` ("A" to "I")
 * names the tax-free letter. Refused once there were sales since the last Z report. */
FPRN_API void cmSetVatRate(TFPrnResult* r, int32_t rate1, int32_t rate2, int32_t rate3,
                           int32_t rate4, int32_t rate5, int32_t rate6, int32_t rate7,
                           int32_t rate8, int32_t rate9, const char* taxLetter, char* buf,
                           int32_t* len);
/* Sets the printer's clock: hour 0 to 23, minute and second 0 to 59, two digits each. Outside
 * a receipt. */
FPRN_API void cmSetTime(TFPrnResult* r, int32_t hour, int32_t minute, int32_t second, char* buf,
                        int32_t* len);
/* The X report (the day's totals, the day stays open): `type` 1 prints it, 0 does not (one
 * digit). No reply data: a length of -1 will do. Outside a receipt. */
FPRN_API void cmXReport(TFPrnResult* r, int32_t type, char* buf, int32_t* len);
/* The Z report: prints the day's totals and closes the day into the fiscal memory (refused
 * when that is full). No reply data: a length of -1 will do. Outside a receipt. */
FPRN_API void cmZReport(TFPrnResult* r, char* buf, int32_t* len);
/* Fiscal-memory report of the Z reports `firstZ` to `lastZ` (four digits each, first not above
 * last); `type` (one digit) 0 summary, 1 detailed. */
FPRN_API void cmMemReportByZNo(TFPrnResult* r, int32_t type, int32_t firstZ, int32_t lastZ,
                               char* buf, int32_t* len);
/* Fiscal-memory report from one date to another, each as day, month and the year's last two
 * digits (26 for 2026), two digits each; `type` (one digit) 0 summary, 1 detailed. */
FPRN_API void cmMemReportByDate(TFPrnResult* r, int32_t type, int32_t fromDay, int32_t fromMonth,
                                int32_t fromYear, int32_t toDay, int32_t toMonth, int32_t toYear,
                                char* buf, int32_t* len);
/* Fiscal-memory report of one month: `month` 1 to 12 (two digits), `year` its last two digits
 * (0 to 99); `type` (one digit) 0 summary, 1 detailed. */
FPRN_API void cmMemReportMonthly(TFPrnResult* r, int32_t type, int32_t month, int32_t year,
                                 char* buf, int32_t* len);
/* Sells an item line; the first sale opens a receipt, and none is taken once a payment has
 * started. `quantity` in units (0 to 999999.999), `unit` its name (at most 4 characters, e.g.
 * "kg", right-aligned), `price` per unit (0 to 99999999.99), `department` the department's
 * number as two digits "01" to "09", not a tax letter (the console sends "01" for its letter A
 * up to "09" for I; the department's tax letter sets the rate, see cmSetDepartName), `name`
 * the item's name (padded to 32 characters; the printer keeps 32). `packageFlag` (one digit) 1
 * when a returnable package goes with the item, then charged at `packagePrice` per unit, else 0
 * with `packagePrice` 0. */
FPRN_API void cmSaleItem(TFPrnResult* r, double quantity, const char* unit, double price,
                         const char* department, const char* name, int32_t packageFlag,
                         double packagePrice, char* buf, int32_t* len);
/* Takes back a line sold in the open receipt: the same arguments as its cmSaleItem. */
FPRN_API void cmCancelItem(TFPrnResult* r, double quantity, const char* unit, double price,
                           const char* department, const char* name, int32_t packageFlag,
                           double packagePrice, char* buf, int32_t* len);
/* A discount (`discount` non-zero) or an increase (zero) of the last sold line (`base` 0) or
 * the subtotal (`base` 1; one digit), before any payment. `value` is the rate in hundredths of
 * a percent (1000 is 10 %; a discount at most 10000), at least four digits, not negative.
 * `amount` does not change what is sent (the console passes 1, a rate). */
FPRN_API void cmDiscount(TFPrnResult* r, int32_t base, int32_t value, unsigned char discount,
                         unsigned char amount, char* buf, int32_t* len);
/* Pays `amount` of the open receipt: `type` (one digit) 0 in cash (`name` " ", one blank), 1
 * by card (`name` the card's kind). `name` has at most 20 characters (padded to 20). Cash may
 * pay more than is due, card payments together not more than the receipt's total. Several
 * payments may follow one another; cmReceiptClose ends the receipt. */
FPRN_API void cmPayment(TFPrnResult* r, int32_t type, const char* name, double amount, char* buf,
                        int32_t* len);
/* Closes the open receipt with the footer `text` (at most 32 characters; "" for none); what the
 * payments left open counts as paid in cash. */
FPRN_API void cmReceiptClose(TFPrnResult* r, const char* text, char* buf, int32_t* len);
/* Cash `amount` put into the drawer. Outside a receipt. */
FPRN_API void cmReceiveCash(TFPrnResult* r, double amount, char* buf, int32_t* len);
/* Cash `amount` taken out of the drawer (not more than it holds). Outside a receipt. */
FPRN_API void cmPaidOut(TFPrnResult* r, double amount, char* buf, int32_t* len);
/* Cancels the open receipt, all its lines, with the footer `text` (at most 32 characters). */
FPRN_API void cmReceiptCancel(TFPrnResult* r, const char* text, char* buf, int32_t* len);
/* Prints the open receipt's subtotal; the reply carries it. */
FPRN_API void cmPrintSubTotal(TFPrnResult* r, char* buf, int32_t* len);
/* Hardware status. Reply (62 bytes, "O0" first; from offset 2): ID code (3) and number (8),
 * tax ID (10), ID format (2 raw bytes), then one character each: '0' fiscal or '1' training
 * mode, fiscal memory full, battery ('0' low), RAM reset pin ('1' shorted), receipt open,
 * memory test, Z report blocked; last Z number (4), free Z records (4), system number (16),
 * records damaged, RAM check ('0' passed), flash check ('1' passed), fiscal-memory check ('0'
 * passed), battery voltage (units and tenths digit). Unset identifications are 0xFF bytes. */
FPRN_API void cmHardwareStatus(TFPrnResult* r, char* buf, int32_t* len);
/* Software status. Reply (48 bytes, "O0" first; from offset 2): date ddmmyyyy (8), time hhmmss
 * (6), receipt number (6), subtotal in hundredths (12), then one character each: receipt open,
 * payment started, service mode, (unused), super mode, programming blocked until a Z report;
 * print buffer left (3), software version (4), RAM checksum error ('1'). */
FPRN_API void cmSoftwareStatus(TFPrnResult* r, char* buf, int32_t* len);
/* Sets the printer's date: day 1 to 31, month 1 to 12, year its last two digits (26 for 2026),
 * two digits each. Outside a receipt. */
FPRN_API void cmSetDate(TFPrnResult* r, int32_t day, int32_t month, int32_t year, char* buf,
                        int32_t* len);
/* Memory dumps from `address` (0 to 0xFFFFF, sent as five or more hexadecimal digits; a
 * negative one is refused with -8) of the static RAM (cmSRAMDump), the fiscal memory
 * (cmEPROMDump) and the program ROM (cmROMDump). Reply: "O0" and the memory bytes; 512-byte
 * buffer. */
FPRN_API void cmSRAMDump(TFPrnResult* r, int32_t address, char* buf, int32_t* len);
FPRN_API void cmEPROMDump(TFPrnResult* r, int32_t address, char* buf, int32_t* len);
/* Printer status. Reply "P0" and one character: '0' printer OK, '1' busy pin time-out, '2'
 * receipt paper out, '3' journal paper out, '4' both out, '5' error pin, '6' printer offline. */
FPRN_API void cmPrinterStatus(TFPrnResult* r, char* buf, int32_t* len);
/* The program ROM's dump: see cmSRAMDump. */
FPRN_API void cmROMDump(TFPrnResult* r, int32_t address, char* buf, int32_t* len);
/* Postponed receipts: `first` (one digit) 0 puts the open receipt (no payment yet) aside, 1
 * takes one up again while no receipt is open; `second` the slot, 1 to 3 (six digits);
 * `firstAmount` the receipt's total and `secondAmount` its tax amount, both sent rounded to
 * whole currency units. Taking one up needs the amounts it was put aside with. */
FPRN_API void cmInvoiceInfo(TFPrnResult* r, int32_t first, int32_t second, double firstAmount,
                            double secondAmount, char* buf, int32_t* len);
/* Opens the cash drawer. */
FPRN_API void cmOpenDrawer(TFPrnResult* r, char* buf, int32_t* len);
/* The read-only logon, with its password `text`. */
FPRN_API void cmSkipPswdLogon(TFPrnResult* r, const char* text, char* buf, int32_t* len);
/* Sells `quantity` returnable packages `name` (padded to 32 characters) of `unit` (at most 4
 * characters) at `price` each, opening a receipt as cmSaleItem does; cmSalePackagePayment ends
 * a receipt of them. */
FPRN_API void cmSalePackage(TFPrnResult* r, double quantity, const char* unit, double price,
                            const char* name, char* buf, int32_t* len);
/* Ends the receipt of sold packages, paid in cash. `unused` is not sent. */
FPRN_API void cmSalePackagePayment(TFPrnResult* r, int32_t unused, char* buf, int32_t* len);
/* Sets the system number, 16 characters (a shorter text is right-aligned: pad it on the right
 * with blanks, as the console does). Outside a receipt. */
FPRN_API void cmSetSysNum(TFPrnResult* r, const char* systemNumber, char* buf, int32_t* len);
/* Printed report. Texts: system number (at most 6 characters), cashier (14), period start and
 * end (12 characters each: hour, minute, day, month and the four-digit year, "083007122026").
 * Figures: cash at start, cash at end, receipt count, seven count-and-amount pairs (paid in,
 * paid out, cash, card, cheque, discounts, increases), two return-package pairs (sold, taken
 * back); counts are whole numbers, amounts money, none negative. Outside a receipt. */
FPRN_API void cmPrnRpt(TFPrnResult* r, const char* systemNumber, const char* cashier,
                       const char* start, const char* end, double cashStart, double cashEnd,
                       double receipts, double paidInCount, double paidInAmount,
                       double paidOutCount, double paidOutAmount, double cashCount,
                       double cashAmount, double cardCount, double cardAmount, double chequeCount,
                       double chequeAmount, double discountCount, double discountAmount,
                       double increaseCount, double increaseAmount, double packageSaleCount,
                       double packageSaleAmount, double packageTakeCount, double packageTakeAmount,
                       char* buf, int32_t* len);
/* The cash in the drawer; the reply carries it. */
FPRN_API void cmCashInDrawer(TFPrnResult* r, char* buf, int32_t* len);
/* Uploads the return-package table into "_RtnPkg.mem" in the current directory (made anew; 58-
 * byte records: name (32), then five big-endian fields of 6, 4, 6, 4 and 6 bytes: price in
 * hundredths, quantity sold in thousandths, amount sold, quantity taken back, amount taken
 * back; all 0xFF bytes for none). `selector` '0' (48) keeps the counts, '1' (49) clears them.
 * The buffer gets the end frame's reply (512-byte buffer). */
FPRN_API void cmUploadPkg(TFPrnResult* r, int32_t selector, char* buf, int32_t* len);
/* Uploads the item table into "_Plu.mem" in the current directory (made anew; 64-byte records:
 * name (32), six big-endian 16-bit values in hundredths, 0xFFFF for none, then 20 bytes). The
 * buffer gets the end frame's reply (512-byte buffer). */
FPRN_API void cmUploadPlu(TFPrnResult* r, char* buf, int32_t* len);
/* Tax rates. Reply: "O0", nine rates of four characters (letters A to I; 0xFF bytes for none),
 * the tax-free letter. */
FPRN_API void cmUploadTaxRate(TFPrnResult* r, char* buf, int32_t* len);
/* Departments. Reply: "O0", nine records of 23 bytes: number (2), tax letter (1), name (20). */
FPRN_API void cmUploadDepartment(TFPrnResult* r, char* buf, int32_t* len);
/* Head messages. Reply: "O0", five records of 34 bytes: line number (1), the second number
 * (1), text (32). Texts in these replies end at their first zero byte. */
FPRN_API void cmUploadHeadMessage(TFPrnResult* r, char* buf, int32_t* len);
/* Sets the print density `speed`, 1 to 9 (one digit). Outside a receipt. */
FPRN_API void cmSetPrinterSpeed(TFPrnResult* r, int32_t speed, char* buf, int32_t* len);
/* Logs on to service mode with `password` (the console takes at most 8 characters). */
FPRN_API void cmServiceLogon(TFPrnResult* r, const char* password, char* buf, int32_t* len);
/* Takes back `quantity` returnable packages `name` at `price` each (arguments as
 * cmSalePackage): in a receipt it lowers the sum due, outside one it opens a receipt of
 * returns that cmPackagePayment pays out of the drawer. */
FPRN_API void cmReturnPackage(TFPrnResult* r, double quantity, const char* unit, double price,
                              const char* name, char* buf, int32_t* len);
/* Ends the receipt of returned packages, paid out of the drawer. `unused` is not sent. */
FPRN_API void cmPackagePayment(TFPrnResult* r, int32_t unused, char* buf, int32_t* len);
/* Sets clerk `clerk`'s (one digit, 1 to 9) password, 3 characters (padded with blanks on the
 * right, cut), and name (at most 14 characters). Outside a receipt. */
FPRN_API void cmSetClerkPwd(TFPrnResult* r, int32_t clerk, const char* password, const char* name,
                            char* buf, int32_t* len);
/* Logs clerk `clerk` (one digit, 1 to 9) on with the password set for it. Outside a receipt. */
FPRN_API void cmClerkLogon(TFPrnResult* r, int32_t clerk, const char* password, char* buf,
                           int32_t* len);

#ifdef __cplusplus
}
#endif

#endif
