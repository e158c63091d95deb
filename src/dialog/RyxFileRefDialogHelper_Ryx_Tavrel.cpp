#include "dialog/RyxFileRefDialogHelper_Ryx_Tavrel.h"

#include <cstring>

#include "dialog/CocoaHelperControls_Ryx_Tavrel.h"

using namespace appkit;

RyxFileRefDialogHelper_Ryx_Tavrel::~RyxFileRefDialogHelper_Ryx_Tavrel() {
  if (_dialog) _dialog->release();
}

std::vector<String> RyxFileRefDialogHelper_Ryx_Tavrel::typesOfEntry(const ucstring& entry) {
  std::vector<String> types;
  const std::size_t first = entry.find(u'|');
  if (first == ucstring::npos) return types;
  const std::size_t second = entry.find(u'|', first + 1);
  if (second == ucstring::npos) return types;
  const ucstring field = entry.substr(first + 1, second - first - 1);
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t end = field.find(u'/', start);
    if (end == ucstring::npos) end = field.size();
    // An empty piece has no leading character to drop; it names no type.
    if (end > start) types.push_back(toAppKitString(field.substr(start + 1, end - start - 1)));
    start = end + 1;
  }
  return types;
}

void RyxFileRefDialogHelper_Ryx_Tavrel::fileTypePopupChange(PopUpButton* sender) {
  if (!sender) return;
  std::int32_t i = static_cast<std::int32_t>(sender->indexOfSelectedItem());
  if (_dialogType == 0) {
    if (i == 0) {
      _currentFileType = -1;
      if (_dialog) _dialog->setAllowedFileTypes(_allFileTypes);
      refreshFileView();
      return;
    }
    --i;
  }
  if (static_cast<std::uint32_t>(i) >= _fileTypes.size()) return;
  const std::vector<String> types = typesOfEntry(_fileTypes[static_cast<std::size_t>(i)]);
  _currentFileType = i;
  if (_dialog) _dialog->setAllowedFileTypes(types);
  if (_dialogType == 0) refreshFileView();
}

void RyxFileRefDialogHelper_Ryx_Tavrel::refreshFileView() {
  if (!_dialog) return;
  if (_dialog->contentView()) dialogRefreshFileView(_dialog->contentView()->subviews());
  _dialog->validateVisibleColumns();
}

namespace {
bool isClass(const View* view, const char* name) { return std::strcmp(view->className(), name) == 0; }
void reload(View* view) {
  if (auto* fileView = dynamic_cast<FileBrowserView*>(view)) fileView->reloadData();
}
}  // namespace

bool RyxFileRefDialogHelper_Ryx_Tavrel::dialogRefreshFileView(const std::vector<View*>& views) {
  for (View* view : views) {
    if (isClass(view, "FI_TIconView") || isClass(view, "FI_TListView")) {
      reload(view);
      return true;
    }
    if (isClass(view, "FI_TColumnView")) {
      dialogRefreshFileView_Column(view->subviews());
      return true;
    }
    if (!view->subviews().empty() && dialogRefreshFileView(view->subviews())) return true;
  }
  return false;
}

void RyxFileRefDialogHelper_Ryx_Tavrel::dialogRefreshFileView_Column(const std::vector<View*>& views) {
  for (View* view : views) {
    if (isClass(view, "FI_TBrowserTableView")) {
      reload(view);
      return;
    }
    if (!view->subviews().empty()) dialogRefreshFileView_Column(view->subviews());
  }
}
