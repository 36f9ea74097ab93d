#pragma once
// One owner of the game's time scale. Hit-stop, a knock-out's slow motion and a pause
// behind a dialog all want the clock slowed at once, and each must be able to let go
// without undoing the others: every owner keeps its own request, and the clock runs at
// the slowest one (a pause, 0, always wins). With no requests the game runs at 1.
//
// Anything that requests must release, on every way out (match over, scene unloaded,
// object destroyed); ReleaseAll is for scene changes, where no request may survive.

namespace TimeScale {

// Adds or replaces owner's request (negative scales count as 0) and applies the result.
void Request(const void* owner, float scale);
// Drops owner's request, if it has one, and applies the result.
void Release(const void* owner);
// The combined scale: the smallest request, or 1 when there is none.
float Current();
// Drops every request and puts the clock back to 1.
void ReleaseAll();

}  // namespace TimeScale
