# backup_add_version_note(<target> <version>): a program's version record ("1.0.0.1",
# up to four numbers of 0..65535) as an ELF note in its own file. The note is a source
# of the program itself: an unreferenced object in a static library would never be
# linked in. The template stays beside the reader of the note (src/platform/version/),
# whose layout it must match.
function(backup_add_version_note target version)
  string(REPLACE "." ";" numbers "${version}")
  list(LENGTH numbers count)
  if(count GREATER 4)
    message(FATAL_ERROR "Version ${version} of ${target} has more than four numbers")
  endif()
  set(decimal)
  foreach(n IN LISTS numbers)
    if(NOT n MATCHES "^[0-9]+$" OR n GREATER 65535)
      message(FATAL_ERROR "Version ${version} of ${target}: each number must lie in 0..65535")
    endif()
    math(EXPR n "${n}") # "07" would be an octal literal in C++
    list(APPEND decimal ${n})
  endforeach()
  set(numbers ${decimal})
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(GET numbers 0 VERSION_MAJOR)
  list(GET numbers 1 VERSION_MINOR)
  list(GET numbers 2 VERSION_RELEASE)
  list(GET numbers 3 VERSION_BUILD)
  set(VERSION_TEXT "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_RELEASE}.${VERSION_BUILD}")
  set(note ${CMAKE_BINARY_DIR}/version_notes/${target}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/version/VersionNote.cpp.in ${note} @ONLY)
  target_sources(${target} PRIVATE ${note})
endfunction()
