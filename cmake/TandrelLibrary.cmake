# The folder libraries and their layers. Each library sits in one layer and links only libraries of
# layers below its own (tandrel_check_layers fails the configuration otherwise), so that the
# libraries link one way, never in a cycle:
#   platform       the thin Linux layers
#   records        widget-free logic of app/: records and stores, settings, patients, units, texts
#   logic          widget-free logic of the subsystems (wire protocol, analysis, file codecs)
#   toolkit        the widgets every subsystem's windows share (dialogs, documents, the frame link)
#   windows        the subsystems' user interface
#   frame          the main frame and the application object
set(TANDREL_LAYERS platform records logic toolkit windows frame)

# tandrel_library(NAME FOLDER LAYER layer [FILES stem...] [LIBS ...]): a static library of FOLDER.
# With FILES it holds those stems (stem.cpp and stem.h where they exist); without, every .cpp and .h
# file directly in FOLDER that no library of the folder has named yet. Sources are globbed so that
# adding a file to the folder's last library needs no edit here.
function(tandrel_library name folder)
  cmake_parse_arguments(ARG "" "LAYER" "FILES;LIBS" ${ARGN})
  list(FIND TANDREL_LAYERS "${ARG_LAYER}" level)
  if(level LESS 0)
    message(FATAL_ERROR "${name}: LAYER must be one of ${TANDREL_LAYERS}")
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  set(sources "")
  if(ARG_FILES)
    foreach(stem ${ARG_FILES})
      foreach(ext cpp h)
        if(EXISTS ${dir}/${stem}.${ext})
          list(APPEND sources ${dir}/${stem}.${ext})
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY TANDREL_NAMED_${folder} ${sources})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    get_property(named GLOBAL PROPERTY TANDREL_NAMED_${folder})
    if(named)
      list(REMOVE_ITEM sources ${named})
    endif()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES TANDREL_LEVEL ${level} TANDREL_LAYER ${ARG_LAYER})
  set_property(GLOBAL APPEND PROPERTY TANDREL_LIBRARIES ${name})
endfunction()

# Fails the configuration when a folder library links one of its own layer or a layer above it.
function(tandrel_check_layers)
  get_property(libraries GLOBAL PROPERTY TANDREL_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(level ${library} TANDREL_LEVEL)
    get_target_property(layer ${library} TANDREL_LAYER)
    get_target_property(linked ${library} LINK_LIBRARIES)
    get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
    foreach(other IN LISTS linked interface)
      if(other AND TARGET ${other} AND NOT other STREQUAL library)
        get_target_property(other_level ${other} TANDREL_LEVEL)
        if(other_level MATCHES "^[0-9]+$" AND NOT other_level LESS level)
          get_target_property(other_layer ${other} TANDREL_LAYER)
          message(FATAL_ERROR "${library} (layer ${layer}) links ${other} (layer ${other_layer}): a "
                              "folder library links only libraries of the layers below its own")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
