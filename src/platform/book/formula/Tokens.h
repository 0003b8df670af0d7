// The engine's compiled form of a formula: BIFF8 parsed-expression tokens
// ([MS-XLS] 2.5.198 Rgce) in reverse Polish order, stored with the
// reference class and with one private difference: a ptgStr carries its
// text as a 16-bit byte count followed by UTF-8 bytes. Cell references hold
// the target cell itself (not an offset) with the relative bits of the
// column word, exactly like ptgRef, so moving a formula needs no rewrite and
// inserting rows rewrites the row fields in place. An add-in or user
// function is called as in BIFF8 (ptgNameX first, then its arguments, then
// ptgFuncVar 255), but ptgNameX carries the engine's index of the function
// name and two zero bytes instead of EXTERNSHEET and EXTERNNAME indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace gridmont::ptg {

// [MS-XLS] 2.5.198.25 Ptg: token bytes of the reference class.
inline constexpr std::uint8_t Add = 0x03;
inline constexpr std::uint8_t Sub = 0x04;
inline constexpr std::uint8_t Mul = 0x05;
inline constexpr std::uint8_t Div = 0x06;
inline constexpr std::uint8_t Power = 0x07;
inline constexpr std::uint8_t Concat = 0x08;
inline constexpr std::uint8_t Lt = 0x09;
inline constexpr std::uint8_t Le = 0x0A;
inline constexpr std::uint8_t Eq = 0x0B;
inline constexpr std::uint8_t Ge = 0x0C;
inline constexpr std::uint8_t Gt = 0x0D;
inline constexpr std::uint8_t Ne = 0x0E;
inline constexpr std::uint8_t Isect = 0x0F;
inline constexpr std::uint8_t Union = 0x10;
inline constexpr std::uint8_t Range = 0x11;
inline constexpr std::uint8_t Uplus = 0x12;
inline constexpr std::uint8_t Uminus = 0x13;
inline constexpr std::uint8_t Percent = 0x14;
inline constexpr std::uint8_t Paren = 0x15;
inline constexpr std::uint8_t MissArg = 0x16;
inline constexpr std::uint8_t Str = 0x17;
inline constexpr std::uint8_t Attr = 0x19;
inline constexpr std::uint8_t Err = 0x1C;
inline constexpr std::uint8_t Bool = 0x1D;
inline constexpr std::uint8_t Int = 0x1E;
inline constexpr std::uint8_t Num = 0x1F;
inline constexpr std::uint8_t Func = 0x21;
inline constexpr std::uint8_t FuncVar = 0x22;
inline constexpr std::uint8_t Name = 0x23;
inline constexpr std::uint8_t Ref = 0x24;
inline constexpr std::uint8_t Area = 0x25;
inline constexpr std::uint8_t RefErr = 0x2A;
inline constexpr std::uint8_t NameX = 0x39;
inline constexpr std::uint8_t AreaErr = 0x2B;
inline constexpr std::uint8_t Ref3d = 0x3A;
inline constexpr std::uint8_t Area3d = 0x3B;
inline constexpr std::uint8_t RefErr3d = 0x3C;
inline constexpr std::uint8_t AreaErr3d = 0x3D;

// Class bits of an operand token: 0x20 reference, 0x40 value.
inline constexpr std::uint8_t kValueClass = 0x40;

// Column word: low 14 bits the column, bit 14 column relative, bit 15 row
// relative ([MS-XLS] 2.5.198.84 RgceLoc).
inline constexpr std::uint16_t kColumnMask = 0x3FFF;
inline constexpr std::uint16_t kColRelative = 0x4000;
inline constexpr std::uint16_t kRowRelative = 0x8000;

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline double f64(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

// Bytes after the token byte in the compiled form; 0 for an unknown byte.
// p points at the token byte (ptgStr's length follows it).
inline std::size_t operandSize(const std::uint8_t* p) {
    switch (*p) {
    case Str: return 2 + u16(p + 1);
    case Err:
    case Bool: return 1;
    case Int:
    case Func: return 2;
    case FuncVar: return 3;
    case Name:
    case NameX:
    case Ref:
    case RefErr: return 4;
    case Ref3d:
    case RefErr3d: return 6;
    case Num:
    case Area:
    case AreaErr: return 8;
    case Area3d:
    case AreaErr3d: return 10;
    default: return 0;
    }
}

}  // namespace gridmont::ptg
