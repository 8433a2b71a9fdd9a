// Bounded text helpers for buffers that a host hands us. The interface
// passes no buffer sizes, so every write is capped (at kVstMaxProgNameLen
// and the other limits of vst2.h, or at kParamTextCapacity), always
// terminated, and skipped when the pointer is null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The capacity we write parameter names, labels and display texts into,
// terminator included. The decision, stated here only: the interface's
// nominal limit for these texts is 8 characters, which would cut our
// names (up to 19 characters) and cabinet texts (up to 22) into nonsense;
// hosts give these opcodes buffers far larger than 8, so we write up to 23
// characters, the program-name limit, and accept that a host with an
// 8-byte buffer would be overrun.
inline constexpr size_t kParamTextCapacity = 24;

// Copies at most capacity - 1 characters of source and a terminator.
// Returns false (writing nothing) when text is null or capacity is 0.
bool copyText(char* text, const char* source, size_t capacity);

// Eight-character number text: integer digits, a point, then as many
// decimals as fit, cut rather than rounded ("5.000000", "525.0000").
// Magnitudes above 99999999 (9999999 when negative) give "Huge!".
// At most maxLength characters plus a terminator are written.
void float2string(float value, char* text, int32_t maxLength);

} // namespace korvane
