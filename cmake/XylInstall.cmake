# The one installation prefix, chosen when configuring
# (-DCMAKE_INSTALL_PREFIX=...), /opt/HIXWhpc when none is given. The
# viewer compiles paths under it in (its help text and manual page), so an
# install to another prefix (cmake --install --prefix ...) is refused
# before anything is installed; DESTDIR staging is fine.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/HIXWhpc CACHE PATH "Installation prefix" FORCE)
endif()
install(CODE "
  if(NOT \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(FATAL_ERROR \"This build was configured for the prefix ${CMAKE_INSTALL_PREFIX}, \"
      \"whose paths xylview has compiled in; it cannot be installed under \${CMAKE_INSTALL_PREFIX}. \"
      \"Configure a build with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} instead.\")
  endif()")
