#pragma once

// Keys as desktop programs take them: a key goes to the active window alone, never on to
// the window under the mouse, and an access key the active layout's letter did not match
// (Russian, Greek) is tried again with the key's Latin letter. Installed once per process.
void RouteKeysAsDesktopsDo();
