/*
 * Splits item-file content into lines: NextLine hands back one line and moves the position past
 * its end, and SplitLines repeats it to record each line's place.
 */
#include "itemlines.h"

namespace fprn::itemfile {

BytesView NextLine(BytesView content, std::size_t& pos) {
    const std::size_t start = pos;
    const std::size_t end = content.find_first_of("\r\n", start);
    if (end == BytesView::npos) {
        pos = content.size();
        return content.substr(start);
    }
    pos = end + 1;
    // CR LF is one end, so "a\r\nb" gives the lines "a" and "b" with no empty line between them.
    if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
    return content.substr(start, end - start);
}

std::vector<LineSpan> SplitLines(BytesView content) {
    std::vector<LineSpan> spans;
    for (std::size_t pos = 0; pos < content.size();) {
        const std::size_t begin = pos;
        spans.push_back({begin, NextLine(content, pos).size()});
    }
    return spans;
}

} // namespace fprn::itemfile
