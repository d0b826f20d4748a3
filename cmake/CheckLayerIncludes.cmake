# Fails the build when code above the platform layers includes a toolkit or
# libav header, when any layer reaches another folder by a relative path,
# or when a room of the media layer includes a room that is not below it.
# The include folders of the layers already refuse a higher layer's headers
# and Qt's to the sources that are compiled; libav's headers sit in the
# system's folder, and a header that no source of its own layer includes
# is compiled only from above, where every lower header is found, so both
# are checked here. Run with -DSOURCE_DIR=... -DSTAMP=...
cmake_minimum_required(VERSION 3.25)
set(above_platform core split fuse auxiliary app)
set(layers ${above_platform} platform)
# The rooms of platform/media and the rooms each may include.
set(media_codec_sees codec)
set(media_source_sees codec source)
set(media_export_sees codec source export)
set(media_player_sees codec source player)
set(problems "")
foreach(dir IN LISTS layers)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  foreach(file IN LISTS files)
    set(room "")
    if(file MATCHES "^${SOURCE_DIR}/platform/media/([a-z]+)/")
      set(room ${CMAKE_MATCH_1})
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"\\.\\./")
        list(APPEND problems "${file}: ${line} (include by the layer's path)")
      elseif(dir IN_LIST above_platform AND line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]|lib(av|sw)[a-z]+/)")
        list(APPEND problems "${file}: ${line} (only platform/ uses Qt and libav)")
      elseif(room AND line MATCHES "#[ \t]*include[ \t]*\"platform/media/([a-z]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST media_${room}_sees)
          list(APPEND problems "${file}: ${line} (the media room ${room} sees only ${media_${room}_sees})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
file(TOUCH ${STAMP})
