#pragma once

// The readable layout text: one document per file, one statement per line, '#' starts a comment.
//
//   version 5                      optional; the reader accepts only 5
//   scripted                       optional: a script-controlled document (nodes then name a controller)
//   strings "a" "b"                optional: leading string-cache entries, in this order
//   autoplay 0                     id of the sequence started after reading; -1 (the default) for none
//   sequence 0 "Default Timeline" 1.5 [chain 1]
//     callback 0.5 "onShown" root  target: root, owner or a number
//     sound 0.25 "se_click.wav" 1 0 1    pitch, pan, gain
//   end
//   node CMessageWindow            class name (a word or a quoted string); exactly one root node
//     controller "Main"            only in scripted documents
//     member root m_pLabel         bind under this name to the document root (root) or the owner (owner)
//     position: Position 320 40 bottomLeft     name: Type values... [platform N]
//     extra tag: Integer 3         an extra (custom) property; written after the regular ones
//     animate 0                    keyframes of this node in sequence 0
//       opacity: Byte
//         key 0 linear 0           time, easing, [rate or period for easings 2..7], value
//         key 0.3 cubicIn 2 255
//       end
//     end
//     node Sprite ... end          children, in order
//   end
//
// Property types and their values (a trailing type in brackets may be left out and means the first name):
//   Position x y [bottomLeft|topLeft|topRight|bottomRight|percent|scaled]
//   Size w h [absolute|percent|relative|hpercent|vpercent|scaled]
//   Point, SecondaryPoint, FloatPair, FloatVariance: two floats     Scale x y [absolute|scaled]
//   Degrees, Float: float     ScaledFloat: float [absolute|scaled]     Integer, IntegerChoice: integer
//   Bool: true|false     Flip: two bools     Byte: 0..255     Color3: r g b     ColorVariance: eight floats
//   SpriteFrame "sheet" "frame"     Animation "file" "name"     Texture, FontFile, Text, FontName,
//   LayoutFile, String: one string     BlendFunc src dst (GL numbers or one, srcAlpha, oneMinusSrcAlpha, ...)
//   Block "selector" target     ControlBlock "selector" target events (a number, or names joined by '|':
//   touchDown, dragInside, dragOutside, dragEnter, dragExit, touchUpInside, touchUpOutside, touchCancel,
//   valueChanged)
// A type may also be written as its number ("type31"). Floats are plain numbers; float(4,N) and
// float(T,0xBITS) keep an encoding other than the shortest one (layoutdump writes them for files made
// elsewhere).

#include "tools/layoutc/LayoutDocument.h"

#include <string>

namespace layoutc
{

// False with "file:line: message" in `error`.
bool parseText(const std::string& text, const std::string& fileName, Document& document, std::string& error);

// Checks what the parser leaves open: sequence ids that nodes, chains and the auto-play id refer to,
// duplicate sequence ids, controllers outside scripted documents. False with "file:line: message".
bool checkDocument(const Document& document, const std::string& fileName, std::string& error);

// The text form of a document; parsing it gives a document that encodes to the same bytes.
std::string printText(const Document& document);

} // namespace layoutc
