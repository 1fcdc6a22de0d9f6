#pragma once

#include "engine/platform/AsideKeeper.h"

// Where refused save data (a save journal, a section's text or file) is kept: beside its file as
// "<file>.bad", then ".bad2" and on (see engine::AsideKeeper).
class SavedataAside : public engine::AsideKeeper
{
public:
    static constexpr const char* kSuffix = ".bad";

    SavedataAside() : AsideKeeper(kSuffix, "Savedata") {}
};
