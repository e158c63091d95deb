// RyxFileRefDialogHelper_Ryx_Tavrel: the action target of a file panel's file-type pop-up.
// Choosing an entry restricts the panel's allowed file types to that entry's extensions and,
// for dialog type 0 (whose pop-up starts with an all-types item), makes the panel's file view
// show the change at once.
//
// A file-type entry is "label|.ext1/.ext2|...": the second field, read only when a second
// '|' closes it, lists the types separated by '/', each written with one leading character
// (the dot) that is dropped. Empty pieces ("//", a leading or trailing '/') are skipped.
//
// Usage (main thread):
//   auto* helper = appkit::make<RyxFileRefDialogHelper_Ryx_Tavrel>();
//   helper->setDialogType(0);
//   helper->setDialog(panel);
//   helper->setAllFileTypes({u"txt", u"csv"});
//   helper->setFileTypes({u"Text|.txt|"_uc, u"Comma separated|.csv|"_uc});
//   popUp->setTarget(helper);  // its action: fileTypePopupChange
#pragma once

#include <cstdint>
#include <vector>

#include "appkit/Controls.h"
#include "appkit/Window.h"
#include "core/text/StringList.h"

class RyxFileRefDialogHelper_Ryx_Tavrel : public appkit::Object {
  APPKIT_CLASS(RyxFileRefDialogHelper_Ryx_Tavrel)
 public:
  RyxFileRefDialogHelper_Ryx_Tavrel() = default;
  ~RyxFileRefDialogHelper_Ryx_Tavrel() override;

  int dialogType() const { return _dialogType; }
  void setDialogType(int type) { _dialogType = type; }
  // Retained.
  appkit::SavePanel* dialog() const { return _dialog; }
  void setDialog(appkit::SavePanel* panel) { appkit::assignRetained(_dialog, panel); }
  const std::vector<appkit::String>& allFileTypes() const { return _allFileTypes; }
  void setAllFileTypes(const std::vector<appkit::String>& types) { _allFileTypes = types; }
  std::int64_t currentFileType() const { return _currentFileType; }
  void setCurrentFileType(std::int64_t index) { _currentFileType = index; }
  // Keeps a copy.
  void setFileTypes(const ucstringlist& fileTypes) { _fileTypes = fileTypes; }

  // The pop-up's action.
  void fileTypePopupChange(appkit::PopUpButton* sender);
  // Reloads the first file view found depth first among `views`; true when one was found.
  bool dialogRefreshFileView(const std::vector<appkit::View*>& views);
  // Reloads the browser table views of a column view.
  void dialogRefreshFileView_Column(const std::vector<appkit::View*>& views);

  // The types of one entry, in order.
  static std::vector<appkit::String> typesOfEntry(const ucstring& entry);

 private:
  void refreshFileView();

  int _dialogType = 0;
  appkit::SavePanel* _dialog = nullptr;
  ucstringlist _fileTypes;
  std::vector<appkit::String> _allFileTypes;
  std::int64_t _currentFileType = 0;
};
