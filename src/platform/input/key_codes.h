#pragma once
// Key codes of the input layer. Letters and digits are their (lower-case) character
// codes, so a scene file can write 'c' as 99; the rest follow one fixed numbering.

#include <optional>
#include <string>
#include <string_view>

namespace hw::input {

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kReturn = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;

inline constexpr int k0 = '0';
inline constexpr int k1 = '1';
inline constexpr int k2 = '2';
inline constexpr int k3 = '3';
inline constexpr int k4 = '4';
inline constexpr int k5 = '5';
inline constexpr int k6 = '6';
inline constexpr int k7 = '7';
inline constexpr int k8 = '8';
inline constexpr int k9 = '9';

inline constexpr int kA = 'a';
inline constexpr int kB = 'b';
inline constexpr int kC = 'c';
inline constexpr int kD = 'd';
inline constexpr int kE = 'e';
inline constexpr int kF = 'f';
inline constexpr int kG = 'g';
inline constexpr int kH = 'h';
inline constexpr int kI = 'i';
inline constexpr int kJ = 'j';
inline constexpr int kK = 'k';
inline constexpr int kL = 'l';
inline constexpr int kM = 'm';
inline constexpr int kN = 'n';
inline constexpr int kO = 'o';
inline constexpr int kP = 'p';
inline constexpr int kQ = 'q';
inline constexpr int kR = 'r';
inline constexpr int kS = 's';
inline constexpr int kT = 't';
inline constexpr int kU = 'u';
inline constexpr int kV = 'v';
inline constexpr int kW = 'w';
inline constexpr int kX = 'x';
inline constexpr int kY = 'y';
inline constexpr int kZ = 'z';

inline constexpr int kUpArrow = 273;
inline constexpr int kDownArrow = 274;
inline constexpr int kRightArrow = 275;
inline constexpr int kLeftArrow = 276;

inline constexpr int kF1 = 282;
inline constexpr int kF2 = 283;
inline constexpr int kF3 = 284;
inline constexpr int kF4 = 285;
inline constexpr int kF5 = 286;
inline constexpr int kF6 = 287;
inline constexpr int kF7 = 288;
inline constexpr int kF8 = 289;
inline constexpr int kF9 = 290;
inline constexpr int kF10 = 291;
inline constexpr int kF11 = 292;
inline constexpr int kF12 = 293;

inline constexpr int kRightShift = 303;
inline constexpr int kLeftShift = 304;
inline constexpr int kRightControl = 305;
inline constexpr int kLeftControl = 306;
inline constexpr int kRightAlt = 307;
inline constexpr int kLeftAlt = 308;

inline constexpr int kMouse0 = 323;  // first (left) mouse button
inline constexpr int kMouse1 = 324;
inline constexpr int kMouse2 = 325;

/// Key codes are 0 <= code < kMaxKeyCode.
inline constexpr int kMaxKeyCode = 512;

/// Code of a key by name, for input scripts and settings files:
///   a single character  "K", "k", "2", "/"  -> its character code (letters lower-cased);
///   a named key         "Space", "LeftShift", "Mouse0", "F11" (any letter case);
///   a number of two or more digits  "304"  -> that code.
/// Nothing (empty optional) for anything else or a code out of range.
std::optional<int> keyCodeFromName(std::string_view name);

/// Readable name of a code: the named key ("LeftShift"), the character for printable
/// codes ("k"), else the number ("400").
std::string keyName(int code);

}  // namespace hw::input
