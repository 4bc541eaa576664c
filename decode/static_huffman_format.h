// The block format of the static-Huffman methods (-lh4- to -lh7-): the facts that the decoder
// (decode/static_huffman.cpp) reads by and the encoder (pack/block_writer.cpp) writes by.
// The position code's size and count width depend on the window: staticPositionSymbols and
// staticPositionCountBits in decode/method_list.h.
#pragma once

#include "decode/method_list.h"

namespace static_huffman {

// The symbol alphabet: the literals 0-255, then one length code per match length.
inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kMaxMatch = 256;
inline constexpr unsigned kLengthBias = 256 - kMinMatch;  // length code = match length + 253
inline constexpr unsigned kSymbols = 256 + kMaxMatch - kMinMatch + 1;
static_assert(kSymbols == 510);

// The code of the symbol code's lengths: 0 one zero length, 1 and 2 runs of zeros, 3-18 the
// lengths 1-16.
inline constexpr unsigned kCodeLengthSymbols = 19;
// The largest position code, of -lh7-'s 64 KiB window.
inline constexpr unsigned kMaxPositionSymbols = staticPositionSymbols(16);
static_assert(kMaxPositionSymbols == 17);

// A block's header: its symbol count (0 stands for 65536), the count of code-length lengths,
// and the count of symbol lengths; each count 0 is followed by the one symbol of a code that
// has only one, in a field of the count's width.
inline constexpr unsigned kBlockCountBits = 16;
inline constexpr unsigned kCodeLengthCountBits = 5;
inline constexpr unsigned kSymbolCountBits = 9;
// After this many code-length lengths, a 2-bit field gives a number of further zero lengths.
inline constexpr unsigned kCodeLengthZeroRunAfter = 3;

}  // namespace static_huffman
