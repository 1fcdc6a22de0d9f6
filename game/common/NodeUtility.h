#pragma once

// The language code by which every master-data table picks its text: fixed by the build, not taken
// from the device. 9 is the engine's code for Japanese, which selects the localized tables.
int getLanguageCode();
