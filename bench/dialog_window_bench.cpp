// The configuration dialog's window: built with all its controls and disposed, beside laying
// out the same layout alone (what the peer builds on); and drawn to a PNG, beside writing a
// blank PNG of the same size (the file's encoding alone).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "appkit/render/WindowRenderer.h"
#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"
#include "frame/CertificateExport.h"
#include "mac/Bundle.h"
#include "temporary_folder.h"

namespace {

// The folder of the plug-in's bundle with its logo, for the About tab's picture.
const std::string& benchFolder() {
  static const TemporaryFolder folder;
  static const bool bundleMade = [] {
    const std::string resources = folder.path() + "/Test.fmplugin/Contents/Resources";
    std::filesystem::create_directories(resources);
    std::filesystem::copy_file(RYX_LOGO_FILE, resources + "/Plugin_Logo.png");
    setBundleForTesting(ucstringToUTF8String(pluginBundleIdentifier()),
                        folder.path() + "/Test.fmplugin");
    return true;
  }();
  (void)bundleMade;
  return folder.path();
}

void fill(DWLayout* layout) {
  ConfigurationDialogSettings settings;
  settings.withDebugTab = true;
  buildConfigurationDialogLayout(layout, settings);
}

void BM_LayOutConfigurationDialog(benchmark::State& state) {
  benchFolder();
  for (auto _ : state) {
    DWLayout layout;
    fill(&layout);
    layout.layoutWindow();
    benchmark::DoNotOptimize(layout.width());
  }
}
BENCHMARK(BM_LayOutConfigurationDialog);

void BM_BuildAndDisposeConfigurationDialogWindow(benchmark::State& state) {
  benchFolder();
  useCocoaWindowPeers();
  for (auto _ : state) {
    DWLayout layout;
    fill(&layout);
    DynamicWindow window;
    window.setType(1);
    if (!window.buildWindow(&layout, 0, 0, 0, 0)) state.SkipWithError("the window was not built");
    window.destroyWindow();
  }
}
BENCHMARK(BM_BuildAndDisposeConfigurationDialogWindow);

void BM_WriteBlankPNGOfTheDialogsSize(benchmark::State& state) {
  const std::string path = benchFolder() + "/blank.png";
  DWLayout layout;
  fill(&layout);
  layout.layoutWindow();
  for (auto _ : state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width(), layout.height() + 22);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_WriteBlankPNGOfTheDialogsSize);

void BM_RenderConfigurationDialogToPNG(benchmark::State& state) {
  const std::string path = benchFolder() + "/dialog.png";
  useCocoaWindowPeers();
  DWLayout layout;
  fill(&layout);
  DynamicWindow window;
  window.setType(1);
  if (!window.buildWindow(&layout, 0, 0, 0, 0)) state.SkipWithError("the window was not built");
  const auto* peer = dynamic_cast<DynamicCocoaWindow_Ryx_Tavrel*>(
      DWCocoaWindows->at(static_cast<long long>(reinterpret_cast<std::uintptr_t>(&window))).get());
  for (auto _ : state) {
    if (!appkit::renderWindowToPNG(*peer->window(), path).empty()) state.SkipWithError("not drawn");
  }
}
BENCHMARK(BM_RenderConfigurationDialogToPNG);

}  // namespace
