#pragma once

// Connects the save data to the game's services: a save section that cannot be read is reported to the
// game server, the rules' analytics events go to the analytics log, and their local notifications to the
// platform bridge. Call once at start (the game shell does), before the save data is loaded.
void installGameServices();
