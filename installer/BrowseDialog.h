// The folder-selection dialog as a component: Directory in and out, a title,
// an optional root, options, and two events that may set the status text
// and the OK button's state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IForm;
class TBrowseDialog;

enum TBrowseOption : unsigned {
  biBrowseForComputer = 1u << 0,
  biBrowseForPrinter = 1u << 1,
  biDontGoBelowDomain = 1u << 2,
  biReturnFSAncestors = 1u << 3,
  biReturnOnlyFSDirs = 1u << 4,
  biStatusText = 1u << 5,
};
using TBrowseOptions = unsigned;  // a set of TBrowseOption
// 1 enables the OK button, 2 disables it, anything else leaves it.
using TOKButtonState = std::uint8_t;
using TBrowseDialogEvent =
    std::function<void(TBrowseDialog* sender, const std::string& path, std::string& showText, TOKButtonState& okState)>;

class TBrowseDialog {
 public:
  TBrowseDialog();
  virtual ~TBrowseDialog() = default;

  std::string Directory;
  std::string Caption;
  std::string Root;
  TBrowseOptions Options;
  TBrowseDialogEvent OnInitialized;
  TBrowseDialogEvent OnSelectionChanged;

  // Handles no message of the main window while the dialog runs.
  virtual bool MainWindowHook() { return false; }
  // Shows the dialog over owner; true when a folder was chosen.
  virtual bool Execute(IForm& owner);

  // The system flags of Options (0x1000, 0x2000, 0x2, 0x8, 0x1, 0x4).
  unsigned SystemFlags() const;
  const std::string& DisplayName() const { return displayName_; }
  // The path the dialog preselects: Directory without one trailing
  // separator when it is longer than 3 characters.
  std::string InitialPath() const;

 private:
  std::string displayName_;
};
