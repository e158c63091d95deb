// Building and laying out dialogs: the configuration dialog (all three tabs) in the pinned
// font, and generated dialogs of 100, 500 and 2,500 objects, each beside a baseline that only
// builds the same tree, so that the layout's own share and its growth with the number of
// objects can be read off.
#include <benchmark/benchmark.h>

#include <memory>

#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/DWLayout.h"
#include "dialog/DWLayoutMetrics.h"
#include "dialog/DWTextMeasurerFreeType.h"

namespace {

// Rows of a label, an edit, a check box and a button in a box; every tenth row sits in a
// bordered group. Five objects a row.
void buildRows(DWLayout* layout, int objects) {
  const DWLayoutIterator root = layout->setupLayout(1, true);
  DWLayoutIterator group = root;
  int id = 2;
  for (int row = 0; id < objects; ++row) {
    if (row % 10 == 0) {
      group = layout->addVBox(root, id++);
      group->_setFeatures(DWLOBoxBordered);
      group->mutableText() = u"Group"_uc;
    }
    const DWLayoutIterator line = layout->addHBox(group, id++);
    layout->addLabel(line, id++, u"Field name"_uc);
    layout->addEdit(line, id++);
    layout->addCheckBox(line, id++, u"Enabled"_uc);
    layout->addButton(line, id++, u"Choose…"_uc);
  }
}

void configurationSettings(ConfigurationDialogSettings* s) {
  s->withDebugTab = true;
  s->debugLogFolder = u"/Users/user/Library/Logs/Ryx Tavrel"_uc;
}

void BM_ConfigurationDialog_BuildOnly(benchmark::State& state) {
  setDWTextMeasurer(nullptr);
  ConfigurationDialogSettings settings;
  configurationSettings(&settings);
  for (auto _ : state) {
    DWLayout layout;
    buildConfigurationDialogLayout(&layout, settings);
    benchmark::DoNotOptimize(layout.layout().size());
  }
}
BENCHMARK(BM_ConfigurationDialog_BuildOnly);

void BM_ConfigurationDialog_BuildAndLayOut(benchmark::State& state) {
  setDWTextMeasurer(nullptr);
  ConfigurationDialogSettings settings;
  configurationSettings(&settings);
  for (auto _ : state) {
    DWLayout layout;
    buildConfigurationDialogLayout(&layout, settings);
    layout.layoutWindow();
    benchmark::DoNotOptimize(layout.width());
  }
}
BENCHMARK(BM_ConfigurationDialog_BuildAndLayOut);

void BM_Rows_BuildOnly(benchmark::State& state) {
  for (auto _ : state) {
    DWLayout layout;
    buildRows(&layout, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(layout.layout().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rows_BuildOnly)->Arg(100)->Arg(500)->Arg(2500)->Complexity();

void BM_Rows_BuildAndLayOut(benchmark::State& state) {
  setDWTextMeasurer(nullptr);
  for (auto _ : state) {
    DWLayout layout;
    buildRows(&layout, static_cast<int>(state.range(0)));
    layout.layoutWindow();
    benchmark::DoNotOptimize(layout.height());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rows_BuildAndLayOut)->Arg(100)->Arg(500)->Arg(2500)->Complexity();

void BM_Rows_BuildAndLayOut_FixedMetrics(benchmark::State& state) {
  setDWTextMeasurer(std::make_shared<DWFixedTextMeasurer>());
  for (auto _ : state) {
    DWLayout layout;
    buildRows(&layout, static_cast<int>(state.range(0)));
    layout.layoutWindow();
    benchmark::DoNotOptimize(layout.height());
  }
  setDWTextMeasurer(nullptr);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Rows_BuildAndLayOut_FixedMetrics)->Arg(100)->Arg(500)->Arg(2500)->Complexity();

}  // namespace
