# The areas of script functions, and the table of areas each program names.
#
# Every area is listed once, below, in wiring order: its name, its source and its wire
# function; MODULE marks an area that the command-line runner may load as a module
# ("kvoran_<name>"); LIBRARY names the library folders it wires, the only ones its source may
# include (layers.cmake holds it to them). Each area is a library of its own, kv_area_<name>, over kv_dispatch_core;
# kv_dispatch links them all.
#
# A program names its areas with kvoran_area_table(<program> [AREAS <name>...] [LOADED
# <name>...]): AREAS (every area when left out) are the areas it holds, LOADED those of them
# whose routines load their module on first call. At the end of the configure step each
# program's table is written (area_tables/<program>_areas.cpp in the build tree) and checked:
# an area that is not listed, a linked area whose library the program does not link, or a
# loaded area without a module is a configure error. A program that links the dispatcher and
# names no table holds every area, linked.
set(KVORAN_AREAS)
macro(kvoran_area name source wire)
  cmake_parse_arguments(_area "MODULE" "" "LIBRARY" ${ARGN})
  list(APPEND KVORAN_AREAS ${name})
  set(KVORAN_AREA_SOURCE_${name} ${source})
  set(KVORAN_AREA_WIRE_${name} ${wire})
  set(KVORAN_AREA_MODULE_${name} ${_area_MODULE})
  set(KVORAN_AREA_LIBRARY_${name} ${_area_LIBRARY})
  kvoran_include_only(app/dispatch/${source} UNDER library ${_area_LIBRARY})
endmacro()

# Trims, words, conversions, lists.
kvoran_area(strings wire_strings.cpp wireStringFunctions LIBRARY library/strings)
# Dates, files, directories, drives, INI files.
kvoran_area(files wire_files.cpp wireDateAndFileFunctions LIBRARY library/files library/strings)
# The dispatcher's own: message box, string edits, file names, maths, units, library slots.
kvoran_area(own wire_own.cpp wireOwnFunctions)
# The items of the served script.
kvoran_area(introspection wire_introspection.cpp wireIntrospectionFunctions LIBRARY library/strings)
# Database helpers and SQL builders.
kvoran_area(database wire_database.cpp wireDatabaseFunctions LIBRARY library/db library/strings)
# The list, text and grid viewers and the string-grid routines.
kvoran_area(viewers wire_viewers.cpp wireViewerFunctions
            LIBRARY library/desktop library/sheets library/strings)
# Network, shell and system: names, downloads, documents, programs, windows, keyboard, lock.
kvoran_area(net wire_net.cpp wireNetFunctions MODULE LIBRARY library/desktop library/strings)
# The drawing functions on the graphics window's picture.
kvoran_area(graphics wire_graphics.cpp wireGraphicsFunctions MODULE
            LIBRARY library/graphics library/strings)
# The tone, WAV and MIDI files.
kvoran_area(sound wire_sound.cpp wireSoundFunctions MODULE LIBRARY library/desktop)
# MD5, Base64 and the scramblers.
kvoran_area(encodings wire_encodings.cpp wireEncodingFunctions MODULE LIBRARY library/encodings)
# Beeps, the screen's size and the main window's components.
kvoran_area(desktop wire_desktop.cpp wireDesktopFunctions)
# The message window's lines and the event pump.
kvoran_area(message_window wire_message_window.cpp wireMessageWindowFunctions
            LIBRARY library/base library/files)
# The 1C:Enterprise bridge.
kvoran_area(1c wire_1c.cpp wire1CFunctions MODULE LIBRARY library/bridges library/strings)
# The spreadsheet bridge, Jet workbook files and the import settings dialog.
kvoran_area(spreadsheet wire_spreadsheet.cpp wireSpreadsheetFunctions
            LIBRARY library/sheets library/strings)
# The Rational Rose bridge.
kvoran_area(rose wire_rose.cpp wireRoseFunctions LIBRARY library/bridges)
# Random numbers, rounding, interpolation, the fits and the convolution.
kvoran_area(numeric wire_numeric.cpp wireNumericFunctions LIBRARY library/strings)
# The variant helpers and the controls scripts create.
kvoran_area(variants wire_variants.cpp wireVariantFunctions
            LIBRARY library/controls library/strings)

set(KVORAN_MODULE_AREAS)
foreach(area IN LISTS KVORAN_AREAS)
  if(KVORAN_AREA_MODULE_${area})
    list(APPEND KVORAN_MODULE_AREAS ${area})
  endif()
endforeach()

function(kvoran_area_table program)
  cmake_parse_arguments(A "" "" "AREAS;LOADED" ${ARGN})
  if(NOT DEFINED A_AREAS)
    set(A_AREAS ${KVORAN_AREAS})
  endif()
  set_property(TARGET ${program} PROPERTY KVORAN_AREA_TABLE ${A_AREAS})
  set_property(TARGET ${program} PROPERTY KVORAN_LOADED_AREAS ${A_LOADED})
  set_property(TARGET ${program} PROPERTY KVORAN_HAS_AREA_TABLE ON)
endfunction()

# The targets a target links, directly or through the libraries it links (imported and
# generator-expression entries other than $<LINK_ONLY:...> are left out).
function(_kvoran_link_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(libs)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT lib MATCHES "^\\$<" AND TARGET ${lib})
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_kvoran_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kvoran_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes and checks the table of one program.
function(_kvoran_write_area_table program closure)
  get_target_property(areas ${program} KVORAN_AREA_TABLE)
  get_target_property(loaded ${program} KVORAN_LOADED_AREAS)
  if(NOT loaded)
    set(loaded)
  endif()
  set(declarations "")
  set(loaders "")
  set(rows "")
  foreach(area IN LISTS loaded)
    if(NOT area IN_LIST areas)
      message(FATAL_ERROR "The area table of ${program} loads area '${area}', which it does not name")
    endif()
  endforeach()
  foreach(area IN LISTS areas)
    if(NOT area IN_LIST KVORAN_AREAS)
      message(FATAL_ERROR "The area table of ${program} names area '${area}', which is not an "
                          "area of app/dispatch/areas.cmake")
    endif()
    if(area IN_LIST loaded)
      if(NOT KVORAN_AREA_MODULE_${area} OR NOT TARGET kvoran_${area})
        message(FATAL_ERROR "The area table of ${program} loads area '${area}', which has no "
                            "module in this build")
      endif()
      string(MAKE_C_IDENTIFIER "load_${area}" loader)
      string(APPEND loaders
             "void ${loader}(BindingTable& t) {\n  modules::wireLoadedArea(t, \"${area}\");\n}\n")
      string(APPEND rows "    {\"${area}\", &${loader}},\n")
    else()
      if(NOT kv_area_${area} IN_LIST closure)
        message(FATAL_ERROR "The area table of ${program} names area '${area}', which is not "
                            "linked: ${program} does not link kv_area_${area}")
      endif()
      string(APPEND declarations "void ${KVORAN_AREA_WIRE_${area}}(BindingTable& table);\n")
      string(APPEND rows "    {\"${area}\", &${KVORAN_AREA_WIRE_${area}}},\n")
    endif()
  endforeach()
  set(includes "#include \"app/dispatch/areas.h\"\n")
  if(loaded)
    string(APPEND includes "#include \"app/dispatch/modules/modules.h\"\n")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/area_tables/${program}_areas.cpp CONTENT
"// The areas of script functions of ${program}, written by kvoran_area_table().
${includes}
namespace kv::app {

${declarations}
namespace {
${loaders}
constexpr AreaWiring kAreas[] = {
${rows}};
}  // namespace

std::span<const AreaWiring> areaWirings() {
  return kAreas;
}

}  // namespace kv::app
" @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/area_tables/${program}_areas.cpp)
  if(loaded)
    target_link_libraries(${program} PRIVATE kv_loaded_areas)
  endif()
endfunction()

# At the end of the configure step: the table of every program that links the dispatcher.
function(_kvoran_finish_area_tables)
  _kvoran_all_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND NOT type STREQUAL "MODULE_LIBRARY")
      continue()
    endif()
    get_target_property(named ${t} KVORAN_HAS_AREA_TABLE)
    _kvoran_link_closure(${t} closure)
    if(NOT named)
      if(type STREQUAL "MODULE_LIBRARY" OR NOT kv_dispatch_core IN_LIST closure)
        continue()
      endif()
      kvoran_area_table(${t})
    endif()
    _kvoran_write_area_table(${t} "${closure}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kvoran_finish_area_tables)
