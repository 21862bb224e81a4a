// A dialog-like window built from named controls, with message boxes and a
// folder browser: what the installer's wizard and the game's dialogs need of
// a toolkit.
//
// The form keeps every control's state (text, visibility, enabled, checked,
// progress, list items) itself, so the program can read back what it set
// and what the user typed, whichever backend shows it. Two backends: GTK 3
// (CreateForm) and a scripted one without display for tests and unattended
// runs (CScriptedForm; CreateForm picks it when $TOVE_DIALOG_SCRIPT is set).
// All texts are Shift-JIS; backends convert at their edge.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum class ControlKind {
  Panel, Label, Button, CheckBox, Edit, ComboBox, Memo, ProgressBar, Image, Animation, Bevel,
  // A radio button belongs to the group begun by the nearest radio button
  // at or before it (in order of adding) whose groupStart is set; checking
  // one unchecks the others of its group. A group box is a framed caption.
  RadioButton, GroupBox
};

struct ControlSpec {
  std::string name;
  std::string parent;  // "" for the form itself
  ControlKind kind = ControlKind::Label;
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  bool bold = false;
  bool wrap = false;           // labels and memos break their long lines
  bool sunken = false;
  int align = 0;              // 0 left, 1 right, 2 centre
  int fontSize = 12;          // pixels
  unsigned background = 0;    // 0x00RRGGBB + 0x01000000 when set
  unsigned foreground = 0;    // same
  bool monospace = false;
  bool groupStart = false;    // radio buttons: begins a new group
  // An edit that holds a file-system path: what is typed (or scripted) into
  // it is carried losslessly (tove_shell::PathFromNative), so a folder named
  // with characters Shift-JIS lacks comes back to the system as typed. Other
  // edits hold texts for people, where such a character becomes '?'.
  bool path = false;
};

// The font a dialog's layout is measured in: its average character width
// and its height, in pixels. One dialog unit is a quarter of the width
// across and an eighth of the height down.
struct DialogFont {
  int averageWidth, height;
};
// A 9-point font: both units come to 1.5 pixels.
inline constexpr DialogFont kDialogFont9Point{6, 12};

// Dialog units to pixels, across and down.
constexpr int DialogUnitsToPixelsX(int du, DialogFont font = kDialogFont9Point) { return du * font.averageWidth / 4; }
constexpr int DialogUnitsToPixelsY(int du, DialogFont font = kDialogFont9Point) { return du * font.height / 8; }

// Where a length `size` starts when it is centred between `low` and `high`:
// low + ((high - low) - size) / 2, the halving truncated toward zero (a
// window larger than the rectangle starts before it).
constexpr int CentredStart(int low, int high, int size) { return low + ((high - low) - size) / 2; }

// Message boxes: kinds and buttons as the system's dialogs had them.
enum class MsgKind { Information, Warning, Error, Confirmation };
enum MsgButtons : unsigned { mbOK = 1, mbYes = 2, mbNo = 4, mbAll = 8 };
enum MsgResult : int { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 8 };

// The folder browser. The callbacks get the path, and may set a status text
// and an OK state (1 enables the OK button, 2 disables it, other leaves it).
struct FolderBrowseRequest {
  std::string title;
  std::string root;     // top of the tree; empty: whole file system
  std::string initial;  // folder to preselect; empty: none
  bool statusLine = false;
  std::function<void(const std::string& path, std::string& status, int& okState)> onInitialized;
  std::function<void(const std::string& path, std::string& status, int& okState)> onSelectionChanged;
};

// Where the folder browser opens (Shift-JIS path): the preselected folder
// when it exists, else its nearest existing parent (a proposed install
// folder usually does not exist yet), else the root; empty when none is.
std::string FolderBrowseStart(const FolderBrowseRequest& request);
// The folder an accepted browser gives: the chosen one, except that the
// start folder accepted as it was stands for the preselected folder it
// was opened for (OK keeps the proposal even before it exists).
std::string FolderBrowseResult(const FolderBrowseRequest& request, const std::string& start,
                               const std::string& chosen);
// The browser's window: it fits a 640 by 480 work area.
inline constexpr int kFolderBrowseWidth = 600;
inline constexpr int kFolderBrowseHeight = 420;
// The locale the browser's own texts (places, column titles) are
// translated by: the first Japanese locale the system has, or empty.
std::string JapaneseMessagesLocale();

// The system's dialog face: the background of the programs' dialogs.
constexpr unsigned kDialogFace = 0xD4D0C8;

class IForm {
 public:
  virtual ~IForm() = default;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  virtual void AddControl(const ControlSpec& spec) = 0;
  virtual bool HasControl(const std::string& name) const = 0;

  virtual void SetText(const std::string& name, const std::string& text) = 0;
  virtual std::string Text(const std::string& name) const = 0;
  virtual void SetVisible(const std::string& name, bool visible) = 0;
  virtual bool Visible(const std::string& name) const = 0;
  virtual void SetEnabled(const std::string& name, bool enabled) = 0;
  virtual bool Enabled(const std::string& name) const = 0;
  virtual void SetChecked(const std::string& name, bool checked) = 0;
  virtual bool Checked(const std::string& name) const = 0;
  virtual void SetProgress(const std::string& name, int max, int position) = 0;
  virtual int ProgressMax(const std::string& name) const = 0;
  virtual int ProgressPosition(const std::string& name) const = 0;
  // List of a combo box (the edit text is Text) or the lines of a memo.
  virtual void SetItems(const std::string& name, const std::vector<std::string>& items) = 0;
  virtual std::vector<std::string> Items(const std::string& name) const = 0;
  virtual void SetFocus(const std::string& name) = 0;
  // The control that has the keyboard's focus; empty when none has it (a
  // control that is hidden or disabled loses it, and nothing takes it over).
  virtual std::string FocusedControl() const = 0;
  // Picture file into an image control; false when it cannot be loaded.
  virtual bool LoadPicture(const std::string& name, const std::string& file) = 0;
  // A picture file's bytes (BMP, PNG...) into an image control, for a
  // picture the program carries in itself; false when there are none.
  virtual bool SetPictureData(const std::string& name, const std::string& bytes) = 0;
  virtual void SetPictureMode(const std::string& name, bool stretch, bool center) = 0;

  // Handlers: a button's click, an edit's or combo box's change.
  virtual void OnClick(const std::string& name, std::function<void()> handler) = 0;
  virtual void OnChange(const std::string& name, std::function<void()> handler) = 0;
  // The button that Esc presses.
  virtual void SetCancelButton(const std::string& name) = 0;
  // The button that Enter presses when the focus is not on a push button
  // ("" none); Enter on a push button presses that one (ReturnButton).
  virtual void SetDefaultButton(const std::string& name) = 0;
  // The button that the window's close box presses ("" the close box does
  // nothing).
  virtual void SetCloseBoxButton(const std::string& name) = 0;
  // The window's frame: true (at first) the window manager's usual one;
  // false a dialog border with its title and no title-bar buttons (no
  // window menu, minimise, maximise or close box), the installer's wizard.
  // A window manager that shows a close box all the same gets the close
  // box button's click from it.
  virtual void SetTitleBarButtons(bool shown) = 0;
  // Keeps the window above every other one (a dialog over a full-screen game).
  virtual void SetKeepAbove(bool above) = 0;
  // The window's background (0x00RRGGBB); at first the system's dialog
  // face (kDialogFace), the installer's wizard takes its navy.
  virtual void SetFormColor(unsigned rgb) = 0;
  // Puts the window's top-left corner at (x, y) on the screen.
  virtual void SetPosition(int x, int y) = 0;
  // Centres the window on the screen's rectangle from (left, top) to
  // (right, bottom): its top-left corner at CentredStart(left, right,
  // width), CentredStart(top, bottom, height), where width and height are
  // the window's with the window manager's frame about it (the GTK form
  // learns the frame once the window manager has framed the window, and
  // moves then). A message box of a form that is not shown itself stands
  // there the same way (a program's box over its window).
  virtual void CentreOn(int left, int top, int right, int bottom) = 0;
  // An edit box's input method: open (the system's input method, through
  // which Japanese is typed) or closed (keys go in as they are). The user
  // may switch it while the form runs; reading gives the state it has now.
  virtual void SetInputMethodOpen(const std::string& name, bool open) = 0;
  virtual bool InputMethodOpen(const std::string& name) const = 0;
  // Presses a button as the user would (nothing when it is hidden or disabled).
  virtual void Click(const std::string& name) = 0;

  virtual int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, unsigned buttons) = 0;
  // True and the chosen folder when the user picked one; false when cancelled.
  virtual bool BrowseFolder(const FolderBrowseRequest& request, std::string& chosen) = 0;

  // Lets the window repaint and react while long work runs.
  virtual void PumpMessages() = 0;
  virtual void Show() = 0;
  // Shows the form and runs until Close.
  virtual void Run() = 0;
  virtual void Close() = 0;
  virtual bool Closed() const = 0;
};

// The state every backend keeps; backends derive and mirror it on screen.
class CFormState : public IForm {
 public:
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }
  void AddControl(const ControlSpec& spec) override;
  bool HasControl(const std::string& name) const override { return controls_.count(name) != 0; }
  void SetText(const std::string& name, const std::string& text) override;
  std::string Text(const std::string& name) const override;
  void SetVisible(const std::string& name, bool visible) override;
  bool Visible(const std::string& name) const override;
  void SetEnabled(const std::string& name, bool enabled) override;
  bool Enabled(const std::string& name) const override;
  void SetChecked(const std::string& name, bool checked) override;
  bool Checked(const std::string& name) const override;
  void SetProgress(const std::string& name, int max, int position) override;
  int ProgressMax(const std::string& name) const override;
  int ProgressPosition(const std::string& name) const override;
  void SetItems(const std::string& name, const std::vector<std::string>& items) override;
  std::vector<std::string> Items(const std::string& name) const override;
  void SetFocus(const std::string& name) override { focus_ = name; }
  std::string FocusedControl() const override { return focus_; }
  bool LoadPicture(const std::string& name, const std::string& file) override;
  bool SetPictureData(const std::string& name, const std::string& bytes) override;
  void SetPictureMode(const std::string& name, bool stretch, bool center) override;
  void OnClick(const std::string& name, std::function<void()> handler) override;
  void OnChange(const std::string& name, std::function<void()> handler) override;
  void SetCancelButton(const std::string& name) override { cancel_ = name; }
  void SetDefaultButton(const std::string& name) override { default_ = name; }
  void SetCloseBoxButton(const std::string& name) override { closeBox_ = name; }
  void SetTitleBarButtons(bool shown) override { titleBarButtons_ = shown; }
  bool TitleBarButtons() const { return titleBarButtons_; }
  void SetKeepAbove(bool above) override { keepAbove_ = above; }
  void SetFormColor(unsigned rgb) override { formColor_ = rgb; }
  unsigned FormColor() const { return formColor_; }
  void SetPosition(int x, int y) override {
    positioned_ = true;
    centred_ = false;
    x_ = x;
    y_ = y;
  }
  void CentreOn(int left, int top, int right, int bottom) override {
    centred_ = true;
    positioned_ = false;
    centre_ = {left, top, right, bottom};
  }
  void SetInputMethodOpen(const std::string& name, bool open) override { imeOpen_[name] = open; }
  bool InputMethodOpen(const std::string& name) const override {
    auto it = imeOpen_.find(name);
    return it != imeOpen_.end() && it->second;
  }
  void Click(const std::string& name) override;
  void Close() override { closed_ = true; }
  bool Closed() const override { return closed_; }

  // A control and its own state, for backends and tests.
  struct Control {
    ControlSpec spec;
    int progressMax = 0, progress = 0;
    std::vector<std::string> items;
    std::string picture;      // the file LoadPicture loaded
    std::string pictureData;  // the bytes SetPictureData gave
    bool stretch = true, center = true;
    std::function<void()> onClick, onChange;
  };
  const Control* Find(const std::string& name) const;
  // Visible itself and every parent panel visible.
  bool Showing(const std::string& name) const;
  const std::string& CancelButton() const { return cancel_; }
  const std::string& DefaultButton() const { return default_; }
  // The button that Return (or keypad Enter) presses with the focus on
  // `focused`, as on the system's dialogs: a push button that has the
  // focus presses itself; the focus anywhere else (an edit box, a check
  // box, a radio button, a combo box, none) presses the default button.
  // Empty when there is none to press: Return then does nothing.
  std::string ReturnButton(const std::string& focused) const;
  const std::string& CloseBoxButton() const { return closeBox_; }
  bool KeepAbove() const { return keepAbove_; }
  // Where SetPosition put the window (false: never positioned).
  bool Position(int& x, int& y) const {
    x = x_;
    y = y_;
    return positioned_;
  }
  // The rectangle CentreOn centres the window on (false: none).
  bool Centring(int& left, int& top, int& right, int& bottom) const {
    left = centre_[0];
    top = centre_[1];
    right = centre_[2];
    bottom = centre_[3];
    return centred_;
  }
  // The radio buttons of the group that `name` belongs to, in order.
  std::vector<std::string> RadioGroup(const std::string& name) const;

 protected:
  Control* FindMutable(const std::string& name);
  // Called after a state change, for backends to mirror it.
  virtual void Changed(const std::string& /*name*/) {}
  void FireChange(const std::string& name);
  // Checks a radio button and unchecks the rest of its group.
  void CheckRadio(const std::string& name);
  // The focused control lets the focus go once it is hidden or disabled.
  void DropFocusIfUnusable();

  std::map<std::string, Control> controls_;
  std::vector<std::string> order_;
  std::string caption_;
  std::string focus_;
  std::string cancel_;
  std::string default_;
  std::string closeBox_;
  bool titleBarButtons_ = true;
  bool keepAbove_ = false;
  unsigned formColor_ = kDialogFace;
  bool positioned_ = false;
  int x_ = 0, y_ = 0;
  bool centred_ = false;
  std::array<int, 4> centre_{};  // left, top, right, bottom
  std::map<std::string, bool> imeOpen_;
  bool closed_ = false;
};

// The form without display. Run() plays a script of whitespace-separated
// steps: "click:NAME", "set:NAME=TEXT" (TEXT in UTF-8, "\s" for a blank),
// "check:NAME=0|1" (a radio button: 1 checks it and unchecks its group),
// "focus:NAME" (the user moves the focus to the control, as Tab or a
// click on it does), "enter" (Return: ReturnButton where the focus is),
// "close" (the window's close box),
// "ime:NAME=0|1" (the user closes or opens an edit box's input method),
// "answer:yes|no|all|ok|cancel" (the next message box),
// "browse:PATH" or "browse:-" (the next folder browser), "wait:MS" (the
// form stays open MS milliseconds, its loop held as a user's dialog holds
// the program's thread). A message box that
// finds no answer step gets Yes (or OK), a browser Cancel. Every message
// and label change can be logged (UTF-8) through the log hook.
class CScriptedForm : public CFormState {
 public:
  explicit CScriptedForm(std::string script = {});
  void SetScript(const std::string& script);
  // Queue answers for the message boxes to come (tests driving the form).
  void QueueAnswer(int result) { answers_.push_back(result); }
  void QueueBrowse(const std::string& path, bool ok) { browses_.push_back({path, ok}); }
  void SetLog(std::function<void(const std::string& utf8)> log) { log_ = std::move(log); }

  int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, unsigned buttons) override;
  bool BrowseFolder(const FolderBrowseRequest& request, std::string& chosen) override;
  void PumpMessages() override { ++pumps_; }
  void Show() override {}
  void Run() override;

  struct Shown {
    std::string text, caption;
    MsgKind kind;
    unsigned buttons;
    int result;
  };
  const std::vector<Shown>& Messages() const { return messages_; }
  int Pumps() const { return pumps_; }
  const FolderBrowseRequest& LastBrowse() const { return lastBrowse_; }

 protected:
  void Changed(const std::string& name) override;

 private:
  std::vector<std::string> steps_;
  size_t next_ = 0;
  std::vector<int> answers_;
  std::vector<std::pair<std::string, bool>> browses_;
  std::vector<Shown> messages_;
  FolderBrowseRequest lastBrowse_;
  std::function<void(const std::string&)> log_;
  int pumps_ = 0;
};

// The form for this process: the scripted form when $TOVE_DIALOG_SCRIPT is
// set (its steps are that variable; programs started later, and the next
// form of this process, see $TOVE_DIALOG_CHILD_SCRIPT in its place, whose
// "||"-separated parts go to the forms after that one by one), else a GTK
// window of the given client size; nullptr when no display can be opened.
std::unique_ptr<IForm> CreateForm(int clientWidth, int clientHeight);
// Adds a control laid out in dialog units (x, y, width, height), as the
// dialog templates give them.
void AddDialogControl(IForm& form, const std::string& name, ControlKind kind, const std::string& text, int x, int y,
                      int w, int h);
// The GTK form alone (nullptr without a display).
std::unique_ptr<IForm> CreateGtkForm(int clientWidth, int clientHeight);

// The window that the program's forms belong to, as the desktop knows it.
// platform/dialog knows nothing of the program's own windows: the program
// names its main window once through SetDialogOwnerSource, and the GTK
// backend asks as it opens its display (to use the windowing system the
// program's windows are on: a form and its owner on two systems, as GTK on
// Wayland over an SDL window on XWayland, could not be related) and each
// time a form, message box or folder browser is shown. Under X11 the form is
// then transient for the owner's window and is shown with the user time of
// the key press or click that opened it, so that the window manager gives
// it the focus instead of asking for attention. A form that is shown itself
// is the owner of its own message boxes and folder browser.
enum class DialogWindowSystem { Unknown, X11, Wayland };
struct DialogOwner {
  DialogWindowSystem system = DialogWindowSystem::Unknown;
  unsigned long x11Window = 0;  // 0: no window (yet)
  unsigned long userTime = 0;   // X server time; 0: not known
};
// Returns the source it replaces (empty: none, every form stands alone).
std::function<DialogOwner()> SetDialogOwnerSource(std::function<DialogOwner()> source);
// What the source gives now (an empty owner without a source).
DialogOwner CurrentDialogOwner();

// What the program does right before any form goes modal (Run, MessageBox,
// BrowseFolder; both backends), on the thread that opens it: a program whose
// own window is not redrawn while the form is open puts its last picture on
// screen there. Returns the handler it replaces (empty: none).
std::function<void()> SetModalOpeningHandler(std::function<void()> handler);
// Called by the backends as a form goes modal: runs the handler.
void ModalOpening();

// What the program does now and then while a form is modal (every
// kModalTickMs milliseconds of its loop in Run, MessageBox and BrowseFolder;
// the scripted form while it waits), on the thread that runs it: a program
// whose own window is not redrawn while the form is open shows its last
// picture again where that window was uncovered or restored. Returns the
// handler it replaces (empty: none).
inline constexpr int kModalTickMs = 50;
std::function<void()> SetModalTickHandler(std::function<void()> handler);
// Called by the backends while a form is modal: runs the handler.
void ModalTick();
