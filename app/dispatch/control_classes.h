// The class bindings of the controls scripts create on their forms (library/controls): TControl,
// TWinControl, TForm, TSplitter, TCustomRadioGroup with TRadioGroup, TCustomGrid with
// TStringGrid. They are registered into the parent script (GlobalScript) with the
// calculator's own classes; a class already there keeps its members.
//
//   f := TForm.Create(nil); g := fs_Create_StringGrid(f, f);
//   g.Cells[1, 1] := 'x'; f.Caption := 'Table'; f.Free;   // frees the grid too
//
// TControl also covers the main window's components of SYS_FindComponent (Text, Caption).
#pragma once

#include <string_view>

#include "engine/runtime/host_class.h"

namespace kv::engine {
class TfsScript;
}

namespace kv::app {

// TRadioGroup or TStringGrid, as the function table names them.
const engine::HostClass& scriptControlClass(std::string_view className);

// Registers the ancestors of the two: TControl, TWinControl, TForm, TSplitter,
// TCustomRadioGroup and TCustomGrid, with their members.
void registerControlClasses(engine::TfsScript& parent);

}  // namespace kv::app
