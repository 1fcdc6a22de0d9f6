#pragma once

#include <string>

// Reads the settings file and puts the game shell's platform stand-ins (store, game service, ad view) in
// place of the platform services the game asks for. The settings file is QX_SETTINGS_FILE when set, else
// "settings.conf" in the writable path when it exists. Call once at start, before the game runs.
void installPlatformServices();
// The settings file that `installPlatformServices` reads ("" when none).
std::string findSettingsFile();
