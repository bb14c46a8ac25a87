# The paths compiled into the viewer and the installation under the one
# prefix (cmake/XylInstall.cmake). Unless set explicitly, the help file, the
# manual page and the print command follow from the prefix; the files are
# installed at exactly the paths compiled in.
if(NOT XYLVIEW_HELP_FILE)
  set(XYLVIEW_HELP_FILE ${CMAKE_INSTALL_PREFIX}/doc/vardo/xylview.help.1)
endif()
if(NOT XYLVIEW_MANPAGE_FILE)
  set(XYLVIEW_MANPAGE_FILE ${CMAKE_INSTALL_PREFIX}/man/man1/xylview.1)
endif()
if(NOT XYLVIEW_PRINT_COMMAND)
  set(XYLVIEW_PRINT_COMMAND /usr/bin/lp)
endif()

# <prefix>/libexec/xylview/xylview is the program, two levels below the
# prefix so that its configuration folder ../../lib/yvconfig is
# <prefix>/lib/yvconfig; <prefix>/bin/xylview is a relative link to it.
# The project's libraries are linked statically.
function(xylview_install)
  install(TARGETS xylview RUNTIME DESTINATION libexec/xylview)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/xylview\")
    file(CREATE_LINK ../libexec/xylview/xylview \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/xylview\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/xylview -> ../libexec/xylview/xylview\")")
  # The sample configuration only: a file named main would be read at every
  # load and turn off the begin/end-pair definitions.
  install(FILES ${PROJECT_SOURCE_DIR}/examples/yvconfig/sample DESTINATION lib/yvconfig)
  foreach(f HELP_FILE:xylview.help MANPAGE_FILE:xylview.1)
    string(REPLACE ":" ";" f ${f})
    list(GET f 0 var)
    list(GET f 1 src)
    get_filename_component(dir ${XYLVIEW_${var}} DIRECTORY)
    get_filename_component(name ${XYLVIEW_${var}} NAME)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/${src} DESTINATION ${dir} RENAME ${name})
  endforeach()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/xylmerge.1 DESTINATION man/man1)
endfunction()

# The launcher side's deliverables, once their folders (configured after
# this one) have defined them.
function(xylview_install_others)
  if(TARGET vardorun)
    install(TARGETS vardorun RUNTIME DESTINATION bin)
  endif()
  foreach(t vardolsf_rte vardokjm)
    if(TARGET ${t})
      install(TARGETS ${t} LIBRARY DESTINATION lib/vardo)
    endif()
  endforeach()
  if(TARGET ZM_structdef_o)
    install(FILES ${PROJECT_BINARY_DIR}/vardo/rtl/ZM_structdef.o DESTINATION lib)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL xylview_install_others)
