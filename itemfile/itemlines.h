#pragma once
// The one line rule of item files, for every program that reads them: a line ends at CR LF, at
// LF or at a lone CR; a final line without an end counts; an empty content has no line. The
// console and the editor read the same file the same way only while they share it.
#include "eightbit.h"

#include <vector>

namespace fprn::itemfile {

// The line that starts at `pos` (below content.size()), without its end; `pos` moves past the
// end.
BytesView NextLine(BytesView content, std::size_t& pos);

// Where the lines of `content` are.
struct LineSpan {
    std::size_t begin;
    std::size_t length;
};
std::vector<LineSpan> SplitLines(BytesView content);

} // namespace fprn::itemfile
