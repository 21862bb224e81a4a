/*
 * Drives and inspects live GTK dialogs: it finds a visible window by its CP932 caption and a
 * control in it by widget name, then sends input or reads back what is shown. Keys and clicks are
 * simulated at the X server, so their effect arrives only once the main loop has run; the input
 * functions therefore end in Settle, which pumps that loop. No widget pointers are held between
 * calls: window and control are looked up anew, and a failed lookup comes back as false, an empty
 * result or a marker value. State that must outlast a call, such as recorded paints, hangs on the
 * window object, while MessageBoxAnswer works from a timer during whatever loop is running.
 */
#include "platform/dialog/testing/GtkDriver.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <thread>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"

namespace tove_dialog_test {
namespace {

// GTK keeps titles in UTF-8, so the caption is converted before comparing. Hidden windows are
// passed over, and with two visible windows of the same title the first in GTK's list wins.
GtkWidget* FindWindow(const std::string& caption) {
  const std::string title = tove_shell::SjisToUtf8(caption);
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i != nullptr && found == nullptr; i = i->next) {
    GtkWindow* w = GTK_WINDOW(i->data);
    const char* t = gtk_window_get_title(w);
    if (t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(w))) found = GTK_WIDGET(w);
  }
  // Only the list is ours to free; the windows in it belong to GTK.
  g_list_free(all);
  return found;
}

// Depth-first search that tests the root itself first, so an outer widget wins over an inner one
// of the same name. A widget that was never given a name reports its class name, so a control
// called "GtkLabel" would match the first unnamed label.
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
  // A widget that is not realized has no GDK window, and there is nothing to send the key to.
  GdkWindow* gw = gtk_widget_get_window(window);
  if (gw == nullptr) return false;
  const bool ok = gdk_test_simulate_key(gw, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS) &&
                  gdk_test_simulate_key(gw, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
  Settle();
  return ok;
}

// The kind the form put on a control's widget (platform/dialog/GtkForm.cpp),
// plus one; 0 for the widgets inside controls.
int ControlKindPlusOne(GtkWidget* w) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "tove-control-kind")); }

// The label that shows a control's text: the label itself, a group box's
// caption, the label inside a button or box.
GtkLabel* TextLabel(GtkWidget* w) {
  if (w == nullptr) return nullptr;
  // Either step can yield null, for a frame without a label or a button without a child; the last
  // line turns that into a null result.
  if (GTK_IS_FRAME(w)) w = gtk_frame_get_label_widget(GTK_FRAME(w));
  else if (GTK_IS_BUTTON(w)) w = gtk_bin_get_child(GTK_BIN(w));
  return w != nullptr && GTK_IS_LABEL(w) ? GTK_LABEL(w) : nullptr;
}

// Accepts null, so callers can pass the result of FindControl on unchecked. The result tells
// whether the control is now its window's focus widget, not whether the window is the active one;
// it is false when the grab did not take.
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

// Quiet means five rounds in a row without a pending event, each with a 5 ms sleep, so a call
// lasts at least about 25 ms unless the deadline cuts it short. Handlers run inside this call and
// may change or close windows.
void Settle() {
  // X events come back from the server a little later: pump until the
  // queue stays empty for a while (or two seconds have passed: an
  // animation, a spinner's, never leaves it empty).
  gdk_display_sync(gdk_display_get_default());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int quiet = 0; quiet < 5 && std::chrono::steady_clock::now() < end;) {
    if (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
      // One event starts the count again: if something arrives after four quiet rounds, five more
      // are needed.
      quiet = 0;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The round trip brings in what the server has sent meanwhile, so that the next look at the
      // queue sees it.
      gdk_display_sync(gdk_display_get_default());
      ++quiet;
    }
  }
}

namespace {
// Sends one press and release per byte, which is right only for ASCII: a multi-byte character
// would be typed as several wrong ones. It stops at the first key that cannot be sent, leaving the
// earlier ones typed.
bool Type(const std::string& caption, const std::string& control, const std::string& ascii, bool atEnd) {
  GtkWidget* widget = FindControl(caption, control);
  if (!Focus(widget)) return false;
  GtkWidget* window = FindWindow(caption);
  // With GTK's usual settings, focusing an entry selects its text, and the next key would replace
  // it. End drops the selection and puts the cursor behind the text: "d" added to "abc" gives
  // "abcd" rather than "d".
  if (atEnd && !SendKey(window, GDK_KEY_End)) return false;
  for (char c : ascii) {
    if (!SendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)))) return false;
  }
  return true;
}
}  // namespace

bool TypeInto(const std::string& caption, const std::string& control, const std::string& ascii) {
  return Type(caption, control, ascii, false);
}
bool TypeAtEnd(const std::string& caption, const std::string& control, const std::string& ascii) {
  return Type(caption, control, ascii, true);
}

// Puts the text in through the editable interface instead of by keys, so it can hold characters
// outside ASCII. True means the insert was made; it does not tell what the entry kept of it.
bool InsertInto(const std::string& caption, const std::string& control, const std::string& utf8) {
  GtkWidget* widget = FindControl(caption, control);
  if (widget == nullptr || !GTK_IS_ENTRY(widget) || !Focus(widget)) return false;
  // The position counts characters, while the length passed to the insert counts bytes; the two
  // differ for non-ASCII text.
  gint at = gtk_entry_get_text_length(GTK_ENTRY(widget));
  gtk_editable_insert_text(GTK_EDITABLE(widget), utf8.c_str(), static_cast<gint>(utf8.size()), &at);
  Settle();
  return true;
}

bool Erase(const std::string& caption, const std::string& control, int times) {
  GtkWidget* widget = FindControl(caption, control);
  if (!Focus(widget)) return false;
  GtkWidget* window = FindWindow(caption);
  // The cursor to the end first: Backspace takes what is before it.
  if (!SendKey(window, GDK_KEY_End)) return false;
  // The count is an upper limit, as the loop ends once the entry is empty. With "abc", a count of
  // 5 sends three Backspaces and succeeds; a count of 2 leaves "a" and the function returns false.
  for (int i = 0; i < times && GTK_IS_ENTRY(widget) && gtk_entry_get_text_length(GTK_ENTRY(widget)) > 0; ++i) {
    if (!SendKey(window, GDK_KEY_BackSpace)) return false;
  }
  return !GTK_IS_ENTRY(widget) || gtk_entry_get_text_length(GTK_ENTRY(widget)) == 0;
}

bool ClickOn(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  GtkWidget* window = FindWindow(caption);
  // A widget can exist without being on screen, on a hidden page for example; a click at its place
  // would hit something else.
  if (widget == nullptr || window == nullptr || !gtk_widget_get_mapped(widget)) return false;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  // The middle of the control, in window coordinates: an 80 by 24 control at (10, 50) is clicked
  // at (50, 62).
  if (!gtk_widget_translate_coordinates(widget, window, a.width / 2, a.height / 2, &x, &y)) return false;
  GdkWindow* gw = gtk_widget_get_window(window);
  // The release carries the button 1 mask because X reports the state just before the event, when
  // the button is still down.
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

// The marker keeps a missing control, or one that is not an entry, apart from an entry that is
// empty.
std::string ShownText(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  if (widget == nullptr || !GTK_IS_ENTRY(widget)) return "<none>";
  return tove_shell::Utf8ToSjis(gtk_entry_get_text(GTK_ENTRY(widget)));
}

std::string ShownUtf8Text(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  if (widget == nullptr || !GTK_IS_ENTRY(widget)) return "<none>";
  return gtk_entry_get_text(GTK_ENTRY(widget));
}

bool ShownTicked(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  return widget != nullptr && GTK_IS_TOGGLE_BUTTON(widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

// Takes the parents into account: a control inside a disabled group is reported as insensitive
// even if its own flag is on.
bool ShownSensitive(const std::string& caption, const std::string& control) {
  GtkWidget* widget = FindControl(caption, control);
  return widget != nullptr && gtk_widget_is_sensitive(widget);
}

std::string ShownLabel(const std::string& caption, const std::string& control) {
  GtkLabel* label = TextLabel(FindControl(caption, control));
  if (label == nullptr) return "<none>";
  // The layout holds the text as drawn, without the underscores that mark access keys.
  return tove_shell::Utf8ToSjis(pango_layout_get_text(gtk_label_get_layout(label)));
}

// The key comes back in lower case, so a mnemonic on "S" gives 's'. No label or no mnemonic gives
// the zero character, and a key outside ASCII gives '?'.
char ShownAccessKey(const std::string& caption, const std::string& control) {
  GtkLabel* label = TextLabel(FindControl(caption, control));
  const guint key = label != nullptr ? gtk_label_get_mnemonic_keyval(label) : GDK_KEY_VoidSymbol;
  const guint32 c = key != GDK_KEY_VoidSymbol ? gdk_keyval_to_unicode(gdk_keyval_to_lower(key)) : 0;
  return c < 0x80 ? static_cast<char>(c) : '?';
}

std::string FocusedControl(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  GtkWidget* w = window != nullptr ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  // The focus may sit on a widget inside a control, so the search climbs to the nearest ancestor
  // that carries a control kind. The result is empty if there is none.
  for (; w != nullptr; w = gtk_widget_get_parent(w))
    if (ControlKindPlusOne(w) != 0) return gtk_widget_get_name(w);
  return {};
}

bool WindowShown(const std::string& caption) { return FindWindow(caption) != nullptr; }

// GTK sets the backdrop flag on a window that is not the active one. False also covers a window
// that was not found.
bool WindowInBackground(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  return window != nullptr && (gtk_widget_get_state_flags(window) & GTK_STATE_FLAG_BACKDROP) != 0;
}

namespace {
// The frames (GDK's frame counters) of a watched window's whole paints, in
// order.
using Frames = std::vector<std::int64_t>;
constexpr const char* kWholePaintsKey = "tove-test-whole-paints";
// Draw handler that records a frame only if the window is not in the backdrop state and the clip's
// bounding rectangle covers its whole allocation; partial repaints are left out.
gboolean NoteWholePaint(GtkWidget* window, cairo_t* cr, gpointer frames) {
  GdkRectangle clip;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  if (clock != nullptr && (gtk_widget_get_state_flags(window) & GTK_STATE_FLAG_BACKDROP) == 0 &&
      gdk_cairo_get_clip_rectangle(cr, &clip) && clip.x <= 0 && clip.y <= 0 &&
      clip.x + clip.width >= gtk_widget_get_allocated_width(window) &&
      clip.y + clip.height >= gtk_widget_get_allocated_height(window)) {
    Frames& f = *static_cast<Frames*>(frames);
    const std::int64_t frame = gdk_frame_clock_get_frame_counter(clock);
    // Several whole paints within one frame count once; comparing with the last entry is enough,
    // since the counter never runs backwards.
    if (f.empty() || f.back() != frame) f.push_back(frame);
  }
  // FALSE lets the drawing go on to the other handlers and the children; TRUE would leave the
  // window unpainted.
  return FALSE;
}
}  // namespace

// Starts a fresh recording. The handler is connected only when the window has no list yet, so
// watching again clears the list without recording through two handlers.
bool WatchWholePaints(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  if (window == nullptr) return false;
  auto* frames = static_cast<Frames*>(g_object_get_data(G_OBJECT(window), kWholePaintsKey));
  if (frames == nullptr) {
    frames = new Frames;
    // The window owns the list and deletes it when it goes itself, so the pointer given to the
    // draw handler stays valid as long as the handler can run.
    g_object_set_data_full(G_OBJECT(window), kWholePaintsKey, frames,
                           [](gpointer f) { delete static_cast<Frames*>(f); });
    g_signal_connect(window, "draw", G_CALLBACK(&NoteWholePaint), frames);
  }
  frames->clear();
  return true;
}

std::vector<std::int64_t> FocusedWholePaintFrames(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  if (window == nullptr) return {};
  const auto* frames = static_cast<const Frames*>(g_object_get_data(G_OBJECT(window), kWholePaintsKey));
  return frames == nullptr ? Frames{} : *frames;
}

// The same counter that NoteWholePaint records, so the value can be compared with the recorded
// frames. Without a window or a clock it is -1.
std::int64_t CurrentFrame(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  GdkFrameClock* clock = window != nullptr ? gtk_widget_get_frame_clock(window) : nullptr;
  return clock != nullptr ? gdk_frame_clock_get_frame_counter(clock) : -1;
}

// Between begin and end the clock keeps producing frames even if nothing needs painting. Repeated
// calls with the same value change nothing, as the stored clock shows whether updating has begun.
bool KeepFramesComing(const std::string& caption, bool on) {
  GtkWidget* window = FindWindow(caption);
  GdkFrameClock* clock = window != nullptr ? gtk_widget_get_frame_clock(window) : nullptr;
  if (clock == nullptr) return false;
  // Begun once, and ended on the same clock (GDK counts begins and ends),
  // also when the window goes first.
  constexpr const char* kComingKey = "tove-test-frames-coming";
  GdkFrameClock* coming = static_cast<GdkFrameClock*>(g_object_get_data(G_OBJECT(window), kComingKey));
  if (on && coming == nullptr) {
    gdk_frame_clock_begin_updating(clock);
    // The stored reference keeps the clock alive until the destroy function has ended the updating
    // on it.
    g_object_set_data_full(G_OBJECT(window), kComingKey, g_object_ref(clock), [](gpointer c) {
      gdk_frame_clock_end_updating(GDK_FRAME_CLOCK(c));
      g_object_unref(c);
    });
  } else if (!on && coming != nullptr) {
    g_object_set_data(G_OBJECT(window), kComingKey, nullptr);  // ends it
  }
  return true;
}

bool WindowPosition(const std::string& caption, int& x, int& y) {
  GtkWidget* window = FindWindow(caption);
  if (window == nullptr) return false;
  gtk_window_get_position(GTK_WINDOW(window), &x, &y);
  return true;
}

bool WindowFrame(const std::string& caption, WindowFrameHints& hints) {
  GtkWidget* window = FindWindow(caption);
  GdkWindow* gw = window != nullptr ? gtk_widget_get_window(window) : nullptr;
  if (gw == nullptr) return false;
  gdk_display_sync(gdk_display_get_default());
  // Reset first, so a property the window does not have leaves its hint at the default.
  hints = WindowFrameHints{};
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  // Format 32 properties come as longs.
  if (gdk_property_get(gw, gdk_atom_intern_static_string("_NET_WM_WINDOW_TYPE"), gdk_atom_intern_static_string("ATOM"),
                       0, 16, FALSE, &type, &format, &length, &data)) {
    const GdkAtom* atoms = reinterpret_cast<const GdkAtom*>(data);
    // The length is in bytes: 16 bytes with 8-byte atoms make two entries.
    for (gint i = 0; i < length / static_cast<gint>(sizeof(GdkAtom)); ++i)
      if (atoms[i] == gdk_atom_intern_static_string("_NET_WM_WINDOW_TYPE_DIALOG")) hints.dialog = true;
    g_free(data);
  }
  data = nullptr;
  GdkAtom motif = gdk_atom_intern_static_string("_MOTIF_WM_HINTS");
  if (gdk_property_get(gw, motif, motif, 0, 5 * 4, FALSE, &type, &format, &length, &data)) {
    // flags, functions, decorations, input mode, status; flag bits 1 and 2
    // say the functions and the decorations are given.
    const long* v = reinterpret_cast<const long*>(data);
    // Three longs are needed to reach the decorations, 24 bytes where a long has 8. With flags of
    // 2, only the decorations are taken over and the functions keep their default.
    if (length >= static_cast<gint>(3 * sizeof(long))) {
      if (v[0] & 1) hints.functions = v[1];
      if (v[0] & 2) hints.decorations = v[2];
    }
    g_free(data);
  }
  return true;
}

// Hands GTK a delete event directly, with no trip through the server. It takes the path of a
// window manager's close request: the delete-event handlers run first and may keep the window
// open.
bool SendCloseBox(const std::string& caption) {
  GtkWidget* window = FindWindow(caption);
  GdkWindow* gw = window != nullptr ? gtk_widget_get_window(window) : nullptr;
  if (gw == nullptr) return false;
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // Freeing the event drops a reference to its window, so the event needs one of its own.
  ev->any.window = GDK_WINDOW(g_object_ref(gw));
  ev->any.send_event = TRUE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  Settle();
  return true;
}

// The timer holds this object's address, so the object must stay where it is until the timer ends
// or the destructor removes it.
MessageBoxAnswer::MessageBoxAnswer(int result, bool everyBox) : result_(result), every_(everyBox) {
  // Seldom enough that Settle finds the queue quiet between two looks.
  source_ = g_timeout_add(100, reinterpret_cast<GSourceFunc>(&MessageBoxAnswer::Poll), this);
}
MessageBoxAnswer::~MessageBoxAnswer() {
  if (source_ != 0) g_source_remove(source_);
}
// Answers visible message boxes and keeps their texts. Without every_, the first text collected
// ends the loop and the timer, so a second box open at the same time stays unanswered.
int MessageBoxAnswer::Poll(void* self) {
  MessageBoxAnswer* a = static_cast<MessageBoxAnswer*>(self);
  // A box answered is marked: it may still show until its loop has ended.
  constexpr const char* kAnswered = "tove-test-answered";
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i != nullptr && (a->every_ || a->texts_.empty()); i = i->next) {
    if (!GTK_IS_MESSAGE_DIALOG(i->data) || !gtk_widget_get_visible(GTK_WIDGET(i->data)) ||
        g_object_get_data(G_OBJECT(i->data), kAnswered) != nullptr)
      continue;
    gchar* text = nullptr;
    g_object_get(i->data, "text", &text, nullptr);
    a->texts_.push_back(text != nullptr ? text : "");
    g_free(text);
    // Marked before the response goes out, so that a later poll does not answer and record the
    // same box again.
    g_object_set_data(G_OBJECT(i->data), kAnswered, GINT_TO_POINTER(1));
    gtk_dialog_response(GTK_DIALOG(i->data), a->result_);
  }
  g_list_free(all);
  if (a->every_ || a->texts_.empty()) return G_SOURCE_CONTINUE;
  // Returning G_SOURCE_REMOVE destroys the source; clearing the id keeps the destructor from
  // removing it a second time.
  a->source_ = 0;
  return G_SOURCE_REMOVE;
}

// Reads the control's area from the window, row by row from the top left; an empty control name
// means the whole window. On failure the vector is empty and both sizes are 0.
std::vector<std::uint32_t> ShownPixels(const std::string& caption, const std::string& control, int& width,
                                       int& height) {
  std::vector<std::uint32_t> px;
  width = height = 0;
  GtkWidget* window = FindWindow(caption);
  GtkWidget* widget = control.empty() ? window : FindControl(caption, control);
  if (widget == nullptr || window == nullptr || !gtk_widget_get_mapped(widget)) return px;
  // Pending repaints are let through first, so the pixels show the present state.
  Settle();
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y)) return px;
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x, y, a.width, a.height);
  if (pb == nullptr) return px;
  width = gdk_pixbuf_get_width(pb);
  height = gdk_pixbuf_get_height(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* p = gdk_pixbuf_get_pixels(pb);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      // Rows may be padded, so a row starts at a multiple of the stride, not of width times
      // channels.
      const guchar* q = p + row * stride + col * channels;
      // Packed as 0xRRGGBB: bytes 0x12, 0x34, 0x56 give 0x123456. A fourth channel, if there is
      // one, is dropped.
      px.push_back(static_cast<std::uint32_t>(q[0]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 | q[2]);
    }
  g_object_unref(pb);
  return px;
}

namespace {

// Walks the widget tree and adds a control before those inside it. The parent passed down is the
// name of the nearest control already listed, so plain layout widgets in between leave no trace in
// the result.
void CollectShown(GtkWidget* window, GtkWidget* w, const std::string& parent, std::vector<ShownControl>& out) {
  if (!gtk_widget_is_visible(w)) return;
  std::string inside = parent;
  if (const int kind = ControlKindPlusOne(w); kind != 0 && gtk_widget_get_mapped(w)) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int x = 0, y = 0;
    if (gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y)) {
      // Takes back the one that was added so that 0 could mean "not a control".
      const ControlKind k = static_cast<ControlKind>(kind - 1);
      out.push_back(ShownControl{gtk_widget_get_name(w), parent, x, y, a.width, a.height,
                                 k == ControlKind::GroupBox || k == ControlKind::Panel});
      // From here down, this control is the parent: an entry in a box within group "g" is listed
      // with parent "g".
      inside = out.back().name;
    }
  }
  if (!GTK_IS_CONTAINER(w)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* i = children; i != nullptr; i = i->next) CollectShown(window, GTK_WIDGET(i->data), inside, out);
  g_list_free(children);
}

}  // namespace

// Positions are relative to the window, in the same coordinates as the client size. The list is
// empty and the size 0 by 0 if the window is not found.
std::vector<ShownControl> ShownControls(const std::string& caption, int& clientWidth, int& clientHeight) {
  std::vector<ShownControl> shown;
  clientWidth = clientHeight = 0;
  GtkWidget* window = FindWindow(caption);
  if (window == nullptr) return shown;
  Settle();
  clientWidth = gtk_widget_get_allocated_width(window);
  clientHeight = gtk_widget_get_allocated_height(window);
  CollectShown(window, window, "", shown);
  return shown;
}

}  // namespace tove_dialog_test
