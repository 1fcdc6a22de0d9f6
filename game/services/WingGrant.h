#pragma once

#include <string>

// Angel feathers the player has been given from outside the game (a purchase, a server gift). A grant that
// would pass the cap is refused and the feathers are held, not lost: the player is told, and at each login
// the held feathers are handed out as far as they fit (`grantHeldWings`).
// Held feathers are kept in the user-defaults store ("wing_held"), so they outlive the process; the
// save data keeps a copy that a damaged store is given back from.

// Adds the feathers when they fit under the cap (true); holds them and shows a message otherwise (false).
// Past the held limit only what fits is held, and the message says how many could not be.
// Does not save: the caller's save writes the feathers, held or added, with its own change.
bool grantWings(unsigned amount);
// Hands out as many held feathers as fit under the cap, keeps the rest held, and saves; returns the number
// granted (0, with no message and no save, when none are held or none fit).
unsigned grantHeldWings();
unsigned getHeldWings();
