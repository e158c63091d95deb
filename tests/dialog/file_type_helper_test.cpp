// The file-type helper of file panels over the toolkit stand-in's save panel and pop-up: the
// entry chosen (after the all-types item for dialog type 0), the types it yields, selections
// that change nothing, and the file view reloaded for dialog type 0.
#include <gtest/gtest.h>

#include "appkit/Window.h"
#include "dialog/RyxFileRefDialogHelper_Ryx_Tavrel.h"

using namespace appkit;

namespace {

ucstring uc(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }

struct EntryCase {
  const char16_t* entry;
  std::vector<String> types;
};

TEST(FileTypeHelper, TheTypesOfAnEntry) {
  const EntryCase cases[] = {
      {u"Text|.txt/.text|", {u"txt", u"text"}},
      {u"Text|.txt/.text|ignored|fields", {u"txt", u"text"}},
      {u"Pictures|.png|", {u"png"}},
      {u"Only one bar|.txt", {}},
      {u"No bar at all", {}},
      {u"Empty||", {}},
      {u"Doubled|.a//.b|", {u"a", u"b"}},
      {u"Leading|/.a|", {u"a"}},
      {u"Trailing|.a/|", {u"a"}},
      {u"Only slashes|///|", {}},
      {u"Bare|a/xb|", {u"", u"b"}},
  };
  for (const EntryCase& c : cases)
    EXPECT_EQ(RyxFileRefDialogHelper_Ryx_Tavrel::typesOfEntry(uc(c.entry)), c.types)
        << std::string(c.entry, c.entry + std::char_traits<char16_t>::length(c.entry));
}

class FileTypeHelperPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline_ = liveObjectCount();
    panel_ = make<SavePanel>();
    popUp_ = make<PopUpButton>(Rect{0, 0, 200, 24}, false);
    helper_ = make<RyxFileRefDialogHelper_Ryx_Tavrel>();
    helper_->setDialog(panel_);
    helper_->setAllFileTypes({u"txt", u"csv", u"tab"});
    helper_->setFileTypes({uc(u"Text|.txt|"), uc(u"Tables|.csv/.tab|"), uc(u"Broken")});
    // The panel's view tree: a box holding a column view, whose columns hold browser tables.
    auto* box = new View();
    column_ = new FileBrowserView("FI_TColumnView");
    auto* columnA = new View();
    tableA_ = new FileBrowserView("FI_TBrowserTableView");
    tableA2_ = new FileBrowserView("FI_TBrowserTableView");
    columnA->addSubview(tableA_), columnA->addSubview(tableA2_);
    tableB_ = new FileBrowserView("FI_TBrowserTableView");
    column_->addSubview(columnA), column_->addSubview(tableB_);
    box->addSubview(column_);
    panel_->contentView()->addSubview(box);
    for (View* v : std::vector<View*>{box, column_, columnA, tableA_, tableA2_, tableB_}) v->release();
  }
  void TearDown() override {
    helper_->release();
    popUp_->release();
    panel_->release();
    EXPECT_EQ(liveObjectCount(), baseline_);
  }
  void choose(int dialogType, const std::vector<const char16_t*>& items, long index) {
    helper_->setDialogType(dialogType);
    popUp_->removeAllItems();
    for (const char16_t* item : items) popUp_->addItemWithTitle(item);
    popUp_->selectItemAtIndex(index);
    helper_->fileTypePopupChange(popUp_);
  }

  long baseline_ = 0;
  SavePanel* panel_ = nullptr;
  PopUpButton* popUp_ = nullptr;
  RyxFileRefDialogHelper_Ryx_Tavrel* helper_ = nullptr;
  FileBrowserView* column_ = nullptr;
  FileBrowserView *tableA_ = nullptr, *tableA2_ = nullptr, *tableB_ = nullptr;
};

TEST_F(FileTypeHelperPanel, DialogTypeZeroStartsWithAllTypesAndRefreshesTheFileView) {
  choose(0, {u"All", u"Text", u"Tables", u"Broken"}, 0);
  EXPECT_EQ(helper_->currentFileType(), -1);
  EXPECT_EQ(panel_->allowedFileTypes(), (std::vector<String>{u"txt", u"csv", u"tab"}));
  EXPECT_EQ(panel_->columnValidations(), 1);
  // One browser table per column array: the first of the inner column, the one of the outer.
  EXPECT_EQ(tableA_->reloads(), 1);
  EXPECT_EQ(tableA2_->reloads(), 0);
  EXPECT_EQ(tableB_->reloads(), 1);

  choose(0, {u"All", u"Text", u"Tables", u"Broken"}, 2);
  EXPECT_EQ(helper_->currentFileType(), 1);
  EXPECT_EQ(panel_->allowedFileTypes(), (std::vector<String>{u"csv", u"tab"}));
  EXPECT_EQ(panel_->columnValidations(), 2);

  choose(0, {u"All", u"Text", u"Tables", u"Broken"}, 3);
  EXPECT_EQ(helper_->currentFileType(), 2);
  EXPECT_TRUE(panel_->allowedFileTypes().empty()) << "an entry with one bar yields no types";
}

TEST_F(FileTypeHelperPanel, OtherDialogTypesUseTheItemAsTheEntryAndRefreshNothing) {
  choose(1, {u"Text", u"Tables", u"Broken"}, 1);
  EXPECT_EQ(helper_->currentFileType(), 1);
  EXPECT_EQ(panel_->allowedFileTypes(), (std::vector<String>{u"csv", u"tab"}));
  EXPECT_EQ(panel_->columnValidations(), 0);
  EXPECT_EQ(tableA_->reloads(), 0);
}

TEST_F(FileTypeHelperPanel, ASelectionOutsideTheEntriesChangesNothing) {
  choose(1, {u"Text"}, 0);
  ASSERT_EQ(helper_->currentFileType(), 0);
  for (auto [type, items, index] :
       {std::tuple{1, std::vector<const char16_t*>{u"a", u"b", u"c", u"d"}, 3L},
        std::tuple{1, std::vector<const char16_t*>{u"a"}, -1L},
        std::tuple{0, std::vector<const char16_t*>{u"All", u"a", u"b", u"c", u"d"}, 4L},
        std::tuple{0, std::vector<const char16_t*>{u"All"}, -1L}}) {
    choose(type, items, index);
    EXPECT_EQ(helper_->currentFileType(), 0);
    EXPECT_EQ(panel_->allowedFileTypes(), std::vector<String>{u"txt"});
  }
}

TEST(FileTypeHelper, ListAndIconViewsAreReloadedFirstFoundDepthFirst) {
  RyxFileRefDialogHelper_Ryx_Tavrel helper;
  auto* outer = new View();
  auto* list = new FileBrowserView("FI_TListView");
  auto* icon = new FileBrowserView("FI_TIconView");
  outer->addSubview(list);
  EXPECT_TRUE(helper.dialogRefreshFileView({outer, icon}));
  EXPECT_EQ(list->reloads(), 1);
  EXPECT_EQ(icon->reloads(), 0);
  auto* other = new View();
  EXPECT_FALSE(helper.dialogRefreshFileView({other}));
  for (View* v : std::vector<View*>{outer, list, icon, other}) v->release();
}

}  // namespace
