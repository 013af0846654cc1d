// The bus interfaces of "Kvoran.Tools" as D-Bus introspection XML, written from the member
// table. The server answers Introspect with it, and Kvoran.Tools.xml beside this file is the
// same text for clients built without the server (a test keeps the two equal).
#pragma once

#include <string>
#include <string_view>

namespace kv::app::automation {

inline constexpr std::string_view kFactoryInterface = "Kvoran.ClassFactory";
inline constexpr std::string_view kToolsInterface = "Kvoran.ITools";
inline constexpr std::string_view kEventsInterface = "Kvoran.IToolsEvents";
inline constexpr std::string_view kDispatchInterface = "Kvoran.Dispatch";

enum class BusInterface { ClassFactory, Tools, ToolsEvents, Dispatch };

// One <interface> element.
std::string InterfaceXml(BusInterface which);

// The D-Bus signature of each typed member's input arguments, e.g. "si" for EvalExpr.
std::string InputSignature(int dispId);

// The whole published description: the doctype and one <node> holding the four interfaces.
std::string PublishedInterfaceXml();

}  // namespace kv::app::automation
