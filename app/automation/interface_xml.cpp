/*
 * Writes the D-Bus introspection XML of the Kvoran.Tools object from the member table. typeOf maps
 * each ParamType to its D-Bus signature, with any value as the (qv) struct, while annotation and
 * arg format single XML lines. toolsInterface walks the table once, folding each property's get
 * and put rows into one readwrite property and writing each method with its in arguments, its
 * result and an extra out argument for each in-out parameter. InterfaceXml picks one interface,
 * and PublishedInterfaceXml joins all four under one node in a fixed order.
 */
#include "app/automation/interface_xml.h"

#include "app/automation/member_table.h"

namespace kv::app::automation {

namespace {

// The one mapping from member type to signature, used both for the XML and for InputSignature, so
// the two always agree.
std::string_view typeOf(ParamType t) {
  switch (t) {
    case ParamType::Text:
      return "s";
    case ParamType::Long:
      return "i";
    case ParamType::ULong:
      return "u";
    case ParamType::Variant:
      return "(qv)";
  }
  // Reached only for a value outside the enum; the member is then written with an empty type.
  return "";
}

// The indent is prepended as given, so the caller picks the depth: four spaces inside an
// interface, six inside a member.
std::string annotation(std::string_view name, std::string_view value, std::string_view indent) {
  return std::string(indent) + "<annotation name=\"" + std::string(name) + "\" value=\"" +
         std::string(value) + "\"/>\n";
}

// Argument lines sit at member depth, so their six-space indent is fixed here.
std::string arg(std::string_view name, std::string_view type, std::string_view direction) {
  return "      <arg name=\"" + std::string(name) + "\" type=\"" + std::string(type) +
         "\" direction=\"" + std::string(direction) + "\"/>\n";
}

std::string toolsInterface() {
  std::string x = "  <interface name=\"" + std::string(kToolsInterface) + "\">\n";
  x += annotation("Kvoran.Guid", kToolsIid, "    ");
  x += annotation("Kvoran.HelpString", kToolsHelp, "    ");
  x += annotation("Kvoran.Library", kLibraryName, "    ");
  x += annotation("Kvoran.LibraryGuid", kLibraryGuid, "    ");
  x += annotation("Kvoran.LibraryHelpString", kLibraryHelp, "    ");
  x += annotation("Kvoran.Version", kLibraryVersion, "    ");
  x += annotation("Kvoran.Locale", kLibraryLocale, "    ");
  x += annotation("Kvoran.Class", "Tools", "    ");
  x += annotation("Kvoran.ClassGuid", kToolsClsid, "    ");
  x += annotation("Kvoran.ClassHelpString", kToolsClassHelp, "    ");
  x += annotation("Kvoran.ProgId", kProgId, "    ");
  // Table order is kept, so the XML lists members in the typed interface's fixed order.
  for (const ToolsEntry& e : ToolsEntries()) {
    const std::string id = std::to_string(e.id());
    if (e.kind == EntryKind::PropertyPut) continue;  // one readwrite property for both halves
    // The get row gives the property's type through its result and the dispatch id both halves
    // share; e.g. Visible becomes a readwrite property of type "i" with Kvoran.DispId 1.
    if (e.kind == EntryKind::PropertyGet) {
      x += "    <property name=\"" + std::string(e.name) + "\" type=\"" +
           std::string(typeOf(e.result)) + "\" access=\"readwrite\">\n";
      x += annotation("Kvoran.DispId", id, "      ");
      x += "    </property>\n";
      continue;
    }
    x += "    <method name=\"" + std::string(e.name) + "\">\n";
    x += annotation("Kvoran.DispId", id, "      ");
    for (const ToolsParam& p : e.parameters()) x += arg(p.name, typeOf(p.type), "in");
    // The result comes after all in arguments and is named by resultName, "Res" for every method.
    x += arg(e.resultName, typeOf(e.result), "out");
    // In-out parameters are repeated after the result with an "Out" suffix; e.g.
    // DisconnectFrom_1Cv7 gets handle1COut of type (qv).
    for (const ToolsParam& p : e.parameters())
      if (p.inOut) x += arg(std::string(p.name) + "Out", typeOf(p.type), "out");
    x += "    </method>\n";
  }
  x += "  </interface>\n";
  return x;
}

}  // namespace

// Only the Method row is consulted, so a property id or an unknown id gives "". E.g. id 8 gives
// "s" then "i", that is "si".
std::string InputSignature(int dispId) {
  const ToolsEntry* e = EntryOf(dispId, EntryKind::Method);
  std::string s;
  if (e)
    for (const ToolsParam& p : e->parameters()) s += typeOf(p.type);
  return s;
}

std::string InterfaceXml(BusInterface which) {
  switch (which) {
    case BusInterface::ClassFactory:
      return "  <interface name=\"Kvoran.ClassFactory\">\n"
             "    <method name=\"CreateInstance\">\n"
             "      <arg name=\"instance\" type=\"o\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"GetActiveObject\">\n"
             "      <arg name=\"instance\" type=\"o\" direction=\"out\"/>\n"
             "    </method>\n"
             "  </interface>\n";
    case BusInterface::Tools:
      return toolsInterface();
    // The events interface carries only its identity annotations and declares no members.
    case BusInterface::ToolsEvents:
      return "  <interface name=\"Kvoran.IToolsEvents\">\n" +
             annotation("Kvoran.Guid", kEventsIid, "    ") +
             annotation("Kvoran.HelpString", kEventsHelp, "    ") + "  </interface>\n";
    case BusInterface::Dispatch:
      // The generic late-bound interface: arguments travel as arrays of (qv), and the ones handed
      // back return in argsAfter.
      return "  <interface name=\"Kvoran.Dispatch\">\n"
             "    <method name=\"GetIDsOfNames\">\n"
             "      <arg name=\"names\" type=\"as\" direction=\"in\"/>\n"
             "      <arg name=\"ids\" type=\"ai\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Invoke\">\n"
             "      <arg name=\"dispId\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"flags\" type=\"q\" direction=\"in\"/>\n"
             "      <arg name=\"args\" type=\"a(qv)\" direction=\"in\"/>\n"
             "      <arg name=\"result\" type=\"(qv)\" direction=\"out\"/>\n"
             "      <arg name=\"argsAfter\" type=\"a(qv)\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"InvokeByName\">\n"
             "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"flags\" type=\"q\" direction=\"in\"/>\n"
             "      <arg name=\"args\" type=\"a(qv)\" direction=\"in\"/>\n"
             "      <arg name=\"result\" type=\"(qv)\" direction=\"out\"/>\n"
             "      <arg name=\"argsAfter\" type=\"a(qv)\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Release\"/>\n"
             "  </interface>\n";
  }
  // Only for a value outside the enum.
  return {};
}

std::string PublishedInterfaceXml() {
  std::string x =
      "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
      "<!-- Kvoran.Tools on the session bus. The factory /Kvoran/Tools has Kvoran.ClassFactory\n"
      "     and answers Kvoran.ITools and Kvoran.Dispatch as one-shot calls; each instance\n"
      "     /Kvoran/Tools/<n> has Kvoran.ITools, Kvoran.IToolsEvents and Kvoran.Dispatch;\n"
      "     objects in results, /Kvoran/Objects/<n>, have Kvoran.Dispatch. -->\n"
      "<node>\n";
  x += InterfaceXml(BusInterface::ClassFactory);
  x += InterfaceXml(BusInterface::Tools);
  x += InterfaceXml(BusInterface::ToolsEvents);
  x += InterfaceXml(BusInterface::Dispatch);
  x += "</node>\n";
  return x;
}

}  // namespace kv::app::automation
