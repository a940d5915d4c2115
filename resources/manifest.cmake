# The application manifest: runs the program as its caller, without file and registry
# virtualisation, so that a write it may not make fails instead of landing in a per-user
# virtual store; names the Windows versions it was made for. It asks for no DPI awareness
# and no other common controls, so the window looks as without it.
clearcache_add_rc(${CMAKE_CURRENT_LIST_DIR}/manifest.rc DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ClearCache.manifest)
