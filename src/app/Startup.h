#pragma once
// The program's start: single instance, the eleven windows in their order, the hidden start.
class QString;

namespace startup {
// Creates the long-lived windows in their fixed order; every timer handler waits for the end.
void CreateForms();
// Destroys the windows as the end of a run does and clears their references.
void DestroyForms();
// The whole run after the application object exists; returns the exit code.
int Run();
}
