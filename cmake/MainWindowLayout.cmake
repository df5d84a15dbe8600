# The main window's control geometry has one source: its layout file, ui/Unit1.ui. This turns
# the layout into a C++ header (MainWindowLayout.h) for the code that must agree with the window
# without building it: the skin generator, which draws the skin around the controls, and the
# asset tests. The end-to-end tests read the layout file themselves.
#
# Included from the project, it defines the interface library hollow_main_window_layout, whose
# users get the header, made again whenever the layout changes. Run as a script
# (cmake -DLAYOUT=<.ui> -DOUTPUT=<.h> -P MainWindowLayout.cmake) it writes the header.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(_layout ${PROJECT_SOURCE_DIR}/ui/Unit1.ui)
  set(_header ${PROJECT_BINARY_DIR}/generated/layout/MainWindowLayout.h)
  add_custom_command(OUTPUT ${_header}
    COMMAND ${CMAKE_COMMAND} -DLAYOUT=${_layout} -DOUTPUT=${_header} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${_layout} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Reading the main window's control geometry from Unit1.ui"
    VERBATIM)
  add_custom_target(hollow_main_window_layout_header DEPENDS ${_header})
  add_library(hollow_main_window_layout INTERFACE)
  target_include_directories(hollow_main_window_layout INTERFACE ${PROJECT_BINARY_DIR}/generated/layout)
  add_dependencies(hollow_main_window_layout hollow_main_window_layout_header)
  return()
endif()

file(READ "${LAYOUT}" _ui)
set(_s "[ \t\r\n]*")

# The window's place on the screen, kept in the layout's Left and Top properties.
foreach(_side Left Top)
  if(NOT _ui MATCHES "<property name=\"${_side}\" stdset=\"0\">${_s}<number>(-?[0-9]+)</number>")
    message(FATAL_ERROR "${LAYOUT}: no ${_side} property for the window's place")
  endif()
  set(_window${_side} ${CMAKE_MATCH_1})
endforeach()

# Every widget placed by a geometry rectangle, in the layout's order. Qt Designer writes the
# geometry as a widget's first property.
set(_rect "<rect>${_s}<x>(-?[0-9]+)</x>${_s}<y>(-?[0-9]+)</y>${_s}<width>([0-9]+)</width>${_s}<height>([0-9]+)</height>")
set(_placed "<widget class=\"([A-Za-z_0-9]+)\" name=\"([A-Za-z_0-9]+)\">${_s}<property name=\"geometry\">${_s}${_rect}")
string(REGEX MATCHALL "${_placed}" _widgets "${_ui}")
# The first is the window itself (its size only); the skin picture it shows is no control either.
list(REMOVE_AT _widgets 0)
set(_rows "")
foreach(_widget IN LISTS _widgets)
  string(REGEX MATCH "${_placed}" _ "${_widget}")
  set(_class ${CMAKE_MATCH_1})
  if(_class STREQUAL "TTransImage")
    continue()
  endif()
  string(APPEND _rows "    {\"${CMAKE_MATCH_2}\", \"${_class}\", ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}, ${CMAKE_MATCH_5}, ${CMAKE_MATCH_6}},\n")
endforeach()
if(_rows STREQUAL "")
  message(FATAL_ERROR "${LAYOUT}: no placed controls found")
endif()

file(WRITE "${OUTPUT}.new" "// Made from ui/Unit1.ui by cmake/MainWindowLayout.cmake at build time: move a control there.
#pragma once

namespace hollow::layout {

// Where the main window opens on the screen.
inline constexpr int kWindowLeft = ${_windowLeft};
inline constexpr int kWindowTop = ${_windowTop};

struct ControlPlace {
    const char* name;         // the control's object name
    const char* widgetClass;  // its class in the layout, e.g. TSkinLabel for text on the skin
    int left, top, width, height;
};

// Every control the main window lays over its skin picture, in the layout's order.
inline constexpr ControlPlace kMainWindowControls[] = {
${_rows}};

}  // namespace hollow::layout
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
