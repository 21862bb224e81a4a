#include "platform/dialog/testing/GtkDriver.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <thread>

#include "platform/shell/Cp932.h"

namespace tove_dialog_test {
namespace {

GtkWidget* FindWindow(const std::string& caption) {
  const std::string title = tove_shell::SjisToUtf8(caption);
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i != nullptr && found == nullptr; i = i->next) {
    GtkWindow* w = GTK_WINDOW(i->data);
    const char* t = gtk_window_get_title(w);
    if (t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(w))) found = GTK_WIDGET(w);
  }
  g_list_free(all);
  return found;
}

GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
  if (name == gtk_widget_get_name(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* i = children; i != nullptr && found == nullptr; i = i->next) found = FindNamed(GTK_WIDGET(i->data), name);
  g_list_free(children);
  return found;
}

GtkWidget* FindControl(const std::string& caption, const std::string& control) {
  GtkWidget* window = FindWindow(caption);
  return window != nullptr ? FindNamed(window, control) : nullptr;
}

// A key press and release sent to the window at the X server.
bool SendKey(GtkWidget* window, guint keyval) {
  GdkWindow* gw = gtk_widget_get_window(window);
  if (gw == nullptr) return false;
  const bool ok = gdk_test_simulate_key(gw, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS) &&
                  gdk_test_simulate_key(gw, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
  Settle();
  return ok;
}

bool Focus(GtkWidget* widget) {
  if (widget == nullptr) return false;
  // The window takes the X input focus (no window manager under the
  // virtual server gives it), then the control the window's focus.
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (GdkWindow* gw = gtk_widget_get_window(top)) gdk_window_focus(gw, GDK_CURRENT_TIME);
  gtk_widget_grab_focus(widget);
  Settle();
  return gtk_widget_is_focus(widget);
}

}  // namespace

void Settle() {
  // X events come back from the server a little later: pump until the
  // queue stays empty for a while.
  gdk_display_sync(gdk_display_get_default());
  for (int quiet = 0; quiet < 5;) {
    if (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
      quiet = 0;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      gdk_display_sync(gdk_display_get_default());
      ++quiet;
    }
  }
}

bool TypeInto(const std::string& caption, const std::string& control, const std::string& ascii) {
  GtkWidget* widget = FindControl(caption, control);
  if (!Focus(widget)) return false;
  GtkWidget* window = FindWindow(caption);
  for (char c : ascii) {
    if (!SendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)))) return false;
  }
  return true;
}

bool Erase(const std::string& caption, const std::string& control, int times) {
  GtkWidget* widget = FindControl(caption, control);
  if (!Focus(widget)) return false;
  GtkWidget* window = FindWindow(caption);
  // The cursor to the end first: Backspace takes what is before it.
  if (!SendKey(window, GDK_KEY_End)) return false;
  for (int i = 0; i < times && GTK_IS_ENTRY(widget) && gtk_entry_get_text_length(GTK_ENTRY(widget)) > 0; ++i) {
    if (!SendKey(window, GDK_KEY_BackSpace)) return false;
  }
  return !GTK_IS_ENTRY(widget) || gtk_entry_get_text_length(GTK_ENTRY(widget)) == 0;
}

bool ClickOn(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  GtkWidget* window = FindWindow(caption);
  if (widget == nullptr || window == nullptr || !gtk_widget_get_mapped(widget)) return false;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(widget, window, a.width / 2, a.height / 2, &x, &y)) return false;
  GdkWindow* gw = gtk_widget_get_window(window);
  const bool ok = gdk_test_simulate_button(gw, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS) &&
                  gdk_test_simulate_button(gw, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE);
  Settle();
  return ok;
}

bool PressReturn(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  return window != nullptr && SendKey(window, GDK_KEY_Return);
}

bool PressEscape(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  return window != nullptr && SendKey(window, GDK_KEY_Escape);
}

std::string ShownText(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  if (widget == nullptr || !GTK_IS_ENTRY(widget)) return "<none>";
  return tove_shell::Utf8ToSjis(gtk_entry_get_text(GTK_ENTRY(widget)));
}

bool ShownTicked(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  return widget != nullptr && GTK_IS_TOGGLE_BUTTON(widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

bool ShownSensitive(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  return widget != nullptr && gtk_widget_is_sensitive(widget);
}

bool WindowShown(const std::string& caption) { return FindWindow(caption) != nullptr; }

bool WindowPosition(const std::string& caption, int& x, int& y) {
  GtkWidget* window = FindWindow(caption);
  if (window == nullptr) return false;
  gtk_window_get_position(GTK_WINDOW(window), &x, &y);
  return true;
}

}  // namespace tove_dialog_test
