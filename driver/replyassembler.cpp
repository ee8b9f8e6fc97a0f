/*
 * Splits serial chunks into frames at the frame-end byte and parses each one; outside upload mode
 * the first nonempty payload completes the reply, while in upload mode each frame goes to onData
 * until the end mark.
 */
#include "replyassembler.h"

#include "frame.h"

namespace fprn {

bool IsUploadEndFrame(BytesView payload) {
    return payload.size() >= 3 && payload[0] == 'O' && payload[1] == '0' &&
           static_cast<unsigned char>(payload[2]) == 0xAA;
}

void ReplyAssembler::Reset() {
    raw_.clear();
    discarding_ = false;
}

bool ReplyAssembler::Feed(BytesView chunk, bool upload,
                          const std::function<void(BytesView)>& onData,
                          const std::function<bool(std::uint8_t)>& late) {
    const char delimiter = static_cast<char>(kFrameEnd);
    for (char b : chunk) {
        if (discarding_) {
            if (b != delimiter) continue;
            discarding_ = false;
            // The delimiter that ends the noise also opens the next frame.
            raw_.assign(1, delimiter);
            continue;
        }
        if (b == delimiter && !raw_.empty()) {
            std::uint8_t sequence = 0;
            payload_ = ParseFrame(raw_, &sequence);
            // Clearing the payload makes another command's answer look invalid, so collection goes
            // on.
            if (late && late(sequence)) payload_.clear();
            if (!upload) {
                if (!payload_.empty()) return true;
            } else {
                if (IsUploadEndFrame(payload_)) return true;
                if (!payload_.empty() && onData) onData(payload_);
            }
            // The closing delimiter is kept as the opening one of the next frame.
            raw_.assign(1, delimiter);
        }
        raw_.push_back(b);
        if (raw_.size() > kMaxStretch) {
            raw_.clear();
            discarding_ = true;
        }
    }
    return false;
}

} // namespace fprn
