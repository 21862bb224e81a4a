// The installer's window on GTK 3.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

namespace {

// The input-method module id of GTK's own simple context: keys as typed.
constexpr const char* kDirectInput = "gtk-im-context-simple";

std::string U(const std::string& sjis) { return tove_shell::SjisToUtf8(sjis); }
// What an edit shows: a path edit its path's own bytes when they are UTF-8
// (GTK takes nothing else), else the path made readable.
std::string EditShown(const ControlSpec& s) {
  return s.path && tove_shell::PathHasUtf8Form(s.text) ? tove_shell::PathToNative(s.text) : U(s.text);
}

// "&N" marks an access key in our texts; GTK writes it "_N". "&&" is an
// ampersand that marks nothing.
std::string Mnemonic(const std::string& sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    size_t n = tove_shell::SjisCharLen(sjis, i);
    if (n == 1 && sjis.compare(i, 2, "&&") == 0) {
      out += '&';  // the pair is one ampersand
      i += 2;
      continue;
    }
    if (n == 1 && sjis[i] == '_') out += "__";
    else if (n == 1 && sjis[i] == '&' && i + 1 < sjis.size()) out += '_';
    else out.append(sjis, i, n);
    i += n;
  }
  return U(out);
}

// The key under which each control's widget carries its ControlKind (plus
// one), for the tests' driver (testing/GtkDriver.h) to tell controls from
// the widgets inside them.
constexpr const char* kControlKindKey = "tove-control-kind";

std::string Css(unsigned c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x", c & 0xFFFFFFu);
  return buf;
}

// While it lives, gettext translates into Japanese: LC_MESSAGES takes a
// Japanese locale when the system has one, and $LANGUAGE asks for Japanese
// catalogs (heeded under any locale but C). Both are put back after.
class JapaneseMessages {
 public:
  JapaneseMessages() {
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    savedMessages_ = messages ? messages : "";
    const char* language = getenv("LANGUAGE");
    hadLanguage_ = language != nullptr;
    savedLanguage_ = language ? language : "";
    const std::string japanese = JapaneseMessagesLocale();
    if (!japanese.empty()) setlocale(LC_MESSAGES, japanese.c_str());
    setenv("LANGUAGE", "ja", 1);
  }
  ~JapaneseMessages() {
    if (!savedMessages_.empty()) setlocale(LC_MESSAGES, savedMessages_.c_str());
    if (hadLanguage_) setenv("LANGUAGE", savedLanguage_.c_str(), 1);
    else unsetenv("LANGUAGE");
  }
  JapaneseMessages(const JapaneseMessages&) = delete;
  JapaneseMessages& operator=(const JapaneseMessages&) = delete;

 private:
  std::string savedMessages_, savedLanguage_;
  bool hadLanguage_ = false;
};

// Whether the window manager of the widget's screen has that name (X11).
bool WindowManagerIs(GtkWidget* widget, const char* name) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(widget);
  if (GDK_IS_X11_SCREEN(screen)) return g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), name) == 0;
#endif
  return false;
}

// The window type of a dialog that the window manager is to give neither
// minimise nor maximise (nor full screen): a dialog, except under Openbox,
// which gives a dialog all three whatever the Motif hints say and keeps a
// toolbar window's title bar without them. (Elsewhere a toolbar window
// loses its frame or its place in the task bar.) The type is read as the
// window is mapped.
GdkWindowTypeHint DialogWindowType(GtkWidget* window) {
  return WindowManagerIs(window, "Openbox") ? GDK_WINDOW_TYPE_HINT_TOOLBAR : GDK_WINDOW_TYPE_HINT_DIALOG;
}

// What a window draws reaches the screen through the compositing manager,
// which learns of it from the X server's damage reports. Where the server
// draws the pointer's cursor itself (Xvfb, VNC servers, displays without a
// cursor plane), a change of the cursor on the screen (ours or any other
// program's) before metacity's compositor has taken a window's damage
// loses that damage: the compositor goes on showing the window's old
// picture until later drawing reports the parts it covers. GTK changes the
// cursor right after it has painted a page whose new controls came under
// the pointer (an edit box's or a text view's I-beam, set as the controls
// are laid out), so a page change would not reach the screen. Every
// change of the cursor on the screen (XFixes tells them) therefore
// repaints our shown windows whole, in GTK's next frame: drawing that
// follows the change is reported again, and the compositor shows it.
//
// A window's look changes with the focus (in the background its texts
// are grey), and mutter's compositor loses that paint the same way now and
// then: when a question box closes, its owner is painted in its focused
// look some 15 ms after the window manager has drawn its frame for the
// change, and the screen can keep the grey texts until something covers
// them again (2 or so returns in 100; another client's damage reports show
// the paint was made). So a window whose look changes with the focus is
// painted whole once more, in the frame after the one that draws the
// change: GTK begins that frame only when the compositor has shown the one
// before it.
void RepaintShownWindows() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(w->data))) gtk_widget_queue_draw(GTK_WIDGET(w->data));
  g_list_free(windows);
}

constexpr const char* kRepaintAfter = "tove-repaint-after-paint";

void RepaintOnce(GdkFrameClock* clock, gpointer widget) {
  if (gtk_widget_get_mapped(GTK_WIDGET(widget))) gtk_widget_queue_draw(GTK_WIDGET(widget));
  g_object_set_data(G_OBJECT(widget), kRepaintAfter, nullptr);
  // The connection's reference to the window goes with it.
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&RepaintOnce), widget);
}

gboolean RepaintAfterFocusLook(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
  GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  const auto before = static_cast<GtkStateFlags>(g_value_get_flags(&values[1]));
  if (!GTK_IS_WINDOW(widget) || !gtk_widget_get_mapped(widget) ||
      ((before ^ gtk_widget_get_state_flags(widget)) & GTK_STATE_FLAG_BACKDROP) == 0)
    return TRUE;
  // Once for the frame to come (a window shown again has a clock of its own).
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (clock == nullptr || g_object_get_data(G_OBJECT(widget), kRepaintAfter) == clock) return TRUE;
  g_object_set_data(G_OBJECT(widget), kRepaintAfter, clock);
  g_signal_connect_data(clock, "after-paint", G_CALLBACK(&RepaintOnce), g_object_ref(widget),
                        reinterpret_cast<GClosureNotify>(reinterpret_cast<void (*)()>(&g_object_unref)),
                        static_cast<GConnectFlags>(0));
  return TRUE;  // stays for every window
}

#ifdef GDK_WINDOWING_X11
GdkFilterReturn RepaintOnCursorChange(GdkXEvent* xevent, GdkEvent*, gpointer cursorNotify) {
  if (static_cast<XEvent*>(xevent)->type != GPOINTER_TO_INT(cursorNotify)) return GDK_FILTER_CONTINUE;
  RepaintShownWindows();
  return GDK_FILTER_REMOVE;  // ours alone: GDK does not ask for it
}
#endif
void RepaintWhatCompositorsLose() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  g_signal_add_emission_hook(g_signal_lookup("state-flags-changed", GTK_TYPE_WIDGET), 0, &RepaintAfterFocusLook,
                             nullptr, nullptr);
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  int events = 0, errors = 0;
  if (!XFixesQueryExtension(x, &events, &errors)) return;
  XFixesSelectCursorInput(x, DefaultRootWindow(x), XFixesDisplayCursorNotifyMask);
  gdk_window_add_filter(nullptr, &RepaintOnCursorChange, GINT_TO_POINTER(events + XFixesCursorNotify));
#endif
}

// The window manager's frame about a window: the widths of its left,
// right, top and bottom edges (_NET_FRAME_EXTENTS); none until the window
// manager has framed the window, or where there is none.
std::array<long, 4> FrameExtentsOf(GtkWidget* window) {
  std::array<long, 4> extents{};
  GdkWindow* gw = gtk_widget_get_window(window);
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (gw != nullptr && gdk_property_get(gw, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                        gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type, &format,
                                        &length, &data)) {
    // Format 32 comes as longs.
    if (format == 32 && length >= static_cast<gint>(4 * sizeof(long)))
      std::copy_n(reinterpret_cast<const long*>(data), 4, extents.begin());
    g_free(data);
  }
  return extents;
}

// While it lives, a window of GTK's own (a message box) stands centred on
// a screen rectangle with its frame as it shows, as a form centred by
// CentreOn does: moved again whenever its size or the window manager's
// frame about it changes. It must not outlive the window.
class CentredOnRect {
 public:
  CentredOnRect(GtkWidget* window, const std::array<int, 4>& rect) : window_(window), rect_(rect) {
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    gtk_widget_add_events(window_, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(window_, "property-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventProperty* ev, gpointer self) -> gboolean {
                       if (ev->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
                         static_cast<CentredOnRect*>(self)->Move();
                       return FALSE;
                     }),
                     this);
    g_signal_connect(window_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                       static_cast<CentredOnRect*>(self)->Move();
                     }),
                     this);
    Move();
  }
  CentredOnRect(const CentredOnRect&) = delete;
  CentredOnRect& operator=(const CentredOnRect&) = delete;

 private:
  void Move() {
    const std::array<long, 4> frame = FrameExtentsOf(window_);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    const int x = CentredStart(rect_[0], rect_[2], static_cast<int>(width + frame[0] + frame[1]));
    const int y = CentredStart(rect_[1], rect_[3], static_cast<int>(height + frame[2] + frame[3]));
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    gtk_window_move(GTK_WINDOW(window_), x, y);
  }

  GtkWidget* window_;
  std::array<int, 4> rect_;  // left, top, right, bottom
  int x_ = INT_MIN, y_ = INT_MIN;
};

// While it lives, the program's modal tick (ModalTick) runs every
// kModalTickMs milliseconds in GTK's loop, whichever modal loop that is.
class ModalTicks {
 public:
  ModalTicks()
      : source_(g_timeout_add(kModalTickMs, +[](gpointer) -> gboolean {
          ModalTick();
          return G_SOURCE_CONTINUE;
        }, nullptr)) {}
  ~ModalTicks() { g_source_remove(source_); }
  ModalTicks(const ModalTicks&) = delete;
  ModalTicks& operator=(const ModalTicks&) = delete;

 private:
  guint source_;
};

// One axis of a container's layout: a nondecreasing map of the template's
// edges (0, the container's extent, and the start and end of each span)
// that keeps the gap between any two edges and gives each span {start,
// end, need} at least the length it needs. Spans that lay apart stay
// apart, and a span inside another stays inside it.
std::map<int, int> MapAxis(const std::vector<std::array<int, 3>>& spans, int extent) {
  std::set<int> edges{0, extent};
  std::multimap<int, std::pair<int, int>> byEnd;  // end: start, need
  for (const auto& s : spans) {
    if (s[1] <= s[0]) continue;  // an empty span moves with its start only
    edges.insert(s[0]);
    edges.insert(s[1]);
    byEnd.emplace(s[1], std::make_pair(s[0], s[2]));
  }
  std::map<int, int> mapped;
  int lastEdge = *edges.begin(), lastMapped = lastEdge;
  for (int e : edges) {
    int m = lastMapped + (e - lastEdge);
    auto range = byEnd.equal_range(e);
    for (auto it = range.first; it != range.second; ++it) m = std::max(m, mapped[it->second.first] + it->second.second);
    mapped[e] = m;
    lastEdge = e;
    lastMapped = m;
  }
  return mapped;
}

class CGtkForm : public CFormState {
 public:
  CGtkForm(int w, int h) : clientWidth_(w), clientHeight_(h) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "frmMainForm");
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_deletable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window_), w, h);
    fixed_ = gtk_fixed_new();
    gtk_widget_set_size_request(fixed_, w, h);
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    gtk_widget_show(fixed_);
    // The close box does nothing unless a button stands for it.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                       CGtkForm* f = static_cast<CGtkForm*>(self);
                       if (!f->closeBox_.empty()) f->Click(f->closeBox_);
                       return TRUE;
                     }),
                     this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&CGtkForm::OnKey), this);
    // The window manager's frame about the window is known once it has
    // framed it (_NET_FRAME_EXTENTS): a centred form moves by it then.
    gtk_widget_add_events(window_, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(window_, "property-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventProperty* ev, gpointer self) -> gboolean {
                       CGtkForm* f = static_cast<CGtkForm*>(self);
                       if (ev->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS") &&
                           f->FrameExtents() != f->frameUsed_)
                         f->MoveToPosition();
                       return FALSE;
                     }),
                     this);
    // GTK sets the frame's functions when it realizes the window: ours go
    // after its own.
    g_signal_connect_after(window_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<CGtkForm*>(self)->ApplyFrame();
                           }),
                           this);
    // Entries and buttons in the compact style of a dialog template's
    // rows (GTK's own are taller than 14 dialog units); what still does
    // not fit its rectangle makes room for itself (Layout).
    css_ = "window#frmMainForm { background-color: " + Css(kDialogFace) +
           "; } * { font-family: \"IPAPGothic\", sans-serif; font-size: 12px; }\n"
           "window#frmMainForm entry { min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n"
           "window#frmMainForm button { min-height: 0; min-width: 0; padding: 1px 4px; }\n";
    provider_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_css_provider_load_from_data(provider_, css_.c_str(), -1, nullptr);
  }
  ~CGtkForm() override {
    if (layoutSource_ != 0) g_source_remove(layoutSource_);
    gtk_widget_destroy(window_);
    if (ownerWindow_ != nullptr) g_object_unref(ownerWindow_);
    PumpMessages();
    g_object_unref(provider_);
    for (auto& p : pictures_) g_object_unref(p.second);
  }

  void SetCaption(const std::string& caption) override {
    CFormState::SetCaption(caption);
    gtk_window_set_title(GTK_WINDOW(window_), U(caption).c_str());
  }

  void AddControl(const ControlSpec& spec) override {
    CFormState::AddControl(spec);
    GtkWidget* w = nullptr;
    GtkWidget* inner = nullptr;
    switch (spec.kind) {
      case ControlKind::Panel:
        w = gtk_event_box_new();
        inner = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(w), inner);
        gtk_widget_show(inner);
        containers_[spec.name] = inner;
        break;
      case ControlKind::Label:
        w = gtk_label_new(nullptr);
        gtk_label_set_line_wrap(GTK_LABEL(w), spec.wrap);
        gtk_label_set_xalign(GTK_LABEL(w), spec.align == 1 ? 1.0f : spec.align == 2 ? 0.5f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
        // A wrapping label asks for the width its text needs in one line
        // unless told otherwise; the form gives it a fixed width, so its
        // natural width stays just under that (an average character is
        // about 8 pixels at 12 pixels).
        if (spec.wrap) gtk_label_set_max_width_chars(GTK_LABEL(w), spec.w / 8);
        g_signal_connect(w, "mnemonic-activate", G_CALLBACK(&CGtkForm::OnCaptionMnemonic), this);
        break;
      case ControlKind::Button:
        w = gtk_button_new_with_mnemonic("");
        g_signal_connect(w, "clicked", G_CALLBACK(&CGtkForm::OnClicked), this);
        break;
      case ControlKind::CheckBox:
        w = gtk_check_button_new_with_mnemonic("");
        g_signal_connect(w, "toggled", G_CALLBACK(&CGtkForm::OnToggled), this);
        // The user's click (pointer, space bar, access key) runs the click
        // handler as on the scripted form, after the tick has changed; the
        // program's own SetChecked toggles without "clicked".
        g_signal_connect(w, "clicked", G_CALLBACK(&CGtkForm::OnClicked), this);
        break;
      case ControlKind::RadioButton: {
        // GTK keeps its own groups: join the widget of the group's first
        // button (known already, the group runs in order of adding).
        std::vector<std::string> group = RadioGroup(spec.name);
        GtkWidget* leader = group.empty() || group.front() == spec.name ? nullptr : Widget(group.front());
        w = leader ? gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(leader), "")
                   : gtk_radio_button_new_with_mnemonic(nullptr, "");
        g_signal_connect(w, "toggled", G_CALLBACK(&CGtkForm::OnToggled), this);
        break;
      }
      case ControlKind::GroupBox: {
        w = gtk_frame_new(nullptr);
        GtkWidget* caption = gtk_label_new(nullptr);
        gtk_frame_set_label_widget(GTK_FRAME(w), caption);
        g_signal_connect(caption, "mnemonic-activate", G_CALLBACK(&CGtkForm::OnCaptionMnemonic), this);
        break;
      }
      case ControlKind::Edit:
        w = gtk_entry_new();
        // As wide as its rectangle, not the 20 characters GTK asks for.
        gtk_entry_set_width_chars(GTK_ENTRY(w), 0);
        g_signal_connect(w, "changed", G_CALLBACK(&CGtkForm::OnEdited), this);
        break;
      case ControlKind::ComboBox:
        w = gtk_combo_box_text_new_with_entry();
        gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w))), 0);
        g_signal_connect(w, "changed", G_CALLBACK(&CGtkForm::OnEdited), this);
        break;
      case ControlKind::Memo: {
        w = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
        inner = gtk_text_view_new();
        gtk_text_view_set_editable(GTK_TEXT_VIEW(inner), FALSE);
        gtk_text_view_set_monospace(GTK_TEXT_VIEW(inner), spec.monospace);
        // A wrapping memo breaks long lines at words (or anywhere in a run
        // without blanks, as Japanese text is) and never scrolls sideways.
        if (spec.wrap) gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(inner), GTK_WRAP_WORD_CHAR);
        gtk_container_add(GTK_CONTAINER(w), inner);
        gtk_widget_show(inner);
        textViews_[spec.name] = inner;
        break;
      }
      case ControlKind::ProgressBar:
        w = gtk_progress_bar_new();
        break;
      case ControlKind::Image:
        w = gtk_image_new();
        break;
      case ControlKind::Animation:
        w = gtk_spinner_new();
        break;
      case ControlKind::Bevel:
        w = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        break;
    }
    gtk_widget_set_name(w, spec.name.c_str());
    g_object_set_data(G_OBJECT(w), kControlKindKey, GINT_TO_POINTER(static_cast<int>(spec.kind) + 1));
    gtk_widget_set_size_request(w, spec.w, spec.h);
    gtk_widget_set_no_show_all(w, TRUE);
    GtkWidget* parent = fixed_;
    if (!spec.parent.empty() && containers_.count(spec.parent)) parent = containers_[spec.parent];
    gtk_fixed_put(GTK_FIXED(parent), w, spec.x, spec.y);
    widgets_[spec.name] = w;
    names_[w] = spec.name;
    if (spec.kind == ControlKind::Button || spec.kind == ControlKind::CheckBox || spec.kind == ControlKind::RadioButton)
      g_signal_connect(w, "mnemonic-activate", G_CALLBACK(&CGtkForm::OnButtonMnemonic), this);
    std::string rule;
    if (spec.background & 0x01000000u) rule += "background-color: " + Css(spec.background) + ";";
    if (spec.foreground & 0x01000000u) rule += "color: " + Css(spec.foreground) + ";";
    if (spec.bold) rule += "font-weight: bold;";
    if (spec.fontSize != 12) rule += "font-size: " + std::to_string(spec.fontSize) + "px;";
    if (spec.sunken) rule += "border: 1px inset #808080;";
    if (!rule.empty()) {
      css_ += "#" + spec.name + " { " + rule + " }\n";
      gtk_css_provider_load_from_data(provider_, css_.c_str(), -1, nullptr);
    }
    Sync(spec.name);
  }

  void SetFocus(const std::string& name) override {
    CFormState::SetFocus(name);
    GtkWidget* w = textViews_.count(name) ? textViews_[name] : Widget(name);
    if (w) gtk_widget_grab_focus(w);
  }
  // GTK's own focus, which the user moves too.
  std::string FocusedControl() const override { return FocusedName(); }

  bool LoadPicture(const std::string& name, const std::string& file) override {
    if (!CFormState::LoadPicture(name, file)) return false;
    GError* err = nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(tove_shell::NativePath(file).c_str(), &err);
    if (!pb) {
      if (err) g_error_free(err);
      return false;
    }
    KeepPicture(name, pb);
    return true;
  }

  bool SetPictureData(const std::string& name, const std::string& bytes) override {
    if (!CFormState::SetPictureData(name, bytes)) return false;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pb) KeepPicture(name, GDK_PIXBUF(g_object_ref(pb)));
    g_object_unref(loader);
    return pb != nullptr;
  }

  void SetPictureMode(const std::string& name, bool stretch, bool center) override {
    CFormState::SetPictureMode(name, stretch, center);
    ShowPicture(name);
  }

  void Click(const std::string& name) override {
    GtkWidget* w = Widget(name);
    const Control* c = Find(name);
    if (!w || !c || !Showing(name) || !c->spec.enabled) return;
    if (c->spec.kind == ControlKind::RadioButton) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);  // as a click on it does
      return;
    }
    if (GTK_IS_BUTTON(w)) gtk_button_clicked(GTK_BUTTON(w));  // the same signal a mouse click sends
  }

  void SetDefaultButton(const std::string& name) override {
    CFormState::SetDefaultButton(name);
    if (GtkWidget* w = Widget(name)) {
      gtk_widget_set_can_default(w, TRUE);
      gtk_window_set_default(GTK_WINDOW(window_), w);
      gtk_widget_grab_focus(w);
    }
  }
  void SetCloseBoxButton(const std::string& name) override {
    CFormState::SetCloseBoxButton(name);
    ApplyFrame();
  }
  void SetTitleBarButtons(bool shown) override {
    CFormState::SetTitleBarButtons(shown);
    ApplyFrame();
  }
  void SetFormColor(unsigned rgb) override {
    CFormState::SetFormColor(rgb);
    css_ += "window#frmMainForm { background-color: " + Css(rgb) + "; }\n";  // the later rule wins
    gtk_css_provider_load_from_data(provider_, css_.c_str(), -1, nullptr);
  }
  void SetKeepAbove(bool above) override {
    CFormState::SetKeepAbove(above);
    gtk_window_set_keep_above(GTK_WINDOW(window_), above);
    gtk_window_set_modal(GTK_WINDOW(window_), above);
    ApplyFrame();
  }

  void SetPosition(int x, int y) override {
    CFormState::SetPosition(x, y);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    MoveToPosition();
  }
  void CentreOn(int left, int top, int right, int bottom) override {
    CFormState::CentreOn(left, top, right, bottom);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    MoveToPosition();
  }
  // Closed is GTK's own simple input context (keys as typed); open is the
  // desktop's input method (IBus, Fcitx...). The entry's context menu lets
  // the user switch between them, which changes the same property.
  void SetInputMethodOpen(const std::string& name, bool open) override {
    CFormState::SetInputMethodOpen(name, open);
    if (GtkWidget* w = Widget(name)) g_object_set(G_OBJECT(w), "im-module", open ? nullptr : kDirectInput, nullptr);
  }
  bool InputMethodOpen(const std::string& name) const override {
    auto it = widgets_.find(name);
    if (it == widgets_.end() || !GTK_IS_ENTRY(it->second)) return CFormState::InputMethodOpen(name);
    gchar* module = nullptr;
    g_object_get(G_OBJECT(it->second), "im-module", &module, nullptr);
    const bool open = module == nullptr || std::string(module) != kDirectInput;
    g_free(module);
    return open;
  }

  int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, unsigned buttons) override {
    GtkMessageType type = kind == MsgKind::Warning ? GTK_MESSAGE_WARNING
                          : kind == MsgKind::Error ? GTK_MESSAGE_ERROR
                          : kind == MsgKind::Confirmation ? GTK_MESSAGE_QUESTION
                                                          : GTK_MESSAGE_INFO;
    GtkWidget* d = gtk_message_dialog_new(ShownWindow(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                          U(text).c_str());
    gtk_window_set_title(GTK_WINDOW(d), U(caption.empty() ? caption_ : caption).c_str());
    if (buttons & mbYes) gtk_dialog_add_button(GTK_DIALOG(d), U("はい(_Y)").c_str(), mrYes);
    if (buttons & mbNo) gtk_dialog_add_button(GTK_DIALOG(d), U("いいえ(_N)").c_str(), mrNo);
    if (buttons & mbAll) gtk_dialog_add_button(GTK_DIALOG(d), U("すべて(_A)").c_str(), mrAll);
    if ((buttons & mbOK) || !(buttons & (mbYes | mbNo | mbAll))) gtk_dialog_add_button(GTK_DIALOG(d), "OK", mrOK);
    // As the forms' dialogs: neither minimise nor maximise nor full screen.
    gtk_window_set_type_hint(GTK_WINDOW(d), DialogWindowType(d));
    // A form centred on a rectangle (CentreOn) that is not shown itself has
    // its boxes stand where it would: the game's box over its window.
    std::optional<CentredOnRect> centred;
    if (ShownWindow() == nullptr && centred_) centred.emplace(d, centre_);
    ModalOpening();
    PresentOwned(GTK_WINDOW(d));
    ModalTicks ticks;
    int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    if (r == GTK_RESPONSE_DELETE_EVENT || r < 0) r = (buttons & mbNo) ? mrNo : (buttons & mbYes) ? mrCancel : mrOK;
    return r;
  }

  bool BrowseFolder(const FolderBrowseRequest& request, std::string& chosen) override {
    // GTK's own texts in the chooser (places, column titles) in Japanese,
    // the program's language, while it is built and shown.
    JapaneseMessages japanese;
    GtkWidget* d = gtk_file_chooser_dialog_new(U(request.title).c_str(), ShownWindow(),
                                               GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, U("キャンセル(_C)").c_str(),
                                               GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(d), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(d), kFolderBrowseWidth, kFolderBrowseHeight);
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    GtkWidget* status = nullptr;
    if (request.statusLine) {
      status = gtk_label_new("");
      gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(d), status);
    }
    // An existing folder is selected in its parent's list; a folder still to
    // be made opens its nearest existing parent.
    const std::string start = FolderBrowseStart(request);
    if (!start.empty()) {
      const std::string native = tove_shell::NativePath(start);
      if (start == tove_shell::SlashPath(request.initial) || start + "/" == tove_shell::SlashPath(request.initial))
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), native.c_str());
      else
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), native.c_str());
    }
    struct Ctx {
      const FolderBrowseRequest* r;
      GtkWidget* dialog;
      GtkWidget* status;
      static void Apply(Ctx* c, const std::string& text, int ok) {
        if (c->status) gtk_label_set_text(GTK_LABEL(c->status), U(text).c_str());
        if (ok == 1) gtk_dialog_set_response_sensitive(GTK_DIALOG(c->dialog), GTK_RESPONSE_ACCEPT, TRUE);
        if (ok == 2) gtk_dialog_set_response_sensitive(GTK_DIALOG(c->dialog), GTK_RESPONSE_ACCEPT, FALSE);
      }
    } ctx{&request, d, status};
    {
      std::string text;
      int ok = 0;
      if (request.onInitialized) request.onInitialized(request.initial, text, ok);
      Ctx::Apply(&ctx, text, ok);
    }
    g_signal_connect(d, "selection-changed", G_CALLBACK(+[](GtkFileChooser* fc, gpointer p) {
                       Ctx* c = static_cast<Ctx*>(p);
                       gchar* f = gtk_file_chooser_get_filename(fc);
                       std::string path = f ? tove_shell::SjisPath(f) : std::string();
                       g_free(f);
                       std::string text;
                       int ok = 0;
                       if (c->r->onSelectionChanged) c->r->onSelectionChanged(path, text, ok);
                       Ctx::Apply(c, text, ok);
                     }),
                     &ctx);
    // The chooser sizes itself for some 60 characters by 40 lines of its
    // font (990 by 743 pixels and more) whenever its view asks for a
    // default size, and takes the size GTK remembers when it is realized:
    // ours replaces both, so it fits a small screen.
    auto fit = +[](GtkWidget*, gpointer dialog) {
      gtk_window_set_default_size(GTK_WINDOW(dialog), kFolderBrowseWidth, kFolderBrowseHeight);
      gtk_window_resize(GTK_WINDOW(dialog), kFolderBrowseWidth, kFolderBrowseHeight);
    };
    g_signal_connect_after(d, "realize", G_CALLBACK(fit), d);
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d))));
    for (GList* c = children; c; c = c->next)
      if (GTK_IS_FILE_CHOOSER_WIDGET(c->data)) g_signal_connect_after(c->data, "default-size-changed", G_CALLBACK(fit), d);
    g_list_free(children);
    bool picked = false;
    ModalOpening();
    PresentOwned(GTK_WINDOW(d));
    ModalTicks ticks;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
      gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
      chosen = FolderBrowseResult(request, start, f ? tove_shell::SjisPath(f) : std::string());
      g_free(f);
      picked = true;
    }
    gtk_widget_destroy(d);
    return picked;
  }

  void PumpMessages() override {
    for (int guard = 0; guard < 10000 && gtk_events_pending(); ++guard) gtk_main_iteration_do(FALSE);
  }
  void Show() override {
    Layout();
    PresentOwned(GTK_WINDOW(window_));
    PumpMessages();
  }
  void Run() override {
    ModalOpening();
    Show();
    ModalTicks ticks;
    while (!closed_) gtk_main_iteration_do(TRUE);
  }
  void Close() override {
    CFormState::Close();
    gtk_widget_hide(window_);
  }

 protected:
  void Changed(const std::string& name) override {
    Sync(name);
    // What a control shows and whether it shows decide the room it needs:
    // laid out again before the next frame.
    const Control* c = Find(name);
    if (c == nullptr || !gtk_widget_get_visible(window_) || layoutSource_ != 0) return;
    if (laidOut_.count(name) != 0 && laidOut_[name] == LayoutKey(*c)) return;
    layoutSource_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        +[](gpointer self) -> gboolean {
          CGtkForm* f = static_cast<CGtkForm*>(self);
          f->layoutSource_ = 0;
          f->Layout();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

 private:
  GtkWidget* Widget(const std::string& name) {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
  }

  // The frame the window manager is asked for. Without title-bar buttons
  // or kept above (the game's dialogs): a dialog's type (DialogWindowType:
  // no minimise, maximise or full screen). Without title-bar buttons it is
  // also not deletable, and through the Motif hints most window managers
  // read a border and title only, whose one function is moving (Openbox
  // lets the Motif functions take away neither minimise, maximise nor
  // close: its type does). The type is read as the window is mapped: set
  // here, at its realization.
  void ApplyFrame() {
    GtkWindow* w = GTK_WINDOW(window_);
    GdkWindowTypeHint type = GDK_WINDOW_TYPE_HINT_NORMAL;
    if (!titleBarButtons_ || keepAbove_) type = DialogWindowType(window_);
    if (!gtk_widget_get_mapped(window_)) gtk_window_set_type_hint(w, type);
    gtk_window_set_deletable(w, titleBarButtons_ && !closeBox_.empty());
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw && !titleBarButtons_) {
      gdk_window_set_decorations(gw, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE));
      gdk_window_set_functions(gw, GDK_FUNC_MOVE);
    }
  }

  // The picture as loaded is kept; the control shows it at its own size
  // when stretched.
  void KeepPicture(const std::string& name, GdkPixbuf* pb) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) g_object_unref(it->second);
    pictures_[name] = pb;
    ShowPicture(name);
  }
  void ShowPicture(const std::string& name) {
    auto it = pictures_.find(name);
    const Control* c = Find(name);
    GtkWidget* w = Widget(name);
    if (it == pictures_.end() || !c || !w) return;
    GdkPixbuf* pb = it->second;
    const bool scale = c->stretch && (gdk_pixbuf_get_width(pb) != c->spec.w || gdk_pixbuf_get_height(pb) != c->spec.h);
    if (scale) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pb, c->spec.w, c->spec.h, GDK_INTERP_BILINEAR);
      gtk_image_set_from_pixbuf(GTK_IMAGE(w), scaled);
      g_object_unref(scaled);
    } else {
      gtk_image_set_from_pixbuf(GTK_IMAGE(w), pb);
    }
  }

  // Puts the kept state of a control on screen.
  void Sync(const std::string& name) {
    GtkWidget* w = Widget(name);
    const Control* c = Find(name);
    if (!w || !c) return;
    updating_ = true;
    const ControlSpec& s = c->spec;
    switch (s.kind) {
      case ControlKind::Label:
        gtk_label_set_text_with_mnemonic(GTK_LABEL(w), Mnemonic(s.text).c_str());
        break;
      case ControlKind::Button:
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        gtk_button_set_label(GTK_BUTTON(w), Mnemonic(s.text).c_str());
        // A radio button is only ever switched on here: switching on one
        // switches the rest of its GTK group off.
        if (s.kind == ControlKind::CheckBox || (s.kind == ControlKind::RadioButton && s.checked))
          gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), s.checked);
        break;
      case ControlKind::GroupBox: {
        GtkWidget* caption = gtk_frame_get_label_widget(GTK_FRAME(w));
        gtk_label_set_text_with_mnemonic(GTK_LABEL(caption), Mnemonic(s.text).c_str());
        gtk_widget_set_visible(caption, !s.text.empty());
        break;
      }
      case ControlKind::Edit:
        if (EditShown(s) != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), EditShown(s).c_str());
        break;
      case ControlKind::ComboBox: {
        GtkComboBoxText* cb = GTK_COMBO_BOX_TEXT(w);
        if (itemsShown_[name] != c->items) {
          gtk_combo_box_text_remove_all(cb);
          for (const std::string& i : c->items) gtk_combo_box_text_append_text(cb, U(i).c_str());
          itemsShown_[name] = c->items;
        }
        GtkEntry* e = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w)));
        if (U(s.text) != gtk_entry_get_text(e)) gtk_entry_set_text(e, U(s.text).c_str());
        break;
      }
      case ControlKind::Memo: {
        std::string all;
        for (size_t i = 0; i < c->items.size(); ++i) all += (i ? "\n" : "") + U(c->items[i]);
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(textViews_[name])), all.c_str(), -1);
        break;
      }
      case ControlKind::ProgressBar:
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w),
                                      c->progressMax > 0 ? static_cast<double>(c->progress) / c->progressMax : 0.0);
        break;
      case ControlKind::Animation:
        if (s.visible) gtk_spinner_start(GTK_SPINNER(w));
        else gtk_spinner_stop(GTK_SPINNER(w));
        break;
      default:
        break;
    }
    gtk_widget_set_sensitive(w, s.enabled);
    gtk_widget_set_visible(w, s.visible);
    updating_ = false;
  }

  static void OnClicked(GtkButton* b, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    auto it = f->names_.find(GTK_WIDGET(b));
    if (it == f->names_.end()) return;
    Control* c = f->FindMutable(it->second);
    if (c && c->onClick) {
      auto handler = c->onClick;
      handler();
    }
  }
  // A button's, check box's or radio button's access key presses it at
  // once, as Return presses a button: the keys that follow find what it
  // did done. GTK's own would show the button held down for a quarter of a
  // second first and click only then, and a dialog opened in between (by
  // Escape, typed right after) would take away the click: a key typed
  // ahead would be lost. Where two controls share the letter, the key
  // moves the focus between them, as GTK's does.
  static gboolean OnButtonMnemonic(GtkWidget* button, gboolean groupCycling, gpointer self) {
    if (groupCycling) return FALSE;
    CGtkForm* f = static_cast<CGtkForm*>(self);
    auto it = f->names_.find(button);
    if (it != f->names_.end()) f->Click(it->second);
    return TRUE;
  }
  // The access key of a label or a group box's caption moves the focus to
  // the next control after it, in order of adding (and round to the first),
  // that takes the focus: one that shows and is enabled. A radio group is
  // entered at its checked button, as Tab enters it. GTK's own would look
  // for a focusable parent of the label.
  static gboolean OnCaptionMnemonic(GtkWidget* caption, gboolean, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    for (GtkWidget* w = caption; w != nullptr; w = gtk_widget_get_parent(w)) {
      auto it = f->names_.find(w);
      if (it == f->names_.end()) continue;
      f->FocusAfter(it->second);
      break;
    }
    return TRUE;
  }
  void FocusAfter(const std::string& name) {
    const size_t count = order_.size();
    const size_t at = std::find(order_.begin(), order_.end(), name) - order_.begin();
    for (size_t k = 1; at < count && k < count; ++k) {
      std::string target = order_[(at + k) % count];
      if (!TakesFocus(target)) continue;
      if (Find(target)->spec.kind == ControlKind::RadioButton)
        for (const std::string& r : RadioGroup(target))
          if (Checked(r) && TakesFocus(r)) target = r;
      SetFocus(target);
      return;
    }
  }
  bool TakesFocus(const std::string& name) const {
    const Control* c = Find(name);
    if (c == nullptr || !Showing(name) || !c->spec.enabled) return false;
    switch (c->spec.kind) {
      case ControlKind::Button:
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
      case ControlKind::Edit:
      case ControlKind::ComboBox:
      case ControlKind::Memo:
        return true;
      default:
        return false;
    }
  }

  static void OnToggled(GtkToggleButton* b, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    if (f->updating_) return;
    auto it = f->names_.find(GTK_WIDGET(b));
    if (it == f->names_.end()) return;
    Control* c = f->FindMutable(it->second);
    if (!c) return;
    const bool active = gtk_toggle_button_get_active(b);
    if (c->spec.kind == ControlKind::RadioButton) {
      // The button switched off is told too; the one switched on keeps the
      // kept state of the whole group.
      if (active) f->CheckRadio(it->second);
      return;
    }
    c->spec.checked = active;
  }
  static void OnEdited(GtkWidget* w, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    if (f->updating_) return;
    auto it = f->names_.find(w);
    if (it == f->names_.end()) return;
    Control* c = f->FindMutable(it->second);
    if (!c) return;
    GtkEntry* e = GTK_IS_ENTRY(w) ? GTK_ENTRY(w) : GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w)));
    const std::string typed = gtk_entry_get_text(e);
    // A path edit carries what was typed losslessly; a path shown readably
    // (its bytes are no UTF-8) stays the path as long as it is not edited.
    if (!c->spec.path) c->spec.text = tove_shell::Utf8ToSjis(typed);
    else if (typed != EditShown(c->spec)) c->spec.text = tove_shell::PathFromNative(typed);
    f->FireChange(it->second);
  }
  // Escape presses the cancel button. Return and keypad Enter press the
  // button ReturnButton gives for the control that holds GTK's focus (the
  // focused push button, else the default button), before the focused
  // widget sees the key, and go no further: GTK's own would activate a
  // focused check box or radio button where no default button is set.
  // Space stays GTK's: it presses the focused button or toggles the box.
  static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    if (ev->keyval == GDK_KEY_Escape && !f->cancel_.empty()) {
      f->Click(f->cancel_);
      return TRUE;
    }
    if (ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter || ev->keyval == GDK_KEY_ISO_Enter) {
      const std::string button = f->ReturnButton(f->FocusedName());
      if (!button.empty()) f->Click(button);
      return TRUE;
    }
    return FALSE;
  }
  // The control whose widget (or a widget inside it) holds the window's
  // focus; empty when none does.
  std::string FocusedName() const {
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(window_)); w != nullptr; w = gtk_widget_get_parent(w)) {
      auto it = names_.find(w);
      if (it != names_.end()) return it->second;
    }
    return {};
  }

  // The window that owns a message box or folder browser: the form itself
  // while it is shown, else none (the program's owner window then, if any).
  GtkWindow* ShownWindow() { return gtk_widget_get_visible(window_) ? GTK_WINDOW(window_) : nullptr; }

  // Shows a window that is to take the focus. One without a window of ours
  // under it belongs to the program's owner window (SetDialogOwnerSource):
  // transient for it under X11. It is shown with the user time of the
  // input that opened it, so that the window manager's focus-stealing
  // prevention sees the user's own action and gives it the focus.
  void PresentOwned(GtkWindow* window) {
    const DialogOwner owner = CurrentDialogOwner();
    guint32 time = static_cast<guint32>(owner.userTime);
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // The latest of the owner's input and our own windows' (a dialog that
    // a key in the one before opened).
    if (GDK_IS_X11_DISPLAY(display)) time = std::max(time, gdk_x11_display_get_user_time(display));
    if (owner.x11Window != 0 && GDK_IS_X11_DISPLAY(display) && gtk_window_get_transient_for(window) == nullptr) {
      if (ownerWindow_ == nullptr || gdk_x11_window_get_xid(ownerWindow_) != owner.x11Window) {
        if (ownerWindow_ != nullptr) g_object_unref(ownerWindow_);
        ownerWindow_ = gdk_x11_window_foreign_new_for_display(display, owner.x11Window);
      }
      if (ownerWindow_ != nullptr) {
        gtk_widget_realize(GTK_WIDGET(window));
        gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(window)), ownerWindow_);
      }
    }
    // On the window before it is mapped (GTK puts the time given to
    // present only on a window it realizes there).
    if (time != 0 && GDK_IS_X11_DISPLAY(display)) {
      gtk_widget_realize(GTK_WIDGET(window));
      gdk_x11_window_set_user_time(gtk_widget_get_window(GTK_WIDGET(window)), time);
    }
#endif
    gtk_window_present_with_time(window, time);
  }

  // The window manager's frame about the form's window.
  std::array<long, 4> FrameExtents() { return FrameExtentsOf(window_); }

  // Puts the window where SetPosition said; a window grown to fit its
  // controls grows evenly about the same centre (the callers centre the
  // size they asked for). A window centred on a rectangle (CentreOn) is
  // centred with its frame as it shows: the size it grew to and the
  // window manager's frame about it. The frame's top-left corner goes to
  // the place asked for (GTK's gravity stays north-west).
  void MoveToPosition() {
    if (centred_) {
      frameUsed_ = FrameExtents();
      const long width = shownWidth_ + frameUsed_[0] + frameUsed_[1];
      const long height = shownHeight_ + frameUsed_[2] + frameUsed_[3];
      gtk_window_move(GTK_WINDOW(window_), CentredStart(centre_[0], centre_[2], static_cast<int>(width)),
                      CentredStart(centre_[1], centre_[3], static_cast<int>(height)));
      return;
    }
    if (!positioned_) return;
    gtk_window_move(GTK_WINDOW(window_), x_ - (shownWidth_ - clientWidth_) / 2, y_ - (shownHeight_ - clientHeight_) / 2);
  }

  // What decides the room a control needs, as it was last laid out.
  static std::string LayoutKey(const Control& c) {
    std::string key = c.spec.visible ? "1" : "0";
    key += c.spec.text;
    for (const std::string& item : c.items) key += "\n" + item;
    return key;
  }

  // The controls laid out from their rectangles, the same way in every
  // form. A control's rectangle is clipped to its container (the form or
  // a panel), as the system clipped what lay outside. Where a control that
  // shows needs more room than its rectangle (GTK's entries, buttons and
  // texts can be larger than a dialog template's rows and columns), the
  // rows and columns it spans grow by what it lacks and everything beyond
  // them moves on by as much, the container with them: controls keep their
  // order and the gaps between them, none overlaps another that it did not
  // overlap in the template, and none leaves its container. Hidden controls
  // keep their rectangles; a control that shows or changes its text is laid
  // out again.
  void Layout() {
    laidOut_.clear();
    LayoutContainer("", clientWidth_, clientHeight_, shownWidth_, shownHeight_);
    gtk_widget_set_size_request(fixed_, shownWidth_, shownHeight_);
    MoveToPosition();
  }

  void LayoutContainer(const std::string& container, int width, int height, int& usedWidth, int& usedHeight) {
    struct Placed {
      GtkWidget* widget;
      int x, y, w, h;
      int needW, needH;
      std::string panel;  // the panel whose own controls are inside, or ""
    };
    std::vector<Placed> placed;
    for (const std::string& name : order_) {
      const Control& c = controls_.at(name);
      const std::string parent = containers_.count(c.spec.parent) != 0 ? c.spec.parent : std::string();
      GtkWidget* w = Widget(name);
      if (parent != container || w == nullptr) continue;
      laidOut_[name] = LayoutKey(c);
      Placed p{w, c.spec.x, c.spec.y, c.spec.w, c.spec.h, 0, 0, ""};
      if (p.x < width && p.x + p.w > width) p.w = width - p.x;
      if (p.y < height && p.y + p.h > height) p.h = height - p.y;
      p.w = std::max(p.w, 0);
      p.h = std::max(p.h, 0);
      p.needW = p.w;
      p.needH = p.h;
      if (c.spec.kind == ControlKind::Panel) {
        p.panel = name;
        LayoutContainer(name, p.w, p.h, p.needW, p.needH);
      } else if (gtk_widget_get_visible(w)) {
        // Its own least size, in the height its rectangle's width gives.
        gtk_widget_set_size_request(w, p.w, p.h);
        int minW = 0, natW = 0, minH = 0, natH = 0;
        gtk_widget_get_preferred_width(w, &minW, &natW);
        gtk_widget_get_preferred_height_for_width(w, std::max(minW, p.w), &minH, &natH);
        p.needW = std::max(p.w, minW);
        p.needH = std::max(p.h, minH);
      }
      placed.push_back(p);
    }
    std::vector<std::array<int, 3>> across, down;
    for (const Placed& p : placed) {
      across.push_back({p.x, p.x + p.w, p.needW});
      down.push_back({p.y, p.y + p.h, p.needH});
    }
    std::map<int, int> mx = MapAxis(across, width), my = MapAxis(down, height);
    GtkWidget* fixed = container.empty() ? fixed_ : containers_.at(container);
    for (const Placed& p : placed) {
      const int x = mx[p.x], y = my[p.y];
      const int w = p.w > 0 ? mx[p.x + p.w] - x : p.needW, h = p.h > 0 ? my[p.y + p.h] - y : p.needH;
      gtk_fixed_move(GTK_FIXED(fixed), p.widget, x, y);
      gtk_widget_set_size_request(p.widget, w, h);
      if (!p.panel.empty()) gtk_widget_set_size_request(containers_.at(p.panel), w, h);
    }
    usedWidth = mx[width];
    usedHeight = my[height];
  }

  GtkWidget* window_;
  GtkWidget* fixed_;
  GtkCssProvider* provider_;
  std::string css_;
  std::map<std::string, GtkWidget*> widgets_;
  std::map<std::string, GtkWidget*> containers_;
  std::map<std::string, GtkWidget*> textViews_;
  std::map<GtkWidget*, std::string> names_;
  std::map<std::string, GdkPixbuf*> pictures_;
  std::map<std::string, std::vector<std::string>> itemsShown_;
  bool updating_ = false;
  // The client size the form was made with, and the one it shows (grown
  // to fit its controls).
  int clientWidth_, clientHeight_;
  int shownWidth_ = clientWidth_, shownHeight_ = clientHeight_;
  guint layoutSource_ = 0;
  std::map<std::string, std::string> laidOut_;
  GdkWindow* ownerWindow_ = nullptr;  // the program's owner window, as GDK knows it
  std::array<long, 4> frameUsed_{};   // the frame extents the window was last centred with
};

}  // namespace

std::unique_ptr<IForm> CreateGtkForm(int clientWidth, int clientHeight) {
  setenv("NO_AT_BRIDGE", "1", 0);
  // GDK opens its display on the windowing system of the program's own
  // windows, so that a form can belong to one of them (an X11 window can
  // only be transient for another X11 window).
  static bool opened = false;
  if (!opened) {
    const DialogOwner owner = CurrentDialogOwner();
    if (owner.system == DialogWindowSystem::X11) gdk_set_allowed_backends("x11");
    if (owner.system == DialogWindowSystem::Wayland) gdk_set_allowed_backends("wayland");
  }
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  opened = true;
  RepaintWhatCompositorsLose();
  return std::make_unique<CGtkForm>(clientWidth, clientHeight);
}
