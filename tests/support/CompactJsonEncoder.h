#pragma once

#include "engine/studio/RapidJson.h"

#include <string>

namespace qxtest
{

// Writes a JSON document in the editor's compact binary container, for tests only (nothing in the engine
// writes the format). Objects with the same keys and value kinds share one object type; numbers and booleans
// become texts ("1" and "0" for booleans), a JSON null a null-typed empty text. `compressed` deflates the
// body.
std::string encodeCompactJson(const rapidjson::Value& root, bool compressed);
// The same from JSON text; an empty string when the text does not parse.
std::string encodeCompactJsonText(const std::string& json, bool compressed);

} // namespace qxtest
