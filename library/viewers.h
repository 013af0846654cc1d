// The list, text and grid viewers of the library. The routines prepare what a viewer shows
// and hand it to the one installed Viewers implementation (the application's Qt forms, a
// recording one in tests and tools); with none installed every viewer counts as cancelled.
#pragma once

#include <string>

#include "platform/line_list.h"

namespace kv::lib {

struct ListViewRequest {
  std::string head;
  const LineList* list = nullptr;  // shown as a copy
  bool visibleCancel = false;
};

struct TextViewRequest {
  std::string caption;
  std::string head;
  LineList* text = nullptr;     // the text shown; written back when the options say so
  LineList* options = nullptr;  // the option lines (nullptr: read-only, OK only)
};

class Viewers {
 public:
  virtual ~Viewers() = default;
  // True on OK.
  virtual bool showList(const ListViewRequest& request) = 0;
  virtual bool showText(const TextViewRequest& request) = 0;
};

// The installed implementation (not owned), nullptr when none; returns the previous one.
Viewers* setViewers(Viewers* viewers);
Viewers* viewers();

// False when List is nil (no dialog); otherwise the list viewer's answer.
bool List_View(const std::string& Head, const LineList* List, bool YesVisibleCancel = false);
bool Text_View(const std::string& sCaption, const std::string& sHead, LineList* Text,
               LineList* ListInit);

}  // namespace kv::lib
