/*
 * Runs the owner form's folder chooser from the component's public fields: Execute packs them into
 * a request, wraps both events as callbacks, and updates Directory and the display name only when
 * a folder was chosen.
 */
#include "installer/BrowseDialog.h"

#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"

TBrowseDialog::TBrowseDialog() : Options(biReturnOnlyFSDirs) {}

unsigned TBrowseDialog::SystemFlags() const {
  struct Flag {
    TBrowseOption option;
    unsigned flag;
  };
  // Option bits differ from the system's values, so each is translated: biReturnOnlyFSDirs |
  // biStatusText (0x30) gives 0x1 | 0x4 = 0x5.
  static const Flag kFlags[] = {{biBrowseForComputer, 0x1000}, {biBrowseForPrinter, 0x2000},
                                {biDontGoBelowDomain, 0x2},    {biReturnFSAncestors, 0x8},
                                {biReturnOnlyFSDirs, 0x1},     {biStatusText, 0x4}};
  unsigned f = 0;
  for (const Flag& k : kFlags)
    if (Options & k.option) f |= k.flag;
  return f;
}

std::string TBrowseDialog::InitialPath() const {
  if (Directory.empty()) return {};
  if (Directory.size() > 3) return ExcludeTrailingDelimiter(Directory);
  return Directory;
}

bool TBrowseDialog::Execute(IForm& owner) {
  FolderBrowseRequest r;
  r.title = Caption;
  r.root = Root;
  r.initial = InitialPath();
  r.statusLine = (Options & biStatusText) != 0;
  auto bridge = [this](const TBrowseDialogEvent& ev) {
    return [this, ev](const std::string& path, std::string& status, int& ok) {
      std::string show;
      TOKButtonState state = 0;
      // Without a handler the status text becomes empty and state stays 0, which leaves the OK
      // button as it was.
      if (ev) ev(this, path, show, state);
      status = show;
      ok = state;
    };
  };
  r.onInitialized = bridge(OnInitialized);
  r.onSelectionChanged = bridge(OnSelectionChanged);
  std::string chosen;
  if (!owner.BrowseFolder(r, chosen)) return false;
  displayName_ = ExtractFileName(ExcludeTrailingDelimiter(chosen));
  Directory = chosen;
  return true;
}
