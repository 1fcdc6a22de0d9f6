#pragma once

#include <string>

// Angel feathers the player has been given from outside the game (a purchase, a server gift). A grant that
// would pass the cap is refused and the feathers are held, not lost: the player is told, and the held
// feathers are granted as soon as they fit (`grantHeldWings`, tried at each login and each later grant).
// Held feathers are kept in the user-defaults store ("wing_held"), so they outlive the process; the
// save data keeps a copy that a damaged store is given back from.

// Adds the feathers when they fit under the cap (true); holds them and shows a message otherwise (false).
// Does not save: the caller's save writes the feathers, held or added, with its own change.
bool grantWings(unsigned amount);
// Grants the held feathers when they now fit, and saves; returns the number granted (0 when none or still
// too many).
unsigned grantHeldWings();
unsigned getHeldWings();
