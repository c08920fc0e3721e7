#pragma once

#include <gtk/gtk.h>

namespace harvo::app {

struct Shell;

// Closing the window is leaving the field being typed in: the window's close request first asks
// the page to leave it, as a click elsewhere would (its own save, its own checks), and the window
// goes once the page answers that every save on its way has answered. Where the page answers with a
// question instead (input a dialog holds unsaved, a save the store refused, or, once a bound has
// passed, saves that still wait), the user chooses between closing and staying; a page that does
// not answer at all never keeps the window past a second, short bound. Connect to the window's
// "delete-event".
gboolean on_close_request(GtkWidget* window, GdkEvent* event, gpointer shell);

// The window is going: a wait still running ends, and an answer that comes later touches nothing.
void forget_close_request(Shell& shell);

}  // namespace harvo::app
