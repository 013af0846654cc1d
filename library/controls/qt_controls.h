// The Qt widgets that show the controls of controls.h: a dialog for a form, a group box of
// radio buttons, a table view over the grid's model, plain widgets for the rest. A widget's
// Qt parent is the widget of the control's parent; the view holds its widget through a
// QPointer, so a widget deleted with its parent's leaves the view without one, and the view
// deletes only a widget that still exists.
//
//   QApplication app(argc, argv);
//   kv::controls::installQtViews();   // controls made from now on get widgets
#pragma once

namespace kv::controls {

// Installs the Qt views as the controls' view factory. Without a QApplication the factory
// makes no views, so controls stay headless.
void installQtViews();
// Removes them again (controls that exist keep their views).
void removeQtViews();

}  // namespace kv::controls
