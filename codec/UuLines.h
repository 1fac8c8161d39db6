#pragma once
// Uuencoded data lines over bytes that arrive in pieces: every line holds the
// 45 bytes from a multiple of 45 in the whole text, the last one fewer.

#include <cstddef>
#include <span>
#include <vector>

namespace zarn::stream {

// Appends to `text` the lines of the first `count` bytes of `head` followed
// by `body` (`count` is a multiple of 45 unless it covers both to the end).
void AppendUuLines(std::span<const unsigned char> head, std::span<const unsigned char> body, std::size_t count,
                   std::vector<unsigned char>& text);

} // namespace zarn::stream
