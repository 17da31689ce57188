#pragma once
// Translation of vertex shader text (vs.1.1 assembly) into an ARB vertex program.
//
// Register mapping: constants c0..c95 are program.env[0..95] (c[n], cN and relative
// c[a0.x + n] with n in -64..63), "def" constants become literal parameters (not reachable
// through a0), inputs vN are vertex.attrib[N], temporaries r0..r11, a0.x is the address
// register (set by mov, rounding down as the ARB ARL does). Outputs: oPos (adjusted by the
// pixel-centre offset in program.env[96].xy, scaled by w), oD0/oD1 the primary and secondary
// colours, oT0..oT7 texture coordinates, oFog the fog coordinate, oPts the point size.
//
// Inputs declared as D3DCOLOR arrive as the stored bytes blue, green, red, alpha; the
// program reads them swizzled .zyxw so that the shader sees red in x as it expects.
//
// Instructions: mov add sub mul mad dp3 dp4 rcp rsq min max slt sge exp expp log logp lit
// dst frc and the macros m4x4 m4x3 m3x4 m3x3 m3x2; source negation, 1..4-letter swizzles,
// destination write masks. Scalar instructions read the w lane of their source swizzle.
#include <cstdint>
#include <map>
#include <string>

// The env register that holds the pixel-centre offset (x, y per unit of w).
constexpr uint32_t VS11_OFFSET_REGISTER = 96;

// inputTypes: input register -> declaration data type (D3DVSDT_*). False with a message
// naming the line for anything it cannot translate.
bool TranslateVs11(const std::string& source, const std::map<uint32_t, uint32_t>& inputTypes, std::string& program,
                   std::string& error);
