/*
 * Keeps the controls of a dialog by name and can play the dialog from a script instead of a
 * window. Setters write into the kept record and then call Changed, where a derived form reacts;
 * Click and FireChange run the handlers the program registered. CScriptedForm::Run takes
 * whitespace-separated steps through those same methods, and message boxes and folder dialogs
 * opened by a handler draw their answers from the same step list through the shared next_.
 * Process-wide handlers run as something goes modal and while it waits. CreateForm picks the
 * scripted form when the environment holds a script, and the GTK form otherwise.
 */
#include "platform/dialog/Form.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>  // also brings std::chrono; <chrono> itself does not build with CP932 literals

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

// --- the kept state --------------------------------------------------------

void CFormState::AddControl(const ControlSpec& spec) {
  Control c;
  c.spec = spec;
  if (spec.kind == ControlKind::Memo || spec.kind == ControlKind::ComboBox) c.items = {};
  controls_[spec.name] = std::move(c);
  // RadioGroup reads this order to find where a group begins and ends. Names have to be unique: a
  // second add under one name replaces the record but lists the name twice here.
  order_.push_back(spec.name);
}

const CFormState::Control* CFormState::Find(const std::string& name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

CFormState::Control* CFormState::FindMutable(const std::string& name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

// Stores the text without running the onChange handler; whoever acts for the user calls FireChange
// afterwards, as the "set" step does.
void CFormState::SetText(const std::string& name, const std::string& text) {
  if (Control* c = FindMutable(name)) {
    c->spec.text = text;
    Changed(name);
  }
}
std::string CFormState::Text(const std::string& name) const {
  const Control* c = Find(name);
  return c ? c->spec.text : std::string();
}
void CFormState::SetVisible(const std::string& name, bool visible) {
  if (Control* c = FindMutable(name)) {
    c->spec.visible = visible;
    // Done before Changed, so an override there finds the focus already settled. Hiding a parent
    // also takes the focus from a control inside it.
    DropFocusIfUnusable();
    Changed(name);
  }
}
bool CFormState::Visible(const std::string& name) const {
  const Control* c = Find(name);
  return c && c->spec.visible;
}
void CFormState::SetEnabled(const std::string& name, bool enabled) {
  if (Control* c = FindMutable(name)) {
    c->spec.enabled = enabled;
    DropFocusIfUnusable();
    Changed(name);
  }
}
// Visibility counts through the parents, but only the control's own enabled flag is looked at.
void CFormState::DropFocusIfUnusable() {
  if (!focus_.empty() && (!Showing(focus_) || !Enabled(focus_))) focus_.clear();
}
bool CFormState::Enabled(const std::string& name) const {
  const Control* c = Find(name);
  return c && c->spec.enabled;
}
void CFormState::SetChecked(const std::string& name, bool checked) {
  Control* c = FindMutable(name);
  if (!c) return;
  // Turning a radio button on has to turn the rest of its group off. Turning one off takes the
  // plain path below and can leave the group with none checked.
  if (checked && c->spec.kind == ControlKind::RadioButton) {
    CheckRadio(name);
    return;
  }
  c->spec.checked = checked;
  Changed(name);
}

// For R1 (groupStart), R2, R3 (groupStart), R4 in order of adding, asking for R2 walks back to R1,
// then forward until R3, and gives R1 and R2. Other kinds of control in between are skipped and do
// not end a group. An unknown name or another kind of control gives an empty list.
std::vector<std::string> CFormState::RadioGroup(const std::string& name) const {
  std::vector<std::string> group;
  const Control* self = Find(name);
  if (!self || self->spec.kind != ControlKind::RadioButton) return group;
  // The group runs from the last radio button at or before this one that
  // begins a group up to the next one that begins another.
  size_t at = 0;
  while (at < order_.size() && order_[at] != name) ++at;
  size_t first = at;
  // The test decrements before the body runs, so i goes from at down to 0 without wrapping below
  // zero. If no earlier button begins a group, first ends at the first radio button of the form.
  for (size_t i = at + 1; i-- > 0;) {
    const Control* c = Find(order_[i]);
    if (c->spec.kind != ControlKind::RadioButton) continue;
    first = i;
    if (c->spec.groupStart) break;
  }
  for (size_t i = first; i < order_.size(); ++i) {
    const Control* c = Find(order_[i]);
    if (c->spec.kind != ControlKind::RadioButton) continue;
    // The first button usually carries groupStart itself; without the i != first test the group
    // would end before it held anything.
    if (i != first && c->spec.groupStart) break;
    group.push_back(order_[i]);
  }
  return group;
}

// Only buttons whose state differs are changed and reported, in form order. When the new button
// stands before the old one, Changed runs for the new one while the old is still checked.
void CFormState::CheckRadio(const std::string& name) {
  for (const std::string& other : RadioGroup(name)) {
    Control* c = FindMutable(other);
    const bool on = other == name;
    if (c->spec.checked == on) continue;
    c->spec.checked = on;
    Changed(other);
  }
}
bool CFormState::Checked(const std::string& name) const {
  const Control* c = Find(name);
  return c && c->spec.checked;
}
void CFormState::SetProgress(const std::string& name, int max, int position) {
  if (Control* c = FindMutable(name)) {
    c->progressMax = max;
    // Clamped to the range: with max 100, a position of 130 is kept as 100 and -5 as 0.
    c->progress = position < 0 ? 0 : (position > max ? max : position);
    Changed(name);
  }
}
int CFormState::ProgressMax(const std::string& name) const {
  const Control* c = Find(name);
  return c ? c->progressMax : 0;
}
int CFormState::ProgressPosition(const std::string& name) const {
  const Control* c = Find(name);
  return c ? c->progress : 0;
}
void CFormState::SetItems(const std::string& name, const std::vector<std::string>& items) {
  if (Control* c = FindMutable(name)) {
    c->items = items;
    Changed(name);
  }
}
std::vector<std::string> CFormState::Items(const std::string& name) const {
  const Control* c = Find(name);
  return c ? c->items : std::vector<std::string>();
}
bool CFormState::LoadPicture(const std::string& name, const std::string& file) {
  Control* c = FindMutable(name);
  // On failure the picture shown so far stays. The file is only looked up here, not read.
  if (!c || !tove_shell::FileExists(file)) return false;
  c->picture = file;
  // A picture comes either from a file or from bytes in memory; setting one source clears the
  // other, here and in SetPictureData.
  c->pictureData.clear();
  Changed(name);
  return true;
}
bool CFormState::SetPictureData(const std::string& name, const std::string& bytes) {
  Control* c = FindMutable(name);
  if (!c || bytes.empty()) return false;
  c->picture.clear();
  c->pictureData = bytes;
  Changed(name);
  return true;
}
void CFormState::SetPictureMode(const std::string& name, bool stretch, bool center) {
  if (Control* c = FindMutable(name)) {
    c->stretch = stretch;
    c->center = center;
    Changed(name);
  }
}
void CFormState::OnClick(const std::string& name, std::function<void()> handler) {
  if (Control* c = FindMutable(name)) c->onClick = std::move(handler);
}
void CFormState::OnChange(const std::string& name, std::function<void()> handler) {
  if (Control* c = FindMutable(name)) c->onChange = std::move(handler);
}
void CFormState::FireChange(const std::string& name) {
  if (Control* c = FindMutable(name))
    if (c->onChange) {
      // Called through a copy, because a handler that calls OnChange for this control would
      // otherwise destroy the function being run.
      auto handler = c->onChange;
      handler();
    }
}

bool CFormState::Showing(const std::string& name) const {
  const Control* c = Find(name);
  // The count bounds the walk, so parents that name each other in a circle end as not showing
  // after 64 steps. A parent name that is not on the form gives false too.
  for (int guard = 0; c && guard < 64; ++guard) {
    if (!c->spec.visible) return false;
    if (c->spec.parent.empty()) return true;
    c = Find(c->spec.parent);
  }
  return false;
}

// Hidden or disabled controls ignore the click, as they would a user's. The checked state changes
// before onClick runs, so the handler reads the new value; clicking a radio button that is already
// checked changes nothing but still runs its handler.
void CFormState::Click(const std::string& name) {
  Control* c = FindMutable(name);
  if (!c || !Showing(name) || !c->spec.enabled) return;
  if (c->spec.kind == ControlKind::CheckBox) {
    c->spec.checked = !c->spec.checked;
    Changed(name);
  } else if (c->spec.kind == ControlKind::RadioButton) {
    CheckRadio(name);
  }
  if (c->onClick) {
    auto handler = c->onClick;  // the handler may replace itself
    handler();
  }
}

// A focused push button takes the Return key if it can be used, otherwise the default button does.
// The result may be empty, and the default is not tested here: Click does that.
std::string CFormState::ReturnButton(const std::string& focused) const {
  const Control* c = Find(focused);
  if (c != nullptr && c->spec.kind == ControlKind::Button && Showing(focused) && c->spec.enabled) return focused;
  return default_;
}

// --- the scripted form -----------------------------------------------------

CScriptedForm::CScriptedForm(std::string script) { SetScript(script); }

// Splits at blanks and line ends and starts again from the first step, so "focus:a click:b" makes
// two steps. A step therefore cannot hold a blank itself; values write it as \s, which Unblank
// turns back.
void CScriptedForm::SetScript(const std::string& script) {
  steps_.clear();
  next_ = 0;
  size_t at = 0;
  while (at < script.size()) {
    size_t b = script.find_first_not_of(" \t\r\n", at);
    if (b == std::string::npos) break;
    size_t e = script.find_first_of(" \t\r\n", b);
    if (e == std::string::npos) e = script.size();
    steps_.push_back(script.substr(b, e - b));
    at = e;
  }
}

namespace {
// Only \s is an escape: "a\sb" becomes "a b", while a backslash before another character stays as
// it is.
std::string Unblank(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 's') {
      out += ' ';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}
}  // namespace

int CScriptedForm::MessageBox(const std::string& text, const std::string& caption, MsgKind kind, unsigned buttons) {
  ModalOpening();
  // The answer comes from the answers_ queue first, then from the script, and otherwise is Yes if
  // the box has that button, else OK.
  int result = (buttons & mbYes) ? mrYes : mrOK;
  if (!answers_.empty()) {
    result = answers_.front();
    // A step is taken only if it is the very next one and an answer; any other step stays for Run.
    // So the answer to a box that a click opens is written right after that click.
    answers_.erase(answers_.begin());
  } else if (next_ < steps_.size() && steps_[next_].rfind("answer:", 0) == 0) {
    std::string a = steps_[next_++].substr(7);
    // An unknown word counts as yes, and the answer is not compared with the buttons the box
    // offers.
    result = a == "no" ? mrNo : a == "all" ? mrAll : a == "ok" ? mrOK : a == "cancel" ? mrCancel : mrYes;
  }
  messages_.push_back(Shown{text, caption, kind, buttons, result});
  if (log_) log_("message: " + tove_shell::SjisToUtf8(text) + " -> " + std::to_string(result));
  return result;
}

// Gives the nearest existing folder at or above the wanted one: for "/a/b/c/" where only "/a"
// exists, it tries "/a/b/c", then "/a/b", and returns "/a". The root is used only when no initial
// folder was asked for.
std::string FolderBrowseStart(const FolderBrowseRequest& request) {
  if (request.initial.empty()) return tove_shell::FolderExists(request.root) ? request.root : std::string();
  std::string folder = tove_shell::SlashPath(request.initial);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (;;) {
    if (tove_shell::FolderExists(folder)) return folder;
    std::size_t cut = folder.rfind('/');
    if (cut == std::string::npos) return {};  // a relative name: nothing of it exists
    // A cut at 0 would leave an empty name, so the top folder is written out. The loop relies on
    // "/" existing to come to an end.
    folder = cut == 0 ? "/" : folder.substr(0, cut);
  }
}

std::string FolderBrowseResult(const FolderBrowseRequest& request, const std::string& start,
                               const std::string& chosen) {
  auto same = [](std::string a, std::string b) {
    a = tove_shell::SlashPath(a);
    b = tove_shell::SlashPath(b);
    while (a.size() > 1 && a.back() == '/') a.pop_back();
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return a == b;
  };
  // If the dialog had to open above a folder that does not exist yet and the user accepts without
  // moving, the wanted folder is kept: initial "/a/new", start "/a", chosen "/a/" gives "/a/new".
  // Choosing any other folder returns that folder.
  if (!request.initial.empty() && !start.empty() && same(chosen, start) && !same(start, request.initial))
    return request.initial;
  return chosen;
}

std::string JapaneseMessagesLocale() {
  for (const char* name : {"ja_JP.UTF-8", "ja_JP.utf8", "ja_JP.eucJP", "ja_JP.SJIS", "ja_JP", "ja"}) {
    // Building a locale object tests whether the name is installed without changing the locale the
    // process runs in.
    locale_t l = ::newlocale(LC_MESSAGES_MASK, name, static_cast<locale_t>(0));
    if (l != static_cast<locale_t>(0)) {
      ::freelocale(l);
      return name;
    }
  }
  return {};
}

bool CScriptedForm::BrowseFolder(const FolderBrowseRequest& request, std::string& chosen) {
  ModalOpening();
  lastBrowse_ = request;
  std::string status;
  int ok = 0;
  // The callbacks run as with a real dialog, but what they leave in status and ok does not decide
  // the outcome here.
  if (request.onInitialized) request.onInitialized(request.initial, status, ok);
  std::pair<std::string, bool> pick{"", false};
  if (!browses_.empty()) {
    pick = browses_.front();
    browses_.erase(browses_.begin());
  } else if (next_ < steps_.size() && steps_[next_].rfind("browse:", 0) == 0) {
    std::string p = steps_[next_++].substr(7);
    // "browse:-" cancels, and so does having neither a queued pick nor a browse step next. On
    // cancel, chosen keeps its old value.
    pick = {tove_shell::PathFromNative(Unblank(p)), p != "-"};
  }
  if (!pick.second) return false;
  if (request.onSelectionChanged) request.onSelectionChanged(pick.first, status, ok);
  chosen = pick.first;
  return true;
}

void CScriptedForm::Run() {
  ModalOpening();
  while (!closed_ && next_ < steps_.size()) {
    // The step is copied and next_ moved on before it acts, since a handler it runs may take the
    // following steps for a message box or folder dialog, or set a new script.
    std::string step = steps_[next_++];
    size_t colon = step.find(':');
    std::string verb = step.substr(0, colon == std::string::npos ? step.size() : colon);
    std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (log_) log_("step: " + step);
    if (verb == "click") {
      Click(arg);
    } else if (verb == "focus") {
      if (HasControl(arg)) SetFocus(arg);
    } else if (verb == "enter") {
      const std::string button = ReturnButton(focus_);
      if (!button.empty()) Click(button);
    } else if (verb == "close") {
      // Closing the window stands for clicking the button named in closeBox_; with none named the
      // step does nothing. The loop itself ends only through closed_ or when the steps run out.
      if (!closeBox_.empty()) Click(closeBox_);
    } else if (verb == "wait") {
      // Held as a user's dialog holds the thread: its loop ticks meanwhile.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(arg.c_str()));
      for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        // Sleeps one tick at a time and only the remainder at the end, so a wait of two and a half
        // ticks runs ModalTick about three times. An argument that is no number reads as 0 and
        // does not wait.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now,
                                                                                  std::chrono::milliseconds(kModalTickMs)));
        ModalTick();
      }
    } else if (verb == "ime") {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) SetInputMethodOpen(arg.substr(0, eq), arg.substr(eq + 1) == "1");
    } else if (verb == "set" || verb == "check") {
      // The first = separates name and value, so the value may hold more of them: "set:a=b=c" sets
      // a to "b=c".
      size_t eq = arg.find('=');
      if (eq == std::string::npos) continue;
      std::string name = arg.substr(0, eq);
      std::string value = Unblank(arg.substr(eq + 1));
      if (verb == "check") {
        SetChecked(name, value == "1");
      } else {
        const Control* c = Find(name);
        // Script values are UTF-8 while the form keeps Shift_JIS, hence the conversion; path
        // fields go through the path conversion instead. Unlike a click, this also works on hidden
        // or disabled controls.
        SetText(name, c && c->spec.path ? tove_shell::PathFromNative(value) : tove_shell::Utf8ToSjis(value));
        FireChange(name);
      }
    }
  }
}

// Logs the text of a label or button after any change to it, so showing or enabling one logs its
// text again. A radio button is logged only when it ends up checked.
void CScriptedForm::Changed(const std::string& name) {
  if (!log_) return;
  const Control* c = Find(name);
  if (c && (c->spec.kind == ControlKind::Label || c->spec.kind == ControlKind::Button) && !c->spec.text.empty())
    log_(name + ": " + tove_shell::SjisToUtf8(c->spec.text));
  if (c && c->spec.kind == ControlKind::RadioButton && c->spec.checked) log_(name + ": checked");
}

namespace {
// The program's modal handlers: what it does as a form goes modal, and
// while one is.
enum class ModalHandler { Opening, Tick };
std::function<void()>& Handler(ModalHandler which) {
  // Being local, the array is built on first use, so a handler can be set even during static
  // initialisation. It needs one place for each ModalHandler value.
  static std::function<void()> handlers[2];
  return handlers[static_cast<int>(which)];
}
// Hands back the handler it replaces, so a caller can put that one back when it is done.
std::function<void()> ReplaceHandler(ModalHandler which, std::function<void()> handler) {
  std::function<void()> previous = std::move(Handler(which));
  Handler(which) = std::move(handler);
  return previous;
}
void RunHandler(ModalHandler which) {
  if (Handler(which)) Handler(which)();
}
}  // namespace

std::function<void()> SetModalOpeningHandler(std::function<void()> handler) {
  return ReplaceHandler(ModalHandler::Opening, std::move(handler));
}
void ModalOpening() { RunHandler(ModalHandler::Opening); }

std::function<void()> SetModalTickHandler(std::function<void()> handler) {
  return ReplaceHandler(ModalHandler::Tick, std::move(handler));
}
void ModalTick() { RunHandler(ModalHandler::Tick); }

namespace {
std::function<DialogOwner()>& DialogOwnerSource() {
  static std::function<DialogOwner()> source;
  return source;
}
}  // namespace

std::function<DialogOwner()> SetDialogOwnerSource(std::function<DialogOwner()> source) {
  std::function<DialogOwner()> previous = std::move(DialogOwnerSource());
  DialogOwnerSource() = std::move(source);
  return previous;
}

// With no source set, the result is a default-made DialogOwner.
DialogOwner CurrentDialogOwner() { return DialogOwnerSource() ? DialogOwnerSource()() : DialogOwner{}; }

// With TOVE_DIALOG_SCRIPT "s" and TOVE_DIALOG_CHILD_SCRIPT "a||b", the first form plays s and
// leaves "a" and "b" in the two variables, the second plays a, the third plays b, and the fourth
// is a GTK form. The client size matters only to the GTK form.
std::unique_ptr<IForm> CreateForm(int clientWidth, int clientHeight) {
  if (const char* env = std::getenv("TOVE_DIALOG_SCRIPT")) {
    // Copied because the setenv and unsetenv calls below may invalidate the pointer getenv
    // returned.
    std::string script = env;
    // The script is this process's alone: programs it starts (an older
    // version's uninstaller) get $TOVE_DIALOG_CHILD_SCRIPT, or a window.
    // The next form of this process gets it as well; "||" separates the
    // scripts of the forms after that, one each, in order.
    if (const char* child = std::getenv("TOVE_DIALOG_CHILD_SCRIPT")) {
      const std::string chain = child;
      const std::size_t bar = chain.find("||");
      setenv("TOVE_DIALOG_SCRIPT", chain.substr(0, bar).c_str(), 1);
      if (bar != std::string::npos) {
        setenv("TOVE_DIALOG_CHILD_SCRIPT", chain.substr(bar + 2).c_str(), 1);
      } else {
        unsetenv("TOVE_DIALOG_CHILD_SCRIPT");
      }
    } else {
      unsetenv("TOVE_DIALOG_SCRIPT");
    }
    auto form = std::make_unique<CScriptedForm>(script);
    if (std::getenv("TOVE_DIALOG_LOG")) form->SetLog([](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); });
    return form;
  }
  return CreateGtkForm(clientWidth, clientHeight);
}

// Takes position and size in dialog units, with separate scales across and down. Fields not given
// here, such as parent and groupStart, keep the defaults of ControlSpec; a control that needs them
// goes to AddControl directly.
void AddDialogControl(IForm& form, const std::string& name, ControlKind kind, const std::string& text, int x, int y,
                      int w, int h) {
  ControlSpec spec;
  spec.name = name;
  spec.kind = kind;
  spec.text = text;
  spec.x = DialogUnitsToPixelsX(x);
  spec.y = DialogUnitsToPixelsY(y);
  spec.w = DialogUnitsToPixelsX(w);
  spec.h = DialogUnitsToPixelsY(h);
  form.AddControl(spec);
}
