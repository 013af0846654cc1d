#include "app/dispatch/dll_slots.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/file_io.h"

namespace kv::app {
namespace {

using engine::Variant;
using DllProc = void (*)(Variant* params);
using DllFunc = void (*)(Variant* params, Variant* result);

// Names travel in 256-character buffers on the original platform: 255 usable.
constexpr std::size_t kMaxNameLength = 255;

bool validSlot(int slot) {
  return slot >= 0 && slot < DllSlots::kCount;
}

}  // namespace

DllSlots::~DllSlots() {
  for (int i = 0; i < kCount; ++i) unload(i);
}

bool DllSlots::load(int slot, const std::string& fileName) {
  lastParams_ = Variant();
  if (!validSlot(slot) || fileName.empty() || fileName.size() > kMaxNameLength) return false;
  unload(slot);
  lastParams_ = Variant();
  handles_[slot] = ::dlopen(kv::osPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  return handles_[slot] != nullptr;
}

bool DllSlots::unload(int slot) {
  lastParams_ = Variant();
  if (!validSlot(slot)) return false;
  if (handles_[slot]) ::dlclose(handles_[slot]);
  handles_[slot] = nullptr;
  return true;
}

void* DllSlots::entryPoint(int slot, const std::string& name) const {
  if (!validSlot(slot) || !handles_[slot] || name.empty() || name.size() > kMaxNameLength)
    return nullptr;
  if (name.find('\0') != std::string::npos) return nullptr;
  void* symbol = ::dlsym(handles_[slot], name.c_str());
  // Only code is called: a variable the library exports is "not found", never jumped into.
  Dl_info info{};
  void* extra = nullptr;
  if (!symbol || ::dladdr1(symbol, &info, &extra, RTLD_DL_SYMENT) == 0 || extra == nullptr)
    return nullptr;
  const auto* entry = static_cast<const ElfW(Sym)*>(extra);
  const unsigned type = ELF64_ST_TYPE(entry->st_info);
  return type == STT_FUNC || type == STT_GNU_IFUNC ? symbol : nullptr;
}

bool DllSlots::callProc(int slot, const std::string& name, const Variant& params) {
  void* p = entryPoint(slot, name);
  lastParams_ = Variant();
  // An entry point that is not found is never called.
  if (!p) return false;
  Variant v = params;
  reinterpret_cast<DllProc>(p)(&v);
  lastParams_ = std::move(v);
  return true;
}

Variant DllSlots::callFunc(int slot, const std::string& name, const Variant& params) {
  void* p = entryPoint(slot, name);
  lastParams_ = Variant();
  if (!p) return Variant();
  Variant v = params;
  Variant result;
  reinterpret_cast<DllFunc>(p)(&v, &result);
  lastParams_ = std::move(v);
  return result;
}

Variant DllSlots::result(int index) const {
  if (!lastParams_.isArray() || lastParams_.arrayDimCount() != 1) return Variant();
  if (index < lastParams_.arrayLowBound() || index > lastParams_.arrayHighBound()) return Variant();
  return lastParams_.getElement(index);
}

}  // namespace kv::app
