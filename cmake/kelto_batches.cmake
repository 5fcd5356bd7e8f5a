# Batches: several source files compiled as one translation unit. Headers, inline
# functions and templates are then compiled once per batch instead of once per file,
# which makes a clean build several times faster.

# Writes <path> as a batch file that includes <files> in their order, relative to the
# tree so that every checkout shares the compiler cache. The file is rewritten only when
# its list changes, so an unchanged batch is not compiled again.
function(kelto_write_batch path what)
  set(text "// Generated: a batch of ${what}.\n")
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${file})
    string(APPEND text "#include \"${name}\"\n")
  endforeach()
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()

# Sets <out> to the sources that compile the product files <ARGN> of <target>: batch
# files of up to <size> files, made by cmake/kelto_unity_batches.py so that no two files
# of a batch declare one file-local name, and a file that shares a batch with none is
# compiled as it is. The grouping is made again at every configure (scripts/build.sh
# configures before each build), so it follows the files as they change; what each file
# declares is kept in the build folder while the file is unchanged.
function(kelto_product_batches out target size)
  execute_process(
    COMMAND ${KELTO_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/kelto_unity_batches.py
      --cache ${CMAKE_BINARY_DIR}/kelto_unity_names.json ${size} ${ARGN}
    OUTPUT_VARIABLE grouping
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake/kelto_unity_batches.py failed for ${target}")
  endif()
  string(REPLACE "\n" ";" lines "${grouping}")
  set(result)
  set(current "")
  set(members)
  macro(kelto_flush_product_batch)
    list(LENGTH members count)
    if(count EQUAL 1)
      list(APPEND result ${members})
    elseif(count GREATER 1)
      set(path ${CMAKE_BINARY_DIR}/batches/${target}/batch_${current}.cpp)
      kelto_write_batch(${path} "${target}'s files" ${members})
      list(APPEND result ${path})
    endif()
    set(members)
  endmacro()
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^([0-9]+)\t(.*)$" matched "${line}")
    if(NOT CMAKE_MATCH_1 STREQUAL current)
      kelto_flush_product_batch()
      set(current ${CMAKE_MATCH_1})
    endif()
    list(APPEND members ${CMAKE_MATCH_2})
  endforeach()
  kelto_flush_product_batch()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
