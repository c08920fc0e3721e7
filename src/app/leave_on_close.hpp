#pragma once

#include <gtk/gtk.h>

namespace harvo::app {

struct Shell;

// Closing the window is leaving the field being typed in: the window's close request first asks
// the page to leave it, as a click elsewhere would (its own save, its own checks), and the window
// goes once the page answers that every such save has answered, or once a bound has passed, so
// that a page that does not answer never keeps the window. Connect to the window's "delete-event".
gboolean on_close_request(GtkWidget* window, GdkEvent* event, gpointer shell);

// The window is going: a wait still running ends, and an answer that comes later touches nothing.
void forget_close_request(Shell& shell);

}  // namespace harvo::app
