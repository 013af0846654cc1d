// The main window's components for SYS_FindComponent: its descendant QObjects with an object
// name (widgets, actions, timers), found by name and wrapped for scripts. Qt's own inner
// objects (names beginning "qt_") are not components.
#pragma once

#include <QObject>
#include <cstdint>
#include <string_view>

namespace kv::app {

// The borrowed handle id of the wrapper of root's descendant named `name` (compared
// case-blind, CP1251), 0 when there is none. One wrapper per object: it is a child of the
// object, so it dies with it and takes its id along.
std::int32_t findWindowComponent(QObject& root, std::string_view name);

}  // namespace kv::app
