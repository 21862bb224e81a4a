// The installer's window on GTK 3.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

namespace {

// The input-method module id of GTK's own simple context: keys as typed.
constexpr const char* kDirectInput = "gtk-im-context-simple";

std::string U(const std::string& sjis) { return tove_shell::SjisToUtf8(sjis); }

// "&N" marks an access key in our texts; GTK writes it "_N".
std::string Mnemonic(const std::string& sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    size_t n = tove_shell::SjisCharLen(sjis, i);
    if (n == 1 && sjis[i] == '_') out += "__";
    else if (n == 1 && sjis[i] == '&' && i + 1 < sjis.size() && sjis[i + 1] != '&') out += '_';
    else out.append(sjis, i, n);
    i += n;
  }
  return U(out);
}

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

class CGtkForm : public CFormState {
 public:
  CGtkForm(int w, int h) {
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
    // GTK sets the frame's functions when it realizes the window: ours go
    // after its own.
    g_signal_connect_after(window_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<CGtkForm*>(self)->ApplyFrame();
                           }),
                           this);
    css_ = "window#frmMainForm { background-color: #000080; } * { font-family: \"IPAPGothic\", sans-serif; font-size: 12px; }\n";
    provider_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_css_provider_load_from_data(provider_, css_.c_str(), -1, nullptr);
  }
  ~CGtkForm() override {
    gtk_widget_destroy(window_);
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
      case ControlKind::GroupBox:
        w = gtk_frame_new(nullptr);
        break;
      case ControlKind::Edit:
        w = gtk_entry_new();
        g_signal_connect(w, "changed", G_CALLBACK(&CGtkForm::OnEdited), this);
        break;
      case ControlKind::ComboBox:
        w = gtk_combo_box_text_new_with_entry();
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
    gtk_widget_set_size_request(w, spec.w, spec.h);
    gtk_widget_set_no_show_all(w, TRUE);
    GtkWidget* parent = fixed_;
    if (!spec.parent.empty() && containers_.count(spec.parent)) parent = containers_[spec.parent];
    gtk_fixed_put(GTK_FIXED(parent), w, spec.x, spec.y);
    widgets_[spec.name] = w;
    names_[w] = spec.name;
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
    gtk_window_move(GTK_WINDOW(window_), x, y);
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
    GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                          U(text).c_str());
    gtk_window_set_title(GTK_WINDOW(d), U(caption.empty() ? caption_ : caption).c_str());
    if (buttons & mbYes) gtk_dialog_add_button(GTK_DIALOG(d), U("はい(_Y)").c_str(), mrYes);
    if (buttons & mbNo) gtk_dialog_add_button(GTK_DIALOG(d), U("いいえ(_N)").c_str(), mrNo);
    if (buttons & mbAll) gtk_dialog_add_button(GTK_DIALOG(d), U("すべて(_A)").c_str(), mrAll);
    if ((buttons & mbOK) || !(buttons & (mbYes | mbNo | mbAll))) gtk_dialog_add_button(GTK_DIALOG(d), "OK", mrOK);
    ModalOpening();
    int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    if (r == GTK_RESPONSE_DELETE_EVENT || r < 0) r = (buttons & mbNo) ? mrNo : (buttons & mbYes) ? mrCancel : mrOK;
    return r;
  }

  bool BrowseFolder(const FolderBrowseRequest& request, std::string& chosen) override {
    // GTK's own texts in the chooser (places, column titles) in Japanese,
    // the program's language, while it is built and shown.
    JapaneseMessages japanese;
    GtkWidget* d = gtk_file_chooser_dialog_new(U(request.title).c_str(), GTK_WINDOW(window_),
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
    gtk_widget_show(window_);
    PumpMessages();
  }
  void Run() override {
    ModalOpening();
    Show();
    while (!closed_) gtk_main_iteration_do(TRUE);
  }
  void Close() override {
    CFormState::Close();
    gtk_widget_hide(window_);
  }

 protected:
  void Changed(const std::string& name) override { Sync(name); }

 private:
  GtkWidget* Widget(const std::string& name) {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
  }

  // The frame the window manager is asked for. Without title-bar buttons:
  // a dialog (window managers give those no minimise or maximise button),
  // not deletable, and through the Motif hints most of them read a border
  // and title only, whose one function is moving.
  void ApplyFrame() {
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_type_hint(w, keepAbove_ || !titleBarButtons_ ? GDK_WINDOW_TYPE_HINT_DIALOG
                                                                : GDK_WINDOW_TYPE_HINT_NORMAL);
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
      case ControlKind::GroupBox:
        gtk_frame_set_label(GTK_FRAME(w), s.text.empty() ? nullptr : U(s.text).c_str());
        break;
      case ControlKind::Edit:
        if (U(s.text) != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), U(s.text).c_str());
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
    c->spec.text = tove_shell::Utf8ToSjis(gtk_entry_get_text(e));
    f->FireChange(it->second);
  }
  static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer self) {
    CGtkForm* f = static_cast<CGtkForm*>(self);
    if (ev->keyval == GDK_KEY_Escape && !f->cancel_.empty()) {
      f->Click(f->cancel_);
      return TRUE;
    }
    if ((ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter) && !f->default_.empty()) {
      f->Click(f->default_);
      return TRUE;
    }
    return FALSE;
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
};

}  // namespace

std::unique_ptr<IForm> CreateGtkForm(int clientWidth, int clientHeight) {
  setenv("NO_AT_BRIDGE", "1", 0);
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<CGtkForm>(clientWidth, clientHeight);
}
