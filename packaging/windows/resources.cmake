# Windows: the desktop program and the viewer are window programs (no console window opens
# with them) and carry the icon, made from the PNG sizes in packaging/icons by icotool
# (icoutils), and their version.
find_program(KELVARA_ICOTOOL icotool REQUIRED)
set(KELVARA_ICO ${PROJECT_BINARY_DIR}/packaging/windows/kelvara.ico)
set(KELVARA_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND KELVARA_ICON_PNGS ${PROJECT_SOURCE_DIR}/packaging/icons/kelvara-${size}.png)
endforeach()
add_custom_command(OUTPUT ${KELVARA_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/windows
  COMMAND ${KELVARA_ICOTOOL} -c -o ${KELVARA_ICO} ${KELVARA_ICON_PNGS}
  DEPENDS ${KELVARA_ICON_PNGS} VERBATIM)
add_custom_target(kelvara_ico DEPENDS ${KELVARA_ICO})

function(kelvara_windows_program target description)
  set(KELVARA_RC_DESCRIPTION ${description})
  set(rc ${PROJECT_BINARY_DIR}/packaging/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kelvara.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${KELVARA_ICO})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} kelvara_ico)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
