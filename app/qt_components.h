// The main window's components for SYS_FindComponent: its descendant QObjects with an object
// name (widgets, actions, timers), found by name and wrapped for scripts. Qt's own inner
// objects (names beginning "qt_") are not components, and neither is anything inside another
// form that the window parents (the graphics window, the dialogs): those are their forms'
// components. Menus and other pop-ups are the window's own.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kv::app {

// Calls visit for each component of root, in the order of the object tree.
void forEachWindowComponent(QObject& root, const std::function<void(QObject&)>& visit);

// The borrowed handle id of the wrapper of root's descendant named `name` (compared
// case-blind, CP1251), 0 when there is none. One wrapper per object: it is a child of the
// object, so it dies with it and takes its id along.
std::int32_t findWindowComponent(QObject& root, std::string_view name);

}  // namespace kv::app
