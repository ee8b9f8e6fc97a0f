/*
 * Builds service command texts: a two-character command code followed by right-aligned
 * identification fields.
 */
#include "servicetexts.h"

#include "textformat.h"

namespace fprn::texts {

using fmt::RightExact;

Bytes SRAMErase() {
    return "43";
}

Bytes EnterFiscalMode(BytesView idCode, BytesView idNumber) {
    return "46" + RightExact(CText(idCode), 3) + RightExact(CText(idNumber), 8);
}

Bytes SetID(BytesView idCode, BytesView idNumber) {
    return "50" + RightExact(CText(idCode), 3) + RightExact(CText(idNumber), 8);
}

Bytes SetTaxID(BytesView taxId, std::int32_t format) {
    // Two bytes carry the format: a wider one would lose its high digits.
    if (format < 0 || format > 0xFFFF)
        throw ArgumentError("format out of range: " + std::to_string(format) +
                            " does not fit its two bytes (0 to 0xFFFF)");
    // With taxId padded or cut to 10 characters, "52" plus 10 plus the two format bytes makes 14
    // bytes. For example, format 0x3322 appends 0x33 and then 0x22.
    Bytes t = "52" + RightExact(CText(taxId), 10);
    if (format != 0) {
        t.push_back(static_cast<char>((format >> 8) & 0xFF));
        t.push_back(static_cast<char>(format & 0xFF));
    } else {
        t.append(2, static_cast<char>(0xEE));
    }
    return t;
}

} // namespace fprn::texts
