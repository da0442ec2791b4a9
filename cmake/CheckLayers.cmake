# Fails when a source file includes a header of a layer it may not use.
# Run as: cmake -DSRC=<src dir> -P CheckLayers.cmake
#
# Layers, from the bottom: platform/db; the rest of platform; common and
# data; the subsystems (tables, log, stats, maps, contest, links), each on
# its own (stats/reports and stats/worked belong to stats); app, which may use everything.
#
# SQLite itself, and the headers the database layer keeps to itself, are
# for platform/db alone: the rest goes through Database, Recordset and
# Statement.
#
# Qt's private headers (private/, qpa/) are for the tests alone: the
# program keeps to Qt's public API.
#
# A key's command (a button's click, an action's trigger or toggle) is
# connected through ui::connectGuarded, which does not run it while a message
# or modal window blocks its window; only a connection straight to a close
# (which waits for the message itself) or to another key's click may go past.

set(allowed_platform_db "platform/db")
set(allowed_platform "platform")
set(allowed_common "platform;common;data")
set(allowed_data "platform;common;data")
foreach(sub tables log stats maps contest links)
  set(allowed_${sub} "platform;common;data;${sub}")
endforeach()
set(allowed_app "platform;common;data;tables;log;stats;maps;contest;links;app")
set(db_internal "platform/db/Connection.h;platform/db/StatementCache.h;platform/db/RawHandle.h")

get_filename_component(SRC "${SRC}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(errors "")
foreach(f ${files})
  if(f MATCHES "^platform/db/")
    set(layer platform_db)
  elseif(f MATCHES "^([a-z]+)/")
    set(layer ${CMAKE_MATCH_1})
  else()
    set(layer app)  # main.cpp
  endif()
  if(NOT DEFINED allowed_${layer})
    string(APPEND errors "${f}: folder ${layer} has no layer\n")
    continue()
  endif()
  if(NOT layer STREQUAL "platform_db")
    file(STRINGS ${SRC}/${f} sqlite REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]sqlite3\\.h[>\"]")
    if(sqlite)
      string(APPEND errors "${f}: includes sqlite3.h, which only platform/db may use\n")
    endif()
  endif()
  file(STRINGS ${SRC}/${f} private REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]+/)?(private|qpa)/")
  if(private)
    string(APPEND errors "${f}: includes a private Qt header (${private}), which the program may not use\n")
  endif()
  file(STRINGS ${SRC}/${f} commands REGEX "connect\\(.*::(clicked|triggered|toggled)")
  foreach(line ${commands})
    if(NOT line MATCHES "connectGuarded|::close\\)|::click\\)")
      string(STRIP "${line}" line)
      string(APPEND errors "${f}: connects a command past ui::connectGuarded: ${line}\n")
    endif()
  endforeach()
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(inc ${CMAKE_MATCH_1})
    list(FIND db_internal "${inc}" internal)
    if(NOT layer STREQUAL "platform_db" AND internal GREATER -1)
      string(APPEND errors "${f}: includes \"${inc}\", which is internal to platform/db\n")
      continue()
    endif()
    if(NOT inc MATCHES "^[a-z]+/")
      continue()  # generated ui_*.h and local files
    endif()
    set(ok FALSE)
    foreach(a ${allowed_${layer}})
      string(LENGTH "${a}/" n)
      string(SUBSTRING "${inc}" 0 ${n} head)
      if(head STREQUAL "${a}/")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND errors "${f}: includes \"${inc}\", which the ${layer} layer may not use\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Layer rules broken:\n${errors}")
endif()
