# Checks that the program's sources include only the program's own headers, the platform API
# (platform/include) and the C++ standard library, so that no program file can reach the
# platform's internals, SDL, X11 or the system.
#
# cmake -DPROGRAM_DIR=<folder> -DAPI_DIR=<platform/include> [-DSTAMP=<file>] -P this-file
# Fails, naming each offending line, when a file breaks the rule; touches STAMP when all pass.
file(GLOB_RECURSE sources LIST_DIRECTORIES false "${PROGRAM_DIR}/*.cpp" "${PROGRAM_DIR}/*.h")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(here "${source}" DIRECTORY)
  foreach(line IN LISTS lines)
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      # A quoted name must be a file of the program, from its root or beside the includer.
      set(name "${CMAKE_MATCH_1}")
      get_filename_component(from_root "${PROGRAM_DIR}/${name}" ABSOLUTE)
      get_filename_component(from_here "${here}/${name}" ABSOLUTE)
      set(ok FALSE)
      foreach(candidate IN ITEMS "${from_root}" "${from_here}")
        string(FIND "${candidate}" "${PROGRAM_DIR}/" inside)
        if(inside EQUAL 0 AND EXISTS "${candidate}")
          set(ok TRUE)
        endif()
      endforeach()
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      # A bracketed name is the API's, or a standard header (no folder, no ".h").
      set(name "${CMAKE_MATCH_1}")
      set(ok FALSE)
      if(EXISTS "${API_DIR}/${name}" OR NOT name MATCHES "[/.]")
        set(ok TRUE)
      endif()
    else()
      set(ok FALSE)
    endif()
    if(NOT ok)
      file(RELATIVE_PATH shown "${PROGRAM_DIR}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND faults "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "the program may include only its own headers, the platform API "
                      "(platform/include) and the standard library:${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
