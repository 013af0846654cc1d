#include "engine/runtime/events.h"

namespace kv::engine {

TfsCustomEvent* TfsEventList::Add(std::unique_ptr<TfsCustomEvent> event) {
  items_.push_back(std::move(event));
  return items_.back().get();
}

void TfsEventList::Clear() {
  for (auto& item : items_) item.reset();
  items_.clear();
}

void TfsEventList::RemoveInstanceEvents(const HandleObject* instance) {
  for (std::size_t i = items_.size(); i-- > 0;)
    if (items_[i]->Instance == instance) items_.erase(items_.begin() + static_cast<long>(i));
}

void TfsEventList::DropHandler(const TfsProcVariable* handler) {
  for (auto& item : items_)
    if (item->Handler == handler) item->Handler = nullptr;
}

}  // namespace kv::engine
