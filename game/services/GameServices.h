#pragma once

// Connects the save data to the game's services: a save section that cannot be read is reported to the
// game server and the rules' analytics events go to the analytics log (their local notifications already
// go to the recorder the platform bridge uses). Call once at start (the game shell does), before the save
// data is loaded.
void installGameServices();
