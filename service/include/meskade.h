/* Service driver library of the fiscal receipt printer (libmeskade.so).
 *
 * OpenFPrn, CloseFPrn and AbortFPrn, the result record, the return-length rules and the result
 * codes are those of the user driver library (tovarin.h), with state of this library's own:
 * only one of the two libraries should hold the port at a time. Every service command needs a
 * return buffer of 100 bytes.
 *
 * The thread and process rules are those of tovarin.h too. Once the thread that called
 * OpenFPrn has ended, CloseFPrn from any thread closes the library and frees the port and
 * OpenFPrn from any thread opens it anew; until then a command is refused with -7 ("Call
 * refused: the thread that called OpenFPrn has ended; any thread may call CloseFPrn or
 * OpenFPrn"). The library belongs to the process that opened it: in a child forked after
 * OpenFPrn every call is refused at once with -7 and nothing of the parent's is touched, also
 * by the child's exit; a command gets "Call refused: the driver belongs to the process that
 * called OpenFPrn, not to a forked child" in its buffer, and OpenFPrn, CloseFPrn and AbortFPrn
 * return -7 with that line on stderr.
 *
 * Both libraries export OpenFPrn, CloseFPrn and AbortFPrn under the same names, so a program
 * linked with both reaches only the first one's and the other's commands stay at -1. Link one
 * and dlopen the other with RTLD_LOCAL, taking its functions with dlsym, or dlopen both.
 */
#ifndef MESKADE_H
#define MESKADE_H

#include "tovarin_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* As in tovarin.h: 0 opened, -1 already open, -2 the port cannot be opened (errno says why). */
FPRN_API int32_t OpenFPrn(const char* port, int32_t baudRate);
/* As in tovarin.h: -2 while a command of this library executes, -7 when the caller may not
 * close it (the calling rules of tovarin.h; the port stays open and a line on stderr says
 * why), else 0. */
FPRN_API int32_t CloseFPrn(void);
/* As in tovarin.h: ends this library's running command with -3; always 0. */
FPRN_API int32_t AbortFPrn(void);

/* Erases the printer's static RAM: its tables, settings and any open receipt go back to the
 * factory's; the fiscal memory and the clock stay (the console's "ECR Reset"). */
FPRN_API void cmSRAMErase(TFPrnResult* r, char* buf, int32_t* len);
/* Sets the identification, `idCode` (3 characters) and `idNumber` (8), each right-aligned and
 * cut, and puts the printer into fiscal mode for good; refused once it is fiscal. */
FPRN_API void cmEnterFiscalMode(TFPrnResult* r, const char* idCode, const char* idNumber, char* buf,
                                int32_t* len);
/* Sets the identification as cmEnterFiscalMode does, without entering fiscal mode. */
FPRN_API void cmSetID(TFPrnResult* r, const char* idCode, const char* idNumber, char* buf,
                      int32_t* len);
/* Sets the tax identification: `taxId` ten digits (cut or padded to 10 characters); `format`
 * the lengths of its groups as four hexadecimal digits that add up to 10 (0x3322 shows
 * 123-456-78-90), 0 for no grouping. A non-zero format sends its high and its low byte, a zero
 * byte too (0x5500 sends 0x55 0x00), so the text always has its 14 bytes; format 0 sends
 * 0xEE 0xEE; a format outside 0 to 0xFFFF is refused with -8. Refused once the printer is
 * fiscal. */
FPRN_API void cmSetTaxID(TFPrnResult* r, const char* taxId, int32_t format, char* buf,
                         int32_t* len);

/* Replaces the printer's firmware with an image file that the user picks, in a progress dialog
 * of its own. It opens `port` (a name such as "COM2", or a device path) itself: close both
 * driver libraries first. `owner` is the host's top-level window, a QWidget* converted to
 * uintptr_t, or 0 for none; it is disabled for the call and then left enabled or disabled as it
 * was. A non-zero low byte of `full` asks for a full update. Call it on the thread of the host's
 * QApplication; a host without one gets an application for the call when its platform is
 * checked to start: an X display that answers at DISPLAY, a Wayland display, or QT_QPA_PLATFORM
 * offscreen, minimal or vnc (other platforms cannot be checked beforehand). Qt keeps the thread
 * of the first such call as its main thread for the process: make every call on that thread
 * (another one is refused). For such a call the asynchronous signals (SIGINT, SIGTERM, ...)
 * are blocked in the calling thread, so that the toolkit's threads, one of which stays for the
 * process's life, leave them to the host: one that comes meanwhile goes to another of the
 * host's threads or waits until the call returns. Returns 0 when the procedure ran to its end,
 * whatever its dialog showed (a cancelled choice, a refused file, a failed or cancelled
 * download), and -1 when an error escaped it, when it cannot run (no display, no widget
 * application, the wrong thread: a message goes to stderr) or while another update runs. */
FPRN_API int32_t UpdateFPrnProgram(uintptr_t owner, const char* port, int32_t full);

#ifdef __cplusplus
}
#endif

#endif
