#include "dialog/ConfigurationDialogLayout.h"

#include "core/text/StringConcatenator.h"

void buildConfigurationDialogLayout(DWLayout* layout, const ConfigurationDialogSettings& s) {
  const DWLayoutIterator root = layout->setupLayout(700, true);
  const DWLayoutIterator tabs = layout->addTabControl(root, 701);

  const DWLayoutIterator basics = layout->addTab(tabs, 702, u"Basics"_uc, true);
  layout->addLabel(basics, 703, u"Default Settings"_uc);
  const DWLayoutIterator addHelp =
      layout->addCheckBox(basics, kConfigAddHelpCheckBoxID,
                          u"Add Help Comments to External Functions"_uc);
  addHelp->setValue(s.addHelp ? 1 : 0);
  addHelp->mutableHint() =
      u"If Checked, Function specific Help will be added to Calculations when inserting the "
      u"Plug-in's Functions."_uc;

  const DWLayoutIterator about = layout->addTab(tabs, 704, u"About"_uc, true);
  const DWLayoutIterator aboutRow = layout->addHBox(about, 705);
  layout->addFill(aboutRow, 706);
  const DWLayoutIterator aboutText = layout->addVBox(aboutRow, 707);
  layout->addFill(aboutText, 708);
  const DWLayoutIterator description = layout->addLabel(
      aboutText, 709,
      u"Ryx Tavrel - A Plug-in for FileMaker Pro that lets you work with your data through "
      u"calculations."_uc);
  description->setMaxWidth(225);
  description->_setFeatures(DWLOLabelExpandRight | DWLOLabelCentred);
  const DWLayoutIterator version = layout->addLabel(aboutText, 710, u"Version 2.1.0"_uc);
  version->_setFeatures(DWLOLabelExpandRight | DWLOLabelCentred);
  layout->addFill(aboutText, 711);
  layout->addFill(aboutRow, 712);
  const DWLayoutIterator logo = layout->addPicture(aboutRow, 713);
  logo->_setFeatures(DWLOPictureResource);
  logo->mutableText() = u"Plugin_Logo.png"_uc;
  layout->addFill(about, 714);
  const DWLayoutIterator visit = layout->addHBox(about, 715);
  layout->addLabel(visit, 716, u"Visit us at:"_uc);
  const DWLayoutIterator link = layout->addLabel(visit, 717, ucStrCat() + kConfigMakerWebAddress);
  link->_setFeatures(DWLOLabelHyperlink);
  link->mutableHint() = u"Click to open in your Web Browser."_uc;

  if (s.withDebugTab) {
    const DWLayoutIterator debug = layout->addTab(tabs, 719, u"Debug"_uc, true);
    layout->addCheckBox(debug, kConfigDebugModeCheckBoxID, u"Enable Debug Mode"_uc)
        ->setValue(s.debugMode ? 1 : 0);
    const DWLayoutIterator gap = layout->addSpace(debug, 720);
    gap->setMinHeight(4);
    gap->setMaxHeight(4);
    const DWLayoutIterator indentRow = layout->addHBox(debug, 721);
    const DWLayoutIterator indent = layout->addSpace(indentRow, 722);
    indent->setMinWidth(15);
    indent->setMaxWidth(15);
    const DWLayoutIterator extra =
        layout->addCheckBox(indentRow, kConfigExtraInfoCheckBoxID, u"Include Extra Information"_uc);
    extra->setValue(s.extraDebugInfo ? 1 : 0);
    extra->setEnabled(s.debugMode);
    const DWLayoutIterator folder = layout->addEdit(debug, kConfigDebugFolderEditID);
    folder->mutableText() = s.debugLogFolder;
    folder->setMinWidth(300);
    folder->mutableHint() = u"This is the location of the Debug Log Text File on your Hard Drive."_uc;
  }
  tabs->setValue(s.tabToOpen);

  const int rowID = s.withDebugTab ? 723 : 719;
  const DWLayoutIterator buttons = layout->addHBox(root, rowID);
  layout->addFill(buttons, rowID + 1);
  layout->addButton(buttons, kConfigCancelButtonID, u"Cancel"_uc)
      ->_setFeatures(DWLOButtonCancel | DWLOButtonCloses);
  layout->addButton(buttons, kConfigOKButtonID, u"OK"_uc)
      ->_setFeatures(DWLOButtonDefault | DWLOButtonCloses);

  layout->mutableTitle() = u"Ryx Tavrel - A FileMaker Pro Plug-in"_uc;
  layout->setResizableRight(true);
  layout->setResizableDown(true);
  layout->setLiveResize(true);
}
