# The rules of the engine's layer table (engine/CMakeLists.txt).

# kvoran_engine_layer(NAME LIBRARY FOLDERS... [USES LAYERS...]) is one row of the table: it makes
# the layer's library and links it to the libraries of the layers it uses, which stand above it.
# The row is also the row engine_NAME of the tree's table (layers.cmake), over platform, whose
# check holds the layer's includes.
function(kvoran_engine_layer name library)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  add_library(${library} STATIC)
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC kv_platform)
  foreach(used IN LISTS arg_USES)
    get_property(used_library GLOBAL PROPERTY kv_engine_library_${used})
    if(NOT used_library)
      message(FATAL_ERROR "The engine layer ${name} uses ${used}, which is no layer above it")
    endif()
    target_link_libraries(${library} PUBLIC ${used_library})
  endforeach()
  set(tree_uses)
  foreach(used IN LISTS arg_USES)
    list(APPEND tree_uses engine_${used})
  endforeach()
  kvoran_layer(engine_${name} ${arg_UNPARSED_ARGUMENTS} USES platform ${tree_uses})
  set_property(GLOBAL APPEND PROPERTY kv_engine_layers ${name})
  set_property(GLOBAL PROPERTY kv_engine_library_${name} ${library})
  set_property(GLOBAL PROPERTY kv_engine_folders_${name} ${arg_UNPARSED_ARGUMENTS})
endfunction()

# Checks every layer of the table, once the folders have given the libraries their sources: each
# source stands in a folder of its layer, and each layer links with every object of its own and
# only the layers it uses (an upward call is an undefined symbol there).
function(kvoran_check_engine_layers)
  get_property(layers GLOBAL PROPERTY kv_engine_layers)
  foreach(layer IN LISTS layers)
    get_property(library GLOBAL PROPERTY kv_engine_library_${layer})
    get_property(folders GLOBAL PROPERTY kv_engine_folders_${layer})
    get_target_property(sources ${library} SOURCES)
    get_target_property(source_dir ${library} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH source_folder ${PROJECT_SOURCE_DIR} ${source})
      get_filename_component(source_folder ${source_folder} DIRECTORY)
      if(NOT source MATCHES "^${CMAKE_BINARY_DIR}/" AND NOT source_folder IN_LIST folders)
        message(FATAL_ERROR "${source} is built into ${library}, outside the folders of the "
                            "${layer} layer (${folders})")
      endif()
    endforeach()
    add_executable(${library}_link_check ${PROJECT_SOURCE_DIR}/engine/link_check.cpp)
    target_link_libraries(${library}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()
