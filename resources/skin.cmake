# The window's skin (129), its four images (130-133) and the program icons (107, 108, 128).
# The images and the icon are drawn by scripts/make_skin_images.py at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_skin_generated
  ${CLEARCACHE_RES_DIR}/skin_progress_fore.png
  ${CLEARCACHE_RES_DIR}/skin_close_normal.png
  ${CLEARCACHE_RES_DIR}/skin_close_hot.png
  ${CLEARCACHE_RES_DIR}/skin_close_pushed.png
  ${CLEARCACHE_RES_DIR}/clearcache.ico)
add_custom_command(OUTPUT ${_skin_generated}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make_skin_images.py ${CLEARCACHE_RES_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_skin_images.py
  COMMENT "Drawing the skin images and the icon"
  VERBATIM)
add_custom_target(skin_images ALL DEPENDS ${_skin_generated})

set(_skin_rc ${CLEARCACHE_RES_DIR}/skin.rc)
file(WRITE ${_skin_rc}.in
"129 XML \"${CMAKE_CURRENT_LIST_DIR}/skin.xml\"
130 PNG \"${CLEARCACHE_RES_DIR}/skin_progress_fore.png\"
131 PNG \"${CLEARCACHE_RES_DIR}/skin_close_normal.png\"
132 PNG \"${CLEARCACHE_RES_DIR}/skin_close_hot.png\"
133 PNG \"${CLEARCACHE_RES_DIR}/skin_close_pushed.png\"
107 ICON \"${CLEARCACHE_RES_DIR}/clearcache.ico\"
108 ICON \"${CLEARCACHE_RES_DIR}/clearcache.ico\"
128 ICON \"${CLEARCACHE_RES_DIR}/clearcache.ico\"
")
configure_file(${_skin_rc}.in ${_skin_rc} COPYONLY)
clearcache_add_rc(${_skin_rc} DEPENDS ${CMAKE_CURRENT_LIST_DIR}/skin.xml ${_skin_generated})
