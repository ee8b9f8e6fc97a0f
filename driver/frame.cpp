/*
 * Builds and parses command frames. BuildFrame advances the sequence, adds the marker and
 * checksum, then escapes 0xC0 and 0xDB as two-byte pairs between one opening and three closing
 * 0xC0. ParseFrame undoes the escaping, checks marker and checksum, and returns the text between
 * them.
 */
#include "frame.h"

namespace fprn {

// Sums all bytes and complements the low 8 bits: 0x01 0xAA 0x55 sums to 0x100, giving 0xFF.
std::uint8_t FrameChecksum(BytesView body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    return static_cast<std::uint8_t>(~sum & 0xFF);
}

Bytes BuildFrame(std::uint8_t& sequence, BytesView text) {
    // Maps 0 to 1, 98 to 99 and 99 back to 1, so the byte stays in 1..99 whatever it held before.
    sequence = static_cast<std::uint8_t>(sequence % 99 + 1);
    Bytes body;
    body.reserve(text.size() + 4);
    body.push_back(static_cast<char>(sequence));
    body.push_back(static_cast<char>(0xAA));
    body.push_back(static_cast<char>(0x55));
    body.append(text);
    // The checksum covers sequence, marker and text, and is escaped like them.
    body.push_back(static_cast<char>(FrameChecksum(body)));

    Bytes frame;
    frame.reserve(body.size() * 2 + 4);
    frame.push_back(static_cast<char>(kFrameEnd));
    for (unsigned char c : body) {
        if (c == kFrameEnd) {
            frame.push_back(static_cast<char>(kFrameEsc));
            frame.push_back(static_cast<char>(kFrameEscEnd));
        } else if (c == kFrameEsc) {
            frame.push_back(static_cast<char>(kFrameEsc));
            frame.push_back(static_cast<char>(kFrameEscEsc));
        } else {
            frame.push_back(static_cast<char>(c));
        }
    }
    frame.append(3, static_cast<char>(kFrameEnd));
    return frame;
}

Bytes ParseFrame(BytesView raw, std::uint8_t* sequence) {
    if (raw.size() <= 6) return {};
    Bytes body;
    body.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto c = static_cast<unsigned char>(raw[i]);
        // 0xC0 delimiters are dropped wherever they appear in the stretch.
        if (c == kFrameEnd) continue;
        if (c == kFrameEsc) {
            if (i + 1 >= raw.size()) return {};
            auto next = static_cast<unsigned char>(raw[++i]);
            if (next == kFrameEscEnd) {
                body.push_back(static_cast<char>(kFrameEnd));
            } else if (next == kFrameEscEsc) {
                body.push_back(static_cast<char>(kFrameEsc));
            } else {
                return {};
            }
            continue;
        }
        body.push_back(static_cast<char>(c));
    }
    // Sequence, the two marker bytes and the checksum are the least a body holds; the payload lies
    // between marker and checksum.
    if (body.size() < 4) return {};
    if (static_cast<unsigned char>(body[1]) != 0xAA || static_cast<unsigned char>(body[2]) != 0x55)
        return {};
    auto check = static_cast<unsigned char>(body.back());
    if (check != FrameChecksum(BytesView(body).substr(0, body.size() - 1))) return {};
    if (sequence) *sequence = static_cast<std::uint8_t>(body[0]);
    return body.substr(3, body.size() - 4);
}

} // namespace fprn
