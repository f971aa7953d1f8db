# Run by CPack after it wrote the package (CPACK_POST_BUILD_SCRIPTS): sets Installed-Size to what
# the package installs, counted as dpkg-gencontrol counts it, and makes the package again with
# dpkg-deb. CPack's own count follows symbolic links, so each /usr/bin link counted its program
# a second time.

# dpkg-gencontrol's rule: a file or symbolic link counts its size in KiB rounded up (a hard link
# once), every other entry 1 KiB.
function(installed_size_kib tree result)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${tree}/*)
  set(total 1) # the tree's root
  set(seen)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}/" "${tree}/DEBIAN/" control_part)
    if(control_part EQUAL 0)
      continue()
    endif()
    if(IS_SYMLINK ${entry})
      file(READ_SYMLINK ${entry} target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY ${entry})
      math(EXPR total "${total} + 1")
      continue()
    else()
      execute_process(COMMAND stat -c "%d:%i %h %s" ${entry} OUTPUT_VARIABLE status
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      string(REPLACE " " ";" status "${status}")
      list(GET status 0 identity)
      list(GET status 1 links)
      list(GET status 2 bytes)
      if(links GREATER 1)
        if(identity IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${identity})
      endif()
    endif()
    math(EXPR total "${total} + (${bytes} + 1023) / 1024")
  endforeach()
  set(${result} ${total} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  installed_size_kib(${tree} size)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
