# The installation prefix and the paths compiled into the viewer.
# One prefix, chosen when configuring (-DCMAKE_INSTALL_PREFIX); with none
# given it is /opt/HIXWhpc. Unless set explicitly, the help file, the
# manual page and the print command follow from it.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/HIXWhpc CACHE PATH "Installation prefix" FORCE)
endif()
if(NOT XYLVIEW_HELP_FILE)
  set(XYLVIEW_HELP_FILE ${CMAKE_INSTALL_PREFIX}/doc/vardo/xylview.help.1)
endif()
if(NOT XYLVIEW_MANPAGE_FILE)
  set(XYLVIEW_MANPAGE_FILE ${CMAKE_INSTALL_PREFIX}/man/man1/xylview.1)
endif()
if(NOT XYLVIEW_PRINT_COMMAND)
  set(XYLVIEW_PRINT_COMMAND /usr/bin/lp)
endif()
