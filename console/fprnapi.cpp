/*
 * Binds the functions of the two driver libraries by name, and keeps the console's message and
 * error texts. One list of texts, fprntexts.inc, is included several times under different macro
 * definitions: to check identifiers at compile time, to build the switch of built-in messages, and
 * to fill four function-local tables. GetFPrnErrorText and CommandErrorText pick texts from those
 * tables by result code, and ApplyLanguageToTexts overwrites them from the language library when
 * one is loaded.
 */
#include "fprnapi.h"

#include "language.h"

#include <cstring>
#include <unistd.h>

namespace fprn::console {

namespace {

// The built-in texts, checked against their identifiers once at compile time.
#define FPRN_LINK_TEXT(entry, id, text) static_assert((id) == 12700 + (entry));
// Entry numbers start at 1. Reload fills slot i from base+i+1, and GetFPrnErrorText reads
// errorNumber n from slot n-1, so printer entry 1 must carry id 12101.
#define FPRN_PRINTER_TEXT(entry, id, text) static_assert((id) == 12100 + (entry));
#define FPRN_BUSY_TEXT(entry, id, text) static_assert((id) == 12500 + (entry));
#define FPRN_MEMORY_TEXT(entry, id, text) static_assert((id) == 12600 + (entry));
#include "fprntexts.inc"

// The cases come from the FPRN_MESSAGE_TEXT entries; any other id falls through to the empty
// string.
const char* BuiltInMessage(std::int32_t id) {
    switch (id) {
#define FPRN_MESSAGE_TEXT(id, text)                                                                \
    case id:                                                                                       \
        return text;
#include "fprntexts.inc"
    }
    return "";
}

// Overwrites each slot in place: slot 0 of the printer table gets language text 12101.
template <std::size_t N> void Reload(std::array<std::string, N>& table, std::int32_t base) {
    for (std::size_t i = 0; i < N; ++i)
        table[i] = lang::GetLanguageText(base + static_cast<std::int32_t>(i) + 1);
}

// Loads `file` from the folder or the installation's library folder when it is there, else by
// bare name.
std::string LoadOne(plat::DynLib& lib, const std::string& folder, const std::string& file) {
    // Keeps the bare name for the system loader's search when no folder is given or neither
    // candidate exists.
    std::string path = file;
    if (!folder.empty()) {
        for (std::string candidate :
             {folder + file, folder + "../" FPRN_INSTALL_LIBDIR "/" + file}) {
            // access checks existence only, so a file that is present but unloadable still fails
            // in Load, with the loader's own message.
            if (access(candidate.c_str(), F_OK) != 0) continue;
            path = candidate;
            break;
        }
    }
    if (lib.Load(path)) return {};
    return "Cannot load " + file + ": " + lib.Error();
}

// Once an error is recorded, later calls neither look up nor assign anything, so only the first
// missing function is named.
template <typename T>
bool Bind(T& slot, const plat::DynLib& lib, const char* name, const std::string& file,
          std::string& error) {
    if (!error.empty()) return false;
    slot = reinterpret_cast<T>(lib.Symbol(name));
    if (slot == nullptr) error = file + " lacks the function " + name;
    return slot != nullptr;
}

} // namespace

// Clears every function pointer in the list before unloading, so none is left pointing into a
// released library.
void TovarinApi::Unload() {
#define FPRN_CLEAR(name) name = nullptr;
    FPRN_TOVARIN_API(FPRN_CLEAR)
    lib.Unload();
}

void MeskadeApi::Unload() {
    FPRN_MESKADE_API(FPRN_CLEAR)
#undef FPRN_CLEAR
    lib.Unload();
}

std::string LoadDriverLibraries(TovarinApi& user, MeskadeApi& service,
                                const DriverLocation& where) {
    // Unloads both first, so a repeated call starts with nothing bound.
    user.Unload();
    service.Unload();
    std::string folder = where.folder.empty() ? plat::ProgramFolder() : where.folder;
    // Adds a trailing slash so the folder can be joined directly with the file name.
    if (!folder.empty() && folder.back() != '/') folder += '/';

    std::string error = LoadOne(user.lib, folder, where.userFile);
#define FPRN_BIND_USER(name) Bind(user.name, user.lib, #name, where.userFile, error);
    if (error.empty()) {
        FPRN_TOVARIN_API(FPRN_BIND_USER)
    }
#undef FPRN_BIND_USER
    // The service library is loaded only after every user function has bound.
    if (error.empty()) error = LoadOne(service.lib, folder, where.serviceFile);
#define FPRN_BIND_SERVICE(name) Bind(service.name, service.lib, #name, where.serviceFile, error);
    if (error.empty()) {
        FPRN_MESKADE_API(FPRN_BIND_SERVICE)
    }
#undef FPRN_BIND_SERVICE
    // Unloads both on any failure, so the caller ends up with both libraries bound or with
    // neither.
    if (!error.empty()) {
        service.Unload();
        user.Unload();
    }
    return error;
}

// Built from the list at first call; the reference is mutable, so Reload replaces the texts in
// place.
std::array<std::string, 2>& LinkErrorTexts() {
    static std::array<std::string, 2> table{
#define FPRN_LINK_TEXT(entry, id, text) text,
#include "fprntexts.inc"
    };
    return table;
}

std::array<std::string, 89>& PrinterErrorTexts() {
    static std::array<std::string, 89> table{
#define FPRN_PRINTER_TEXT(entry, id, text) text,
#include "fprntexts.inc"
    };
    return table;
}

std::array<std::string, 1>& PrinterBusyTexts() {
    static std::array<std::string, 1> table{
#define FPRN_BUSY_TEXT(entry, id, text) text,
#include "fprntexts.inc"
    };
    return table;
}

std::array<std::string, 7>& MemoryFaultTexts() {
    static std::array<std::string, 7> table{
#define FPRN_MEMORY_TEXT(entry, id, text) text,
#include "fprntexts.inc"
    };
    return table;
}

// Codes -1 and -2 share link text 0, and -3 uses link text 1. Codes -4 to -6 index their tables by
// errorNumber from 1: code -4 with number 89 gives the last printer text, while 0 or 90 give an
// empty string, as does any other code.
std::string GetFPrnErrorText(std::int32_t code, std::int32_t errorNumber) {
    auto entry = [&](auto& table) -> std::string {
        if (errorNumber < 1 || static_cast<std::size_t>(errorNumber) > table.size()) return {};
        return table[static_cast<std::size_t>(errorNumber) - 1];
    };
    switch (code) {
    case -1:
    case -2:
        return LinkErrorTexts()[0];
    case -3:
        return LinkErrorTexts()[1];
    case -4:
        return entry(PrinterErrorTexts());
    case -5:
        return entry(PrinterBusyTexts());
    case -6:
        return entry(MemoryFaultTexts());
    default:
        return {};
    }
}

// Only driver and argument errors read the buffer, and they take its text up to the first NUL
// within `length`. A missing or empty buffer falls back to a fixed sentence for each of the two
// codes.
std::string CommandErrorText(const TFPrnResult& result, const char* buffer, std::int32_t length) {
    if (result.Code != FPRN_DRIVER_ERROR && result.Code != FPRN_ARGUMENT_ERROR)
        return GetFPrnErrorText(result.Code, result.ErrorNumber);
    std::string message;
    if (buffer != nullptr && length > 0)
        message.assign(buffer, strnlen(buffer, static_cast<std::size_t>(length)));
    if (!message.empty()) return message;
    return result.Code == FPRN_DRIVER_ERROR ? "A file of the driver failed"
                                            : "An amount or quantity cannot be sent";
}

// Filled with the built-in texts at first use; the SRAM erase question joins two texts with
// "\n\r".
TMessageTexts& MessageTexts() {
    static TMessageTexts texts{BuiltInMessage(11370),
                               BuiltInMessage(11371),
                               std::string(BuiltInMessage(11372)) + "\n\r" + BuiltInMessage(11373),
                               BuiltInMessage(11376),
                               BuiltInMessage(11374),
                               BuiltInMessage(11375)};
    return texts;
}

void ApplyLanguageToTexts() {
    // With no language object loaded, the built-in texts stay as they are.
    if (lang::LanguageObject() == nullptr) return;
    TMessageTexts& m = MessageTexts();
    m.errorCaption = lang::GetLanguageText(11370);
    m.illegalFormat = lang::GetLanguageText(11371);
    m.sramEraseQuestion = lang::GetLanguageText(11372) + "\n\r" + lang::GetLanguageText(11373);
    m.confirmationCaption = lang::GetLanguageText(11376);
    m.receiptOpenQuestion = lang::GetLanguageText(11374);
    m.receiptOpenNotice = lang::GetLanguageText(11375);
    Reload(PrinterErrorTexts(), 12100);
    Reload(PrinterBusyTexts(), 12500);
    Reload(MemoryFaultTexts(), 12600);
    Reload(LinkErrorTexts(), 12700);
}

} // namespace fprn::console
