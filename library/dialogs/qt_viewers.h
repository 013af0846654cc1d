// The library's viewers as Qt forms, the grid's text measurer over the toolkit's font
// metrics, and the screen's size: what the program installs at start.
#pragma once

#include "library/desktop/viewers.h"
#include "library/sheets/string_grid.h"

class QFont;

namespace kv::lib::dialogs {

// Each run makes its form, shows the state through the modal hook and frees the form.
class QtViewers : public Viewers {
 public:
  ModalResult runList(ListViewerState& state) override;
  ModalResult runText(TextViewerState& state) override;
  ModalResult runGrid(GridViewerState& state) override;
  bool runExport(const ExportRequest& request) override;
};

class QtTextMeasurer : public TextMeasurer {
 public:
  int textWidth(const GridFont& font, std::string_view text) const override;
  int textHeight(const GridFont& font, std::string_view text) const override;
};

// Installs the Qt viewers, the measurer and the primary screen's size (for the run).
void installQtViewers();
// Makes the primary screen the size every part asks for (platform/screen_size.h): the main
// window's scripts and the grids alike.
void installQtScreenSize();

}  // namespace kv::lib::dialogs
