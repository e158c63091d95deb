#include "frame/PluginConfig.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "core/threads/RyxLock.h"

namespace {

// The facts are written on the worker thread while host threads may already read them (a
// worker that missed its start limit still finishes its start-up), so they are atomic.
std::atomic<std::int16_t> _constFMAPIVersion{0};
std::atomic<std::uint8_t> _constFMProduct{0};

// Readers hold a reference to the version text, so a text once published is never changed or
// freed: a new one is published beside it and the old one stays alive with the process.
struct VersionTexts {
  std::mutex mutex;
  std::vector<std::unique_ptr<const ucstring>> published;
};

VersionTexts& versionTexts() {
  static VersionTexts* texts = new VersionTexts();  // never destroyed: references may outlive exit
  return *texts;
}

const ucstring& emptyVersionText() {
  static const ucstring* empty = new ucstring();
  return *empty;
}

std::atomic<const ucstring*> _constFMVersionStr{nullptr};

RyxTimedLock& pluginConfigLock() {
  static RyxTimedLock lock(u"Plugin Config Lock"_uc);
  return lock;
}

// A host thread may look up while the worker builds or tears down the store.
std::atomic<RyxVariableArray*> _pluginConfig{nullptr};

}  // namespace

std::int16_t constFMAPIVersion() { return _constFMAPIVersion.load(); }

std::uint8_t constFMProduct() { return _constFMProduct.load(); }

const ucstring& constFMVersionStr() {
  const ucstring* text = _constFMVersionStr.load(std::memory_order_acquire);
  return text ? *text : emptyVersionText();
}

void setPluginHostFacts(std::int16_t apiVersion, std::uint8_t product,
                        const ucstring& versionStr) {
  _constFMAPIVersion.store(apiVersion);
  _constFMProduct.store(product);

  if (constFMVersionStr() == versionStr) return;
  VersionTexts& texts = versionTexts();
  std::lock_guard<std::mutex> guard(texts.mutex);
  try {
    texts.published.push_back(std::make_unique<const ucstring>(versionStr));
  } catch (const std::bad_alloc&) {
    return;  // the previous text stays
  }
  _constFMVersionStr.store(texts.published.back().get(), std::memory_order_release);
}

void createPluginConfigLock() { pluginConfigLock().create(); }

void destroyPluginConfigLock() { pluginConfigLock().destroy(); }

ucstring lockPluginConfigLock(int milliseconds) { return pluginConfigLock().lock(milliseconds); }

void unlockPluginConfigLock() { pluginConfigLock().unlock(); }

ucstring getPluginConfigVar(const ucstring& name, std::list<RyxVariable>::const_iterator* out) {
  if (!out) return u"Out Variable is NULL."_uc;
  const RyxVariableArray* store = _pluginConfig.load();
  if (!store) return u"Plugin Config Variables are NULL."_uc;
  if (!store->variableWithName(name, *out)) return u"Plugin Config Variable not found."_uc;
  return ucstring();
}

ucstring getMutablePluginConfigVar(const ucstring& name, std::list<RyxVariable>::iterator* out) {
  if (!out) return u"Out Variable is NULL."_uc;
  RyxVariableArray* store = _pluginConfig.load();
  if (!store) return u"Plugin Config Variables are NULL."_uc;
  if (!store->mutableVariableWithName(name, *out)) return u"Plugin Config Variable not found."_uc;
  return ucstring();
}

RyxVariableArray* pluginConfig() { return _pluginConfig.load(); }

void setPluginConfig(std::unique_ptr<RyxVariableArray> store) {
  delete _pluginConfig.exchange(store.release());
}
