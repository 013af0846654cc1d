// The tree that scripts build for the outline export: TTreeView with its Items (TTreeNodes:
// Add, AddChild, Count, Item[i] as the default property) and the nodes (TTreeNode: Text,
// Level). Registered into the parent script with the calculator's other classes.
//
//   tv := TTreeView.Create(nil);
//   n := tv.Items.Add(nil, 'Root'); tv.Items.AddChild(n, 'Child');
//   Excel_TreeViewToExcel('', sheet, tv);   // tv.Items[1].Level is 1
#pragma once

namespace kv::engine {
class TfsScript;
}

namespace kv::app {

void registerTreeViewClasses(engine::TfsScript& parent);

}  // namespace kv::app
